#include "config/send_access.h"

#include "hv7418/hv7418.h"

namespace dlv {

hv7418::MeterStatus SendAccessRights(TransferContext& context, const AccessRights& a) {
    return hv7418::Meter_SetAccessRights(
        context.handle, a.meas, a.expr, a.prin, a.comp, a.cont, a.mem, a.comm, a.stat, a.reg,
        a.scal, a.dat, a.cal, a.date, a.fast, a.limConf, a.limEval, a.envConf, a.envEval, a.manr);
}

}  // namespace dlv
