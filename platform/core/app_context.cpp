#include "platform/core/app_context.h"

#include <atomic>

namespace siren {
namespace {

AppContext* current = nullptr;

}  // namespace

uint32_t AppContext::NextKey() {
    static std::atomic<uint32_t> next{0};
    return next++;
}

AppContext::AppContext() : enclosing_(current) {
    if (enclosing_) {
        log.echo = enclosing_->log.echo;
        log.echoMinimum = enclosing_->log.echoMinimum;
    }
    current = this;
}

AppContext::~AppContext() {
    for (auto key = made_.rbegin(); key != made_.rend(); ++key) slots_[*key].reset();
    current = enclosing_;
}

AppContext& AppContext::Current() {
    if (current) return *current;
    // Made on first use and never destroyed: lines logged while statics are
    // torn down still find it.
    static AppContext* fallback = new AppContext();
    return *fallback;
}

}  // namespace siren
