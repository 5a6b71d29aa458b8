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
// platform, so tests record the pauses). A refused argument or a command the
// meter rejects leaves the fields it would have written as they were, and the
// transfer goes on. Two things stop a transfer between two commands:
//   - the user's cancel (Platform::progressCancelRequested: the progress
//     panel's Cancel, Esc, Ctrl-C on the console), asked before each command;
//   - the first transport failure (230 write failed, 231 read failed or timed
//     out, which is also how a GPIB time-out ends): a silent meter is not
//     asked the remaining few hundred commands.
// Commands refused by the driver, not acknowledged by the meter, and replies
// that do not read as what their query asks for (the field keeps its value)
// do not stop a transfer: they are counted in the context and reported once
// at its end, naming the first few.
// A stopped transfer puts back the model (and queryTimeEstimate) it started
// with, hides the progress panel, says so once (title "Message :" after a
// cancel, "Error-Message :" naming the command after a failure) and returns
// TRANSFER_CANCELLED or TRANSFER_FAILED; a whole transfer returns
// TRANSFER_DONE. A command already on the wire is always finished, so the
// meter is never left inside a command sequence.
//
// Both the program and dlv7418-cli call these with their own platform.

#include <functional>
#include <string>
#include <vector>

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

    // How the last transfer ended; every transfer clears these when it starts.
    bool cancelled = false;                    // the user asked to stop
    hv7418::MeterStatus transportFailure = 0;  // 230 or 231: the meter did not answer
    std::string failedCommand{};               // the command it stopped at ("DAT:SIZE? 5")
    // The backup and the restore: the store number whose settings the meter
    // works with since the loop changed them (its last "*RCL" that went
    // through, or the record the restore was sending); -1 while unchanged.
    int heldStore = -1;

    // Commands that did not take effect, though the transfer went on: counted
    // over the whole transfer (the backup and the restore count over their
    // whole loop) and reported once at its end.
    int refused = 0;          // the driver refused (argument out of range, ...): not sent
    int notAcknowledged = 0;  // the meter answered NAK
    int unreadable = 0;       // replies that do not read as what the query asks for
    std::vector<std::string> firstTroubles{};  // the first TROUBLES_NAMED of them, named

    // Told at once when an exchange fails on the link (a write or read failed
    // or timed out), before any message says so: the program marks the link
    // lost there, so the status line says it while the message is up.
    std::function<void(hv7418::MeterStatus)> linkFailed{};
    // A long job that may outlast a failure of the link (a pulled cable, a
    // controller that restarts): told of the failure, it waits for the same
    // meter to answer again on the same session and returns true, and the
    // step that failed runs once more; false (cancelled, given up, another
    // meter) ends the job at that failure as without it. Empty: no waiting.
    std::function<bool(TransferContext&, hv7418::MeterStatus)> waitForLink{};

    // A transfer that stops restores the model and reports once. The backup
    // and the restore run 33 transfers as one operation: they clear this for
    // the inner transfers, keep the model themselves and report once for the
    // whole loop (the inner transfers still hide the panel when they stop).
    bool reportStop = true;
};

// A failure of the link met by an operation of the context: kept as the
// context's transportFailure (the first one) and told to linkFailed.
void NoteLinkFailure(TransferContext& context, hv7418::MeterStatus status);

inline constexpr double STEP_PAUSE = 0.05;
inline constexpr double LOOP_PAUSE = 0.01;
inline constexpr int ASSUMED_LOGGER_MEMORY = 20000;
inline constexpr int GAUGE_MAX_WITH_LOGGER = 89;
inline constexpr int GAUGE_MAX_WITHOUT_LOGGER = 25;

// Results of the four transfers.
inline constexpr int TRANSFER_DONE = 0;
inline constexpr int TRANSFER_CANCELLED = -1;  // stopped at the user's request
inline constexpr int TRANSFER_FAILED = -2;     // stopped at a transport failure

inline constexpr const char* TEXT_READ_CANCELLED = "Transfer cancelled. Nothing was changed.";
inline constexpr const char* TEXT_WRITE_CANCELLED =
    "Transfer cancelled. Only part of the settings reached the meter; the settings in the "
    "program were not changed.";

// How many troubles (refused, not acknowledged, unreadable) a report names.
inline constexpr std::size_t TROUBLES_NAMED = 3;

inline constexpr const char* LABEL_DEVICE_STATE = "Download the device state";
inline constexpr const char* QUESTION_SEND_LOGGER =
    "Do you want to transmit all datalogger settings and the measure program names?\n\n"
    "Attention : The datalogger will be cleared!";

// "The meter does not answer (<status text>) at \"<command>\"" for the
// failure noted in the context (no full stop: callers may add where).
std::string TransportFailureText(const TransferContext& context);

// Counts one trouble and names it while fewer than TROUBLES_NAMED are named.
void NoteTrouble(TransferContext& context, int& counter, std::string what);
// Clears the counts and names of the troubles.
void ClearTroubles(TransferContext& context);
bool HasTroubles(const TransferContext& context);
// The one report of a transfer's troubles, e.g.
//   "2 replies of the meter could not be read; those settings keep their
//    earlier values.\n1 command was refused and not sent.\nFirst: ..."
std::string TroublesText(const TransferContext& context);

int ReadDeviceState(TransferContext& context, int includeLogger);
int WriteDeviceState(TransferContext& context);
// The settings part of the model alone (no logger blocks, no store names, no
// question), with the progress panel: what a backup's end sends back when
// the user wants the meter's working settings again.
int WriteSettingsState(TransferContext& context);
// store 0..31. The progress panel is shown at store 0 and removed at 31 (or
// when the transfer stops), so one panel spans the whole loop; the logger part
// is read at store 0 only. A cancel pressed after the last command of store
// 31 still counts (context.cancelled), so the loop does not go on.
int ReadStoreState(TransferContext& context, int store);
// store 0..31. At store 31 with sendLogger the logger blocks and store names
// of the model are sent (which clears the logger); otherwise they are read
// from the meter. No question: the restore asks it before its first store.
int WriteStoreState(TransferContext& context, int store, bool sendLogger);

}  // namespace dlv
