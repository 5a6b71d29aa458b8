// Command families as conversation tables: each row is a message, whether
// the meter takes it, and its reply.

#include "sim_fixture.h"

namespace simtest {
namespace {

using metersim::Firmware;

// Each test gets a newly built meter with Extended firmware from SimFixture::SetUp. Its virtual
// clock moves only when a test advances it, so every conversation starts from the meter's starting
// settings and the start time set in quietOptions.
class Engine : public SimFixture {};

// Queries answer in the keyword forms the driver reads back. A short or lowercase word comes back
// as its full uppercase keyword: "DELT" reads "DELTA", "comp" reads "COMP". The mode and NPLC
// answers stay lowercase. The first row reads MOV before anything is set. The rejected rows sit
// one step past a limit: count 101, resolution 0.001, contrast 1.01.
TEST_F(Engine, MeasurementSettingsAnswerInTheDriversKeywords) {
    run({
        {"SENSE:AVER:TCON?", true, "MOV"},
        {"SENSE:AVER:TCON REP", true, ""},
        {"SENSE:AVER:TCON?", true, "REP"},
        {"sens:aver:coun 17", true, ""},
        {"sens:aver:coun? ", true, "17"},
        {"sens:aver:coun 101", false, ""},
        {"sens:fres:load comp", true, ""},
        {"sens:fres:load?", true, "COMP"},
        {"init:cont on", true, ""},
        {"init:cont?", true, "1"},
        {"sour:volt:lim:stat on", true, ""},
        {"sour:volt:lim:stat?", true, "1"},
        {"sens:fres:mode onec", true, ""},
        {"sens:fres:mode?", true, "onec"},
        {"sens:fres:nplc max", true, ""},
        {"sens:fres:nplc?", true, "max"},
        {"calc:math:expr DELT", true, ""},
        {"calc:math:expr?", true, "DELTA"},
        {"calc:math:expr LIM", true, ""},
        {"calc:math:expr?", true, "LIMIT"},
        {"calc:math:expr SQRT", false, ""},
        {"sens:fres:ref  1.500000", true, ""},
        {"sens:fres:ref?", true, "1.500000OHM"},
        {"sens:fres:res 0.00005", true, ""},
        {"sens:fres:res?", true, "0.00005"},
        {"sens:fres:res 0.001", false, ""},
        {"disp:samp 1", true, ""},
        {"disp:samp?", true, "1"},
        {"disp:rang 0", true, ""},
        {"disp:rang?", true, "0"},
        {":DISP:CONT 1.000000", true, ""},
        {":DISP:CONT?", true, "1.000000"},
        {":DISP:CONT 1.010000", false, ""},
    });
}

// A header is matched in short, long or mixed-case form, as the ":sensE:fresistance:range:manual"
// row shows. AUTO? answers the automatic state and then the current range: "0,2KOHM" before ON and
// "1,2KOHM" after. A space between number and unit ("2 OHM") is refused, and so is a range that is
// not one of the meter's (300OHM).
TEST_F(Engine, RangesShortAndLongFormsAndTheAutomaticReport) {
    run({
        {"SENSE:FRES:RANG:AUTO OFF", true, ""},
        {":SENSE:FRES:RANG:MAN 2KOHM", true, ""},
        {"SENSE:FRES:RANG:MAN?", true, "2KOHM"},
        {"SENSE:FRES:RANG:AUTO?", true, "0,2KOHM"},
        {"SENSE:FRES:RANG?", true, "2KOHM"},
        {":SENSE:FRES:RANG:AUTO ON", true, ""},
        {"SENSE:FRES:RANG:AUTO?", true, "1,2KOHM"},
        {":SENSE:FRES:RANG:LOW 200MOHM", true, ""},
        {":SENSE:FRES:RANG:UPP 200KOHM", true, ""},
        {"SENSE:FRES:RANG:LOW?", true, "200MOHM"},
        {"SENSE:FRES:RANG:UPP?", true, "200KOHM"},
        {":sensE:fresistance:range:manual 20ohm", true, ""},
        {"SENS:FRES:RANG:MAN?", true, "20OHM"},
        {":SENSE:FRES:RANG:MAN 2 OHM", false, ""},
        {":SENSE:FRES:RANG:MAN 300OHM", false, ""},
    });
}

// Temperatures answer with two decimals (21.500000 reads 21.50). Scaling queries echo six
// decimals, and their input ends carry V or MA. The 0..20 V scaling and coefficient number 11 are
// refused. SEL 3 then reads 4100, the value stored for coefficient 3 two rows earlier.
TEST_F(Engine, TemperatureCompensationFamily) {
    run({
        {"SENS:TCOM:STAT 1", true, ""},
        {"SENS:TCOM:STAT?", true, "1"},
        {"sens:tcom PT100", true, ""},
        {"SENS:TCOM?", true, "PT100"},
        {"sens:tcom IINP", true, ""},
        {"SENS:TCOM?", true, "IINP"},
        {"sens:tcom MAN", true, ""},
        {"SENS:TCOM:TEMP:REF 21.500000", true, ""},
        {"SENS:TCOM:TEMP:REF?", true, "21.50"},
        {"SENS:TCOM:TEMP 25.250000", true, ""},
        {"SENS:TCOM:TEMP?", true, "25.25"},
        {"SENS:TCOM:TEMP 20000.000000", false, ""},
        {"SCAL:PT100 0.100000,1.000000,0.000000", true, ""},
        {"SCAL:PT100?", true, "0.100000,1.000000,0.000000"},
        {"SCAL:VOLT 1.000000,9.000000,-50.000000,150.000000", true, ""},
        {"SCAL:VOLT?", true, "1.000000V,9.000000V,-50.000000,150.000000"},
        {"SCAL:CURR 4.000000MA,20.000000MA,0.000000,100.000000", true, ""},
        {"SCAL:CURR?", true, "4.000000MA,20.000000MA,0.000000,100.000000"},
        {"SCAL:VOLT 0.000000,20.000000,0.000000,100.000000", false, ""},
        {"SENS:TCOM:TCO 3,4100", true, ""},
        {"SENS:TCOM:TCO? 3", true, "4100"},
        {"SENS:TCOM:TCO 11,1", false, ""},
        {"SENS:TCOM:TCO:SEL 3", true, ""},
        // The selected coefficient is reported by its value.
        {"SENS:TCOM:TCO:SEL?", true, "4100"},
    });
}

// The current case traced: (8.6 - 4) / (20 - 4) * 100 = 28.75. The PT100 case traced: 1 + 2*23 +
// 0*23*23 = 47. With the scaling moved to 10..20 mA, the same 8.6 mA lies below the range, so the
// query is refused.
TEST_F(Engine, TemperatureFollowsTheSourceAndItsScaling) {
    // Current input 8.6 mA on 4..20 mA -> 0..100 degC gives 28.75 degC.
    run({
        {"SCAL:CURR 4.000000MA,20.000000MA,0.000000,100.000000", true, ""},
        {"sens:tcom IINP", true, ""},
        {"SENS:TCOM:TEMP?", true, "28.75"},
        // Ambient 23 degC at the PT100, scaled a + b*t + c*t*t.
        {"sens:tcom PT100", true, ""},
        {"SCAL:PT100 1.000000,2.000000,0.000000", true, ""},
        {"SENS:TCOM:TEMP?", true, "47.00"},
        // An input outside its scaling gives no temperature.
        {"SCAL:CURR 10.000000MA,20.000000MA,0.000000,100.000000", true, ""},
        {"sens:tcom IINP", true, ""},
        {"SENS:TCOM:TEMP?", false, ""},
    });
}

// Limits read back scaled to an engineering unit with five significant digits: 0.15 reads
// 150.00MOHM and 2000 reads 2.0000KOHM. REP? lists three classes for a count of 2 and five for a
// count of 4. Those two counts are taken and 3 is refused. ACKNOWLEDGE? answers 1 once the set of
// limits is complete and in order.
TEST_F(Engine, ComparatorAndEnvelopeFamily) {
    run({
        {"CALC:LIM:STAT 1", true, ""},
        {"CALC:LIM:STAT?", true, "1"},
        {"CALC:LIM:REL 1", true, ""},
        {"CALC:LIM:REL?", true, "1"},
        {"calc:lim:faul upp", true, ""},
        {"calc:lim:faul?", true, "UPP"},
        {"calc:lim:faul none", true, ""},
        {"calc:lim:faul?", true, "NONE"},
        {"CALC:LIM:COUN 2", true, ""},
        {"CALC:LIM:LOW 0.150000", true, ""},
        {"CALC:LIM:UPP 2000.000000", true, ""},
        {"CALC:LIM:ACKNOWLEDGE?", true, "1"},
        {"CALC:LIM:LOW?", true, "150.00MOHM"},
        {"CALC:LIM:UPP?", true, "2.0000KOHM"},
        {"CALC:LIM:COUN?", true, "2"},
        {"CALC:LIM:REP?", true, "LOW 0,PASS 0,HIGH 0"},
        {"CALC:LIM:COUN 4", true, ""},
        {"CALC:LIM:GW1 1.000000", true, ""},
        {"CALC:LIM:GW2 2.000000", true, ""},
        {"CALC:LIM:GW3 3.000000", true, ""},
        {"CALC:LIM:GW4 4.000000", true, ""},
        {"CALC:LIM:ACKNOWLEDGE?", true, "1"},
        {"CALC:LIM:GW3?", true, "3.0000OHM"},
        {"CALC:LIM:REP?", true, "UNDER 0,LOW 0,PASS 0,HIGH 0,OVER 0"},
        {"CALC:LIM:COUN 3", false, ""},
        {"SENS:ENV:STAT 1", true, ""},
        {"SENS:ENV:STAT?", true, "1"},
        {"SENS:ENV:REP:DATA?", true, "ENVELOPE CLEARED"},
        {"SENS:ENV:CLE", true, ""},
    });
}

// Settings commands check the count, the block or coefficient number and
// every value before they store anything; a rejected tuple leaves all its
// values as they were.
TEST_F(Engine, SettingsAreCheckedWholeBeforeAnyValueIsStored) {
    // Each refused row is followed by SYST:ERR? so that row's error is read and no older entry is
    // left behind. The plain queries after refused tuples show nothing was stored. SCAL:VOLT?
    // still gives the starting 0..10 V, -200..800 after two refused tuples. YTIM? 2 stays 00,00,01
    // after minutes 60 was refused.
    const std::string range = "-222,\"Data out of range\"";
    // Answered for a value of the wrong form, such as a unit on a temperature ("3V"), a volt unit
    // on a resistance limit, or a word a switch does not know ("maybe").
    const std::string illegal = "-224,\"Illegal parameter value\"";
    // Answered when a command gets fewer values than it takes: PT100 scaling with two of its
    // three, a time filter with two of three fields, or a filter query with no block.
    const std::string missing = "-109,\"Missing parameter\"";
    // Answered when a command gets more values than it takes, such as a third value for a
    // coefficient or a comma inside a label. For *SRE, 255 reads 191, that is 255 minus bit 64.
    const std::string extra = "-108,\"Parameter not allowed\"";
    // clang-format off
    run({
        {"SCAL:VOLT 1V,2V,3,900", false, ""},            {"SYST:ERR?", true, range},
        {"SCAL:VOLT 1,2,3V,4", false, ""},               {"SYST:ERR?", true, illegal},
        {"SCAL:VOLT?", true, "0.000000V,10.000000V,-200.000000,800.000000"},
        {"SCAL:PT100 1,2", false, ""},                   {"SYST:ERR?", true, missing},
        {"DAT:FILT:YTIM 2,01,60,00", false, ""},         {"SYST:ERR?", true, range},
        {"DAT:FILT:YTIM? 2", true, "00,00,01"},
        {"DAT:FILT:YTIM 2,01,05", false, ""},            {"SYST:ERR?", true, missing},
        {"DAT:FILT:YTIM? 32", false, ""},                {"SYST:ERR?", true, range},
        {"DAT:FILT:YTIM?", false, ""},                   {"SYST:ERR?", true, missing},
        {"DAT:STAT:DEF ABCDEFGHIJK,40", false, ""},      {"SYST:ERR?", true, "-223,\"Too much data\""},
        {"DAT:STAT:DEF SHORT,40", false, ""},            {"SYST:ERR?", true, range},
        {"DAT:STAT:NAME? 5", true, "BLOCK_05"},
        {"SENS:TCOM:TCO 10,-99999", true, ""},
        {"SENS:TCOM:TCO? 10", true, "-99999"},
        {"SENS:TCOM:TCO? 0", false, ""},                 {"SYST:ERR?", true, range},
        {"SENS:TCOM:TCO 10,1,2", false, ""},             {"SYST:ERR?", true, extra},
        {"CALC:LIM:LOW 1.5OHM", true, ""},
        {"CALC:LIM:LOW 2.5V", false, ""},                {"SYST:ERR?", true, illegal},
        {"CALC:LIM:LOW?", true, "1.5000OHM"},
        {"SENS:FRES:REF 2.5ohm", true, ""},
        {"SENS:FRES:REF?", true, "2.500000OHM"},
        {"HCOP:ITEM:LAB:TEXT A,B", false, ""},           {"SYST:ERR?", true, extra},
        {"DISP:AUTO maybe", false, ""},                  {"SYST:ERR?", true, illegal},
        {"DISP:AUTO?", true, "1"},
        {"STAT:OPER:ENAB 65535", true, ""},
        {"STAT:OPER:ENAB?", true, "65535"},
        {"STAT:QUES:ENAB 65536", false, ""},             {"SYST:ERR?", true, range},
        {"*ESE 255", true, ""},
        {"*ESE?", true, "255"},
        {"*SRE 255", true, ""},
        {"*SRE?", true, "191"},  // the request-for-service bit cannot be enabled
    });
    // clang-format on
}

// LOW 3 with UPP 2.5 puts the lower limit above the upper one, so ACKNOWLEDGE? answers 0. The
// queries then report the last acknowledged pair, 1 and 2. After *RCL 1, UPP 4 falls below the
// recalled LOW 5. It too is not acknowledged, and the recalled 5 and 6 remain.
TEST_F(Engine, LimitsOutOfOrderAreNotAcknowledgedAndTheOldOnesStay) {
    run({
        {"CALC:LIM:COUN 2", true, ""},
        {"CALC:LIM:LOW 1.000000", true, ""},
        {"CALC:LIM:UPP 2.000000", true, ""},
        {"CALC:LIM:ACKNOWLEDGE?", true, "1"},
        {"CALC:LIM:LOW 3.000000", true, ""},
        {"CALC:LIM:UPP 2.500000", true, ""},
        {"CALC:LIM:ACKNOWLEDGE?", true, "0"},
        {"CALC:LIM:LOW?", true, "1.0000OHM"},
        {"CALC:LIM:UPP?", true, "2.0000OHM"},
        // A recalled setup's limits are the ones to go back to.
        {"CALC:LIM:LOW 5.000000", true, ""},
        {"CALC:LIM:UPP 6.000000", true, ""},
        {"*SAV 1", true, ""},
        {"*RST", true, ""},
        {"*RCL 1", true, ""},
        {"CALC:LIM:UPP 4.000000", true, ""},
        {"CALC:LIM:ACKNOWLEDGE?", true, "0"},
        {"CALC:LIM:LOW?", true, "5.0000OHM"},
        {"CALC:LIM:UPP?", true, "6.0000OHM"},
    });
}

// Boundaries probed here: a print header up to 1000, with 1001 refused; a label of 11 characters
// refused; an empty label taken and read back empty. The date starts as in quietOptions,
// 2013-03-05 08:04:09. February 30 is refused as a date.
TEST_F(Engine, PrinterAccessRegistersAndClock) {
    run({
        {"HCOP:ITEM:TEMP:STAT 0", true, ""},
        {"HCOP:ITEM:TEMP:STAT?", true, "0"},
        {"HCOP:ITEM:TIME:STAT 0", true, ""},
        {"HCOP:ITEM:TIME:STAT?", true, "0"},
        {"HCOP:HEAD 1000", true, ""},
        {"HCOP:HEAD?", true, "1000"},
        {"HCOP:HEAD 1001", false, ""},
        {"HCOP:ITEM:LAB:TEXT A_B_", true, ""},
        {"HCOP:ITEM:LAB:TEXT?", true, "A_B_"},
        {"HCOP:ITEM:LAB:TEXT ABCDEFGHIJK", false, ""},
        {"HCOP:ITEM:LAB:TEXT ", true, ""},
        {"HCOP:ITEM:LAB:TEXT?", true, ""},
        {"HCOP:ITEM:LAB:TEXT A_B_", true, ""},
        {"HCOP:TDST 01,05,09", true, ""},
        {"HCOP:TDST?", true, "01,05,09"},
        {"HCOP", true, ""},
        {"HCOP:ABOR", true, ""},
        {"HCOP:ABORT", true, ""},
        {"HCOP:NUM:RES", true, ""},
        {"acc:mem 0", true, ""},
        {"acc:mem?", true, "0"},
        {"acc:date 0", true, ""},
        {"acc:dat?", true, "1"},
        {"acc:date?", true, "0"},
        {"acc:lim:eval 0", true, ""},
        {"acc:lim:eval?", true, "0"},
        {"acc:env:conf?", true, "1"},
        {"acc:manr 2", false, ""},
        {"REG:OUTP 5", true, ""},
        {"REG:OUTP?", true, "5"},
        {"REG:OUTP 8", false, ""},
        {"reg:inp?", true, "0"},
        {"syst:date?", true, "2013,03,05"},
        {"syst:time?", true, "08,04,09"},
        {"syst:date 2014,02,28", true, ""},
        {"syst:time 23,59,58", true, ""},
        {"syst:date?", true, "2014,02,28"},
        {"syst:time?", true, "23,59,58"},
        {"syst:date 2014,02,30", false, ""},
        {"syst:kloc 1", true, ""},
    });
    // The clock was set to 23:59:58 on 2014-02-28. Three seconds of virtual time roll it past
    // midnight into March 1, since 2014 has no February 29.
    clock->advance(3000);
    EXPECT_EQ(ask("syst:date?"), "2014,03,01");
    EXPECT_EQ(ask("syst:time?"), "00,00,01");
}

// Every CAL command is refused until CAL:STAT ON. While calibration is on, STAT:OPER:COND? reads
// 1, and it reads 0 again after OFF.
TEST_F(Engine, CalibrationOnlyWhileSwitchedOn) {
    run({
        {"CAL:FRES 2OHM,1.000000", false, ""},
        {"CAL:STAT ON", true, ""},
        {"STAT:OPER:COND?", true, "1"},
        {"CAL:FRES 2OHM,1.000000", true, ""},
        {"CAL:20MV:LOW", true, ""},
        {"CAL:20MV:INIT", true, ""},
        {"CAL:20MV 1.000000,2.000000,3.000000", true, ""},
        {"CAL:VOLT:HIGH", true, ""},
        {"CAL:VOLT 1.000000,2.000000", true, ""},
        {"CAL:CURR 1.000000", true, ""},
        {"CAL:PT100:LOW 100.000000", true, ""},
        {"CAL:PT100", true, ""},
        {"CAL:STAT OFF", true, ""},
        {"STAT:OPER:COND?", true, "0"},
    });
}

// 48 is 0x20 (command error) plus 0x10 (execution error). Reading *ESR? clears it, so the second
// read is 0. The queue is read oldest first and answers "0,No error" once empty. *CLS empties it
// without reading.
TEST_F(Engine, ErrorsGoToTheQueueWithTheirEventStatusBits) {
    run({
        {"FOO:BAR 1", false, ""},
        {"sens:aver:coun 500", false, ""},
        {"*ESR?", true, "48"},  // command error 0x20 and execution error 0x10
        {"*ESR?", true, "0"},
        {":SYSTEM:ERROR?", true, "-113,\"Undefined header\""},
        {":SYSTEM:ERROR?", true, "-222,\"Data out of range\""},
        {":SYSTEM:ERROR?", true, "0,\"No error\""},
        {"sens:aver:coun", false, ""},
        {"sens:aver:coun 5,6", false, ""},
        {"sens:aver:coun abc", false, ""},
        {":SYSTEM:ERROR?", true, "-109,\"Missing parameter\""},
        {":SYSTEM:ERROR?", true, "-108,\"Parameter not allowed\""},
        {":SYSTEM:ERROR?", true, "-224,\"Illegal parameter value\""},
        {"*CLS", true, ""},
        {":SYSTEM:ERROR?", true, "0,\"No error\""},
    });
}

// Twelve errors meet a queue of ten. The nine oldest are kept, the tenth place holds the -350
// overflow mark, and the last three are lost. After that the queue is empty.
TEST_F(Engine, TheErrorQueueKeepsTenAndMarksTheOverflow) {
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(meter->execute("NOPE"));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ask("SYST:ERR?"), "-113,\"Undefined header\"");
    EXPECT_EQ(ask("SYST:ERR?"), "-350,\"Queue overflow\"");
    EXPECT_EQ(ask("SYST:ERR?"), "0,\"No error\"");
}

// The firmware generation shows in the fourth IDN field. Extended firmware answers DAT:SIZE? with
// no block. make() replaces both clock and meter, so the Older meter starts afresh. It refuses the
// bare query as an undefined header but answers "DAT:SIZE? 0" with 625.
TEST_F(Engine, IdentificationCarriesTheFirmwareGeneration) {
    std::string idn = ask("*IDN?");
    EXPECT_EQ(idn, "DELVAMETRA,7418 MILLIOHMMETER,741800123,F0905-V2.10,HW 3.1");
    EXPECT_EQ(ask("DAT:SIZE?"), "40000");

    make(Firmware::Older);
    idn = ask("*IDN?");
    EXPECT_EQ(idn, "DELVAMETRA,7418 MILLIOHMMETER,741800123,F1196-V1.30,HW 3.1");
    EXPECT_FALSE(meter->execute("DAT:SIZE?"));
    EXPECT_EQ(ask(":SYSTEM:ERROR?"), "-113,\"Undefined header\"");
    EXPECT_EQ(ask("DAT:SIZE? 0"), "625");
}

// Every comma-separated IDN field, for both firmware generations, must be non-empty and no longer
// than the width given for it.
TEST_F(Engine, IdentificationFieldsFitTheProgramsWidths) {
    for (Firmware fw : {Firmware::Older, Firmware::Extended}) {
        make(fw);
        std::string idn = ask("*IDN?");
        const std::size_t widths[5] = {29, 49, 14, 14, 17};
        std::size_t start = 0;
        for (int f = 0; f < 5; ++f) {
            std::size_t comma = idn.find(',', start);
            // When no comma follows, the rest of the string is the field, which is the case for
            // the fifth and last field.
            std::string field =
                idn.substr(start, comma == std::string::npos ? idn.npos : comma - start);
            EXPECT_LE(field.size(), widths[f]) << field;
            EXPECT_FALSE(field.empty());
            // After the last field, comma is npos and start wraps to 0. That is harmless, because
            // the loop ends there. The assertion below makes sure each of the first four fields
            // did end at a comma.
            start = comma + 1;
            if (f < 4) {
                ASSERT_NE(comma, std::string::npos);
            }
        }
    }
}

// *RST puts the averaging count back to its starting 0. The name defined for store 4 and the name
// defined for logger block 2 survive the reset.
TEST_F(Engine, ResetRestoresTheSettingsButKeepsStoresAndLogger) {
    send("sens:aver:coun 9");
    send("mem:stat:def KEEP,4");
    send("DAT:STATE:DEF LOGGED,2");
    send("*RST");
    EXPECT_EQ(ask("sens:aver:coun? "), "0");
    EXPECT_EQ(ask("mem:stat:name? 4"), "KEEP");
    EXPECT_EQ(ask("DAT:STATE:NAME? 2"), "LOGGED");
}

}  // namespace
}  // namespace simtest
