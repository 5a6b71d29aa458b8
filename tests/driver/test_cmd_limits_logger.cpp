// Comparator, envelope and data logger on the wire: the limit acknowledge
// (330, returned only), the filter checks that depend on the type, the
// blank replacement in block names, and the record, report and filter
// replies.
#include <cmath>

#include "cmd_conversation.h"

using namespace hv7418;
using cmdtest::Row;
using cmdtest::show;

namespace {

// Used two ways in the filter rows. It is the delta for types that ignore it, and Filter_NoFail
// and Filter_DeltaNotTestedForTime both still send. For type 5 it is a bad delta, refused with -10
// like 0 and 200000.5.
const double NaN = std::nan("");

// Expected lines for SetTwoLimits(0.5, 1.5): the count goes first, the limits are printed with six
// decimals, and the acknowledge query comes last. Its reply decides the status: "1" gives 0, "0"
// gives METER_ERR_LIMIT_NOT_ACK, and no reply gives METER_ERR_READ.
const std::vector<std::string> twoLimitLines = {"CALC:LIM:COUN 2", "CALC:LIM:LOW 0.500000",
                                                "CALC:LIM:UPP 1.500000", "CALC:LIM:ACKNOWLEDGE?"};
// Four limits use GW1..GW4 instead of LOW/UPP, still with six decimals even for 4000
// (4000.000000). The acknowledge reply "1 OK" counts as acknowledged, as the
// FourLimits_Acknowledged row shows.
const std::vector<std::string> fourLimitLines = {
    "CALC:LIM:COUN 4",       "CALC:LIM:GW1 1.000000",    "CALC:LIM:GW2 2.000000",
    "CALC:LIM:GW3 3.000000", "CALC:LIM:GW4 4000.000000", "CALC:LIM:ACKNOWLEDGE?"};
// Read-back order for block 2, the block getFilter asks for: filter type, every-n value, time,
// delta. Each getFilter row gives four replies in this order.
const std::vector<std::string> filterQueries = {"DAT:FILT? 2", "DAT:FILT:XVAL? 2",
                                                "DAT:FILT:YTIM? 2", "DAT:FILT:DELT? 2"};

// Outputs start at -99 so that an unwritten one shows in the result. The fault reply "none" maps
// to 0, and any other text, even "NONE2", maps to 1.
MeterStatus limitConfig(MeterHandle h, std::string& out) {
    int state = -99, relative = -99, fault = -99;
    MeterStatus s = Meter_GetLimitCheckConfig(h, state, relative, fault);
    out = show(state, relative, fault);
    return s;
}

// Counters start at -99: a reply with only two items, "LOW 3,PASS 12", leaves the third at -99
// while the call still returns 0. Each item's label is dropped whatever it says, and blanks after
// commas are skipped: "LO 3, GO 1200, HI 0" gives 3|1200|0.
MeterStatus twoReport(MeterHandle h, std::string& out) {
    int c[3] = {-99, -99, -99};
    MeterStatus s = Meter_GetTwoLimitReport(h, c[0], c[1], c[2]);
    out = show(c[0], c[1], c[2]);
    return s;
}

// Outputs start as "?" to show that the getter writes all three. Fields missing from the reply
// come back empty ("ONLY" gives ONLY||), and the third takes the rest of the reply, commas
// included ("IN,1.234OHM,5,6" gives IN|1.234OHM|5,6).
MeterStatus envelopeReport(MeterHandle h, std::string& out) {
    std::string a = "?", b = "?", c = "?";
    MeterStatus s = Meter_GetEnvelopeReport(h, a, b, c);
    out = show(a, b, c);
    return s;
}

// Defines a block name and shows the caller's text afterwards.
MeterStatus defineName(MeterHandle h, std::string& out, int block, std::string name) {
    // Blanks become underscores except a final one ("A B " gives "A_B "), and the change lands in
    // name itself, which the row sees through out. Ten characters pass, eleven are refused with -4
    // and block 32 with -2; then name comes back unchanged and nothing is sent. name is a copy, so
    // each row's literal stays as written.
    MeterStatus s = Meter_DefineLoggerBlockName(h, block, name);
    out = name;
    return s;
}

// With byName 1 the name is sent with blanks made underscores ("MY BLK" gives MY_BLK) and written
// back. With byName 0 only the block number is sent and the name is left as is, yet an
// eleven-character name is still refused with -4. byName 2 gives -2 and block 32 gives -3, both
// before anything is sent.
MeterStatus selectBlock(MeterHandle h, std::string& out, int byName, int block, std::string name) {
    MeterStatus s = Meter_SelectLoggerBlock(h, byName, block, name);
    out = name;
    return s;
}

// The type comes from the first word of the reply, without regard to case: "NOF" gives 1, "ytim 1"
// gives 4 and "DELT" gives 5. The set keyword "NOFAIL" is not a reply and leaves type at -99. The
// time reply "01,05,09" splits into 1, 5 and 9.
MeterStatus getFilter(MeterHandle h, std::string& out) {
    int type = -99, n = -99, hours = -99, minutes = -99, seconds = -99;
    double delta = -99;
    MeterStatus s = Meter_GetLoggerFilter(h, 2, type, n, hours, minutes, seconds, delta);
    out = show(type, n, hours, minutes, seconds, delta);
    return s;
}

// Block 1 is fixed; records 1..20000 are accepted, while 0 and 20001 give -3 and leave all three
// outputs "?". The eight reply fields are the value, three date parts joined with '.', and four
// time parts joined with ':'. A long date part is cut to fifteen characters, and a short reply
// still writes the separators ("1OHM,12,03" gives 12.03. and :::).
MeterStatus readRecord(MeterHandle h, std::string& out, int record) {
    std::string value = "?", date = "?", time = "?";
    MeterStatus s = Meter_ReadLoggerRecord(h, 1, record, value, date, time);
    out = show(value, date, time);
    return s;
}

MeterStatus statistics(MeterHandle h, std::string& out, int block) {
    std::string minimum = "?", maximum = "?", average = "?", deviation = "?";
    MeterStatus s = Meter_GetLoggerStatistics(h, block, minimum, maximum, average, deviation);
    out = show(minimum, maximum, average, deviation);
    return s;
}

// Each row, as the entries read, holds a name, the meter's scripted replies, the call, the lines
// it must send, the expected status and the text expected in out. The comments inside mark the
// groups.
std::vector<Row> rows() {
    // clang-format off
    return {
        // Comparator configuration.
        {"LimitCheck_Set", {}, CMD_CALL(Meter_ConfigureLimitCheck(h, 1, 0, 1)),
         {"CALC:LIM:STAT 1", "CALC:LIM:REL 0", "calc:lim:faul upp"}},
        {"LimitCheck_SetNone", {}, CMD_CALL(Meter_ConfigureLimitCheck(h, 0, 1, 0)),
         {"CALC:LIM:STAT 0", "CALC:LIM:REL 1", "calc:lim:faul none"}},
        {"LimitCheck_BadState", {}, CMD_CALL(Meter_ConfigureLimitCheck(h, 2, 0, 0)), {}, -2},
        {"LimitCheck_BadRelative", {}, CMD_CALL(Meter_ConfigureLimitCheck(h, 0, -1, 0)), {}, -3},
        {"LimitCheck_BadFault", {}, CMD_CALL(Meter_ConfigureLimitCheck(h, 0, 0, 2)), {}, -4},
        {"LimitCheck_GetNone", {"1", "0", "none"}, limitConfig,
         {"CALC:LIM:STAT?", "CALC:LIM:REL?", "calc:lim:faul?"}, 0, "1|0|0"},
        {"LimitCheck_GetAnyOtherIsUpper", {"0", "1", "NONE2"}, limitConfig,
         {"CALC:LIM:STAT?", "CALC:LIM:REL?", "calc:lim:faul?"}, 0, "0|1|1"},

        // Limits and their acknowledge; 330 is returned but not kept as last status.
        {"TwoLimits_Acknowledged", {"1"}, CMD_CALL(Meter_SetTwoLimits(h, 0.5, 1.5)), twoLimitLines},
        {"TwoLimits_NotAcknowledged", {"0"}, CMD_CALL(Meter_SetTwoLimits(h, 0.5, 1.5)),
         twoLimitLines, METER_ERR_LIMIT_NOT_ACK, "", 0},
        {"TwoLimits_AckSilent", {}, CMD_CALL(Meter_SetTwoLimits(h, 0.5, 1.5)), twoLimitLines,
         METER_ERR_READ},
        {"FourLimits_Acknowledged", {"1 OK"}, CMD_CALL(Meter_SetFourLimits(h, 1, 2, 3, 4000)),
         fourLimitLines},
        {"FourLimits_NotAcknowledged", {"0"}, CMD_CALL(Meter_SetFourLimits(h, 1, 2, 3, 4000)),
         fourLimitLines, METER_ERR_LIMIT_NOT_ACK, "", 0},
        {"TwoLimits_Get", {"500MOHM", "1.5kohm"},
         [](MeterHandle h, std::string& out) {
             // Unit words scale the value without regard to case: "500MOHM" gives 0.5 and
             // "1.5kohm" gives 1500.
             double lower = -99, upper = -99;
             MeterStatus s = Meter_GetTwoLimits(h, lower, upper);
             out = show(lower, upper);
             return s;
         },
         {"CALC:LIM:LOW?", "CALC:LIM:UPP?"}, 0, "0.5|1500"},
        {"FourLimits_Get", {"1OHM", "2.5", "3KOHM", "4MOHM"},
         [](MeterHandle h, std::string& out) {
             // A plain number is taken as is ("2.5"), OHM keeps the value, KOHM multiplies by 1000
             // and MOHM divides by 1000, so "4MOHM" gives 0.004.
             double g[4] = {-99, -99, -99, -99};
             MeterStatus s = Meter_GetFourLimits(h, g[0], g[1], g[2], g[3]);
             out = show(g[0], g[1], g[2], g[3]);
             return s;
         },
         {"CALC:LIM:GW1?", "CALC:LIM:GW2?", "CALC:LIM:GW3?", "CALC:LIM:GW4?"}, 0, "1|2.5|3000|0.004"},

        // Class counters: labels dropped.
        {"Report_Two", {"LOW 3,PASS 12,HIGH 1"}, twoReport, {"CALC:LIM:REP?"}, 0, "3|12|1"},
        {"Report_TwoBlanksAfterCommas", {"LO 3, GO 1200, HI 0"}, twoReport, {"CALC:LIM:REP?"}, 0, "3|1200|0"},
        {"Report_TwoMissingItemUnwritten", {"LOW 3,PASS 12"}, twoReport, {"CALC:LIM:REP?"}, 0, "3|12|-99"},
        {"Report_Four", {"C1 1,C2 2,C3 3,C4 4,C5 5"},
         [](MeterHandle h, std::string& out) {
             // Five counters come from one CALC:LIM:REP? reply; as with two limits, the labels
             // C1..C5 are dropped.
             int c[5] = {-99, -99, -99, -99, -99};
             MeterStatus s = Meter_GetFourLimitReport(h, c[0], c[1], c[2], c[3], c[4]);
             out = show(c[0], c[1], c[2], c[3], c[4]);
             return s;
         },
         {"CALC:LIM:REP?"}, 0, "1|2|3|4|5"},
        {"Report_Clear", {}, CMD_CALL(Meter_ClearLimitReport(h)), {"CALC:LIM:CLE"}},

        {"LimitCheckState_Set", {}, CMD_CALL(Meter_SetLimitCheckState(h, 1)), {"CALC:LIM:STAT 1"}},
        {"LimitCheckState_SetBad", {}, CMD_CALL(Meter_SetLimitCheckState(h, 2)), {}, -2},

        // Envelope.
        {"Envelope_Set", {}, CMD_CALL(Meter_SetEnvelopeState(h, 1)), {"SENS:ENV:STAT 1"}},
        {"Envelope_SetBad", {}, CMD_CALL(Meter_SetEnvelopeState(h, 2)), {}, -2},
        {"Envelope_Get", {"1"},
         [](MeterHandle h, std::string& out) {
             // Starting at -99 shows the reply "1" was parsed into state.
             int state = -99;
             MeterStatus s = Meter_GetEnvelopeState(h, state);
             out = show(state);
             return s;
         },
         {"SENS:ENV:STAT?"}, 0, "1"},
        {"Envelope_Report", {"IN,1.234OHM,5,6"}, envelopeReport, {"SENS:ENV:REP:DATA?"}, 0, "IN|1.234OHM|5,6"},
        {"Envelope_ReportOneField", {"ONLY"}, envelopeReport, {"SENS:ENV:REP:DATA?"}, 0, "ONLY||"},
        {"Envelope_ReportTwoFields", {"A,B"}, envelopeReport, {"SENS:ENV:REP:DATA?"}, 0, "A|B|"},
        {"Envelope_Clear", {}, CMD_CALL(Meter_ClearEnvelope(h)), {"SENS:ENV:CLE"}},

        // Logger state, names, sizes.
        {"Logger_SetState", {}, CMD_CALL(Meter_SetLoggerState(h, 1)), {"DAT:STAT 1"}},
        {"Logger_SetStateBad", {}, CMD_CALL(Meter_SetLoggerState(h, -1)), {}, -2},
        {"Logger_GetState", {"0"},
         [](MeterHandle h, std::string& out) {
             // Same pattern as the envelope state: the reply "0" must overwrite the -99 start.
             int state = -99;
             MeterStatus s = Meter_GetLoggerState(h, state);
             out = show(state);
             return s;
         },
         {"DAT:STAT?"}, 0, "0"},
        {"BlockName_InnerBlank", {}, [](MeterHandle h, std::string& o) { return defineName(h, o, 3, "A B"); },
         {"DAT:STATE:DEF A_B,3"}, 0, "A_B"},
        {"BlockName_LastBlankKept", {}, [](MeterHandle h, std::string& o) { return defineName(h, o, 31, "A B "); },
         {"DAT:STATE:DEF A_B ,31"}, 0, "A_B "},
        {"BlockName_TenCharacters", {}, [](MeterHandle h, std::string& o) { return defineName(h, o, 0, "Run 1 of 2"); },
         {"DAT:STATE:DEF Run_1_of_2,0"}, 0, "Run_1_of_2"},
        {"BlockName_Empty", {}, [](MeterHandle h, std::string& o) { return defineName(h, o, 0, ""); },
         {"DAT:STATE:DEF ,0"}, 0, ""},
        {"BlockName_ElevenCharacters", {}, [](MeterHandle h, std::string& o) { return defineName(h, o, 0, "Run 1 of 20"); },
         {}, -4, "Run 1 of 20"},
        {"BlockName_Block32", {}, [](MeterHandle h, std::string& o) { return defineName(h, o, 32, "A B"); },
         {}, -2, "A B"},
        {"BlockName_Get", {"BLOCK_4 rest"},
         [](MeterHandle h, std::string& out) {
             // Only the first word of the reply is kept, so "BLOCK_4 rest" gives BLOCK_4, and the
             // underscore is not turned back into a blank.
             std::string name = "?";
             MeterStatus s = Meter_GetLoggerBlockName(h, 4, name);
             out = name;
             return s;
         },
         {"DAT:STATE:NAME? 4"}, 0, "BLOCK_4"},
        {"BlockSize_Max", {}, CMD_CALL(Meter_SetLoggerBlockSize(h, 0, 20000)), {"DAT:SIZE 0,20000"}},
        {"BlockSize_20001", {}, CMD_CALL(Meter_SetLoggerBlockSize(h, 0, 20001)), {}, -3},
        {"BlockSize_BadBlock", {}, CMD_CALL(Meter_SetLoggerBlockSize(h, -1, 20001)), {}, -2},
        {"BlockSize_Get", {"500"},
         [](MeterHandle h, std::string& out) {
             // Block 31 is the highest block the other rows accept (32 is refused each time), so
             // the query is tried at that end.
             int size = -99;
             MeterStatus s = Meter_GetLoggerBlockSize(h, 31, size);
             out = show(size);
             return s;
         },
         {"DAT:SIZE? 31"}, 0, "500"},

        // Filters: every-n tested for every type, time for type 4, delta for type 5.
        {"Filter_All", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 0, 2, 100, 60, 60, 0)), {"DAT:FILT 0,ALL"}},
        {"Filter_NoFail", {}, CMD_CALL(Meter_SetLoggerFilter(h, 1, 1, 9999, 0, 0, 0, NaN)), {"DAT:FILT 1,NOFAIL"}},
        {"Filter_Fail", {}, CMD_CALL(Meter_SetLoggerFilter(h, 31, 2, 2, 0, 0, 0, 0)), {"DAT:FILT 31,FAIL"}},
        {"Filter_EveryN", {}, CMD_CALL(Meter_SetLoggerFilter(h, 1, 3, 10, 0, 0, 0, 0)),
         {"DAT:FILT 1,XVAL", "DAT:FILT:XVAL 1,10"}},
        {"Filter_Time", {}, CMD_CALL(Meter_SetLoggerFilter(h, 2, 4, 2, 1, 5, 9, 0)),
         {"DAT:FILT 2,YTIME", "DAT:FILT:YTIM 2,01,05,09"}},
        {"Filter_TimeUpperEnds", {}, CMD_CALL(Meter_SetLoggerFilter(h, 2, 4, 2, 99, 59, 59, 0)),
         {"DAT:FILT 2,YTIME", "DAT:FILT:YTIM 2,99,59,59"}},
        {"Filter_Delta", {}, CMD_CALL(Meter_SetLoggerFilter(h, 7, 5, 2, 0, 0, 0, 0.5)),
         {"DAT:FILT 7,DELTA", "DAT:FILT:DELT 7,0.500000"}},
        {"Filter_DeltaUpperEnd", {}, CMD_CALL(Meter_SetLoggerFilter(h, 7, 5, 2, 0, 0, 0, 200000)),
         {"DAT:FILT 7,DELTA", "DAT:FILT:DELT 7,200000.000000"}},
        {"Filter_DeltaLowerEnd", {}, CMD_CALL(Meter_SetLoggerFilter(h, 7, 5, 2, 0, 0, 0, 0.00001)),
         {"DAT:FILT 7,DELTA", "DAT:FILT:DELT 7,0.000010"}},
        {"Filter_EveryN1ForTypeAll", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 0, 1, 0, 0, 0, 0)), {}, -4},
        {"Filter_EveryN10000", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 3, 10000, 0, 0, 0, 0)), {}, -4},
        {"Filter_BadBlock", {}, CMD_CALL(Meter_SetLoggerFilter(h, 32, 0, 2, 0, 0, 0, 0)), {}, -2},
        {"Filter_BadType", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 6, 2, 0, 0, 0, 0)), {}, -3},
        {"Filter_Hours100", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 4, 2, 100, 0, 0, 0)), {}, -7},
        {"Filter_Minutes60", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 4, 2, 0, 60, 0, 0)), {}, -8},
        {"Filter_Seconds60", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 4, 2, 0, 0, 60, 0)), {}, -9},
        {"Filter_DeltaZero", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 5, 2, 0, 0, 0, 0)), {}, -10},
        {"Filter_DeltaAboveMax", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 5, 2, 0, 0, 0, 200000.5)), {}, -10},
        {"Filter_DeltaNaN", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 5, 2, 0, 0, 0, NaN)), {}, -10},
        {"Filter_DeltaNotTestedForTime", {}, CMD_CALL(Meter_SetLoggerFilter(h, 0, 4, 2, 0, 0, 1, NaN)),
         {"DAT:FILT 0,YTIME", "DAT:FILT:YTIM 0,00,00,01"}},
        {"Filter_GetNof", {"NOF", "10", "01,05,09", "0.5"}, getFilter, filterQueries, 0, "1|10|1|5|9|0.5"},
        {"Filter_GetFirstWord", {"ytim 1", "2", "00,00,30", "0.00001"}, getFilter, filterQueries, 0,
         "4|2|0|0|30|1e-05"},
        {"Filter_GetSetKeywordIsNotAReply", {"NOFAIL", "2", "0,0,0", "1"}, getFilter, filterQueries, 0,
         "-99|2|0|0|0|1"},
        {"Filter_GetDelt", {"DELT", "2", "0,0,0", "12.5"}, getFilter, filterQueries, 0, "5|2|0|0|0|12.5"},
        {"Filter_GetBadBlock", {},
         [](MeterHandle h, std::string&) {
             // The outputs are not shown; the row only expects -2 for block 32 and no query sent.
             int t = 0, n = 0, hh = 0, mm = 0, ss = 0;
             double d = 0;
             return Meter_GetLoggerFilter(h, 32, t, n, hh, mm, ss, d);
         },
         {}, -2},

        // Selection, counts, clearing.
        {"Clear_Block", {}, CMD_CALL(Meter_ClearLoggerBlock(h, 5)), {"DAT:CLEAR 5"}},
        {"Clear_Block32", {}, CMD_CALL(Meter_ClearLoggerBlock(h, 32)), {}, -2},
        {"Select_ByName", {}, [](MeterHandle h, std::string& o) { return selectBlock(h, o, 1, 0, "MY BLK"); },
         {"DAT:SEL:NAME MY_BLK"}, 0, "MY_BLK"},
        {"Select_ByNumber", {}, [](MeterHandle h, std::string& o) { return selectBlock(h, o, 0, 12, "x"); },
         {"DAT:SEL:BLOCK 12"}, 0, "x"},
        {"Select_ByNumberLongName", {}, [](MeterHandle h, std::string& o) { return selectBlock(h, o, 0, 12, "12345678901"); },
         {}, -4, "12345678901"},
        {"Select_BadByName", {}, [](MeterHandle h, std::string& o) { return selectBlock(h, o, 2, 0, "x"); },
         {}, -2, "x"},
        {"Select_Block32", {}, [](MeterHandle h, std::string& o) { return selectBlock(h, o, 1, 32, "x"); },
         {}, -3, "x"},
        {"Select_Get", {"12"},
         [](MeterHandle h, std::string& out) {
             // Same -99 pattern: the reply "12" must land in block.
             int block = -99;
             MeterStatus s = Meter_GetSelectedLoggerBlock(h, block);
             out = show(block);
             return s;
         },
         {"DAT:SEL:BLOCK?"}, 0, "12"},
        {"Count_Get", {"150"},
         [](MeterHandle h, std::string& out) {
             // The count query names its block (3), while the selection query names none.
             int count = -99;
             MeterStatus s = Meter_GetLoggerCount(h, 3, count);
             out = show(count);
             return s;
         },
         {"DAT:COUNT? 3"}, 0, "150"},

        // Records: eight fields joined into value, date and time.
        {"Record_Read", {"1.234MOHM,12,03,13,10,15,30,05"},
         [](MeterHandle h, std::string& o) { return readRecord(h, o, 20000); },
         {"dat:data:all? 1,20000"}, 0, "1.234MOHM|12.03.13|10:15:30:05"},
        {"Record_LongFieldsCut", {"1OHM,1234567890123456789,2,3,4,5,6,7"},
         [](MeterHandle h, std::string& o) { return readRecord(h, o, 1); },
         {"dat:data:all? 1,1"}, 0, "1OHM|123456789012345.2.3|4:5:6:7"},
        {"Record_ShortReply", {"1OHM,12,03"},
         [](MeterHandle h, std::string& o) { return readRecord(h, o, 1); },
         {"dat:data:all? 1,1"}, 0, "1OHM|12.03.|:::"},
        {"Record_Zero", {}, [](MeterHandle h, std::string& o) { return readRecord(h, o, 0); },
         {}, -3, "?|?|?"},
        {"Record_20001", {}, [](MeterHandle h, std::string& o) { return readRecord(h, o, 20001); },
         {}, -3, "?|?|?"},

        // The read-out's own forms: the short selection, chunks and single values, replies whole.
        {"ReadoutSelect", {}, CMD_CALL(Meter_SelectReadoutBlock(h, 31)), {"DAT:SEL:BLOC 31"}},
        {"ReadoutSelect_Block32", {}, CMD_CALL(Meter_SelectReadoutBlock(h, 32)), {}, -2},
        {"Chunk_Dated", {"1.0OHM,13,12,26,9,30,0,0, 2.0OHM"}, [](MeterHandle h, std::string& o) { o = "?"; return Meter_ReadLoggerChunk(h, 2, 8, 1, o); }, {"DV? 2,8"}, 0, "1.0OHM,13,12,26,9,30,0,0, 2.0OHM"},
        {"Chunk_Values", {"1.0OHM,2.0OHM"}, [](MeterHandle h, std::string& o) { o = "?"; return Meter_ReadLoggerChunk(h, 0, 19981, 0, o); }, {"DA? 0,19981"}, 0, "1.0OHM,2.0OHM"},
        {"Chunk_Record0", {}, [](MeterHandle h, std::string& o) { o = "?"; return Meter_ReadLoggerChunk(h, 2, 0, 1, o); }, {}, -3, "?"},
        {"Chunk_Dated2", {}, [](MeterHandle h, std::string& o) { o = "?"; return Meter_ReadLoggerChunk(h, 2, 1, 2, o); }, {}, -4, "?"},
        {"Value_Read", {"12.5MOHM"}, [](MeterHandle h, std::string& o) { o = "?"; return Meter_ReadLoggerValue(h, 5, 20000, o); }, {"DAT:DATA:FRES? 5,20000"}, 0, "12.5MOHM"},
        {"Value_Record20001", {}, [](MeterHandle h, std::string& o) { o = "?"; return Meter_ReadLoggerValue(h, 5, 20001, o); }, {}, -3, "?"},

        // Statistics: lower-case max, replies whole; the block is tested before the handle.
        {"Statistics", {"1.0OHM", "2.0 OHM", "1.5OHM", "0.1OHM"},
         [](MeterHandle h, std::string& o) { return statistics(h, o, 4); },
         {"DAT:MIN? 4", "DAT:max? 4", "DAT:AVER? 4", "DAT:DEV? 4"}, 0, "1.0OHM|2.0 OHM|1.5OHM|0.1OHM"},
        {"Statistics_StopsAtSilentMeter", {"1.0OHM", "2.0OHM"},
         [](MeterHandle h, std::string& o) { return statistics(h, o, 4); },
         {"DAT:MIN? 4", "DAT:max? 4", "DAT:AVER? 4"}, METER_ERR_READ, "1.0OHM|2.0OHM|?|?"},
        {"Statistics_BadBlockBeforeBadHandle", {},
         [](MeterHandle, std::string& o) { return statistics(0, o, 32); }, {}, -2, "?|?|?|?"},
        {"Statistics_BadHandle", {},
         [](MeterHandle, std::string& o) { return statistics(11, o, 0); }, {}, -1, "?|?|?|?"},
    };
    // clang-format on
}

// Each row from rows() becomes one test case named by cmdtest::rowName, and run() carries out the
// conversation for the row given as the parameter.
class LimitsLogger : public cmdtest::ConversationTest {};
TEST_P(LimitsLogger, Conversation) {
    run();
}
INSTANTIATE_TEST_SUITE_P(Table, LimitsLogger, ::testing::ValuesIn(rows()), cmdtest::rowName);

}  // namespace
