/*
 * Keeps the mission records and the total play time in memory and in a JSON file beside the
 * preferences file. Instance makes the object for the current store, and making it loads the file;
 * each change that is accepted then writes the whole file again at once. Loading is all or
 * nothing: one bad entry sets error_ and none of the file's values are taken. From then on Save
 * does nothing for that object, and new results live in memory only.
 */
#include "shell/mission_results.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/core/text_file.h"
#include "platform/prefs/prefs_store.h"

namespace siren {

// Replacing or resetting this destroys the object that earlier references point to, so call
// Instance() each time and do not keep its result.
std::unique_ptr<MissionResults> MissionResults::instance_;

MissionResults& MissionResults::Instance() {
    // Follows the store: a run that opens another preferences file (a
    // scratch folder, a test) gets the results beside that one.
    // Asked every frame (the cut-scene skip), so the path is made only when
    // the store's file is another than the one last followed.
    static std::string followed;
    const std::filesystem::path& prefs = PrefsStore::Instance().file();
    if (instance_ && prefs.native() == followed) return *instance_;
    followed = prefs.native();
    // A store at "save/prefs" gives "save/results.json". An empty path stays empty, and Load and
    // Save then leave the disk alone.
    const std::filesystem::path file = prefs.empty() ? prefs : prefs.parent_path() / "results.json";
    // Two stores in the same folder share one results file, so the object is kept when only the
    // store's file name changes.
    if (!instance_ || instance_->file() != file) instance_ = std::make_unique<MissionResults>(file);
    return *instance_;
}

void MissionResults::ForgetInstanceForTests() {
    // The path last followed stays set, but the null instance makes the next Instance() build a
    // new object and read the file again.
    instance_.reset();
}

MissionResults::MissionResults(std::filesystem::path file) : file_(std::move(file)) {
    Load();
}

const MissionRecord& MissionResults::Of(int mission) const {
    static const MissionRecord kNone;
    // Missions count from 1 and the array from 0. Any other number gets a shared default record,
    // so callers may ask without checking the range.
    return mission >= 1 && mission <= kMissions ? records_[size_t(mission - 1)] : kNone;
}

namespace {

// Reads one mission's entry; "" or what is wrong with it.
std::string ReadRecord(const Json& entry, MissionRecord& r) {
    if (!entry.is_object()) return "is not an object";
    for (const auto& [key, value] : entry.items()) {
        if (key == "openingSeen" && value.is_boolean()) {
            r.openingSeen = value.get<bool>();
        } else if (key == "completions" && value.is_number_integer() && value.get<int>() >= 0) {
            r.completions = value.get<int>();
        } else if (key == "bestTime" && value.is_number() && value.get<double>() >= 0) {
            r.bestTime = value.get<double>();
        } else if (key == "bestScore" && value.is_number_integer() && value.get<int>() >= 0) {
            r.bestScore = value.get<int>();
        } else {
            // An unknown key is refused as well as a bad value, since Save writes just these four
            // and would drop it. Missing keys are fine and keep their defaults.
            return "has \"" + key + "\": " + value.dump() +
                   " (expected openingSeen true/false, completions, bestTime and bestScore at "
                   "0 or more)";
        }
    }
    return "";
}

}  // namespace

void MissionResults::Load() {
    std::error_code ec;
    // No file yet is not an error, so saving stays on and the first change creates it.
    if (file_.empty() || !std::filesystem::exists(file_, ec)) return;
    std::string text, why;
    if (!ReadTextFile(file_, text, why)) {
        error_ = file_.string() + ": " + why;
    } else if (std::optional<Json> doc = ParseJson(text, why); !doc) {
        error_ = file_.string() + ": " + why;
    } else if (!doc->is_object() || !doc->contains("missions") || !(*doc)["missions"].is_object()) {
        error_ = file_.string() + ": expected { \"missions\": { \"1\": {...}, ... } }";
    } else if (doc->contains("playSeconds") &&
               (!(*doc)["playSeconds"].is_number() || (*doc)["playSeconds"].get<double>() < 0)) {
        error_ = file_.string() + ": \"playSeconds\" is " + (*doc)["playSeconds"].dump() +
                 " (expected seconds, 0 or more)";
    } else {
        // Read into a local array first, so a bad entry late in the file leaves records_ untouched
        // by the good ones before it.
        std::array<MissionRecord, kMissions> read{};
        for (const auto& [key, entry] : (*doc)["missions"].items()) {
            // Only a one-character key can name a mission: "3" gives 3, while "12" gives 0 and "a"
            // gives 49, both refused below. More than nine missions would need another way to read
            // the key.
            const int n = key.size() == 1 ? key[0] - '0' : 0;
            if (n < 1 || n > kMissions) {
                error_ = file_.string() + ": mission \"" + key + "\" is not one of 1 to 8";
                break;
            }
            if (std::string bad = ReadRecord(entry, read[size_t(n - 1)]); !bad.empty()) {
                error_ = file_.string() + ": mission " + key + " " + bad;
                break;
            }
        }
        if (error_.empty()) {
            records_ = read;
            // A file without playSeconds loads as 0 seconds.
            playSeconds_ = doc->value("playSeconds", 0.0);
        }
    }
    if (!error_.empty())
        Log::Error("Mission results: " + error_ +
                   "; the file is kept as it is and this game's results are not saved over it. "
                   "Fix or remove it to keep results again.");
}

void MissionResults::Save() {
    // Nothing in Save or its callers clears error_, so a failed load blocks writing for as long as
    // this object lives.
    if (file_.empty() || !error_.empty()) return;
    Json missions = Json::object();
    for (int n = 1; n <= kMissions; ++n) {
        const MissionRecord& r = records_[size_t(n - 1)];
        if (!r.openingSeen && r.completions == 0) continue;  // never played
        missions[std::to_string(n)] = {{"openingSeen", r.openingSeen},
                                       {"completions", r.completions},
                                       {"bestTime", r.bestTime},
                                       {"bestScore", r.bestScore}};
    }
    const Json doc = {{"missions", missions}, {"playSeconds", playSeconds_}};
    std::error_code ec;
    // The result is not looked at: if the folder cannot be made, the write below fails and is
    // logged there.
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Written beside and renamed over, so a crash mid-write keeps the old file.
    const std::filesystem::path temp = file_.string() + ".new";
    {
        // The inner block closes the stream before the rename, which Windows can refuse for a file
        // that is still open.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << doc.dump(2) << '\n';
        // Flushed and checked before the rename, so a full disk is noticed while the old file is
        // still in place.
        if (!out.flush()) {
            Log::Error("Mission results: cannot write " + temp.string() +
                       "; this game's results last until you quit");
            return;
        }
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec)
        Log::Error("Mission results: cannot replace " + file_.string() + " (" + ec.message() +
                   "); this game's results last until you quit");
}

void MissionResults::AddPlayTime(double seconds) {
    // Written as a negation so that NaN is turned away too; it would spoil the total for good.
    // Zero also returns here, without a write.
    if (!(seconds > 0)) return;
    playSeconds_ += seconds;
    Save();
}

void MissionResults::MarkOpeningSeen(int mission) {
    // A mission already marked returns early, so repeated calls do not write the file again.
    if (mission < 1 || mission > kMissions || records_[size_t(mission - 1)].openingSeen) return;
    records_[size_t(mission - 1)].openingSeen = true;
    Save();
}

MissionCompletion MissionResults::RecordCompletion(int mission, double seconds, int healthPercent,
                                                   int score) {
    MissionCompletion c{seconds, healthPercent, score};
    // Nothing is recorded for a number out of range; the caller gets back just the values it
    // passed in.
    if (mission < 1 || mission > kMissions) return c;
    MissionRecord& r = records_[size_t(mission - 1)];
    // Both flags are worked out before the record changes, or a new best would be compared with
    // itself. A first completion is a best time whatever bestTime holds; after 40.4 s, 38.0 is a
    // new best and another 40.4 is not.
    c.newBestTime = r.completions == 0 || seconds < r.bestTime;
    c.newBestScore = score > r.bestScore;
    if (c.newBestTime) r.bestTime = seconds;
    if (c.newBestScore) r.bestScore = score;
    ++r.completions;
    r.openingSeen = true;
    // Taken after the update, so it is the best time including this run.
    c.bestTime = r.bestTime;
    Save();
    return c;
}

}  // namespace siren
