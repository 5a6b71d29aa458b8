#pragma once
// Moving the whole device configuration between the PC and the meter,
// command by command, with the progress panel:
//
//   ReadDeviceState   read every setting (with includeLogger = 1 also the 32
//                     logger blocks and the 33 store names, and measure the
//                     meter's query time into queryTimeEstimate)
//   WriteDeviceState  send the whole model; asks first whether to send the
//                     logger blocks and store names (that clears the logger)
//   ReadStoreState    the read shaped for the backup loop over stores 0..31
//   WriteStoreState   the write shaped for the restore loop over stores 0..31
//
// The procedures pause after each command as the meter needs (through the
// platform, so tests record the pauses), never look at a driver status to
// decide what to do next, and show no message: a step that fails leaves the
// fields it would have written as they were and the transfer goes on. All
// four return 0.
//
// Both the program and dlv7418-cli call these with their own platform.

#include <functional>

#include "config/device_config.h"
#include "hv7418/status.h"

namespace dlv {

class Platform;

// Seconds of a monotonic clock with sub-second resolution.
double MonotonicSeconds();

struct TransferContext {
    Platform& platform;
    hv7418::MeterHandle handle;
    DeviceConfig& config;
    double& queryTimeEstimate;  // seconds per query, set by a read with the logger part

    // The clock of the query-time measurement (replaceable in tests).
    std::function<double()> clockSeconds = MonotonicSeconds;

    // Transport failures (230 write failed, 231 read failed or timed out) are
    // noted here, the first one wins. With stopOnTransportFailure a transfer
    // ends at the first of them (used by the backup, which must not store
    // stale settings as if the meter had answered); otherwise it goes on.
    bool stopOnTransportFailure = false;
    hv7418::MeterStatus transportFailure = 0;
};

inline constexpr double STEP_PAUSE = 0.05;
inline constexpr double LOOP_PAUSE = 0.01;
inline constexpr int ASSUMED_LOGGER_MEMORY = 20000;
inline constexpr int GAUGE_MAX_WITH_LOGGER = 89;
inline constexpr int GAUGE_MAX_WITHOUT_LOGGER = 25;

inline constexpr const char* LABEL_DEVICE_STATE = "Download the device state";
inline constexpr const char* QUESTION_SEND_LOGGER =
    "Do you want to transmit all datalogger settings and the measure program names?\n\n"
    "Attention : The datalogger will be cleared!";

int ReadDeviceState(TransferContext& context, int includeLogger);
int WriteDeviceState(TransferContext& context);
// store 0..31. The progress panel is shown at store 0 and removed at 31, so
// one panel spans the whole loop; the logger part is read at store 0 only.
int ReadStoreState(TransferContext& context, int store);
// store 0..31. Only at store 31 the user is asked whether to send the logger
// blocks and store names; before that, and after a No, they are read from
// the meter instead.
int WriteStoreState(TransferContext& context, int store);

}  // namespace dlv
