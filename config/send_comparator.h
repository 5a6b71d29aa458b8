#pragma once
// The comparator on the meter: the sending behind PANEL_COMPARATOR, shared
// with the write-all. Every function sends only; the caller decides about
// the status (the panel's OK reports a failed step, the write-all notes
// transport failures).

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

// "CALC:LIM:COUN %d": switches the meter to two or four limits.
hv7418::MeterStatus SendLimitCount(TransferContext& context, int count);
// State, REL and fault mode of the comparator.
hv7418::MeterStatus SendLimitCheck(TransferContext& context, const LimitSettings& limits);
// The limit values by limitCount: four limits GW1..GW4 (under, low, high,
// over), otherwise the lower and upper limit. Each also sets the count.
hv7418::MeterStatus SendLimitValues(TransferContext& context, const LimitSettings& limits);

// OK of the panel (limits already in order): check settings, pause, values.
// A step the meter did not take ends the send with its message
// (send_step.h): -1; both sent: 1.
int SendComparatorSettings(TransferContext& context, const LimitSettings& limits);
// Cancel of the panel: the meter back to the model, with the fault mode "none".
void RestoreComparator(TransferContext& context, const LimitSettings& limits);

// A count change while the panel is open: the meter switches to `count` at
// once; the meter's limit values for that count go into `shown` (the panel's
// values, not the model) and its class counters into `counters` (two limits:
// classCount2..4; four limits: classCount1..5).
void SwitchLimitCount(TransferContext& context, int count, LimitSettings& shown,
                      LimitSettings& counters);
// Clears the meter's class counters and reads them back into `counters` for
// `count` limits (two limits leave classCount1 and classCount5 as they were).
void ClearLimitCounters(TransferContext& context, int count, LimitSettings& counters);

}  // namespace dlv
