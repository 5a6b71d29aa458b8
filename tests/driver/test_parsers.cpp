// Reply parsers and wire number formats. The test program also runs under
// LC_ALL=de_DE.UTF-8 (see CMakeLists.txt): the wire is always C-locale.
#include <clocale>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "hv7418/measure_status.h"
#include "hv7418/ranges.h"
#include "hv7418/status.h"
#include "hv7418/textnum.h"

using namespace hv7418;

namespace {

class Parsers : public ::testing::Test {
  protected:
    void SetUp() override { std::setlocale(LC_ALL, ""); }
};

TEST_F(Parsers, OhmValues) {
    const struct {
        const char* text;
        double ohms;
    } rows[] = {
        {"1.5mohm", 0.0015},
        {"1.5kOhm", 1500},
        {"12.5OHM", 12.5},
        {"MOHM", 0},
        {"abc", 0},
        {"150.00MOHM", 0.15},
        {"2.0000KOHM", 2000},
        {"-3E2", -300},
        {" 1.250000", 1.25},
        {"", 0},
        {"+0.12MOHM", 0.00012},
        {"1.5 MOHM", 0.0015},
    };
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(Meter_ParseOhmValue(r.text), r.ohms) << r.text;
}

TEST_F(Parsers, RangeNames) {
    const struct {
        const char* text;
        int index;
    } rows[] = {{"200MOHM", 1}, {"2ohm", 2},   {"20OHM", 3},   {"200OHM", 4},
                {"2KOHM", 5},   {"20kohm", 6}, {"200KOHM", 7}, {"2 OHM", 0},
                {"AUTO", 0},    {"", 0},       {"200MOHM ", 0}};
    for (const auto& r : rows) EXPECT_EQ(Meter_RangeIndexFromText(r.text), r.index) << r.text;
}

// The one table of the ranges holds together: each full scale, written in
// its range's unit with that range's decimals, uses the meter's 5 digits
// (20000 counts), its unit is the one the meter writes after such a value,
// and its keyword reads back as its index.
TEST_F(Parsers, TheRangeTableHoldsTogether) {
    double previous = 0;
    for (const MeterRange& r : Meter_Ranges()) {
        SCOPED_TRACE(r.keyword);
        EXPECT_EQ(Meter_Range(r.index), &r);
        EXPECT_EQ(Meter_RangeIndexFromText(r.keyword), r.index);
        EXPECT_GT(r.fullScale, previous);
        previous = r.fullScale;
        const double inUnit = r.fullScale / std::pow(10.0, r.unitPower);
        const int integerDigits = static_cast<int>(std::floor(std::log10(inUnit))) + 1;
        EXPECT_EQ(integerDigits + r.decimals, 5);
        const std::string written = textnum::format("%.*f", r.decimals, inUnit / 2) + r.unit;
        EXPECT_DOUBLE_EQ(Meter_ParseOhmValue(written), r.fullScale / 2) << written;
    }
    EXPECT_EQ(Meter_Range(0), nullptr);
    EXPECT_EQ(Meter_Range(METER_RANGE_COUNT + 1), nullptr);
}

TEST_F(Parsers, WireNumbersIgnoreTheUserLocale) {
    EXPECT_EQ(textnum::fixed6(1.25), "1.250000");
    EXPECT_EQ(textnum::format("sens:fres:ref  %f", 1.5), "sens:fres:ref  1.500000");
    EXPECT_EQ(textnum::format("%02d", 7), "07");
    EXPECT_DOUBLE_EQ(textnum::leadingReal("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(textnum::leadingReal("1,5"), 1.0);
    EXPECT_EQ(textnum::leadingInt("  -42abc"), -42);
    EXPECT_EQ(textnum::leadingInt("x1"), 0);
    EXPECT_EQ(textnum::leadingInt("99999999999999"), 2147483647);
    EXPECT_EQ(textnum::leadingHex("C0"), 0xC0);
    EXPECT_EQ(textnum::leadingHex("zz"), 0);
    EXPECT_EQ(textnum::firstWord("  2KOHM rest"), "2KOHM");
}

TEST(StatusTexts, EveryCodeHasAMeaning) {
    for (int code : {0,   220, 221, 224, 230, 231, 232, 233, 234, 237, 300, 301, 302,
                     303, 304, 310, 311, 312, 313, 314, 315, 316, 317, 318, 330})
        EXPECT_STRNE(Meter_StatusText(code), "unknown status") << code;
    EXPECT_STREQ(Meter_StatusText(314), "Overload");
    EXPECT_STREQ(Meter_StatusText(999), "unknown status");
}

}  // namespace
