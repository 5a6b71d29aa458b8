// Value texts in display form, limit texts and the limit order check.

#include <string>

#include <gtest/gtest.h>

#include "config/value_text.h"
#include "scripted_platform.h"

namespace {

// Each case runs ValueTextToOhms on a copy of its input, which is rewritten in place, and checks
// the returned value. For example "12.345MOHM" becomes "12.345 mOhm" and gives 0.012345, so the
// letter M is read as milli and written in lower case. "OHM" becomes "OH m" and gives 0, because
// the unit search never starts in the first two characters.
TEST(ValueTextToOhms, RewritesTheTextAndReturnsOhms) {
    struct Case {
        const char* in;
        const char* text;
        double ohms;
    };
    const Case cases[] = {
        {"12.345MOHM", "12.345 mOhm", 0.012345},
        {"1.2000OHM", "1.2000 Ohm", 1.2},
        {"20.000KOHM", "20.000 kOhm", 20000.0},
        {"-1.5MOHM", "-1.5 mOhm", -0.0015},
        {"12", "12", 12.0},  // no unit letter: unchanged
        {"OH", "OH", 0.0},   // the first two characters are never the unit
        {"OHM", "OH m", 0.0},
        {"1.5ABCDEFGHIJKLMN", "1.5 abcdefghij", 1.5},  // unit cut to ten characters
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        // The input is streamed into each failure message, so a failing case names itself.
        EXPECT_DOUBLE_EQ(dlv::ValueTextToOhms(text), c.ohms) << c.in;
        EXPECT_EQ(text, c.text) << c.in;
    }
}

TEST(ValueTextToOhms, FixedFieldKeepsItsWidth) {
    dlv::FixedText<12> field("1234567.8OHM");
    // The value is still parsed from the whole input, 1234567.8, even though the rewritten text no
    // longer fits the 12-byte field.
    EXPECT_DOUBLE_EQ(dlv::ValueTextToOhms(field), 1234567.8);
    EXPECT_EQ(field.str(), "1234567.8 O");  // 11 characters in a 12-byte field
}

TEST(FormatLimitTexts, UnitByMagnitude) {
    struct Case {
        double ohms;
        const char* text;
    };
    const Case cases[] = {
        {123456.0, "123.46 kOhm"}, {100000.0, "100.00 kOhm"}, {99999.0, "99.999 kOhm"},
        {1234.5, "1.2345 kOhm"},   {150.0, "150.00 Ohm"},     {15.0, "15.00 Ohm"},
        {1.0, "1.0000 Ohm"},       {0.999, "999.00 mOhm"},    {0.05, "50.00 mOhm"},
        {-0.5, "-500.00 mOhm"},
    };
    // The unit follows the magnitude: 1234.5 gives kOhm, 1.0 gives Ohm and 0.999 gives mOhm. A
    // negative value such as -0.5 is placed by the same rule.
    for (const Case& c : cases) EXPECT_EQ(dlv::FormatLimitValue(c.ohms), c.text) << c.ohms;

    dlv::LimitSettings lim;
    lim.overLimit = 190.0;
    lim.highLimit = 0.15;
    lim.lowLimit = 50.0;
    lim.underLimit = 123456.0;
    // Over and high limits get an "R>" prefix and low and under limits get "R<". Their order is
    // not checked here, so a high limit of 0.15 is still shown as "R>150.00 mOhm".
    dlv::FormatLimitTexts(lim);
    EXPECT_EQ(lim.overLimitText.str(), "R>190.00 Ohm");
    EXPECT_EQ(lim.highLimitText.str(), "R>150.00 mOhm");
    EXPECT_EQ(lim.lowLimitText.str(), "R<50.00 Ohm");
    EXPECT_EQ(lim.underLimitText.str(), "R<123.46 kOhm");
}

TEST(CheckLimitOrder, StrictOrderByCount) {
    struct Case {
        int count;
        double under, low, high, over;
        int result;
    };
    // With a count of 4, all four limits must rise strictly. With a count of 2, only low < high is
    // checked, so under 99 and over 0 still pass, while equal low and high fail. A count of 0
    // still rejects low 30 above high 20.
    const Case cases[] = {
        {4, 10, 20, 30, 40, 1},  {4, 10, 20, 20, 40, -1}, {4, 50, 20, 30, 40, -1},
        {4, 10, 20, 30, 30, -1}, {2, 99, 20, 30, 0, 1},   {2, 0, 30, 30, 0, -1},
        {0, 0, 30, 20, 0, -1},
    };
    for (const Case& c : cases) {
        // Each case gets a new platform, so `shown` holds only the messages from this case.
        dlv::ScriptedPlatform ui;
        dlv::LimitSettings lim;
        lim.limitCount = c.count;
        lim.underLimit = c.under;
        lim.lowLimit = c.low;
        lim.highLimit = c.high;
        lim.overLimit = c.over;
        EXPECT_EQ(dlv::CheckLimitOrder(ui, lim), c.result);
        if (c.result == 1) {
            EXPECT_TRUE(ui.shown.empty());
            continue;
        }
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, "Error-Message :");
        const bool four = ui.shown[0].text.find("Over Limit > High Limit") != std::string::npos;
        // Only the four-limit check names the over/high pair in its message.
        EXPECT_EQ(four, c.count == 4);
        // rfind at position 0 is a prefix test: the message must start with this sentence.
        EXPECT_EQ(ui.shown[0].text.rfind("Limits are inconsistent.", 0), 0u);
    }
}

}  // namespace
