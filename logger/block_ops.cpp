/*
 * Logger memory-block operations on the meter through the hv7418 driver, keeping the
 * LoggerSettings model in the transfer context in step with it. Block selection writes the model
 * first, tells the meter, then rereads the count for the count text. Renaming and resizing ask the
 * user through the platform, check the answer, send it and then read back or refresh.
 * RestoreLoggerSettings returns model and meter to a snapshot, sending only what differs.
 * BlockEntryText, RenameSelectedBlock and ChangeSelectedBlockSize index the block arrays without a
 * range check, so the block they use must lie in 0..LOGGER_BLOCKS-1.
 */
#include "logger/block_ops.h"

#include <charconv>
#include <utility>

#include "config/send_step.h"
#include "config/value_text.h"
#include "hv7418/limits_logger.h"
#include "hv7418/session.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

namespace {

constexpr int PROMPT_LENGTH = 10;

// Blanks (not tabs) at both ends removed.
std::string Trimmed(std::string text) {
    // Only spaces are removed; text made only of spaces becomes empty, which the prompts below
    // take as a cancel.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// A whole decimal integer (optional sign), else nullopt.
std::optional<int> DecimalInt(const std::string& text) {
    // std::from_chars does not accept a leading '+', so one is skipped here; "" and "+" fail the
    // begin == end test. Values outside int fail with a range error: "+12" gives 12, while "12a"
    // stops before the end and gives nullopt.
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || ptr != end || begin == end) return std::nullopt;
    return value;
}

std::size_t Index(int block) {
    return static_cast<std::size_t>(block);
}

}  // namespace

// For example block 3 named "ABC" gives "3,ABC".
std::string BlockEntryText(const LoggerSettings& logger, int block) {
    return hv7418::textnum::format("%d,%s", block, logger.blockName[Index(block)].c_str());
}

// Block size, then the value count in parentheses: size 500 with 42 values gives "500(42)". A
// selection out of range shows size 0.
std::string CountText(const LoggerSettings& logger) {
    const int size = logger.selectedBlock >= 0 && logger.selectedBlock < LOGGER_BLOCKS
                         ? logger.blockSize[Index(logger.selectedBlock)]
                         : 0;
    return hv7418::textnum::format("%d(%d)", size, logger.selectedCount);
}

// At most two attempts. A count outside 0..MOST_VALUES becomes an unreadable reply with the number
// as its text. An unreadable status takes the first recorded unreadable reply. count changes only
// on success, and once both attempts fail the last status is returned.
hv7418::MeterStatus ReadBlockCount(hv7418::MeterHandle handle, int block, int& count,
                                   std::string& reply) {
    constexpr int MOST_VALUES = 20000;
    hv7418::MeterStatus status = hv7418::METER_SUCCESS;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A fresh StrictReplies guard is made for each attempt and lives until that attempt ends.
        const hv7418::StrictReplies strict;
        int read = 0;
        status = hv7418::Meter_GetLoggerCount(handle, block, read);
        // For example a read of 25000 gives METER_ERR_REPLY_UNREADABLE with reply "25000".
        if (status == hv7418::METER_SUCCESS && (read < 0 || read > MOST_VALUES)) {
            status = hv7418::METER_ERR_REPLY_UNREADABLE;
            reply = std::to_string(read);
        } else if (hv7418::Meter_IsReplyUnreadable(status)) {
            const auto& unread = hv7418::Meter_UnreadableReplies();
            reply = unread.empty() ? std::string() : unread.front().reply;
        } else if (status == hv7418::METER_SUCCESS) {
            count = read;
            reply.clear();
            return status;
        }
        // Only unreadable replies and statuses worth retrying go on to the second attempt.
        if (!hv7418::Meter_IsReplyUnreadable(status) && !hv7418::Meter_IsWorthRetrying(status))
            return status;
    }
    return status;
}

// The text is rebuilt even when the count did not read, so a changed block size still shows.
void RefreshCountText(TransferContext& context) {
    LoggerSettings& logger = context.config.logger;
    int count = 0;
    const hv7418::StrictReplies strict;  // a count that does not read keeps the last one
    if (hv7418::Meter_GetLoggerCount(context.handle, logger.selectedBlock, count) == 0) {
        logger.selectedCount = count;
    }
    logger.countText = CountText(logger);
}

// The same block or one out of range returns false without contacting the meter. The model takes
// the new block whatever the meter's status, and the returned name is dropped.
bool SelectLoggerBlock(TransferContext& context, int block) {
    LoggerSettings& logger = context.config.logger;
    if (block == logger.selectedBlock || block < 0 || block >= LOGGER_BLOCKS) return false;
    logger.selectedBlock = block;
    std::string noName;
    hv7418::Meter_SelectLoggerBlock(context.handle, 0, block, noName);
    RefreshCountText(context);
    return true;
}

// Waits STEP_PAUSE between the select and the count query.
bool SelectReadoutBlock(TransferContext& context, int block) {
    LoggerSettings& logger = context.config.logger;
    if (block == logger.selectedBlock || block < 0 || block >= LOGGER_BLOCKS) return false;
    logger.selectedBlock = block;
    hv7418::Meter_SelectReadoutBlock(context.handle, block);
    context.platform.pause(STEP_PAUSE);
    RefreshCountText(context);
    return true;
}

// An answer that is empty after trimming cancels with false. The name in the model changes only
// when the read back succeeds, so it shows what the meter reports; true is returned even if the
// meter kept the old name.
bool RenameSelectedBlock(TransferContext& context) {
    LoggerSettings& logger = context.config.logger;
    const int block = logger.selectedBlock;
    const std::string text =
        "The current name of this memory block is: \n\n" + logger.blockName[Index(block)].str() +
        "\n\nTo change the name, type in the new label \nbelow without Space. \n\nPress <ESC> to "
        "cancel.";
    std::string name = Trimmed(context.platform.prompt(TITLE_CHANGE_LABEL, text, PROMPT_LENGTH));
    if (name.empty()) return false;
    hv7418::Meter_DefineLoggerBlockName(context.handle, block, name);
    context.platform.pause(STEP_PAUSE);
    std::string readBack;
    if (hv7418::Meter_GetLoggerBlockName(context.handle, block, readBack) == 0) {
        logger.blockName[Index(block)] = readBack;
    }
    return true;
}

// Free memory counts the old size as returned and the new one as taken. With 1000 free, size 500
// and answer 800, 700 stays free. An answer of 1600 gives -100 and is refused. Sizes below the
// values already stored are refused first. The model is updated before the meter is told and
// whatever the meter returns.
bool ChangeSelectedBlockSize(TransferContext& context) {
    LoggerSettings& logger = context.config.logger;
    const int block = logger.selectedBlock;
    const int current = logger.blockSize[Index(block)];
    const std::string text = hv7418::textnum::format(
        "The size of the current block is: \n\n%d\n\nAvailable memory is:\n\n%d\n\nTo change the "
        "size, enter a value below. \n\nPress <ESC> to cancel.",
        current, logger.freeMemory);
    const std::string answer =
        Trimmed(context.platform.prompt(TITLE_CHANGE_SIZE, text, PROMPT_LENGTH));
    // An answer that is not a number is taken like an empty one.
    const std::optional<int> size = DecimalInt(answer);
    if (!size) return false;
    if (*size < logger.selectedCount) {
        context.platform.message(TITLE_ERROR, TEXT_SIZE_TOO_SMALL);
        return false;
    }
    const int free = logger.freeMemory + current - *size;
    if (free < 0) {
        context.platform.message(TITLE_ERROR, TEXT_NO_MEMORY_LEFT);
        return false;
    }
    logger.freeMemory = free;
    logger.blockSize[Index(block)] = *size;
    hv7418::Meter_SetLoggerBlockSize(context.handle, block, *size);
    RefreshCountText(context);
    return true;
}

// Statistics change only on status 0; otherwise the previous ones stay shown. A maximum of "BLOCK
// EMPTY" in any case clears all four. Other texts are converted in place by ValueTextToOhms before
// they are stored. The cursor is reset on every path because nothing returns early.
void RefreshBlockStatistics(TransferContext& context) {
    LoggerSettings& logger = context.config.logger;
    context.platform.setBusyCursor(true);
    std::string minimum, maximum, average, deviation;
    const hv7418::MeterStatus status = hv7418::Meter_GetLoggerStatistics(
        context.handle, logger.selectedBlock, minimum, maximum, average, deviation);
    if (status == 0) {
        if (hv7418::textnum::equalsNoCase(maximum, "BLOCK EMPTY")) {
            logger.statMinimum = TEXT_CLEARED;
            logger.statMaximum = TEXT_CLEARED;
            logger.statAverage = TEXT_CLEARED;
            logger.statDeviation = TEXT_CLEARED;
        } else {
            ValueTextToOhms(minimum);
            ValueTextToOhms(maximum);
            ValueTextToOhms(average);
            ValueTextToOhms(deviation);
            logger.statMinimum = minimum;
            logger.statMaximum = maximum;
            logger.statAverage = average;
            logger.statDeviation = deviation;
        }
    }
    context.platform.setBusyCursor(false);
}

// The count and statistics are refreshed whether or not the user confirmed.
void ClearSelectedBlock(TransferContext& context) {
    if (context.platform.confirm(TITLE_CONFIRM_CLEAR, TEXT_CONFIRM_CLEAR)) {
        hv7418::Meter_ClearLoggerBlock(context.handle, context.config.logger.selectedBlock);
    }
    RefreshCountText(context);
    RefreshBlockStatistics(context);
}

hv7418::MeterStatus SendLoggerState(TransferContext& context) {
    return hv7418::Meter_SetLoggerState(context.handle, context.config.logger.loggerOn);
}

bool ApplyLoggerSwitch(TransferContext& context, bool on) {
    return SwitchAndSend(context, context.config.logger.loggerOn, on ? 1 : 0, "Config-Logger",
                         [&] { return SendLoggerState(context); });
}

// Sends all filter parameters of the block under its stored type.
hv7418::MeterStatus SendBlockFilter(TransferContext& context, int block) {
    const LoggerSettings& l = context.config.logger;
    const std::size_t i = Index(block);
    return hv7418::Meter_SetLoggerFilter(context.handle, block, l.filterType[i], l.filterXval[i],
                                         l.filterYtimeHours[i], l.filterYtimeMinutes[i],
                                         l.filterYtimeSeconds[i], l.filterDelta[i]);
}

namespace {

// The block's filter parameters of the model sent under the given type.
hv7418::MeterStatus SendFilterAs(TransferContext& context, int block, int type) {
    const LoggerSettings& l = context.config.logger;
    const std::size_t i = Index(block);
    return hv7418::Meter_SetLoggerFilter(context.handle, block, type, l.filterXval[i],
                                         l.filterYtimeHours[i], l.filterYtimeMinutes[i],
                                         l.filterYtimeSeconds[i], l.filterDelta[i]);
}

}  // namespace

// Every difference is still sent after a failure; the first nonzero status is returned, so a
// success noted earlier does not hide a later failure. Example: before under FILTER_EVERY_N, with
// time and delta changed, the time values go with FILTER_TIME, delta with FILTER_DELTA, then the
// whole filter with FILTER_EVERY_N.
hv7418::MeterStatus RestoreLoggerSettings(TransferContext& context, const LoggerSettings& before) {
    LoggerSettings& l = context.config.logger;
    hv7418::MeterStatus first = 0;
    auto note = [&first](hv7418::MeterStatus status) {
        if (first == 0) first = status;
    };
    for (int block = 0; block < LOGGER_BLOCKS; ++block) {
        const std::size_t i = Index(block);
        const bool everyN = l.filterXval[i] != before.filterXval[i];
        const bool time = l.filterYtimeHours[i] != before.filterYtimeHours[i] ||
                          l.filterYtimeMinutes[i] != before.filterYtimeMinutes[i] ||
                          l.filterYtimeSeconds[i] != before.filterYtimeSeconds[i];
        const bool delta = l.filterDelta[i] != before.filterDelta[i];
        if (l.filterType[i] == before.filterType[i] && !everyN && !time && !delta) continue;
        // The model is reset before any send because SendFilterAs and SendBlockFilter read their
        // values from the model.
        l.filterType[i] = before.filterType[i];
        l.filterXval[i] = before.filterXval[i];
        l.filterYtimeHours[i] = before.filterYtimeHours[i];
        l.filterYtimeMinutes[i] = before.filterYtimeMinutes[i];
        l.filterYtimeSeconds[i] = before.filterYtimeSeconds[i];
        l.filterDelta[i] = before.filterDelta[i];
        // The meter keeps the parameter of every type, and takes one only
        // with its own type: a parameter changed under another type goes back
        // with that type, then the type of the opening follows.
        const int kept = before.filterType[i];
        for (const auto& [changed, type] :
             {std::pair{everyN, hv7418::FILTER_EVERY_N}, std::pair{time, hv7418::FILTER_TIME},
              std::pair{delta, hv7418::FILTER_DELTA}}) {
            // A parameter of the kept type needs no separate send; the final SendBlockFilter
            // carries it.
            if (changed && type != kept) note(SendFilterAs(context, block, type));
        }
        note(SendBlockFilter(context, block));
    }
    if (l.loggerOn != before.loggerOn) {
        l.loggerOn = before.loggerOn;
        note(SendLoggerState(context));
    }
    // Restoring the selection also rereads the count text for the restored block.
    if (l.selectedBlock != before.selectedBlock) {
        l.selectedBlock = before.selectedBlock;
        std::string noName;
        note(hv7418::Meter_SelectLoggerBlock(context.handle, 0, before.selectedBlock, noName));
        RefreshCountText(context);
    }
    return first;
}

// Time sets the first flag, every-N the second and delta the third; all, no-fail and fail get a
// default-built value. An unknown type gives nullopt so callers can tell it apart.
std::optional<FilterParameterVisibility> FilterParametersShown(int filterType) {
    switch (filterType) {
        case hv7418::FILTER_ALL:
        case hv7418::FILTER_NO_FAIL:
        case hv7418::FILTER_FAIL:
            return FilterParameterVisibility{};
        case hv7418::FILTER_EVERY_N:
            return FilterParameterVisibility{false, true, false};
        case hv7418::FILTER_TIME:
            return FilterParameterVisibility{true, false, false};
        case hv7418::FILTER_DELTA:
            return FilterParameterVisibility{false, false, true};
        default:
            return std::nullopt;
    }
}

}  // namespace dlv
