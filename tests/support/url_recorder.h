// Records the links OpenUrl would open instead of starting a browser, and
// restores the real opener when it goes out of scope.
#pragma once

#include <string>
#include <vector>

#include "platform/net/url_opener.h"

namespace siren::testing {

class UrlRecorder {
public:
    UrlRecorder() {
        SetUrlOpenerForTests([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    ~UrlRecorder() { SetUrlOpenerForTests({}); }
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    [[nodiscard]] const std::vector<std::string>& opened() const { return opened_; }

private:
    std::vector<std::string> opened_;
};

}  // namespace siren::testing
