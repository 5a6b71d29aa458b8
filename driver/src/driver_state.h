#pragma once
// The driver's module-wide state, shared by the operations of the driver.
#include "hv7418/session.h"

namespace hv7418 {

struct Slot {
    int gpibAddress = 0;  // 0 also means free
    int gpibDevice = 0;   // > 0 while the GPIB device is open
    int serialPort = 0;   // 0 means free
};

struct DriverState {
    Slot slots[METER_MAX_SESSIONS + 1];  // slot 0 unused
    InterfaceKind kind = InterfaceKind::Gpib;
    MeterStatus last = 0;
    int openCounter = 0;
    bool tablesSetUp = false;
};

DriverState& driverState();

// The GPIB descriptor of a session, 0 when none (no range test).
inline int gpibDeviceOfHandle(MeterHandle handle) {
    if (handle < 1 || handle > METER_MAX_SESSIONS) return 0;
    return driverState().slots[handle].gpibDevice;
}

}  // namespace hv7418
