#pragma once
// What follows when the meter answers again after the link was lost, for the
// measurement tick (a quiet attempt every few seconds) and the Reconnect entry
// of the main window alike. The keeper (app/core/reconnect.h) only counts
// failures and opens the session again; this sits above it and the
// measurement loop:
//  - the identification is compared with the one the meter had; a different
//    meter is announced and its state read into the model afresh;
//  - while recording, one line marks the gap ("# link lost 10:15:02 -
//    10:15:09");
//  - a measurement that was running resumes ("IN" again).

#include <string>

#include "config/transfer.h"

namespace dlv {

// The message when another meter answers: this line, the new identification,
// then "Its settings are read afresh." (titled "Message :").
inline constexpr const char* ANOTHER_METER_TEXT = "Another meter answers now:";

// The session was opened again and answered with this identification.
void RecoverLink(const std::string& identification);

// The Reconnect entry: one attempt now; a failure shows the connection failure
// message. True when the link is back (or was not lost).
bool ReconnectNow();

// A long job that outlasts a failure of the link (a read-out, the transfers of
// the file entries): at the first failure the progress panel says so and the
// job waits, trying the stored interface quietly every LINK_WAIT_EVERY_SECONDS;
// when the same meter answers again on the same session the step that failed
// runs once more and the job goes on, so its result is that of a run without
// the fault. Cancel ends the wait (and the job, as a cancel); after
// LINK_WAIT_GIVE_UP_SECONDS, or when another meter answers, the job ends at
// the failure as without waiting, and waits no more.
inline constexpr double LINK_WAIT_EVERY_SECONDS = 3.0;
inline constexpr double LINK_WAIT_GIVE_UP_SECONDS = 120.0;
inline constexpr const char* WAITING_FOR_METER_TEXT =
    "The meter does not answer: waiting for it to answer again (Cancel stops)...";
inline constexpr const char* METER_BACK_TEXT = "The meter answers again: going on...";
void OutlastLinkFailures(TransferContext& context);

// While one lives, ProgramTransferContext() gives contexts that outlast a
// failure of the link (the file entries set it around their transfers).
class OutlastingJob {
  public:
    OutlastingJob();
    ~OutlastingJob();
    OutlastingJob(const OutlastingJob&) = delete;
    OutlastingJob& operator=(const OutlastingJob&) = delete;
    static bool active();
};

}  // namespace dlv
