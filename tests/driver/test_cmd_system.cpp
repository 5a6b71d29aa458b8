// Access rights, printer, setting stores, registers, date and time, key lock
// and calibration on the wire.
#include <array>

#include "cmd_conversation.h"

using namespace hv7418;
using cmdtest::Row;
using cmdtest::show;

namespace {

// The 19 access flags by argument position 2..20 (index 0 and 1 unused).
using AccessFlags = std::array<int, 21>;

// Spreads f[2] through f[20] over the setter's 19 flag arguments in order, so an array index is
// the argument position that accessOrder names; f[0] and f[1] are never read.
MeterStatus setAccess(MeterHandle h, const AccessFlags& f) {
    return Meter_SetAccessRights(h, f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11],
                                 f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20]);
}

// The access keywords in the order the meter gets them, with the argument
// position each one carries and the code its check gives.
struct AccessRow {
    // Text after "acc:" in both the set command "acc:<keyword> <flag>" and the query
    // "acc:<keyword>?".
    const char* keyword;
    // Index into AccessFlags for this keyword; it does not follow list order, e.g. cont is seventh
    // in the list but sits at position 6.
    int position;
    // Status returned when this flag alone is out of range; comm at position 8 has -6 while cont
    // at position 6 has -8.
    int code;
};
// Array order is the order of both the set commands and the queries on the wire; around mem, comm
// and cont it matches neither position order (6, 7, 8) nor code order (-6, -7, -8), and cal, dat,
// scal sit at positions 13, 12, 11.
const AccessRow accessOrder[19] = {
    {"meas", 2, -2},       {"expr", 3, -3},       {"prin", 4, -4},       {"comp", 5, -5},
    {"mem", 7, -7},        {"comm", 8, -6},       {"cont", 6, -8},       {"stat", 9, -9},
    {"reg", 10, -10},      {"cal", 13, -11},      {"dat", 12, -12},      {"scal", 11, -13},
    {"date", 14, -14},     {"fast", 15, -15},     {"lim:conf", 16, -16}, {"lim:eval", 17, -17},
    {"env:conf", 18, -18}, {"env:eval", 19, -19}, {"manr", 20, -20}};

// Plain driver fixture: these tests loop over accessOrder themselves instead of running table
// rows.
class AccessRights : public dlvtest::DriverFixture {};

// Each flag alone set to 1 lands on its own command, in the fixed order.
TEST_F(AccessRights, EachFlagGoesToItsCommand) {
    for (const AccessRow& only : accessOrder) {
        SCOPED_TRACE(only.keyword);
        // sent() keeps every line since the last clear, so without this each round would also see
        // the 19 commands of the earlier rounds.
        clearSent();
        // Value-initialised, so every other flag is 0, which is in range.
        AccessFlags flags{};
        // A single 1 makes a wrong position visible: for cont (position 6) only the seventh
        // command may read "acc:cont 1".
        flags[only.position] = 1;
        ASSERT_EQ(setAccess(handle, flags), 0);
        std::vector<std::string> expected;
        for (const AccessRow& r : accessOrder)
            expected.push_back(std::string("acc:") + r.keyword +
                               (r.position == only.position ? " 1" : " 0"));
        // Compares the whole list, so the count of 19 and the order are checked along with the
        // place of the one 1.
        EXPECT_EQ(sent(), expected);
    }
}

// Each flag alone out of range gives its own code and sends nothing.
TEST_F(AccessRights, EachFlagHasItsCode) {
    for (const AccessRow& only : accessOrder) {
        SCOPED_TRACE(only.keyword);
        // Fresh zeros each round, so only the flag under test is out of range.
        AccessFlags flags{};
        // 2 here and -1 below bracket the accepted 0..1 from both sides.
        flags[only.position] = 2;
        EXPECT_EQ(setAccess(handle, flags), only.code);
        // The status is also kept for Meter_LastStatus, which must agree with the return value.
        EXPECT_EQ(Meter_LastStatus(), only.code);
        flags[only.position] = -1;
        EXPECT_EQ(setAccess(handle, flags), only.code);
    }
    // Checked once after all 38 refusals: none of them may have sent a line, so every check runs
    // before the first command.
    EXPECT_TRUE(sent().empty());
}

// Checks run in the order of the codes, not of the positions.
TEST_F(AccessRights, ChecksRunInCodeOrder) {
    // Two flags out of range at once: the code nearer zero wins even where its flag sits at the
    // higher position.
    AccessFlags flags{};
    flags[6] = flags[8] = 2;  // cont (-8) and comm (-6): comm first
    EXPECT_EQ(setAccess(handle, flags), -6);
    flags = {};
    flags[11] = flags[13] = 2;  // scal (-13) and cal (-11): cal first
    EXPECT_EQ(setAccess(handle, flags), -11);
    flags = {};
    flags[7] = flags[6] = 2;  // mem (-7) before cont (-8)
    EXPECT_EQ(setAccess(handle, flags), -7);
    EXPECT_TRUE(sent().empty());
}

// The read-back writes each reply into the output of its position.
TEST_F(AccessRights, ReadBackByPosition) {
    // One reply per query, queued in wire order; each is 100 plus the keyword's position, so the
    // third reply, 104 for prin, must end in o[4].
    for (const AccessRow& r : accessOrder)
        device->replies.push_back(std::to_string(100 + r.position));
    // Zeroed, so an output left unwritten fails the checks below.
    AccessFlags o{};
    ASSERT_EQ(
        Meter_GetAccessRights(handle, o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10], o[11],
                              o[12], o[13], o[14], o[15], o[16], o[17], o[18], o[19], o[20]),
        0);
    std::vector<std::string> queries;
    // The queries follow the same keyword order as the set commands.
    for (const AccessRow& r : accessOrder) queries.push_back(std::string("acc:") + r.keyword + "?");
    EXPECT_EQ(sent(), queries);
    // Position order here, not wire order: cont's reply 106 arrives seventh yet must be found in
    // o[6].
    for (int position = 2; position <= 20; ++position) EXPECT_EQ(o[position], 100 + position);
}

class Printer : public dlvtest::DriverFixture {};

// A failing write ends the printer configuration before the label is touched.
TEST_F(Printer, LabelUntouchedWhenSendingFailsEarly) {
    // The bus write is made to fail so the call ends with METER_ERR_WRITE; a finished call would
    // turn the blank in "A B" into "_", as Printer_Configure shows, so an unchanged label means
    // the label step was never reached.
    bus->failNext("ibwrt", 6);
    std::string label = "A B";
    EXPECT_EQ(Meter_ConfigurePrinter(handle, 1, 1, 1, 1, 1, 1, label, 0, 0, 0), METER_ERR_WRITE);
    EXPECT_EQ(label, "A B");
}

// Runs the configuration with the five item flags fixed at 1,0,1,0,1 and copies the label into out
// after the call whatever the status, so a row sees how the driver left it: "A B " comes back
// "A_B_" when sent and unchanged when refused; taking label by value lets rows pass literals.
MeterStatus configurePrinter(MeterHandle h, std::string& out, int header, std::string label,
                             int hours, int minutes, int seconds) {
    MeterStatus s =
        Meter_ConfigurePrinter(h, 1, 0, 1, 0, 1, header, label, hours, minutes, seconds);
    out = label;
    return s;
}

// Same pattern for a store name: "My set " is sent and left as "My_set ", while a refused name
// such as "My settings" (-3) stays as typed.
MeterStatus defineStore(MeterHandle h, std::string& out, int store, std::string name) {
    MeterStatus s = Meter_DefineStoreName(h, store, name);
    out = name;
    return s;
}

MeterStatus inputRegister(MeterHandle h, std::string& out) {
    // -99 marks an output the driver never wrote.
    int b3 = -99, b2 = -99, b1 = -99, b0 = -99;
    // Outputs run from bit 3 down to bit 0: the reply "10" gives 1|0|1|0 and "5" gives 0|1|0|1.
    MeterStatus s = Meter_GetInputRegister(h, b3, b2, b1, b0);
    // show joins its values with "|", the form the rows' expected texts use.
    out = show(b3, b2, b1, b0);
    return s;
}

// Each row lists the meter's replies in order, the call, the lines it must send, the status and,
// where given, the text left in out; the Output rows show the three bits packed with the first
// argument highest, so (1,0,1) sends 5, (1,1,0) sends 6 and (0,1,1) sends 3, and DateTime sends
// the date line before the time line although its arguments start with the hour.
std::vector<Row> rows() {
    // clang-format off
    return {
        // Printer.
        {"Print_Start", {}, CMD_CALL(Meter_Print(h, 1)), {"HCOP"}},
        {"Print_Abort", {}, CMD_CALL(Meter_Print(h, 0)), {"HCOP:ABORT"}},
        {"Print_Bad", {}, CMD_CALL(Meter_Print(h, 2)), {}, -2},
        {"Print_AbortShortForm", {}, CMD_CALL(Meter_AbortPrintout(h)), {"HCOP:ABOR"}},
        {"Printer_Configure", {},
         [](MeterHandle h, std::string& o) { return configurePrinter(h, o, 5, "A B ", 1, 2, 3); },
         {"HCOP:ITEM:TEMP:STAT 1", "HCOP:ITEM:NUM:STAT 0", "HCOP:ITEM:LAB:STAT 1",
          "HCOP:ITEM:TIME:STAT 0", "HCOP:ITEM:DATE:STAT 1", "HCOP:HEAD 5",
          "HCOP:ITEM:LAB:TEXT A_B_", "HCOP:TDST 01,02,03"}, 0, "A_B_"},
        {"Printer_UpperEnds", {},
         [](MeterHandle h, std::string& o) { return configurePrinter(h, o, 1000, "0123456789", 99, 59, 59); },
         {"HCOP:ITEM:TEMP:STAT 1", "HCOP:ITEM:NUM:STAT 0", "HCOP:ITEM:LAB:STAT 1",
          "HCOP:ITEM:TIME:STAT 0", "HCOP:ITEM:DATE:STAT 1", "HCOP:HEAD 1000",
          "HCOP:ITEM:LAB:TEXT 0123456789", "HCOP:TDST 99,59,59"}, 0, "0123456789"},
        {"Printer_BadTempItem", {}, CMD_CALL([&] { std::string l; return Meter_ConfigurePrinter(h, 2, 0, 0, 0, 0, 1, l, 0, 0, 0); }()), {}, -2},
        {"Printer_BadDateItem", {}, CMD_CALL([&] { std::string l; return Meter_ConfigurePrinter(h, 0, 0, 0, 0, 2, 1, l, 0, 0, 0); }()), {}, -6},
        {"Printer_Header0", {}, [](MeterHandle h, std::string& o) { return configurePrinter(h, o, 0, "L", 0, 0, 0); }, {}, -7, "L"},
        {"Printer_Header1001", {}, [](MeterHandle h, std::string& o) { return configurePrinter(h, o, 1001, "L", 0, 0, 0); }, {}, -7, "L"},
        {"Printer_Label11", {}, [](MeterHandle h, std::string& o) { return configurePrinter(h, o, 1, "A B C D E F", 0, 0, 0); }, {}, -8, "A B C D E F"},
        {"Printer_LabelBeforeInterval", {}, [](MeterHandle h, std::string& o) { return configurePrinter(h, o, 1, "A;B", 100, 0, 0); }, {}, -8, "A;B"},
        {"Printer_Hours100", {}, [](MeterHandle h, std::string& o) { return configurePrinter(h, o, 1, "A B", 100, 0, 0); }, {}, -9, "A B"},
        {"Printer_Minutes60", {}, [](MeterHandle h, std::string& o) { return configurePrinter(h, o, 1, "L", 0, 60, 0); }, {}, -10, "L"},
        {"Printer_Seconds60", {}, [](MeterHandle h, std::string& o) { return configurePrinter(h, o, 1, "L", 0, 0, 60); }, {}, -11, "L"},
        {"Printer_Get", {"1", "0", "1", "0", "1", "5", "MY_LABEL rest", "01,02,30"},
         [](MeterHandle h, std::string& out) {
             // -99 in every slot shows which of the nine numbers the read-back wrote.
             int v[9] = {-99, -99, -99, -99, -99, -99, -99, -99, -99};
             // "?" would stay if the label were never written.
             std::string label = "?";
             // The label sits between the header and the interval; the reply "MY_LABEL rest"
             // yields only MY_LABEL, and "01,02,30" yields 1, 2 and 30.
             MeterStatus s = Meter_GetPrinterConfig(h, v[0], v[1], v[2], v[3], v[4], v[5], label, v[6], v[7], v[8]);
             out = show(v[0], v[1], v[2], v[3], v[4], v[5], label, v[6], v[7], v[8]);
             return s;
         },
         {"HCOP:ITEM:TEMP:STAT?", "HCOP:ITEM:NUM:STAT?", "HCOP:ITEM:LAB:STAT?", "HCOP:ITEM:TIME:STAT?",
          "HCOP:ITEM:DATE:STAT?", "HCOP:HEAD?", "HCOP:ITEM:LAB:TEXT?", "HCOP:TDST?"},
         0, "1|0|1|0|1|5|MY_LABEL|1|2|30"},
        {"Printer_ResetNumber", {}, CMD_CALL(Meter_ResetPrintNumber(h)), {"HCOP:NUM:RES"}},

        // Setting stores.
        {"Store_GetName", {"SETUP_1 x"},
         [](MeterHandle h, std::string& out) {
             // Preset so a refused call shows as "?", as Store_GetName33 expects; store 32 is
             // accepted, and of "SETUP_1 x" only the first word is kept.
             out = "?";
             return Meter_GetStoreName(h, 32, out);
         },
         {"mem:stat:name? 32"}, 0, "SETUP_1"},
        {"Store_GetName33", {}, [](MeterHandle h, std::string& out) { out = "?"; return Meter_GetStoreName(h, 33, out); },
         {}, -2, "?"},
        {"Store_DefineName", {}, [](MeterHandle h, std::string& o) { return defineStore(h, o, 0, "My set "); },
         {"mem:stat:def My_set ,0"}, 0, "My_set "},
        {"Store_DefineName11", {}, [](MeterHandle h, std::string& o) { return defineStore(h, o, 1, "My settings"); },
         {}, -3, "My settings"},
        {"Store_DefineName33", {}, [](MeterHandle h, std::string& o) { return defineStore(h, o, 33, "x"); },
         {}, -2, "x"},
        {"Store_Save", {}, CMD_CALL(Meter_SaveSetup(h, 32)), {"*SAV 32"}},
        {"Store_SaveBad", {}, CMD_CALL(Meter_SaveSetup(h, 33)), {}, -2},
        {"Store_Recall", {}, CMD_CALL(Meter_RecallSetup(h, 0)), {"*RCL 0"}},
        {"Store_RecallBad", {}, CMD_CALL(Meter_RecallSetup(h, -1)), {}, -2},

        // Registers, date and time, key lock.
        {"Output_101", {}, CMD_CALL(Meter_SetOutputRegister(h, 1, 0, 1)), {"REG:OUTP 5"}},
        {"Output_110", {}, CMD_CALL(Meter_SetOutputRegister(h, 1, 1, 0)), {"REG:OUTP 6"}},
        {"Output_011", {}, CMD_CALL(Meter_SetOutputRegister(h, 0, 1, 1)), {"REG:OUTP 3"}},
        {"Output_BadBit2", {}, CMD_CALL(Meter_SetOutputRegister(h, 2, 0, 0)), {}, -2},
        {"Output_BadBit1", {}, CMD_CALL(Meter_SetOutputRegister(h, 0, 2, 0)), {}, -3},
        {"Output_BadBit0", {}, CMD_CALL(Meter_SetOutputRegister(h, 0, 0, -1)), {}, -4},
        {"Input_10", {"10"}, inputRegister, {"reg:inp?"}, 0, "1|0|1|0"},
        {"Input_5", {"5"}, inputRegister, {"reg:inp?"}, 0, "0|1|0|1"},
        {"DateTime", {}, CMD_CALL(Meter_SetDateTime(h, 8, 4, 9, 5, 3, 2013)),
         {"syst:date 2013,03,05", "syst:time 08,04,09"}},
        {"DateTime_UpperEnds", {}, CMD_CALL(Meter_SetDateTime(h, 23, 59, 59, 31, 12, 3000)),
         {"syst:date 3000,12,31", "syst:time 23,59,59"}},
        {"DateTime_Hour24", {}, CMD_CALL(Meter_SetDateTime(h, 24, 0, 0, 1, 1, 2000)), {}, -2},
        {"DateTime_Minute60", {}, CMD_CALL(Meter_SetDateTime(h, 0, 60, 0, 1, 1, 2000)), {}, -3},
        {"DateTime_Second60", {}, CMD_CALL(Meter_SetDateTime(h, 0, 0, 60, 1, 1, 2000)), {}, -4},
        {"DateTime_Day0", {}, CMD_CALL(Meter_SetDateTime(h, 0, 0, 0, 0, 1, 2000)), {}, -5},
        {"DateTime_Day32", {}, CMD_CALL(Meter_SetDateTime(h, 0, 0, 0, 32, 1, 2000)), {}, -5},
        {"DateTime_Month13", {}, CMD_CALL(Meter_SetDateTime(h, 0, 0, 0, 1, 13, 2000)), {}, -6},
        {"DateTime_Year1899", {}, CMD_CALL(Meter_SetDateTime(h, 0, 0, 0, 1, 1, 1899)), {}, -7},
        {"DateTime_Year3001", {}, CMD_CALL(Meter_SetDateTime(h, 0, 0, 0, 1, 1, 3001)), {}, -7},
        {"KeyLock", {}, CMD_CALL(Meter_SetKeyLock(h, 1)), {"syst:kloc 1"}},
        {"KeyLock_Bad", {}, CMD_CALL(Meter_SetKeyLock(h, 2)), {}, -2},

        // Calibration.
        {"Cal_StateOff", {}, CMD_CALL(Meter_SetCalibrationState(h, 0)), {"CAL:STAT OFF"}},
        {"Cal_StateOn", {}, CMD_CALL(Meter_SetCalibrationState(h, 1)), {"CAL:STAT ON"}},
        {"Cal_StateBad", {}, CMD_CALL(Meter_SetCalibrationState(h, 2)), {}, -2},
        {"Cal_Range2Ohm", {}, CMD_CALL(Meter_CalibrateRange(h, 1, 1.0)), {"CAL:FRES 2OHM,1.000000"}},
        {"Cal_Range200mOhm", {}, CMD_CALL(Meter_CalibrateRange(h, 0, 0.1)), {"CAL:FRES 200MOHM,0.100000"}},
        {"Cal_Range20Ohm", {}, CMD_CALL(Meter_CalibrateRange(h, 2, 10)), {"CAL:FRES 20OHM,10.000000"}},
        {"Cal_Range200Ohm", {}, CMD_CALL(Meter_CalibrateRange(h, 3, 100)), {"CAL:FRES 200OHM,100.000000"}},
        {"Cal_Range2kOhm", {}, CMD_CALL(Meter_CalibrateRange(h, 4, 1000)), {"CAL:FRES 2KOHM,1000.000000"}},
        {"Cal_Range20kOhm", {}, CMD_CALL(Meter_CalibrateRange(h, 5, 1e4)), {"CAL:FRES 20KOHM,10000.000000"}},
        {"Cal_Range200kOhm", {}, CMD_CALL(Meter_CalibrateRange(h, 6, 1e5)), {"CAL:FRES 200KOHM,100000.000000"}},
        {"Cal_Range7", {}, CMD_CALL(Meter_CalibrateRange(h, 7, 1)), {}, -2},
        {"Cal_20mVLow", {}, CMD_CALL(Meter_Calibrate20mVPoint(h, 0)), {"CAL:20MV:LOW"}},
        {"Cal_20mVHigh", {}, CMD_CALL(Meter_Calibrate20mVPoint(h, 1)), {"CAL:20MV:HIGH"}},
        {"Cal_20mVBad", {}, CMD_CALL(Meter_Calibrate20mVPoint(h, 2)), {}, -2},
        {"Cal_20mVInit", {}, CMD_CALL(Meter_Init20mVCalibration(h)), {"CAL:20MV:INIT"}},
        {"Cal_20mVValues", {}, CMD_CALL(Meter_Set20mVCalibration(h, 1, -2, 0.003)),
         {"CAL:20MV 1.000000,-2.000000,0.003000"}},
        {"Cal_VoltLow", {}, CMD_CALL(Meter_CalibrateVoltagePoint(h, 0)), {"CAL:VOLT:LOW"}},
        {"Cal_VoltHigh", {}, CMD_CALL(Meter_CalibrateVoltagePoint(h, 1)), {"CAL:VOLT:HIGH"}},
        {"Cal_VoltBad", {}, CMD_CALL(Meter_CalibrateVoltagePoint(h, -1)), {}, -2},
        {"Cal_VoltInit", {}, CMD_CALL(Meter_InitVoltageCalibration(h)), {"CAL:VOLT:INIT"}},
        {"Cal_VoltValues", {}, CMD_CALL(Meter_SetVoltageCalibration(h, 0.5, 9.5)), {"CAL:VOLT 0.500000,9.500000"}},
        {"Cal_Current", {}, CMD_CALL(Meter_SetCurrentCalibration(h, 20)), {"CAL:CURR 20.000000"}},
        {"Cal_Pt100Low", {}, CMD_CALL(Meter_CalibratePt100Point(h, 0, 100)), {"CAL:PT100:LOW 100.000000"}},
        {"Cal_Pt100High", {}, CMD_CALL(Meter_CalibratePt100Point(h, 1, 138.5)), {"CAL:PT100:HIGH 138.500000"}},
        {"Cal_Pt100Bad", {}, CMD_CALL(Meter_CalibratePt100Point(h, 2, 1)), {}, -2},
        {"Cal_Pt100", {}, CMD_CALL(Meter_CalibratePt100(h)), {"CAL:PT100"}},
    };
    // clang-format on
}

class System : public cmdtest::ConversationTest {};
TEST_P(System, Conversation) {
    run();
}
// One test instance per row of rows(), named by cmdtest::rowName.
INSTANTIATE_TEST_SUITE_P(Table, System, ::testing::ValuesIn(rows()), cmdtest::rowName);

}  // namespace
