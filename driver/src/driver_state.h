#pragma once
// The driver's module-wide state, shared by the operations of the driver.
#include <optional>
#include <string>
#include <vector>

#include "hv7418/session.h"

namespace hv7418 {

// The shape of the live value a fetch delivered last: its unit and decimals,
// and the decimals beyond those of the range that holds it at resolution 0
// (0 or 1, the resolution; -1 when it is not written in that range: a range
// set by hand, a math function's text).
struct LiveValueShape {
    std::string unit;
    int decimals = -1;
    int extra = -1;
};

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
    // RS-232: the meter had a value ready and its "FE?" failed on the wire.
    // The meter cleared its value-ready bit when it took the query, so the
    // next fetch asks "FE?" at once instead of polling for that bit.
    bool valueOwed = false;
    // Forgotten at a new start or a stop, as the value owed.
    std::optional<LiveValueShape> liveShape;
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
