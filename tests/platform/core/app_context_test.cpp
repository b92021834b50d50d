// A context made and dropped by a test takes what it set with it, and the
// enclosing one carries on as it was.
#include "platform/core/app_context.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/net/url_opener.h"
#include "platform/prefs/prefs_store.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

// The static calls on Log, PrefsStore and the URL opener act on the current context, so the same
// calls reach the inner one while it lives and the outer one after it is reset.
TEST(AppContext, WhatAnInnerContextSetsGoesWithIt) {
    testing::TempDir dir;
    AppContext outer;
    Log::SetEchoToStderr(false);
    PrefsStore::Open(dir / "outer" / "prefs.sqlite3");
    LogCapture outerLog;
    std::vector<std::string> outerSaves;
    PrefsStore::SetObserver([&](std::string_view key, int) { outerSaves.emplace_back(key); });

    // The optional lets the inner context end in mid-test while the outer one stays in scope.
    std::optional<AppContext> inner(std::in_place);
    EXPECT_EQ(&AppContext::Current(), &*inner);
    EXPECT_TRUE(PrefsStore::Instance().file().empty()) << "a new context opens its own store";
    PrefsStore::Open(dir / "inner" / "prefs.sqlite3");
    PrefsStore::Instance().SetInt("inner", 1);
    ASSERT_TRUE(PrefsStore::Instance().Save());
    SetUrlOpenerSettings({.storeSchemes = {"amzn"}});
    {
        // This capture sits in its own block so that it is gone before the context whose log it
        // listens to.
        LogCapture innerLog;
        Log::Warning("inner line");
        EXPECT_EQ(innerLog.Texts(), std::vector<std::string>{"inner line"});
    }
    inner.reset();

    EXPECT_EQ(&AppContext::Current(), &outer);
    EXPECT_EQ(PrefsStore::Instance().file(), dir / "outer" / "prefs.sqlite3");
    EXPECT_FALSE(PrefsStore::Instance().HasKey("inner"));
    EXPECT_TRUE(outerSaves.empty()) << "the inner store saved without the outer observer";
    EXPECT_EQ(GetUrlOpenerSettings().storeSchemes, std::vector<std::string>{"market"});
    EXPECT_TRUE(outerLog.lines().empty()) << "the inner context's lines went to its own sinks";

    // The empty lists above would also pass if the outer sinks and observer had been lost, so one
    // line and one save show that they still hear.
    Log::Warning("outer line");
    EXPECT_EQ(outerLog.Texts(), std::vector<std::string>{"outer line"});
    PrefsStore::Instance().SetInt("outer", 2);
    ASSERT_TRUE(PrefsStore::Instance().Save());
    EXPECT_EQ(outerSaves, std::vector<std::string>{"outer"});
}

}  // namespace
}  // namespace siren
