#include "serial_tty_hold.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace hv7418::serial {

namespace {

class SystemTtyControl final : public TtyControl {
  public:
    bool setExclusive(int fd, bool on) override {
        return ::ioctl(fd, on ? TIOCEXCL : TIOCNXCL) == 0;
    }
    bool serialFlags(int fd, int& flags) override {
        serial_struct info{};
        if (::ioctl(fd, TIOCGSERIAL, &info) != 0) return false;
        flags = info.flags;
        return true;
    }
    bool setSerialFlags(int fd, int flags) override {
        // Everything else goes back as the driver gave it: the owner of the
        // port may change the flags meant for users (low latency among them)
        // without root.
        serial_struct info{};
        if (::ioctl(fd, TIOCGSERIAL, &info) != 0) return false;
        info.flags = flags;
        return ::ioctl(fd, TIOCSSERIAL, &info) == 0;
    }
};

}  // namespace

TtyControl& systemTtyControl() {
    static SystemTtyControl control;
    return control;
}

TtyHold holdTty(int fd, TtyControl& control) {
    TtyHold hold;
    hold.exclusive = control.setExclusive(fd, true);
    int flags = 0;
    if (control.serialFlags(fd, flags) && (flags & ASYNC_LOW_LATENCY) == 0) {
        hold.lowLatencySet = control.setSerialFlags(fd, flags | ASYNC_LOW_LATENCY);
    }
    return hold;
}

void releaseTty(int fd, const TtyHold& hold, TtyControl& control) {
    if (hold.lowLatencySet) {
        int flags = 0;
        if (control.serialFlags(fd, flags)) {
            control.setSerialFlags(fd, flags & ~ASYNC_LOW_LATENCY);
        }
    }
    if (hold.exclusive) control.setExclusive(fd, false);
}

}  // namespace hv7418::serial
