// The wire pacing of meter-sim's RS-232 line as a deadline clock: when the
// PC's bytes end on the wire, when each answer byte is due, and how a late
// wake-up catches up instead of shifting the rest.

#include <gtest/gtest.h>

#include "metersim/wire_pacer.h"

namespace {

using metersim::WirePacer;

struct Rate {
    int baud;
    std::int64_t byteNs;  // 10 bits, cut to whole nanoseconds
};
const Rate RATES[] = {{9600, 1041666}, {38400, 260416}, {1200, 8333333}};

TEST(WirePacer, ByteTimesAreExactOverLongRuns) {
    for (const Rate& r : RATES) {
        WirePacer p(r.baud);
        EXPECT_EQ(p.wireNs(1), r.byteNs) << r.baud;
        // A second's worth of bytes is a second: no rounding adds up.
        EXPECT_EQ(p.wireNs(static_cast<std::size_t>(r.baud) / 10), 1'000'000'000) << r.baud;
        EXPECT_EQ(p.wireNs(static_cast<std::size_t>(r.baud) * 100), 1'000'000'000'000) << r.baud;
    }
}

TEST(WirePacer, ReceivedBytesQueueBehindTheLineAndTheAnswerFollowsTheirEnd) {
    for (const Rate& r : RATES) {
        WirePacer p(r.baud);
        const std::int64_t t0 = 5'000'000;
        // A 14-byte frame seen at t0 ends 14 byte times later.
        const std::int64_t end = p.received(14, t0);
        EXPECT_EQ(end, t0 + p.wireNs(14)) << r.baud;
        // Bytes seen while the line still carries the frame follow it.
        EXPECT_EQ(p.received(1, t0 + 1000), end + p.wireNs(1)) << r.baud;
        // Bytes seen after the line fell free start when they were seen.
        const std::int64_t later = end + 1'000'000'000;
        EXPECT_EQ(p.received(2, later), later + p.wireNs(2)) << r.baud;

        // Answer byte k is due at the end + (k + 1) byte times.
        const std::int64_t rx = later + p.wireNs(2);
        p.startAnswer(3, rx);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(p.dueNs(k), rx + p.wireNs(k + 1));
        struct Case {
            std::int64_t now;
            std::size_t due;
        };
        const Case cases[] = {
            {rx, 0},
            {rx + p.wireNs(1) - 1, 0},
            {rx + p.wireNs(1), 1},
            {rx + p.wireNs(2) + p.wireNs(1) / 2, 2},  // woke late: two bytes at once
            {rx + 1'000'000'000, 3},                  // never more than the answer
        };
        for (const Case& c : cases) EXPECT_EQ(p.dueBy(c.now, 3), c.due) << r.baud << " " << c.now;

        // The next answer waits for the outgoing line to fall free.
        p.startAnswer(1, rx + p.wireNs(1));
        EXPECT_EQ(p.dueNs(0), rx + p.wireNs(3) + p.wireNs(1)) << r.baud;
    }
}

TEST(WirePacer, UnpacedSendsEverythingAtOnce) {
    WirePacer p(0);
    EXPECT_FALSE(p.paced());
    EXPECT_EQ(p.received(100, 42), 42);
    p.startAnswer(50, 42);
    EXPECT_EQ(p.dueNs(49), 42);
    EXPECT_EQ(p.dueBy(0, 50), 50u);
}

}  // namespace
