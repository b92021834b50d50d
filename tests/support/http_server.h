// A local HTTP server for tests: listens on 127.0.0.1 on a free port, serves
// the handlers the test registers, and stops when it goes out of scope.
// Handlers that hold a connection open (a stalling server) wait through
// SleepUnlessStopping so that stopping never hangs.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace siren::testing {

class HttpServer {
public:
    using Setup = std::function<void(HttpServer&, httplib::Server&)>;

    // Registers the handlers, then starts serving.
    explicit HttpServer(const Setup& setup);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    [[nodiscard]] int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by path (which starts with '/').
    [[nodiscard]] std::string Url(std::string_view path) const;

    // Sleeps for up to duration; returns false early once the server stops.
    bool SleepUnlessStopping(std::chrono::milliseconds duration) const;

    void Stop();

private:
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int port_ = -1;
};

}  // namespace siren::testing
