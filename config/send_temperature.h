#pragma once
// Temperature compensation on the meter: the sending behind PANEL_TEMP_COMP,
// shared with the write-all. The single-command functions return the driver
// status; the panel's sequence stops at the first failure and says so.

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

// State, sensor, reference temperature and (sensor MAN only) the manual temperature.
hv7418::MeterStatus SendTempCompensation(TransferContext& context, const TempCompSettings& tc);
// Coefficient register n (1..10) with coefficient[n].
hv7418::MeterStatus SendTempCoefficient(TransferContext& context, const TempCompSettings& tc,
                                        int n);
hv7418::MeterStatus SendSelectedTempCoefficient(TransferContext& context,
                                                const TempCompSettings& tc);
hv7418::MeterStatus SendPt100Scaling(TransferContext& context, const TempCompSettings& tc);
// input: hv7418::INPUT_VOLTAGE (voltageScaling) or INPUT_CURRENT (currentScaling).
hv7418::MeterStatus SendInputScaling(TransferContext& context, const TempCompSettings& tc,
                                     int input);

// OK of the panel: the ten coefficients, the selection, the compensation
// settings, then the scaling of the chosen sensor only (none for MAN). The
// first step the meter did not take ends the send with its message
// (send_step.h): -1; everything sent: 1.
int SendTempCompSettings(TransferContext& context, const TempCompSettings& tc);

}  // namespace dlv
