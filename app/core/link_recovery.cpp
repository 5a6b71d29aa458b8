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
#include "files/helpers.h"
#include "platform/platform.h"

namespace dlv {

void RecoverLink(const std::string& identification) {
    AppState& app = App();
    Platform& platform = AppPlatform();
    BrokenDownTime back;
    ReadLocalTime(back);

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
    const BrokenDownTime lost = Reconnector().lostAt();
    Reconnector().markBack();
    if (app.view != nullptr) app.view->connectionChanged();
    if (Session().recording()) RecordLinkGap(platform, lost, back);
    // A backup or restore the loss stopped left the meter on a store's settings.
    OfferPendingSendBack(!another);
    Loop().resumeAfterReconnect();
}

bool ReconnectNow() {
    if (!Session().linkLost()) return true;
    if (!Reconnector().reopen(false)) return false;
    RecoverLink(Reconnector().identification());
    return true;
}

}  // namespace dlv
