// Ad sequences: the rotation, the swallowed first request and the two
// fail-overs, over the test-mode networks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/ads/kit_fixture.h"

namespace siren::testing {
namespace {

using Attempts = std::vector<std::string>;
// One-letter aliases keep the table's rows short. The attempt and log strings still spell out the
// enumerator names, so a renamed enumerator needs its strings changed as well.
constexpr AdNetwork A = AdNetwork::ADMOBINTERSTITIAL;
constexpr AdNetwork B = AdNetwork::APPLOVIN;
constexpr AdNetwork C = AdNetwork::ADCOLONY;
constexpr AdNetwork Z = AdNetwork::ZENTAINTERSTITIAL;
constexpr AdNetwork E = AdNetwork::EMPTY;

// One row of the table. A field left out keeps its default, and that matters for the fail-overs:
// they default to EMPTY, which counts as a success that shows nothing. So a row without a failOver
// whose rotation fails still expects "failOver EMPTY true".
struct SequenceCase {
    const char* name;
    std::vector<AdNetwork> list{};
    AdNetwork failOver = E;
    AdNetwork failOver2 = E;
    bool skipFirst = false;
    // Only A, B or C may stand here: the test maps A and B to their own settings and takes
    // anything else for the AdColony zone.
    std::vector<AdNetwork> noFill{};    // networks that never have an ad
    // One inner list for each ShowSequence call, so the length of this field also decides how many
    // requests the test makes.
    std::vector<Attempts> requests{};   // what each request tried
    // An empty list means the counts are not checked, not that none may appear. A swallowed
    // request writes no count: SkipFirstThenRotation makes four requests over two networks and
    // expects three counts, 1, 0, 1, which is (0 + 1) mod 2, (1 + 1) mod 2 and (0 + 1) mod 2.
    std::vector<std::string> counts{};  // the count lines, over all requests
    // Other lines may stand between these; InOrder only asks for the sequence.
    std::vector<std::string> logs{};    // lines that appear, in this order
    std::vector<std::string> absent{};  // lines that must not appear
    int overlayShows = 0;
};

// googletest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

// Each search starts where the last match ended, so the wanted lines must form a subsequence of
// the log. Wanted 1, 0, 1 is found in 1, x, 0, 1 but not in 1, 1, 0. An empty wanted list is true
// for any log.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    auto at = lines.begin();
    for (const std::string& w : wanted) {
        at = std::find(at, lines.end(), w);
        if (at == lines.end()) return false;
        // Stepping past the match makes a line that is wanted twice need two separate occurrences.
        ++at;
    }
    return true;
}

// Picks the lines made of digits alone, such as "0" or "12"; "-1" does not qualify. The test for
// an empty line is needed because all_of is true on an empty range, and the unsigned char
// parameter keeps isdigit defined for bytes above 127.
std::vector<std::string> CountLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (!l.empty() &&
            std::all_of(l.begin(), l.end(), [](unsigned char ch) { return std::isdigit(ch); }))
            out.push_back(l);
    return out;
}

// Read together, the rows fix the fail-over rules. A fail-over equal to the network that just
// failed ends the chain with nothing tried. A second fail-over equal to the first is not tried
// again, but it may repeat the rotation's network. The house overlay and EMPTY succeed as
// fail-overs, so the second one is not reached. EMPTY inside the rotation succeeds too and starts
// no fail-over.
const SequenceCase kCases[] = {
    {.name = "SkipFirstThenRotation",
     .list = {A, B},
     .skipFirst = true,
     .requests = {{"skippedFirst ADMOBINTERSTITIAL false"},
                  {"rotation ADMOBINTERSTITIAL true"},
                  {"rotation APPLOVIN true"},
                  {"rotation ADMOBINTERSTITIAL true"}},
     .counts = {"1", "0", "1"},
     .logs = {"1", "ADMOBINTERSTITIAL", "0", "APPLOVIN", "1", "ADMOBINTERSTITIAL"}},
    {.name = "NoSkipTriesTheOnlyNetworkEveryTime",
     .list = {A},
     .requests = {{"rotation ADMOBINTERSTITIAL true"},
                  {"rotation ADMOBINTERSTITIAL true"},
                  {"rotation ADMOBINTERSTITIAL true"}},
     .counts = {"0", "0", "0"}},
    {.name = "EmptySlotShowsNothingAndDoesNotFallOver",
     .list = {E, A},
     .failOver = B,
     .requests = {{"rotation EMPTY true"},
                  {"rotation ADMOBINTERSTITIAL true"},
                  {"rotation EMPTY true"}},
     .absent = {"Failed: EMPTY"}},
    {.name = "FirstFailOverShowsAndEndsTheChain",
     .list = {A},
     .failOver = B,
     .failOver2 = C,
     .noFill = {A},
     .requests = {{"rotation ADMOBINTERSTITIAL false", "failOver APPLOVIN true"}},
     .logs = {"Failed: ADMOBINTERSTITIAL", "fail over result True"},
     .absent = {"Play AdColony Video"}},
    {.name = "SecondFailOverAfterTwoFailures",
     .list = {A},
     .failOver = B,
     .failOver2 = C,
     .noFill = {A, B},
     .requests = {{"rotation ADMOBINTERSTITIAL false", "failOver APPLOVIN false",
                   "failOver2 ADCOLONY true"}},
     .logs = {"Failed: ADMOBINTERSTITIAL", "fail over result False", "Play AdColony Video"}},
    {.name = "FailOverEqualToTheFailedNetworkTriesNothing",
     .list = {A},
     .failOver = A,
     .failOver2 = B,
     .noFill = {A},
     .requests = {{"rotation ADMOBINTERSTITIAL false"}},
     .logs = {"Failed: ADMOBINTERSTITIAL"},
     .absent = {"fail over result True", "fail over result False", "showApplovin"}},
    {.name = "HouseOverlayAsFailOverAlwaysCounts",
     .list = {A},
     .failOver = Z,
     .failOver2 = B,
     .noFill = {A},
     .requests = {{"rotation ADMOBINTERSTITIAL false", "failOver ZENTAINTERSTITIAL true"}},
     .logs = {"Failed: ADMOBINTERSTITIAL", "fail over result True"},
     .absent = {"showApplovin"},
     .overlayShows = 1},
    {.name = "EmptyAsFailOverCountsAndShowsNothing",
     .list = {A},
     .failOver = E,
     .failOver2 = B,
     .noFill = {A},
     .requests = {{"rotation ADMOBINTERSTITIAL false", "failOver EMPTY true"}},
     .logs = {"Failed: ADMOBINTERSTITIAL", "fail over result True"},
     .absent = {"showApplovin"}},
    {.name = "SameNetworkAsBothFailOversIsTriedOnce",
     .list = {A},
     .failOver = B,
     .failOver2 = B,
     .noFill = {A, B},
     .requests = {{"rotation ADMOBINTERSTITIAL false", "failOver APPLOVIN false"}}},
    {.name = "SecondFailOverMayRepeatTheRotationsNetwork",
     .list = {A},
     .failOver = B,
     .failOver2 = A,
     .noFill = {A, B},
     .requests = {{"rotation ADMOBINTERSTITIAL false", "failOver APPLOVIN false",
                   "failOver2 ADMOBINTERSTITIAL false"}}},
    {.name = "FailedAttemptIsNotRetriedNextTime",
     .list = {A, B},
     .noFill = {A},
     .requests = {{"rotation ADMOBINTERSTITIAL false", "failOver EMPTY true"},
                  {"rotation APPLOVIN true"}},
     .counts = {"1", "0"}},
    {.name = "HouseOverlayInTheRotation",
     .list = {Z},
     .requests = {{"rotation ZENTAINTERSTITIAL true"}},
     .overlayShows = 1},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class SequenceTest : public KitTest, public ::testing::WithParamInterface<SequenceCase> {};

// Builds a kit with a single sequence from the row, then makes the row's requests one after
// another. Attempts are compared request by request, while log lines and overlays are compared
// once at the end, over the whole run.
TEST_P(SequenceTest, RequestsTryTheirNetworksInTurn) {
    const SequenceCase& c = GetParam();
    for (AdNetwork n : c.noFill) {
        // The fills are set before BuildKit, so these networks have no ad from the kit's first
        // moment, preloading included.
        AdSdkSettings& s = settings();
        (n == A   ? s.interstitial
         : n == B ? s.preloadInterstitial
                  : s.zoneVideo)
            .fill = AdFill::Never();
    }
    ZentaSdk& kit = BuildKit([&](ZentaSdk& k) {
        AdSequence s;
        s.adSequence = c.list;
        s.failOver = c.failOver;
        s.failOver2 = c.failOver2;
        s.skipFirst = c.skipFirst;
        k.adSequences = {s};
    });
    Settle();
    // Drops what start-up logged, so counts, logs and absent lines speak of the requests alone.
    h.log.Clear();

    for (size_t i = 0; i < c.requests.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i + 1));
        // Cleared for each request, unlike the log, whose expectations run across all of them.
        attempts.clear();
        kit.ShowSequence(0);
        // Compared before Settle, so the whole chain of attempts has to be made inside the
        // ShowSequence call itself.
        EXPECT_EQ(attempts, c.requests[i]);
        Settle();
    }
    if (!c.counts.empty()) {
        EXPECT_EQ(CountLines(LogTexts()), c.counts);
    }
    EXPECT_TRUE(InOrder(LogTexts(), c.logs)) << ::testing::PrintToString(LogTexts());
    for (const std::string& line : c.absent) EXPECT_FALSE(h.log.Contains(line)) << line;
    // Checked for each row, so one that leaves out overlayShows demands exactly
    // "ZentaCrossPromo:0".
    EXPECT_EQ(Overlays(),
              (std::vector<std::string>{"ZentaCrossPromo:" + std::to_string(c.overlayShows)}));
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SequenceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SequenceRequestTest : public KitTest {};

// Three sequences make 0 to 2 the valid ids. The requests try one well past the end, the first
// past the end (3) and a negative one. Each call is still recorded, but none makes an attempt,
// logs a line or moves a count.
TEST_F(SequenceRequestTest, IdsOutsideTheSequencesAreIgnoredSilently) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) {
        AdSequence s;
        s.adSequence = {A};
        s.skipFirst = false;
        k.adSequences = {s, s, s};
    });
    Settle();
    h.log.Clear();
    calls.clear();
    for (int id : {5, 3, -1}) kit.ShowSequence(id);
    Settle();
    EXPECT_TRUE(attempts.empty());
    EXPECT_TRUE(LogTexts().empty()) << ::testing::PrintToString(LogTexts());
    EXPECT_EQ(calls,
              (std::vector<std::string>{"ShowSequence(5)", "ShowSequence(3)", "ShowSequence(-1)"}));
    for (const AdSequence& s : kit.adSequences) EXPECT_EQ(s.Count(), 0);
}

// The missing networks are noticed before anything else: skipFirst does not swallow the first
// request, the fail-over is not tried, and both requests write the same warning.
TEST_F(SequenceRequestTest, SequenceWithoutNetworksSaysSoAndShowsNothing) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) {
        AdSequence empty;
        empty.skipFirst = true;
        empty.failOver = B;
        k.adSequences = {empty};
    });
    Settle();
    h.log.Clear();
    kit.ShowSequence(0);
    kit.ShowSequence(0);
    EXPECT_TRUE(attempts.empty());
    const std::string line =
        "Ad sequence 0 has no networks; nothing is shown. Give it at least one network (EMPTY "
        "for a gap).";
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{line, line}));
    EXPECT_EQ(h.log.lines().front().level, LogLevel::Warning);
    EXPECT_EQ(sdks().runtime().fullScreenShows(), 0);
}

TEST_F(SequenceRequestTest, CountWrittenOutOfRangeWrapsIntoTheRotation) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) {
        AdSequence s;
        s.adSequence = {E, A};
        s.skipFirst = false;
        k.adSequences = {s};
    });
    Settle();
    kit.adSequences[0].SetCount(7);  // 7 mod 2 = 1: A
    kit.ShowSequence(0);
    EXPECT_EQ(attempts, (Attempts{"rotation ADMOBINTERSTITIAL true"}));
    // The request used slot 1, so the count moves on to (1 + 1) mod 2 = 0.
    EXPECT_EQ(kit.adSequences[0].Count(), 0);
}

}  // namespace
}  // namespace siren::testing
