#pragma once
// What the serial back end asks of the terminal device besides Qt's own
// settings: the port for this process alone (TIOCEXCL: another open fails
// with EBUSY, root excepted) and low latency (ASYNC_LOW_LATENCY through
// TIOCSSERIAL, which an FTDI adapter's driver turns into a 1 ms latency
// timer instead of 16 ms). Neither is an error where the device does not
// support it (a pseudo-terminal has no serial flags). At close both are put
// back as they were: the exclusive use ended, the low-latency flag cleared
// only when it was set here.
//
// The terminal control calls go through TtyControl, so tests can stand for
// a driver with serial flags.

namespace hv7418::serial {

class TtyControl {
  public:
    virtual ~TtyControl() = default;
    virtual bool setExclusive(int fd, bool on) = 0;      // TIOCEXCL / TIOCNXCL
    virtual bool serialFlags(int fd, int& flags) = 0;    // TIOCGSERIAL
    virtual bool setSerialFlags(int fd, int flags) = 0;  // TIOCGSERIAL, then TIOCSSERIAL
};

// The system's ioctl calls.
TtyControl& systemTtyControl();

// What holdTty changed, for releaseTty to put back.
struct TtyHold {
    bool exclusive = false;
    bool lowLatencySet = false;
};

TtyHold holdTty(int fd, TtyControl& control = systemTtyControl());
void releaseTty(int fd, const TtyHold& hold, TtyControl& control = systemTtyControl());

}  // namespace hv7418::serial
