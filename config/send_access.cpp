/*
 * Sends the panel's 19 access-right flags to the meter in one driver call. For the panel, a
 * failure is reported through SentStep, and a success is followed by the STEP_PAUSE.
 */
#include "config/send_access.h"

#include "config/send_step.h"
#include "platform/platform.h"

#include "hv7418/hv7418.h"

namespace dlv {

hv7418::MeterStatus SendAccessRights(TransferContext& context, const AccessRights& a) {
    return hv7418::Meter_SetAccessRights(
        context.handle, a.meas, a.expr, a.prin, a.comp, a.cont, a.mem, a.comm, a.stat, a.reg,
        a.scal, a.dat, a.cal, a.date, a.fast, a.limConf, a.limEval, a.envConf, a.envEval, a.manr);
}

int SendAccessSettings(TransferContext& context, const AccessRights& access) {
    if (!SentStep(context, SendAccessRights(context, access), "Config-Access")) return -1;
    context.platform.pause(STEP_PAUSE);
    return 1;
}

}  // namespace dlv
