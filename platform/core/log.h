// The engine's log: info, warning and error lines to stderr and to any number
// of sinks. Static calls, since the preferences store and the ad kit log from
// outside any world; the sinks and echo belong to the current AppContext.
// Tests attach a LogCapture and assert on exact texts.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

enum class LogLevel { Info, Warning, Error };

[[nodiscard]] std::string_view LogLevelName(LogLevel level);  // "info", "warning", "error"

struct LogLine {
    LogLevel level;
    std::string text;
};

using LogSink = std::function<void(LogLevel, std::string_view)>;

// One context's sinks and echo (see AppContext).
struct LogState {
    struct Sink {
        int id;
        LogSink sink;
    };
    std::vector<Sink> sinks;
    int nextId = 1;
    bool echo = true;
    LogLevel echoMinimum = LogLevel::Info;
    int machineScopes = 0;  // MachineLogScopes alive
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Returns an id for RemoveSink. Sinks are called in the order added.
    static int AddSink(LogSink sink);
    static void RemoveSink(int id);

    // stderr echo; tests and the headless game keep it quiet.
    static void SetEchoToStderr(bool echo);
    static void SetEchoMinimum(LogLevel level);
};

// Lines written while one lives tell of the machine that shows the game (the
// window's drawing), not of the game: the run's trace leaves them out, so a
// window run and its headless replay trace the same.
class MachineLogScope {
public:
    MachineLogScope();
    ~MachineLogScope() { --log_->machineScopes; }
    MachineLogScope(const MachineLogScope&) = delete;
    MachineLogScope& operator=(const MachineLogScope&) = delete;
    [[nodiscard]] static bool Active();

private:
    LogState* log_;  // the context's, current when the scope began
};

// Collects every line written to the current context's sinks while it
// lives; a test that makes its own AppContext makes it first.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const std::vector<LogLine>& lines() const { return lines_; }
    [[nodiscard]] bool Contains(std::string_view text) const;
    [[nodiscard]] int Count(std::string_view text) const;
    [[nodiscard]] std::vector<std::string> Texts() const;
    void Clear() { lines_.clear(); }

private:
    LogState* log_;  // the context's, current when the capture began
    int sink_ = 0;
    std::vector<LogLine> lines_;
};

}  // namespace siren
