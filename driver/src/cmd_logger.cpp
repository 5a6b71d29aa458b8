// The data logger: state, block names and sizes, record filters, selection,
// records and statistics.
#include <limits>

#include "hv7418/limits_logger.h"

#include "cmd_common.h"
#include "command_tables.h"
#include "name_text.h"

namespace hv7418 {

using cmd::asChoiceOfFirstWord;
using cmd::asInt;
using cmd::asInts;
using cmd::asReal;
using cmd::asWord;
using cmd::checkSetting;
using cmd::enter;
using cmd::fieldInt;
using cmd::queryInt;
using cmd::Replies;
using cmd::sendAll;
using cmd::splitFields;
using textnum::equalsNoCase;
using textnum::firstWord;
using textnum::format;
using textnum::leadingInt;
using textnum::leadingReal;

namespace {

// Date and time fields of a logged record are cut to this many characters. The value field is not
// cut.
constexpr size_t MAX_RECORD_FIELD = 15;

// A block name is refused (code) when too long or when it holds a character
// that would change the command line; see name_text.h.
MeterStatus checkBlockName(const std::string& name, MeterStatus code) {
    // Only names that nametext::isAcceptedName accepts pass. Because this check does not go
    // through checkSetting, it records the refusal in the last status itself before returning.
    if (nametext::isAcceptedName(name)) return 0;
    Meter_SetLastStatus(code);
    return code;
}

MeterStatus checkBlock(int block, MeterStatus code) {
    // Every block argument in this file goes through this one LoggerBlock check, and the caller
    // supplies the error code.
    return checkSetting(Setting::LoggerBlock, block, code);
}

int largestBlockSize() {
    // This is the upper bound used when reading a block size back, converted from the setting's
    // range to int.
    return static_cast<int>(Meter_Setting(Setting::BlockSize).highest);
}

}  // namespace

MeterStatus Meter_SetLoggerState(MeterHandle handle, int state) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkSetting(Setting::LoggerState, state, -2)) return s;
    return Meter_WriteCommand(handle, format("DAT:STAT %i", state));
}

MeterStatus Meter_GetLoggerState(MeterHandle handle, int& state) {
    if (MeterStatus s = enter(handle)) return s;
    return queryInt(handle, "DAT:STAT?", state);
}

MeterStatus Meter_DefineLoggerBlockName(MeterHandle handle, int block, std::string& name) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    // The name is checked before blanks are replaced, so the check sees the caller's text as
    // given. The non-const reference lets any rewrite reach the caller's string.
    if (MeterStatus s = checkBlockName(name, -4)) return s;
    nametext::replaceBlanksExceptLast(name);
    return Meter_WriteCommand(handle, format("DAT:STATE:DEF %s,%i", name.c_str(), block));
}

MeterStatus Meter_GetLoggerBlockName(MeterHandle handle, int block, std::string& name) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    // asWord decides how much of the reply becomes the name.
    return Replies(handle)(format("DAT:STATE:NAME? %i", block), asWord(name)).status();
}

MeterStatus Meter_SetLoggerBlockSize(MeterHandle handle, int block, int size) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    if (MeterStatus s = checkSetting(Setting::BlockSize, size, -3)) return s;
    return Meter_WriteCommand(handle, format("DAT:SIZE %i,%i", block, size));
}

MeterStatus Meter_GetLoggerMemorySize(MeterHandle handle, int& total) {
    if (MeterStatus s = enter(handle)) return s;
    // The total must parse as a non-negative int, or the reply is refused.
    return Replies(handle)("DAT:SIZE?", asInt(total, 0, std::numeric_limits<int>::max())).status();
}

MeterStatus Meter_GetLoggerBlockSize(MeterHandle handle, int block, int& size) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    // A reported size outside 0 to the BlockSize maximum is refused instead of stored.
    return Replies(handle)(format("DAT:SIZE? %i", block), asInt(size, 0, largestBlockSize()))
        .status();
}

MeterStatus Meter_SetLoggerFilter(MeterHandle handle, int block, int filterType, int everyN,
                                  int hours, int minutes, int seconds, double delta) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    if (MeterStatus s = checkSetting(Setting::FilterType, filterType, -3)) return s;
    // The every-n value is tested for every type.
    if (MeterStatus s = checkSetting(Setting::FilterEveryN, everyN, -4)) return s;
    // Hours, minutes and seconds are checked only for the time filter, and delta only for the
    // delta filter. For other types these arguments may hold anything.
    if (filterType == FILTER_TIME) {
        if (MeterStatus s = checkSetting(Setting::FilterHours, hours, -7)) return s;
        if (MeterStatus s = checkSetting(Setting::FilterMinutes, minutes, -8)) return s;
        if (MeterStatus s = checkSetting(Setting::FilterSeconds, seconds, -9)) return s;
    }
    if (filterType == FILTER_DELTA) {
        if (MeterStatus s = checkSetting(Setting::FilterDelta, delta, -10)) return s;
    }

    // filterType indexes the keyword table only after checkSetting has accepted it.
    const std::string& keyword = Meter_CommandTables().filterKeyword[filterType];
    if (MeterStatus s =
            Meter_WriteCommand(handle, format("DAT:FILT %i,%s", block, keyword.c_str())))
        return s;
    // The filter type is sent first, then its parameter. If the type command fails, the parameter
    // is never sent. Types without a case below send only the type command.
    switch (filterType) {
        case FILTER_EVERY_N:
            return Meter_WriteCommand(handle, format("DAT:FILT:XVAL %i,%i", block, everyN));
        case FILTER_TIME:
            return Meter_WriteCommand(
                handle, format("DAT:FILT:YTIM %d,%02d,%02d,%02d", block, hours, minutes, seconds));
        case FILTER_DELTA:
            return Meter_WriteCommand(handle, format("DAT:FILT:DELT %i,%f", block, delta));
        default:
            return 0;
    }
}

MeterStatus Meter_GetLoggerFilter(MeterHandle handle, int block, int& filterType, int& everyN,
                                  int& hours, int& minutes, int& seconds, double& delta) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    // The keywords the meter reports, by type.
    return Replies(handle)(format("DAT:FILT? %i", block),
                           asChoiceOfFirstWord(filterType, Setting::FilterType))(
               format("DAT:FILT:XVAL? %d", block), asInt(everyN))(
               format("DAT:FILT:YTIM? %d", block), asInts({&hours, &minutes, &seconds}))(
               format("DAT:FILT:DELT? %d", block), asReal(delta))
        .status();
}

MeterStatus Meter_ClearLoggerBlock(MeterHandle handle, int block) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    return Meter_WriteCommand(handle, format("DAT:CLEAR %i", block));
}

MeterStatus Meter_SelectLoggerBlock(MeterHandle handle, int byName, int block, std::string& name) {
    if (MeterStatus s = enter(handle)) return s;
    // byName must be 0 or 1. Each argument's error code is its position: -2, -3, then -4 for the
    // name.
    if (MeterStatus s = cmd::checkInt(byName, 0, 1, -2)) return s;
    if (MeterStatus s = checkBlock(block, -3)) return s;
    if (MeterStatus s = checkBlockName(name, -4)) return s;  // also when selecting by number
    nametext::replaceBlanksExceptLast(name);
    // 0 selects by block number and ignores the name after it passes the check. 1 selects by the
    // name.
    if (byName == 0) return Meter_WriteCommand(handle, format("DAT:SEL:BLOCK %i", block));
    return Meter_WriteCommand(handle, format("DAT:SEL:NAME %s", name.c_str()));
}

MeterStatus Meter_GetSelectedLoggerBlock(MeterHandle handle, int& block) {
    if (MeterStatus s = enter(handle)) return s;
    return queryInt(handle, "DAT:SEL:BLOCK?", block);
}

MeterStatus Meter_GetLoggerCount(MeterHandle handle, int block, int& count) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    // The block is checked before the count query is sent.
    return queryInt(handle, format("DAT:COUNT? %d", block), count);
}

MeterStatus Meter_ReadLoggerRecord(MeterHandle handle, int block, int record, std::string& value,
                                   std::string& date, std::string& time) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    if (MeterStatus s = checkSetting(Setting::RecordNumber, record, -3)) return s;
    std::string reply;
    if (MeterStatus s = Meter_Query(handle, format("dat:data:all? %d,%d", block, record), reply))
        return s;
    // value,day,month,year,hour,minute,second,hundredths
    const auto fields = splitFields(reply);
    // An index past the end gives an empty piece instead of failing. A reply holding only a value
    // yields date ".." and time ":::".
    auto field = [&fields](size_t i) {
        return i < fields.size() ? std::string(fields[i].substr(0, MAX_RECORD_FIELD))
                                 : std::string();
    };
    // An empty field list leaves value empty, and the date and time keep only their separators.
    value = fields.empty() ? std::string() : std::string(fields[0]);
    date = field(1) + "." + field(2) + "." + field(3);
    time = field(4) + ":" + field(5) + ":" + field(6) + ":" + field(7);
    return 0;
}

MeterStatus Meter_SelectReadoutBlock(MeterHandle handle, int block) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    // This sends the same selection as Meter_SelectLoggerBlock by number, with the block checked
    // and no name involved.
    return Meter_WriteCommand(handle, format("DAT:SEL:BLOC %d", block));
}

MeterStatus Meter_ReadLoggerChunk(MeterHandle handle, int block, int first, int dated,
                                  std::string& reply) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    if (MeterStatus s = checkSetting(Setting::RecordNumber, first, -3)) return s;
    if (MeterStatus s = cmd::checkInt(dated, 0, 1, -4)) return s;
    // dated 1 sends "DV?" and dated 0 sends "DA?". The raw reply goes to the caller without being
    // split.
    return Meter_Query(handle, format(dated == 1 ? "DV? %d,%d" : "DA? %d,%d", block, first), reply);
}

MeterStatus Meter_ReadLoggerValue(MeterHandle handle, int block, int record, std::string& reply) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkBlock(block, -2)) return s;
    if (MeterStatus s = checkSetting(Setting::RecordNumber, record, -3)) return s;
    // The raw reply is returned without any parsing.
    return Meter_Query(handle, format("DAT:DATA:FRES? %d,%d", block, record), reply);
}

MeterStatus Meter_GetLoggerStatistics(MeterHandle handle, int block, std::string& minimum,
                                      std::string& maximum, std::string& average,
                                      std::string& deviation) {
    // The block is tested before the last status is reset and before the handle.
    if (MeterStatus s = checkBlock(block, -2)) return s;
    if (MeterStatus s = enter(handle)) return s;
    // The four queries run in this order. A failing query returns at once, so earlier outputs are
    // already written and later ones keep their old contents.
    const char* const queries[] = {"DAT:MIN? %d", "DAT:max? %d", "DAT:AVER? %d", "DAT:DEV? %d"};
    std::string* const outputs[] = {&minimum, &maximum, &average, &deviation};
    std::string reply;
    for (int i = 0; i < 4; ++i) {
        if (MeterStatus s = Meter_Query(handle, format(queries[i], block), reply)) return s;
        *outputs[i] = reply;
    }
    return 0;
}

}  // namespace hv7418
