// The RS-232 framing through the real serial layer (Qt Serial Port) against a
// scripted peer on a pseudo-terminal: bytes on the wire, a silent peer, a
// vanished peer, and stale input.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "hv7418/session.h"
#include "hv7418/status.h"
#include "hv7418/transport/serial.h"
#include "serial_qt_wait.h"

using namespace hv7418;

namespace {

// The meter's side on the master of a pty. The script sees each byte the PC
// sends and returns what to send back.
class PtyPeer {
  public:
    using Script = std::function<std::string(unsigned char, PtyPeer&)>;

    explicit PtyPeer(Script script) : script_(std::move(script)) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        termios t{};
        tcgetattr(master_, &t);
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
        path_ = ptsname(master_);
        // Keep the slave open so the line stays up between the driver's opens.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        thread_ = std::thread([this] { run(); });
    }
    ~PtyPeer() {
        stop_ = true;
        thread_.join();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    const std::string& path() const { return path_; }
    std::string received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Closes the master side: the far end of the cable is gone.
    void hangUp() {
        std::lock_guard<std::mutex> lock(mutex_);
        ::close(master_);
        master_ = -1;
        ::close(slave_);
        slave_ = -1;
    }
    std::string frame;  // used by scripts to collect a frame

  private:
    void run() {
        while (!stop_) {
            int fd;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                fd = master_;
            }
            if (fd < 0) return;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            unsigned char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) continue;
            std::string out;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
            }
            for (ssize_t i = 0; i < n; ++i) out += script_(buf[i], *this);
            if (!out.empty()) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (master_ >= 0 && ::write(master_, out.data(), out.size()) < 0) return;
            }
        }
    }

    Script script_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string received_;
};

// A meter that answers every frame with ACK and every EOT with reply(),
// followed, after the closing byte, by stray bytes when asked to.
PtyPeer::Script meterScript(std::function<std::string(const std::string&)> reply,
                            std::string strayAfterClose = {}) {
    return [reply, strayAfterClose, last = std::string()](unsigned char c,
                                                          PtyPeer& peer) mutable -> std::string {
        if (c == 0x02) {
            peer.frame.clear();
            peer.frame.push_back('\x02');
            return {};
        }
        if (!peer.frame.empty()) {
            peer.frame.push_back(static_cast<char>(c));
            if (c == 0x03) {
                last = peer.frame.substr(1, peer.frame.size() - 3);  // text without LF, ETX
                peer.frame.clear();
                return "\x06";
            }
            return {};
        }
        if (c == 0x04) return "\x02" + reply(last) + "\r\n\x03";
        if (c == 0x06) return "\x04" + strayAfterClose;
        return {};
    };
}

class SerialPty : public ::testing::Test {
  protected:
    void SetUp() override {
        Meter_ResetForTests();
        serial::Serial_SetBackend(nullptr);
    }
    void TearDown() override {
        Meter_ResetForTests();
        unsetenv("DLV7418_COM3");
    }
    MeterStatus open(PtyPeer& peer, double timeout, std::string& idn, MeterHandle& handle) {
        setenv("DLV7418_COM3", peer.path().c_str(), 1);
        return Meter_InitSerial(3, 9600, timeout, idn, 0, handle);
    }
};

TEST_F(SerialPty, IdentificationExchangeByteForByte) {
    PtyPeer peer(meterScript([](const std::string&) { return "HALVORN,7418,42,01.02.2012,1.3"; }));
    std::string idn;
    MeterHandle handle = 0;
    ASSERT_EQ(open(peer, 2.0, idn, handle), 0);
    EXPECT_EQ(idn, "HALVORN,7418,42,01.02.2012,1.3");
    EXPECT_EQ(peer.received(), std::string("\x02*IDN?\n\x03\x04\x06"));
    EXPECT_EQ(Meter_Close(handle), 0);
}

TEST_F(SerialPty, StrayBytesNeverLeakIntoTheNextReply) {
    int n = 0;
    PtyPeer peer(meterScript([&n](const std::string& q) { return q + "#" + std::to_string(++n); },
                             "\x02STALE\r\n\x03"));
    std::string idn;
    MeterHandle handle = 0;
    ASSERT_EQ(open(peer, 2.0, idn, handle), 0);
    for (int i = 0; i < 5; ++i) {
        std::string reply;
        ASSERT_EQ(Meter_Query(handle, "Q" + std::to_string(i) + "?", reply), 0);
        EXPECT_EQ(reply, "Q" + std::to_string(i) + "?#" + std::to_string(i + 2));
    }
}

TEST_F(SerialPty, SilentPeerEndsInReadFailureWithinTheTimeout) {
    PtyPeer peer([](unsigned char, PtyPeer&) { return std::string(); });
    std::string idn;
    MeterHandle handle = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open(peer, 0.2, idn, handle), METER_ERR_READ);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(5));  // bounded by the timeout, not a hang
}

TEST_F(SerialPty, VanishedPeerEndsTheOperationAtOnce) {
    PtyPeer peer(meterScript([](const std::string&) { return "ID"; }));
    std::string idn;
    MeterHandle handle = 0;
    ASSERT_EQ(open(peer, 30.0, idn, handle), 0);
    peer.hangUp();
    const auto start = std::chrono::steady_clock::now();
    std::string reply;
    const MeterStatus first = Meter_Query(handle, "S:O:C?", reply);
    const MeterStatus second = Meter_WriteCommand(handle, "IN");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(first == METER_ERR_READ || first == METER_ERR_WRITE) << first;
    EXPECT_TRUE(second == METER_ERR_READ || second == METER_ERR_WRITE) << second;
    EXPECT_LT(elapsed, std::chrono::seconds(10));  // far below the 30 s timeout
}

// A wait that ended without its bytes: only a hang-up (or a device that is
// not there) ends the port for good. A read error on a line that still shows
// no hang-up is what a far end flushing its output between Qt's readiness
// and its read looks like; giving up the port for it cut a working link.
TEST(SerialWaitVerdict, OnlyAHangUpOrAMissingDeviceEndsThePort) {
    using V = serial::PortWaitVerdict;
    const struct {
        QSerialPort::SerialPortError error;
        short events;
        V verdict;
    } rows[] = {
        {QSerialPort::ReadError, 0, V::KeepWaiting},
        {QSerialPort::ReadError, POLLIN, V::KeepWaiting},
        {QSerialPort::ResourceError, POLLIN, V::KeepWaiting},
        {QSerialPort::NoError, 0, V::KeepWaiting},
        {QSerialPort::ReadError, POLLHUP, V::Gone},
        {QSerialPort::ResourceError, POLLIN | POLLHUP, V::Gone},
        {QSerialPort::TimeoutError, POLLERR, V::Gone},
        {QSerialPort::NoError, POLLNVAL, V::Gone},
        {QSerialPort::DeviceNotFoundError, 0, V::Gone},
        {QSerialPort::PermissionError, 0, V::Gone},
        {QSerialPort::TimeoutError, 0, V::Failed},
        {QSerialPort::WriteError, POLLIN, V::Failed},
    };
    for (const auto& row : rows)
        EXPECT_EQ(serial::judgeFailedWait(row.error, row.events), row.verdict)
            << row.error << " events " << row.events;
}

// What the verdict relies on, on a real pseudo-terminal: a live line shows
// no hang-up, with or without bytes waiting; a closed far end shows one.
TEST(SerialWaitVerdict, APseudoTerminalShowsAHangUpOnlyWhenItsFarEndCloses) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    cfmakeraw(&t);  // a byte is input at once, as on the serial port
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    const short hangUp = POLLHUP | POLLERR | POLLNVAL;
    EXPECT_EQ(serial::pollEventsNow(slave) & (hangUp | POLLIN), 0);
    ASSERT_EQ(::write(master, "x", 1), 1);
    pollfd p{slave, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_EQ(serial::pollEventsNow(slave) & (hangUp | POLLIN), POLLIN);
    ::close(master);
    EXPECT_NE(serial::pollEventsNow(slave) & hangUp, 0);
    ::close(slave);
}

}  // namespace
