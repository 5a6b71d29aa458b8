#pragma once
// The driver's module-wide state, shared by the operations of the driver.
#include <optional>
#include <string>
#include <vector>

#include "hv7418/session.h"

namespace hv7418 {

// A slot serves one link at a time: a GPIB open never takes a slot that holds
// a serial port, and a serial open never takes one that holds a GPIB device.
struct Slot {
    int gpibAddress = 0;       // 0 also means free
    int gpibDevice = 0;        // > 0 while the GPIB device is open
    int serialPort = 0;        // 0 means free
    int gpibTimeoutCode = 13;  // the timeout code given at the GPIB open
    // The link of the last open on this slot; kept after a close, so that a
    // second close is judged by it. Empty until the slot is first opened.
    std::optional<InterfaceKind> link;
    // RS-232: the last fetch lost its "FE?" on the wire (no answer in time,
    // a broken answer). Cleared by an answer, a new start or a stop.
    bool fetchLostBefore = false;
};

struct DriverState {
    Slot slots[METER_MAX_SESSIONS + 1];        // slot 0 unused
    InterfaceKind kind = InterfaceKind::Gpib;  // of the last open attempt
    MeterStatus last = 0;
    int openCounter = 0;
    bool tablesSetUp = false;
    ReplyReading reading = ReplyReading::Lenient;
    std::vector<UnreadableReply> unreadable;  // of the last operation
    std::string lastCommand;                  // the last text written or asked
};

DriverState& driverState();

// The link an operation on a handle uses: the one its slot was opened on. A
// slot never opened, or a number outside 1..10 (the primitives do not check
// it), follows the kind of the last open attempt.
inline InterfaceKind linkOfHandle(MeterHandle handle) {
    const DriverState& s = driverState();
    if (handle < 1 || handle > METER_MAX_SESSIONS) return s.kind;
    return s.slots[handle].link.value_or(s.kind);
}

// The GPIB descriptor of a session, 0 when none (no range test).
inline int gpibDeviceOfHandle(MeterHandle handle) {
    if (handle < 1 || handle > METER_MAX_SESSIONS) return 0;
    return driverState().slots[handle].gpibDevice;
}

// The GPIB timeout code of a session (10 s when none is known).
inline int gpibTimeoutCodeOfHandle(MeterHandle handle) {
    if (handle < 1 || handle > METER_MAX_SESSIONS) return 13;
    return driverState().slots[handle].gpibTimeoutCode;
}

}  // namespace hv7418
