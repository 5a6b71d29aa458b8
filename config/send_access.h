#pragma once
// The front-panel access rights: the sending behind PANEL_ACCESS, shared
// with the write-all.

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

// The 19 flags, each to its own "acc:" keyword.
hv7418::MeterStatus SendAccessRights(TransferContext& context, const AccessRights& access);
// OK of the panel: the flags, then the step pause. A failure shows its message
// (send_step.h): -1; sent: 1.
int SendAccessSettings(TransferContext& context, const AccessRights& access);

}  // namespace dlv
