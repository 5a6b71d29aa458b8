// The latency timer of a USB-serial adapter as meter-sim's --latency-ms
// plays it: bytes held until the timer ran out since the first of them, or
// until 62 of them wait.

#include <gtest/gtest.h>

#include "metersim/adapter_latency.h"

namespace {

using metersim::AdapterLatency;

constexpr std::int64_t MS = 1000000;

TEST(AdapterLatency, BytesWaitForTheTimerOrAFullBuffer) {
    const AdapterLatency adapter(16);
    ASSERT_TRUE(adapter.holds());
    // One acknowledge byte: 16 ms after it came in.
    EXPECT_EQ(adapter.deliveries({5 * MS}), std::vector<std::int64_t>({21 * MS}));
    // A reply at 9600 baud (about 1 ms a byte): what came within the 16 ms
    // goes together, the rest starts the timer anew.
    std::vector<std::int64_t> reply;
    for (int k = 0; k < 20; ++k) reply.push_back(k * MS);
    std::vector<std::int64_t> expected(16, 16 * MS);
    expected.insert(expected.end(), 4, 32 * MS);
    EXPECT_EQ(adapter.deliveries(reply), expected);
    // A long reply at once: 62 bytes fill the buffer and go without waiting.
    const std::vector<std::int64_t> burst(130, 100 * MS);
    const std::vector<std::int64_t> held = adapter.deliveries(burst);
    ASSERT_EQ(held.size(), 130u);
    EXPECT_EQ(held[0], 100 * MS);
    EXPECT_EQ(held[61], 100 * MS);
    EXPECT_EQ(held[62], 100 * MS);
    EXPECT_EQ(held[123], 100 * MS);
    EXPECT_EQ(held[124], 116 * MS);  // the last six wait for the timer
    EXPECT_EQ(held[129], 116 * MS);
}

TEST(AdapterLatency, WithoutATimerBytesPassAsTheyCome) {
    const AdapterLatency adapter(0);
    EXPECT_FALSE(adapter.holds());
    const std::vector<std::int64_t> arrivals = {1, 2, 3 * MS};
    EXPECT_EQ(adapter.deliveries(arrivals), arrivals);
}

}  // namespace
