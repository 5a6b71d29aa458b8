// The identification split, the firmware generation and the command-line rule.

#include <gtest/gtest.h>

#include "app/core/identification.h"
#include "config/device_config.h"

using namespace dlv;

namespace {

// An argument list turns output cycling on only when it holds exactly one argument and that
// argument begins with "messe" in any letter case; "mess" is too short, and an extra argument or a
// leading letter turns it off.
TEST(CommandLine, OnlyOneArgumentStartingWithMesseSetsOutputCycling) {
    struct Case {
        std::vector<std::string> args;
        bool expected;
    };
    const Case cases[] = {
        {{"messedemo"}, true}, {{"MESSE"}, true},       {{"Messestand"}, true},
        {{"mess"}, false},     {{"mesa"}, false},       {{"messedemo", "x"}, false},
        {{}, false},           {{"xmessedemo"}, false}, {{""}, false},
    };
    for (const Case& c : cases) {
        // The vector itself cannot be streamed, so the failure message shows the first argument,
        // or "(none)", and the argument count.
        EXPECT_EQ(OutputCyclingOption(c.args), c.expected)
            << (c.args.empty() ? "(none)" : c.args[0]) << " +" << c.args.size();
    }
}

TEST(Identification, OnlyPrintableTextWithMakerAndModelReads) {
    struct Case {
        std::string reply;
        bool reads;
    };
    // A reply reads only with a non-empty maker field and a non-empty model field and no control
    // or non-ASCII byte; the length 16 keeps the trailing NUL that a plain literal would drop.
    const Case cases[] = {
        {"DELVAMETRA,7418 MILLIOHMMETER,741800123,F0310-V2.10,HW 3.1", true},
        {"DELVAMETRA,7418", true},
        {"", false},
        {"DELVAMETRA", false},
        {",7418,1,2,3", false},
        {"DELVAMETRA,,1,2,3", false},
        {"HTTP/1.1 400 Bad Request", false},
        {std::string("DELVAMETRA,7418\0", 16), false},
        {"DELVAMETRA,7418\r", false},
        {"\xff\xfe,\x01\x02", false},
        {"DELVAMETRA,7418 \xb5OHM", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IdentificationReads(c.reply), c.reads) << c.reply;
}

// The characters after "V" are taken as a two-digit month and a two-digit year; years 50 to 96,
// and 97 before month 04, give the older generation, while every other year, including 00 to 49,
// gives the extended one.
TEST(Identification, ExtendedFirmwareFromField4) {
    struct Case {
        const char* idn4;
        bool expected;
    };
    const Case cases[] = {
        {"V0397", false},  // 97 with month 03
        {"V0497", true},   // 97 with month 04
        {"V1297", true},
        {"V0398", true},
        {"V0300", true},
        {"V0349", true},
        {"V0350", false},
        {"V0396", false},
        {"V1196", false},
        {"V0905", true},   // extended generation of the
                           // simulator
        {"", true},        // no digits read as 0: below 50
        {"V03", true},     // field too short: 0
        {"V03 9", true},   // blank skipped, "9" read as 9
        {"V039x", true},   // "9x" stops at x: 9
        {"Vxx97", false},  // 97 with month "xx" = 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeExtendedFirmware(c.idn4), c.expected) << '"' << c.idn4 << '"';
    }
}

TEST(Identification, SplitKeepsFieldWidthsAndLeavesMissingFieldsEmpty) {
    MeterIdentity id;
    id.idn5 = "old";
    SplitIdentification("HALVORN,Type 7418,SN123,V0905,CAL2012", id);
    EXPECT_EQ(id.idn1.str(), "HALVORN");
    EXPECT_EQ(id.idn2.str(), "Type 7418");
    EXPECT_EQ(id.idn3.str(), "SN123");
    EXPECT_EQ(id.idn4.str(), "V0905");
    EXPECT_EQ(id.idn5.str(), "CAL2012");

    SplitIdentification("A,B", id);
    EXPECT_EQ(id.idn1.str(), "A");
    EXPECT_EQ(id.idn2.str(), "B");
    EXPECT_TRUE(id.idn3.empty());
    EXPECT_TRUE(id.idn5.empty());

    // Each 60-character field is cut to its field's width (29, 49, 14, 14, 17), and the sixth
    // field is dropped.
    const std::string longField(60, 'x');
    SplitIdentification(longField + "," + longField + "," + longField + "," + longField + "," +
                            longField + ",sixth",
                        id);
    EXPECT_EQ(id.idn1.size(), 29u);
    EXPECT_EQ(id.idn2.size(), 49u);
    EXPECT_EQ(id.idn3.size(), 14u);
    EXPECT_EQ(id.idn4.size(), 14u);
    EXPECT_EQ(id.idn5.size(), 17u);

    // An empty reply empties every field, not only the ones it names.
    SplitIdentification("", id);
    EXPECT_TRUE(id.idn1.empty());
    EXPECT_TRUE(id.idn4.empty());
}

// The flag is stored as 1 or 0, and each call overwrites the previous value.
TEST(Identification, UpdateSetsTheFlagFromIdn4) {
    MeterIdentity id;
    id.idn4 = "V0497";
    UpdateExtendedFirmware(id);
    EXPECT_EQ(id.extendedFirmware, 1);
    id.idn4 = "V1196";
    UpdateExtendedFirmware(id);
    EXPECT_EQ(id.extendedFirmware, 0);
}

}  // namespace
