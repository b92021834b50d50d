// What the player has done in each mission, in a file of its own beside the
// preferences store (results.json next to prefs.sqlite3), so that the eight
// preference keys stay as they are:
//
//   { "missions": { "1": { "openingSeen": true, "completions": 2,
//                          "bestTime": 74.5, "bestScore": 812 } },
//     "playSeconds": 1830.5 }
//
// Every change is saved at once, written beside and renamed over. A file
// that cannot be read is left as it is (nothing the player had is lost), an
// error names it and what is wrong, and the game goes on with empty
// results that it does not save over that file.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace siren {

struct MissionRecord {
    bool openingSeen = false;
    int completions = 0;
    double bestTime = 0;  // seconds of driving; 0 until the first completion
    int bestScore = 0;
};

// One completion as the complete screen shows it.
struct MissionCompletion {
    double seconds = 0;  // time taken: the mission's clock while it ran
    int healthPercent = 0;
    int score = 0;
    bool newBestTime = false;
    bool newBestScore = false;
    double bestTime = 0;  // after this completion
};

class MissionResults {
public:
    static constexpr int kMissions = 8;

    // Loaded at first use, from the folder of the preferences store (again
    // when the store has moved to another file); none without a store file.
    [[nodiscard]] static MissionResults& Instance();
    static void ForgetInstanceForTests();

    explicit MissionResults(std::filesystem::path file);

    // Missions 1 to 8; anything else reads as an empty record.
    [[nodiscard]] const MissionRecord& Of(int mission) const;
    void MarkOpeningSeen(int mission);
    // Seconds of play over every game so far, kept with the results.
    [[nodiscard]] double playSeconds() const { return playSeconds_; }
    void AddPlayTime(double seconds);
    MissionCompletion RecordCompletion(int mission, double seconds, int healthPercent, int score);

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    // Why the file was refused ("" when it was read or did not exist).
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    void Load();
    void Save();

    std::filesystem::path file_;
    std::string error_;
    std::array<MissionRecord, kMissions> records_{};
    double playSeconds_ = 0;
    static std::unique_ptr<MissionResults> instance_;
};

}  // namespace siren
