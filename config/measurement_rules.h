#pragma once
// The rules of the controls that edit the measurement settings, without
// widgets: the measurement settings panel and the measurement controls of
// the interactive panel call these and only show the result. Sending goes
// through SendMeasurementSettings (send_measurement.h).

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

class Platform;

inline constexpr const char* REFUSE_AUTO_RANGE_PAIR = "Auto-Range Min >= Max is not allowed";
inline constexpr int AUTO_RANGE_RESET_LOW = 1;   // 200 mOhm
inline constexpr int AUTO_RANGE_RESET_HIGH = 7;  // 200 kOhm

// Both panels, the auto-range limit selectors and the settings panel's OK:
// the lower limit must lie below the upper. When it does not, the pair is
// reset to 1 and 7 and "Auto-Range Min >= Max is not allowed" is shown
// titled "Error-Message :". Returns true when the pair was already valid.
bool KeepAutoRangePair(Platform& platform, MeasurementSettings& settings);

// Settings panel, load selector: an inductive load switches the 20 mV limit
// off (the panel dims the limit switch while the load is inductive).
void ChooseLoad(MeasurementSettings& settings, int load);

// Settings panel, 20 mV limit switch: on forces the real load and the
// 200 mOhm range; off returns to automatic ranging.
void ChooseVoltageLimit(MeasurementSettings& settings, int on);

// Interactive panel controls. Each stores the value into
// context.config.measurement and sends the settings with
// SendMeasurementSettings; the result is that of the send (1 sent, -1
// refused or failed: the model's measurement settings are then as they were,
// but where said otherwise), and the panel shows the model afterwards.

// INTERACTIVE_CONTINUOUS.
int ChangeContinuous(TransferContext& context, int on);
// INTERACTIVE_RANGE. When the send fails the range falls back to 1
// (200 mOhm) in the model, and that is not sent.
int ChangeRange(TransferContext& context, int range);
// INTERACTIVE_AUTO_RANGE_LOW / _HIGH. An invalid pair is reset with its
// message (KeepAutoRangePair) and nothing is sent (-1).
int ChangeAutoRangeLimits(TransferContext& context, int low, int high);
// INTERACTIVE_MATH. LIMIT (2) also switches the comparator on
// (limitCheckOn = 1, "CALC:LIM:STAT 1") before the send; when that fails the
// model keeps both and nothing more is sent. The panel then shows the
// comparator on and switches its chart off.
int ChangeMathExpression(TransferContext& context, int expression);
// INTERACTIVE_REFERENCE, in ohms.
int ChangeReferenceValue(TransferContext& context, double ohms);

}  // namespace dlv
