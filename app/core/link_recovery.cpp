/*
 * Restores the program once the meter answers again after a lost link, and lets long transfer jobs
 * wait through such a failure. RecoverLink compares the answering identification with the stored
 * identity, reads the whole device state afresh for a different meter, marks the keeper back,
 * records the gap while recording, offers a pending send-back and resumes the measurement loop.
 * OutlastLinkFailures gives a transfer context a waitForLink callback that retries the keeper
 * until the same meter answers on the same session, or gives up. OutlastingJob counts live scopes
 * on the link's thread.
 */
#include "app/core/link_recovery.h"

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/file_menu.h"
#include "app/core/identification.h"
#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "app/core/recording.h"
#include "app/core/shell_view.h"

#include <memory>
#include "files/helpers.h"
#include "platform/platform.h"

namespace dlv {

void RecoverLink(const std::string& identification) {
    AppState& app = App();
    Platform& platform = AppPlatform();
    // The return time is read before any rereading, so the gap line ends when the meter answered.
    BrokenDownTime back;
    ReadLocalTime(back);

    // seen starts from the stored identity; any difference after splitting counts as another
    // meter.
    MeterIdentity seen = app.config.identity;
    SplitIdentification(identification, seen);
    const bool another = !(seen == app.config.identity);
    if (another) {
        app.config.identity = seen;
        UpdateExtendedFirmware(app.config.identity);
        platform.message(TITLE_MESSAGE, std::string(ANOTHER_METER_TEXT) + "\n" + identification +
                                            "\nIts settings are read afresh.");
        ReadWholeDeviceState();
        Session().announceModelReplaced();
    }
    // lostAt is read before markBack, so the gap line starts when the link was lost.
    const BrokenDownTime lost = Reconnector().lostAt();
    Reconnector().markBack();
    if (app.view != nullptr) app.view->connectionChanged();
    if (Session().recording()) RecordLinkGap(platform, lost, back);
    // A backup or restore the loss stopped left the meter on a store's settings.
    OfferPendingSendBack(!another);
    Loop().resumeAfterReconnect();
}

namespace {
int outlastingJobs = 0;  // the link's thread only
}  // namespace

OutlastingJob::OutlastingJob() {
    ++outlastingJobs;
}
OutlastingJob::~OutlastingJob() {
    --outlastingJobs;
}
bool OutlastingJob::active() {
    return outlastingJobs > 0;
}

void OutlastLinkFailures(TransferContext& job) {
    // Shared by every call of this job's callback: once cancelled, timed out or met by another
    // meter, later failures return false at once without waiting.
    auto gaveUp = std::make_shared<bool>(false);
    job.waitForLink = [gaveUp](TransferContext& context, hv7418::MeterStatus status) {
        if (*gaveUp) return false;
        Platform& platform = context.platform;
        Reconnector().markLost(status);
        platform.progressLabel(WAITING_FOR_METER_TEXT);
        const MeterIdentity before = context.config.identity;
        // With 3.0 s: 3.0 / 0.1 + 0.5 = 30.5, truncated to 30 pauses of 0.1 s per attempt, so
        // about 40 attempts before 120 s.
        const int slices = static_cast<int>(LINK_WAIT_EVERY_SECONDS / 0.1 + 0.5);
        for (double waited = 0; waited < LINK_WAIT_GIVE_UP_SECONDS;) {
            for (int i = 0; i < slices; ++i, waited += 0.1) {
                if (platform.progressCancelRequested()) {
                    context.cancelled = true;
                    *gaveUp = true;
                    return false;
                }
                platform.pause(0.1);
            }
            // A failed reopen just starts the next series of pauses; the give-up bound is still
            // tested.
            if (!Reconnector().reopen(true)) continue;
            MeterIdentity seen = before;
            SplitIdentification(Reconnector().identification(), seen);
            if (!(seen == before) || App().session != context.handle) {
                // Another meter (or a session the job does not hold): the job
                // ends here; Reconnect reads the meter that answers.
                platform.message(TITLE_ERROR, std::string(ANOTHER_METER_TEXT) + "\n" +
                                                  Reconnector().identification() +
                                                  "\nThe job was stopped; use Reconnect to go on.");
                break;
            }
            Reconnector().markBack();
            if (App().view != nullptr) App().view->connectionChanged();
            platform.progressLabel(METER_BACK_TEXT);
            return true;
        }
        *gaveUp = true;
        return false;
    };
}

bool ReconnectNow() {
    // A link not lost needs no attempt.
    if (!Session().linkLost()) return true;
    if (!Reconnector().reopen(false)) return false;
    RecoverLink(Reconnector().identification());
    return true;
}

}  // namespace dlv
