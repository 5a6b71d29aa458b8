// The shared helpers: stamps, text edits, the print set-up.

#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

#include "files/helpers.h"
#include "scripted_platform.h"

using namespace dlv;

namespace {

TEST(Helpers, StampsPadEveryField) {
    struct Case {
        BrokenDownTime time;
        const char* date;
        const char* timeText;
    };
    // The braced times give seconds, minutes, hours, day, zero-based month and full year, as the
    // texts show: {7, 5, 9, 5, 2, 2013} becomes "05.03.2013" and "09:05:07", with the month one
    // higher and every field padded to two digits.
    const Case cases[] = {
        {{7, 5, 9, 5, 2, 2013, 0, 0, 0}, "05.03.2013", "09:05:07"},
        {{59, 59, 23, 31, 11, 1999, 0, 0, 0}, "31.12.1999", "23:59:59"},
        {{0, 0, 0, 1, 0, 2049, 0, 0, 0}, "01.01.2049", "00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateStamp(c.time), c.date);
        EXPECT_EQ(TimeStamp(c.time), c.timeText);
    }
}

TEST(Helpers, ReadLocalTimeGivesTheFullYearAndTheCalendarFields) {
    BrokenDownTime now;
    ReadLocalTime(now);
    // The reference is read right after ReadLocalTime, so year and month compare exactly while the
    // day is only checked to lie in 1..31.
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_GE(now.year, 2020);
    // The month stays zero-based as in tm_mon, while the year is already widened by 1900.
    EXPECT_EQ(now.mon, local.tm_mon);
    EXPECT_GE(now.mday, 1);
    EXPECT_LE(now.mday, 31);
}

TEST(Helpers, ReplaceCharEditsInPlace) {
    struct Case {
        const char* text;
        char a;
        char b;
        const char* expected;
    };
    const Case cases[] = {
        {"12.5;3.4", '.', ',', "12,5;3,4"},
        {"no match", 'x', 'y', "no match"},
        {"", 'a', 'b', ""},
        {"aaa", 'a', 'b', "bbb"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The string overload edits the string it is given and returns a reference to that same
        // object.
        EXPECT_EQ(&ReplaceChar(text, c.a, c.b), &text);
        EXPECT_EQ(text, c.expected);
        char buffer[32];
        std::strcpy(buffer, c.text);
        // The character-buffer overload also edits in place and hands back the same pointer; every
        // case text fits the 32-byte buffer.
        EXPECT_EQ(ReplaceChar(buffer, c.a, c.b), buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(Helpers, TrimBlanksRemovesBlanksOnlyAtBothEnds) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Only spaces count as blanks: tabs stay, so " \tin side \t " loses just its outer spaces, and
    // an all-space text becomes empty.
    const Case cases[] = {
        {"  name  ", "name"},
        {"    ", ""},
        {"", ""},
        {"\tname\t", "\tname\t"},
        {" \tin side \t ", "\tin side \t"},
        {"a b", "a b"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(TrimBlanks(text), c.expected) << '"' << c.text << '"';
        char buffer[32];
        std::strcpy(buffer, c.text);
        EXPECT_STREQ(TrimBlanks(buffer), c.expected) << '"' << c.text << '"';
    }
}

TEST(Helpers, ApplyPrintSettingsSetsFitToPageThenTheStoredValues) {
    ScriptedPlatform platform;
    // One call records exactly one print set-up, with the arguments landing as colour mode 2,
    // orientation 1, 600 dpi across and 300 dpi down.
    ApplyPrintSettings(platform, 2, 1, 600, 300);
    ASSERT_EQ(platform.printSetups.size(), 1u);
    const PrintSettings& s = platform.printSetups[0];
    EXPECT_EQ(s.printAreaWidth, -1);
    EXPECT_EQ(s.printAreaHeight, 0);
    EXPECT_EQ(s.horizontalDpi, 600);
    EXPECT_EQ(s.verticalDpi, 300);
    EXPECT_EQ(s.colourMode, 2);
    EXPECT_EQ(s.orientation, 1);
}

}  // namespace
