// Names and labels typed by the user go into command lines. Characters that
// would start a second command, shift the arguments or break the line or the
// RS-232 frame are refused with the name's own check code before anything
// is sent and without touching the caller's text; blanks keep their
// replacement; other characters pass unchanged.
#include <functional>
#include <string>
#include <vector>

#include "cmd_conversation.h"

using namespace hv7418;

namespace {

struct NamedOperation {
    const char* what;
    MeterStatus code;  // the name's check code
    std::function<MeterStatus(MeterHandle, std::string&)> call;
};

const std::vector<NamedOperation> operations = {
    {"block name", -4,
     [](MeterHandle h, std::string& n) { return Meter_DefineLoggerBlockName(h, 3, n); }},
    {"select by name", -4,
     [](MeterHandle h, std::string& n) { return Meter_SelectLoggerBlock(h, 1, 3, n); }},
    {"select by number", -4,
     [](MeterHandle h, std::string& n) { return Meter_SelectLoggerBlock(h, 0, 3, n); }},
    {"store name", -3,
     [](MeterHandle h, std::string& n) { return Meter_DefineStoreName(h, 3, n); }},
    {"printer label", -8,
     [](MeterHandle h, std::string& n) {
         return Meter_ConfigurePrinter(h, 1, 1, 1, 1, 1, 1, n, 0, 0, 0);
     }},
};

class NameText : public dlvtest::DriverFixture {};

TEST_F(NameText, UnsafeCharactersAreRefusedAndNothingIsSent) {
    const std::vector<std::string> unsafe = {
        "A;*RST", "A,5",     "say\"hi\"", "it's",  "A\nB",  "A\rB",  "A\tB",
        "\x02X",  "X\x03",   "X\x04",     "X\x06", "X\x15", "X\x7f", std::string("A\0B", 3),
        ";",      "A B;C D", "A B,",
    };
    for (const NamedOperation& op : operations) {
        for (const std::string& name : unsafe) {
            SCOPED_TRACE(std::string(op.what) + " with " + ::testing::PrintToString(name));
            std::string text = name;
            EXPECT_EQ(op.call(handle, text), op.code);
            EXPECT_EQ(Meter_LastStatus(), op.code);
            EXPECT_EQ(text, name) << "the caller's text was changed";
        }
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(NameText, OtherCharactersPassUnchanged) {
    // Printable characters other than the refused four, and 8-bit text, go out as typed.
    const std::string typed = "#:-./()[]+";
    const std::string latin =
        "M\xfc"
        "ller";  // 8-bit text ("Mueller" with u-umlaut)
    std::string name = typed;
    ASSERT_EQ(Meter_DefineLoggerBlockName(handle, 3, name), 0);
    name = latin;
    ASSERT_EQ(Meter_DefineStoreName(handle, 4, name), 0);
    std::string label =
        "A"
        "\xc3\xa4"
        " 1";  // UTF-8 bytes and a blank
    ASSERT_EQ(Meter_ConfigurePrinter(handle, 0, 0, 0, 0, 0, 1, label, 0, 0, 0), 0);
    ASSERT_EQ(sent().size(), 10u);
    EXPECT_EQ(sent()[0], "DAT:STATE:DEF #:-./()[]+,3");
    EXPECT_EQ(sent()[1], "mem:stat:def " + latin + ",4");
    EXPECT_EQ(sent()[8], "HCOP:ITEM:LAB:TEXT A\xc3\xa4_1");
}

}  // namespace
