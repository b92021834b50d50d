/*
 * Routes log lines to stderr and to registered sinks, both configured by the LogState of whichever
 * AppContext is current at the call. The scope and capture objects instead keep a pointer to the
 * state they started with, so ending one undoes its effect there even if another context has
 * become current; that state must outlive them.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/app_context.h"

namespace siren {
namespace {

LogState& State() {
    return AppContext::Current().log;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    // The minimum applies to the echo only: at Warning, an Info line skips stderr but still
    // reaches the sinks.
    if (s.echo && level >= s.echoMinimum) {
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level).data(), int(text.size()),
                     text.data());
    }
    // A sink may add or remove sinks; iterate over a snapshot of the count.
    const size_t count = s.sinks.size();
    for (size_t i = 0; i < count && i < s.sinks.size(); ++i) s.sinks[i].sink(level, text);
}

int Log::AddSink(LogSink sink) {
    LogState& s = State();
    s.sinks.push_back({s.nextId, std::move(sink)});
    return s.nextId++;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    std::erase_if(sinks, [id](const LogState::Sink& e) { return e.id == id; });
}

void Log::SetEchoToStderr(bool echo) {
    State().echo = echo;
}
void Log::SetEchoMinimum(LogLevel level) {
    State().echoMinimum = level;
}

MachineLogScope::MachineLogScope() : log_(&State()) {
    ++log_->machineScopes;
}

bool MachineLogScope::Active() {
    return State().machineScopes > 0;
}

LogCapture::LogCapture() : log_(&State()) {
    // The sink holds `this`, so a capture must stay at one address. The text is copied because the
    // view need not outlast the call.
    sink_ = Log::AddSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    // RemoveSink would search the context current now, where the same id may belong to another
    // sink, since each state numbers its own.
    std::erase_if(log_->sinks, [this](const LogState::Sink& e) { return e.id == sink_; });
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

int LogCapture::Count(std::string_view text) const {
    return int(std::count_if(lines_.begin(), lines_.end(),
                             [&](const LogLine& l) { return l.text == text; }));
}

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> out;
    for (const auto& l : lines_) out.push_back(l.text);
    return out;
}

}  // namespace siren
