// measure's word while it waits for the meter: only the time inside the
// loop's exchanges since the meter last answered counts, a printed line
// starts the count again, and a long wait is told once per session timeout.
// Times are made up, nothing sleeps.
#include <QDateTime>

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

#include "cli/wait_notice.h"

namespace {

using cli::WaitNotice;
using Clock = WaitNotice::Clock;
using std::chrono::milliseconds;

// One step of the loop: a tick of `tickMs` in exchanges, then `restMs`
// asleep until the next; `line` when the tick printed a line, `answered`
// when the meter answered in it.
struct Step {
    int tickMs;
    int restMs;
    bool line;
    bool answered = false;
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    int said;  // notices in all
};

class WaitNoticeTest : public ::testing::TestWithParam<Case> {};

TEST_P(WaitNoticeTest, SaysAWaitOfATimeoutInTheExchanges) {
    std::vector<std::string> said;
    WaitNotice notice(milliseconds(1000), [&](const std::string& text) { said.push_back(text); });
    Clock::time_point now{};
    const QDateTime lastLine = QDateTime::fromString("2026-12-14T10:15:02.345", Qt::ISODateWithMs);
    notice.heard(now, lastLine);
    for (const Step& step : GetParam().steps) {
        notice.tickBegins(now);
        // The watcher looks every 100 ms.
        for (int ms = 100; ms <= step.tickMs; ms += 100) notice.check(now + milliseconds(ms));
        now += milliseconds(step.tickMs);
        notice.tickEnds(now);
        if (step.answered) notice.answered();
        if (step.line) notice.heard(now, lastLine);
        for (int ms = 100; ms <= step.restMs; ms += 100) notice.check(now + milliseconds(ms));
        now += milliseconds(step.restMs);
    }
    EXPECT_EQ(static_cast<int>(said.size()), GetParam().said);
    for (const std::string& text : said)
        EXPECT_EQ(text, "measure: waiting for the meter since 10:15:02.345");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitNoticeTest,
    ::testing::Values(
        // 40 polls answered "not ready" at once, 4 s without a value: no wait.
        Case{"slow measurement", std::vector<Step>(40, Step{5, 95, false}), 0},
        // A late answer, a fetch that runs into its timeout (no value), its
        // second asking into another: told at 1 s and at 2 s of waiting.
        Case{
            "late, then silent twice", {{600, 100, true}, {1600, 100, false}, {1000, 0, false}}, 2},
        // Two silent ticks of 600 ms: the sleep between them does not count.
        Case{"waits add up over ticks", {{600, 900, false}, {600, 0, false}}, 1},
        // Each tick slow but printing a value: the count starts anew.
        Case{"a line starts anew", std::vector<Step>(10, Step{900, 100, true}), 0},
        // A tick of 3.5 s: told at 1, 2 and 3 s.
        Case{"again each timeout", {{3500, 0, false}}, 3},
        // A meter that refuses every fetch at once: no line for 4 s, yet no
        // silence.
        Case{"refusals answered at once", std::vector<Step>(40, Step{60, 40, false, true}), 0},
        // Answered ticks before a silent one: only the silence counts.
        Case{"silence after answers",
             {{600, 0, false, true}, {600, 0, false, true}, {1000, 0, false, false}},
             1}),
    [](const ::testing::TestParamInfo<Case>& row) {
        std::string name = row.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Outside a tick (the loop asleep, or a tick left out while the link is
// lost) nothing is owed, however long.
TEST(WaitNotice, NothingIsSaidOutsideATick) {
    int said = 0;
    WaitNotice notice(milliseconds(1000), [&](const std::string&) { ++said; });
    const Clock::time_point start{};
    notice.heard(start, QDateTime::currentDateTime());
    EXPECT_FALSE(notice.check(start + milliseconds(5000)));
    notice.tickBegins(start + milliseconds(5000));
    EXPECT_FALSE(notice.check(start + milliseconds(5900)));
    EXPECT_TRUE(notice.check(start + milliseconds(6000)));
    EXPECT_EQ(said, 1);
}

}  // namespace
