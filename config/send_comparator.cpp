/*
 * Sends comparator settings to the meter and reads limits and class counters back.
 * SendComparatorSettings chains the check settings and the limit values with a pause between them,
 * while RestoreComparator replays the model without checking statuses. SwitchLimitCount and
 * ClearLimitCounters act on the meter at once and fill the caller's LimitSettings from its
 * replies, pausing STEP_PAUSE between the command and the reads.
 */
#include "config/send_comparator.h"

#include "config/send_step.h"

#include "hv7418/hv7418.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

MeterStatus SendLimitCount(TransferContext& context, int count) {
    // The meter has two or four limits: the driver sends no other count.
    return Meter_SetLimitCount(context.handle, count);
}

MeterStatus SendLimitCheck(TransferContext& context, const LimitSettings& limits) {
    return Meter_ConfigureLimitCheck(context.handle, limits.limitCheckOn, limits.limitRel,
                                     limits.limitFault);
}

MeterStatus SendLimitValues(TransferContext& context, const LimitSettings& l) {
    // Any limitCount other than 4 sends two limits.
    if (l.limitCount == 4)
        return Meter_SetFourLimits(context.handle, l.underLimit, l.lowLimit, l.highLimit,
                                   l.overLimit);
    return Meter_SetTwoLimits(context.handle, l.lowLimit, l.highLimit);
}

int SendComparatorSettings(TransferContext& context, const LimitSettings& limits) {
    if (!SentStep(context, SendLimitCheck(context, limits), "Config-Limit-Check")) return -1;
    context.platform.pause(STEP_PAUSE);
    if (!SentStep(context, SendLimitValues(context, limits), "Config-Limits")) return -1;
    return 1;
}

void RestoreComparator(TransferContext& context, const LimitSettings& limits) {
    // Only the check settings go out with limitFault 0; the values are sent from the unchanged
    // limits. Both statuses are dropped, so a failing restore shows no message.
    LimitSettings restore = limits;
    restore.limitFault = 0;
    SendLimitCheck(context, restore);
    context.platform.pause(STEP_PAUSE);
    SendLimitValues(context, limits);
}

namespace {
void ReadCounters(TransferContext& context, bool fourLimits, LimitSettings& c) {
    if (fourLimits) {
        Meter_GetFourLimitReport(context.handle, c.classCount1, c.classCount2, c.classCount3,
                                 c.classCount4, c.classCount5);
    } else {
        Meter_GetTwoLimitReport(context.handle, c.classCount2, c.classCount3, c.classCount4);
    }
}
}  // namespace

void SwitchLimitCount(TransferContext& context, int count, LimitSettings& shown,
                      LimitSettings& counters) {
    SendLimitCount(context, count);
    context.platform.pause(STEP_PAUSE);
    // A limit whose reply does not read keeps what the panel showed.
    const StrictReplies strict;
    // Only count 2 reads two limits; any other count reads four.
    if (count == 2) {
        Meter_GetTwoLimits(context.handle, shown.lowLimit, shown.highLimit);
    } else {
        Meter_GetFourLimits(context.handle, shown.underLimit, shown.lowLimit, shown.highLimit,
                            shown.overLimit);
    }
    context.platform.pause(STEP_PAUSE);
    // count != 2 picks the five-counter report, matching the four-limit read above.
    ReadCounters(context, count != 2, counters);
}

void ClearLimitCounters(TransferContext& context, int count, LimitSettings& counters) {
    Meter_ClearLimitReport(context.handle);
    context.platform.pause(STEP_PAUSE);
    // Any count other than 4 takes its counters from the two-limit report.
    ReadCounters(context, count == 4, counters);
}

}  // namespace dlv
