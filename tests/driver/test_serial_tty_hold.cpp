// What the serial port asks of the device at open and puts back at close:
// exclusive use, tried on a real pseudo-terminal (another open is refused
// while the port is held, and works after it was closed), and low latency,
// tried against a stand-in for a driver with serial flags (a pseudo-terminal
// has none).
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hv7418/status.h"
#include "hv7418/transport/serial.h"
#include "serial_tty_hold.h"

using namespace hv7418::serial;

namespace {

// A driver's serial flags as the ioctls see them, and the calls made.
class FakeTty final : public TtyControl {
  public:
    bool hasFlags = true;   // TIOCGSERIAL works (a real UART or USB adapter)
    bool mayChange = true;  // TIOCSSERIAL works
    int flags = 0;
    bool exclusive = false;
    std::vector<std::string> calls;

    bool setExclusive(int, bool on) override {
        calls.push_back(on ? "excl" : "nxcl");
        exclusive = on;
        return true;
    }
    bool serialFlags(int, int& out) override {
        if (!hasFlags) return false;
        out = flags;
        return true;
    }
    bool setSerialFlags(int, int value) override {
        calls.push_back("set " + std::to_string(value));
        if (!hasFlags || !mayChange) return false;
        flags = value;
        return true;
    }
};

TEST(SerialTtyHold, LowLatencyIsAskedForAndOnlyWhatWasSetIsTakenBack) {
    constexpr int LOW = ASYNC_LOW_LATENCY;
    constexpr int OTHER = ASYNC_SKIP_TEST;  // a flag of the user's that stays as it is
    const std::string setLow = "set " + std::to_string(OTHER | LOW);
    const std::string clearLow = "set " + std::to_string(OTHER);
    struct Row {
        const char* label;
        bool hasFlags;
        bool mayChange;
        int before;
        bool lowWhileHeld;
        int after;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {"adapter", true, true, OTHER, true, OTHER, {"excl", setLow, clearLow, "nxcl"}},
        {"already low latency", true, true, OTHER | LOW, true, OTHER | LOW, {"excl", "nxcl"}},
        {"driver refuses", true, false, OTHER, false, OTHER, {"excl", setLow, "nxcl"}},
        {"no serial flags (pty)", false, true, 0, false, 0, {"excl", "nxcl"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeTty tty;
        tty.hasFlags = row.hasFlags;
        tty.mayChange = row.mayChange;
        tty.flags = row.before;
        const TtyHold hold = holdTty(7, tty);
        EXPECT_TRUE(tty.exclusive);
        EXPECT_EQ((tty.flags & LOW) != 0, row.lowWhileHeld);
        releaseTty(7, hold, tty);
        EXPECT_FALSE(tty.exclusive);
        EXPECT_EQ(tty.flags, row.after);
        EXPECT_EQ(tty.calls, row.calls);
    }
}

// errno of an open of the device by a process that is not root (root is
// not kept out by exclusive use), 0 when it opened.
int openAsAnotherProcess(const std::string& device) {
    if (::geteuid() != 0) {
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return errno;
        ::close(fd);
        return 0;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(250);
        }
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::_exit(fd < 0 ? errno : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 251;
}

TEST(SerialTtyHold, AnOpenPortIsRefusedToOtherProgramsUntilItIsClosed) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string device = ::ptsname(master);
    // Another user may open it but for the exclusive use.
    ASSERT_EQ(::chmod(device.c_str(), 0666), 0);
    ::setenv("DLV7418_COM9", device.c_str(), 1);
    Serial_SetBackend(nullptr);

    ASSERT_EQ(openAsAnotherProcess(device), 0);
    ASSERT_EQ(Serial_Open(9, 9600), 0);
    EXPECT_EQ(openAsAnotherProcess(device), EBUSY);
    EXPECT_EQ(Serial_Close(9), 0);
    EXPECT_EQ(openAsAnotherProcess(device), 0);

    // A port whose settings fail is closed, and given back as well.
    ASSERT_EQ(Serial_Open(9, 0), hv7418::SERIAL_ERR_CONFIG);
    EXPECT_EQ(openAsAnotherProcess(device), 0);

    ::unsetenv("DLV7418_COM9");
    ::close(master);
}

}  // namespace
