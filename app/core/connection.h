#pragma once
// Opening the one driver session: the OK steps of the two interface setup
// dialogs, and what every caller does after a successful connection.

#include <string>

#include "config/transfer.h"

namespace dlv {

// The connection failure text (two blanks before "OK").
inline constexpr const char* NO_CONNECTION_TEXT =
    "No connection to Delvametra Type 7418.\nPossible error at interface settings?\nData "
    "transmission cable  OK ?";

// Why the link's layer failed, in its own words, when it knows: serial (no
// permission, held by another program, missing) or GPIB (no GPIB library, a
// controller that is not reachable or closed the connection); else empty.
std::string LinkProblemText(bool gpib);
// The connection failure text after a failed open, followed by
// LinkProblemText when there is one.
std::string NoConnectionText(bool gpib);

enum class SetupResult {
    Connected,           // session open, identification split, "Com.stp" written
    ConnectedNotStored,  // session open, but "Com.stp" could not be written
    NotConnected,        // the open failed (message shown)
};

// RS-232: stores port and baud rate, closes the current session and waits
// 0.05 s, sets the interface kind to RS-232, opens with a 10 s timeout and
// reset flag 0. On success the check marks go to RS-232, the reply is split
// into the identification fields and the settings are written.
SetupResult ConnectRs232(int port, int baud);
// GPIB: stores the address, opens with the 10 s timeout code and reset flag 0,
// then sets the interface kind to GPIB whatever the outcome. A failure keeps
// the previous session open and usable, over either link. On success the
// check marks go to GPIB, the reply is split and the settings written; the
// previous session's driver slot is released.
SetupResult ConnectGpib(int address);

// The program's one transfer context: its platform, session, model and
// queryTimeEstimate, for every sending or transfer function of config/.
TransferContext ProgramTransferContext();

// Busy cursor around ReadDeviceState with the data-logger part; returns its
// result. A read that stopped at a silent meter marks the link lost
// (Reconnector(), reconnect.h), so the status line and Reconnect follow.
int ReadWholeDeviceState();
// After a setup dialog returned 1: extendedFirmware from the new
// identification, then the whole device state read with it (the firmware
// generation decides how the free logger memory is read).
void AfterInterfaceChange();

}  // namespace dlv
