// Shared pieces of the promo tests: a local feed server on 127.0.0.1 whose
// files a test can put, hold back and count, feed texts, and frame loops that
// wait for the background downloads with a deadline.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/download_service.h"
#include "platform/render/picture.h"
#include "tests/support/harness.h"
#include "tests/support/http_server.h"
#include "tests/support/png.h"

namespace siren::testing {

// Every pixel of game i's picture has red 10 * i, so a test can tell which
// game's picture an image shows.
inline Picture GamePicture(int i) {
    Picture p{4, 4, {}};
    for (int k = 0; k < 16; ++k) p.rgba.insert(p.rgba.end(), {uint8_t(10 * i), 100, 200, 255});
    return p;
}

inline int RedOf(const std::shared_ptr<const Picture>& p) {
    return p && !p->rgba.empty() ? p->rgba[0] : -1;
}

struct TestGame {
    std::string id;  // as written in the feed
    std::string promoText;
    std::string thumbURL;
    std::string link;
    bool withLink = true;
};

inline std::string FeedXml(const std::vector<std::string>& counts,
                           const std::vector<TestGame>& games) {
    std::string xml = "<games>\n";
    for (const auto& c : counts) xml += "  <count id=\"" + c + "\"/>\n";
    for (const auto& g : games) {
        xml += "  <game id=\"" + g.id + "\">\n    <promoText>" + g.promoText +
               "</promoText>\n    <thumbURL>" + g.thumbURL + "</thumbURL>\n";
        if (g.withLink) xml += "    <Link>" + g.link + "</Link>\n";
        xml += "  </game>\n";
    }
    return xml + "</games>\n";
}

class PromoServer {
public:
    PromoServer()
        : server_([this](HttpServer& self, httplib::Server& s) {
              s.Get("/stall", [&self](const httplib::Request&, httplib::Response& res) {
                  res.set_chunked_content_provider(
                      "text/xml", [&self](size_t offset, httplib::DataSink& sink) {
                          if (offset == 0) return sink.write("<games>", 7);
                          self.SleepUnlessStopping(std::chrono::seconds(20));
                          return false;
                      });
              });
              s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
                  const size_t total = std::stoul(req.matches[1]);
                  res.set_chunked_content_provider(
                      "text/xml", [total](size_t offset, httplib::DataSink& sink) {
                          if (offset >= total) {
                              sink.done();
                              return true;
                          }
                          const std::string chunk(std::min<size_t>(700, total - offset), ' ');
                          return sink.write(chunk.data(), chunk.size());
                      });
              });
              s.Get("/redirect-to-file", [](const httplib::Request&, httplib::Response& res) {
                  res.set_redirect("file:///etc/hostname");
              });
              s.Get(R"(/.*)", [this, &self](const httplib::Request& req, httplib::Response& res) {
                  Serve(self, req.path, res);
              });
          }) {}

    void Put(const std::string& path, std::string body, std::string type = "text/xml") {
        std::lock_guard lock(mutex_);
        files_[path] = {std::move(body), std::move(type)};
    }
    void PutPicture(const std::string& path, int game) {
        Put(path, testing::EncodePng(GamePicture(game)), "image/png");
    }
    // Requests for a held path wait (connection open) until it is released.
    void Hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void Release(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.erase(path);
    }
    [[nodiscard]] int Hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    [[nodiscard]] std::string Url(const std::string& path) const { return server_.Url(path); }

    // A feed of `count` games with ids 1.., pictures /pic/<i>.png, titles
    // "Game <i>" and links to com.maker.game<i>.
    static TestGame Game(const PromoServer& s, int i) {
        return {std::to_string(i), "Game " + std::to_string(i),
                s.Url("/pic/" + std::to_string(i) + ".png"),
                "https://apps.example.com/details?id=com.maker.game" + std::to_string(i)};
    }
    void PutGames(const std::string& path, int count, int listed) {
        std::vector<TestGame> games;
        for (int i = 1; i <= listed; ++i) {
            games.push_back(Game(*this, i));
            PutPicture("/pic/" + std::to_string(i) + ".png", i);
        }
        Put(path, FeedXml({std::to_string(count)}, games));
    }

private:
    void Serve(const HttpServer& self, const std::string& path, httplib::Response& res) {
        {
            std::lock_guard lock(mutex_);
            ++hits_[path];
        }
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (!held_.count(path)) break;
            }
            if (!self.SleepUnlessStopping(std::chrono::milliseconds(10))) return;
        }
        std::lock_guard lock(mutex_);
        auto it = files_.find(path);
        if (it == files_.end()) {
            res.status = 404;
            res.set_content("no such file", "text/plain");
            return;
        }
        res.set_content(it->second.first, it->second.second);
    }

    mutable std::mutex mutex_;
    std::map<std::string, std::pair<std::string, std::string>> files_;
    std::set<std::string> held_;
    std::map<std::string, int> hits_;
    HttpServer server_;  // last: stops before the maps go
};

// Steps frames until `done` or a real-time deadline (the downloads run on
// their own thread). False when the deadline passed.
inline bool RunUntil(Harness& h, const std::function<bool()>& done,
                     std::chrono::seconds deadline = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        h.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Steps until no download is in flight and no routine waits: every feed and
// picture asked for so far has arrived and been handled.
// Three quiet frames in a row, since a scene load or a new object's Start
// only begins its downloads a frame or two after it was asked for.
inline bool Settle(Harness& h) {
    auto& downloads = h.world.Service<DownloadService>();
    int quiet = 0;
    return RunUntil(h, [&] {
        h.Step();
        quiet = downloads.PendingCount() == 0 && h.world.runningRoutines() == 0 ? quiet + 1 : 0;
        return quiet >= 3;
    });
}

// True when some line of the log contains `fragment`.
inline bool LogHas(const LogCapture& log, std::string_view fragment) {
    for (const LogLine& line : log.lines())
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace siren::testing
