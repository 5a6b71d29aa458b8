#pragma once
// Comparator (two limits or four limit values, class counters, fault mode),
// envelope function, and the data logger: 32 blocks numbered 0..31 with a
// name, a size, a recording filter, records and statistics.
//
// Every operation takes the session handle first (1..10, else -1), checks all
// its arguments before anything is sent (codes below), and stops at the
// first failing command or query with its status. Limits go out as plain
// numbers in ohms; limit replies carry a unit word and come back in ohms.
//
// Block names: at most 10 characters. Accepted are the blank, every printable
// character except ";" "," '"' "'", and bytes 0x80 and above; a name with
// a semicolon, comma, quote, line end or other control character is refused
// with the name's check code (-4) and nothing is sent, because it would
// change what the command line does. Before sending, every blank except one
// in the last character is replaced by "_" in the caller's text itself.
// Replies carrying a name are read up to the first blank.

#include <string>

#include "hv7418/status.h"

namespace hv7418 {

// --- comparator and envelope -------------------------------------------------

// state 0..1 (-2); relative 0..1 (-3); faultMode 0 none / 1 upper (-4).
MeterStatus Meter_ConfigureLimitCheck(MeterHandle handle, int state, int relative, int faultMode);
// faultMode is 0 for the reply "NONE", 1 for any other (strict reading: for
// "UPP").
MeterStatus Meter_GetLimitCheckConfig(MeterHandle handle, int& state, int& relative,
                                      int& faultMode);
// state 0..1 (-2): "CALC:LIM:STAT %i", the comparator alone switched.
MeterStatus Meter_SetLimitCheckState(MeterHandle handle, int state);

// count 2 or 4 (-2): "CALC:LIM:COUN %i", the number of limits the
// comparator works with.
MeterStatus Meter_SetLimitCount(MeterHandle handle, int count);
// "CALC:LIM:COUN?": the number of limits; strict reading takes only 2 or 4.
MeterStatus Meter_GetLimitCount(MeterHandle handle, int& count);

// Limits are checked only for being finite and at most 1e15 in magnitude
// (-2.. by position; nothing sent). After sending, the meter is asked to acknowledge them:
// a leading 0 returns 330 (METER_ERR_LIMIT_NOT_ACK), which is not stored in
// the last status; the limits stay sent.
MeterStatus Meter_SetTwoLimits(MeterHandle handle, double lower, double upper);
MeterStatus Meter_GetTwoLimits(MeterHandle handle, double& lower, double& upper);
MeterStatus Meter_SetFourLimits(MeterHandle handle, double gw1, double gw2, double gw3, double gw4);
MeterStatus Meter_GetFourLimits(MeterHandle handle, double& gw1, double& gw2, double& gw3,
                                double& gw4);

// The class counters of the report "label n,label n,...": labels dropped,
// the integers in order; a missing item leaves its output unwritten.
MeterStatus Meter_GetTwoLimitReport(MeterHandle handle, int& count1, int& count2, int& count3);
MeterStatus Meter_GetFourLimitReport(MeterHandle handle, int& count1, int& count2, int& count3,
                                     int& count4, int& count5);
MeterStatus Meter_ClearLimitReport(MeterHandle handle);

// state 0..1 (-2).
MeterStatus Meter_SetEnvelopeState(MeterHandle handle, int state);
MeterStatus Meter_GetEnvelopeState(MeterHandle handle, int& state);
// The report's first field, second field, and the rest of the reply.
MeterStatus Meter_GetEnvelopeReport(MeterHandle handle, std::string& field1, std::string& field2,
                                    std::string& rest);
MeterStatus Meter_ClearEnvelope(MeterHandle handle);

// --- data logger ---------------------------------------------------------------

// Filter types of a logger block.
inline constexpr int FILTER_ALL = 0;
inline constexpr int FILTER_NO_FAIL = 1;
inline constexpr int FILTER_FAIL = 2;
inline constexpr int FILTER_EVERY_N = 3;
inline constexpr int FILTER_TIME = 4;
inline constexpr int FILTER_DELTA = 5;

// state 0..1 (-2).
MeterStatus Meter_SetLoggerState(MeterHandle handle, int state);
MeterStatus Meter_GetLoggerState(MeterHandle handle, int& state);

// block 0..31 (-2); name (-4, see the rule for block names above).
MeterStatus Meter_DefineLoggerBlockName(MeterHandle handle, int block, std::string& name);
// block 0..31 (-2); name: the reply's first word.
MeterStatus Meter_GetLoggerBlockName(MeterHandle handle, int block, std::string& name);

// block 0..31 (-2); size 0..20000 (-3).
MeterStatus Meter_SetLoggerBlockSize(MeterHandle handle, int block, int size);
// Strict reading takes a size of 0..20000 only.
MeterStatus Meter_GetLoggerBlockSize(MeterHandle handle, int block, int& size);
// "DAT:SIZE?": the logger's whole memory in values (the extended firmware
// answers it); strict reading takes a number of 0 or more only.
MeterStatus Meter_GetLoggerMemorySize(MeterHandle handle, int& total);

// block 0..31 (-2); filterType 0..5 (-3); everyN 2..9999 (-4, tested for
// every type); hours 0..99 (-7), minutes 0..59 (-8), seconds 0..59 (-9),
// tested for type 4 only; delta 0.00001..200000 (-10), tested for type 5 only.
MeterStatus Meter_SetLoggerFilter(MeterHandle handle, int block, int filterType, int everyN,
                                  int hours, int minutes, int seconds, double delta);
// block 0..31 (-2). All four filter queries are sent whatever the type; an
// unknown type word leaves filterType unwritten.
MeterStatus Meter_GetLoggerFilter(MeterHandle handle, int block, int& filterType, int& everyN,
                                  int& hours, int& minutes, int& seconds, double& delta);

// block 0..31 (-2).
MeterStatus Meter_ClearLoggerBlock(MeterHandle handle, int block);
// byName 0..1 (-2); block 0..31 (-3); name (-4, see the rule for block names
// above; checked, and its blanks replaced, also when selecting by number).
MeterStatus Meter_SelectLoggerBlock(MeterHandle handle, int byName, int block, std::string& name);
MeterStatus Meter_GetSelectedLoggerBlock(MeterHandle handle, int& block);
// block 0..31 (-2).
MeterStatus Meter_GetLoggerCount(MeterHandle handle, int block, int& count);

// block 0..31 (-2); record 1..20000 (-3). The reply's eight fields give the
// value text (field 1), the date text (fields 2..4 joined with ".") and the
// time text (fields 5..8 joined with ":"); fields 2..8 are cut to 15
// characters, and a missing field reads as empty.
// The read-out's own forms. block 0..31 (-2), record / first 1..20000 (-3).
// "DAT:SEL:BLOC %d": selects the block by number (the short keyword of the
// read-out panel).
MeterStatus Meter_SelectReadoutBlock(MeterHandle handle, int block);
// A chunk of records from first on, its reply as the meter sent it: dated
// 1 "DV? block,first" (records with date and time), dated 0 "DA? block,first"
// (values only) (-4 for another dated).
MeterStatus Meter_ReadLoggerChunk(MeterHandle handle, int block, int first, int dated,
                                  std::string& reply);
// One record's value, "DAT:DATA:FRES? block,record", the reply as sent.
MeterStatus Meter_ReadLoggerValue(MeterHandle handle, int block, int record, std::string& reply);

MeterStatus Meter_ReadLoggerRecord(MeterHandle handle, int block, int record, std::string& value,
                                   std::string& date, std::string& time);

// block 0..31 (-2), tested before the last status is reset and before the
// handle. Each reply is returned whole.
MeterStatus Meter_GetLoggerStatistics(MeterHandle handle, int block, std::string& minimum,
                                      std::string& maximum, std::string& average,
                                      std::string& deviation);

}  // namespace hv7418
