#include "pty_frontend.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace metersim::app {

namespace {

constexpr long long NS_PER_S = 1000000000LL;

volatile sig_atomic_t stopping = 0;

// The wall-clock time `ns` nanoseconds after (or before) `tv`.
timeval shifted(timeval tv, long long ns) {
    long long us = static_cast<long long>(tv.tv_sec) * 1000000LL + tv.tv_usec + ns / 1000;
    tv.tv_sec = static_cast<time_t>(us / 1000000LL);
    tv.tv_usec = static_cast<suseconds_t>(us % 1000000LL);
    return tv;
}

}  // namespace

void requestStop() {
    stopping = 1;
}

bool stopRequested() {
    return stopping != 0;
}

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * NS_PER_S + ts.tv_nsec;
}

long long monotonicUs() {
    return monotonicNs() / 1000;
}

void sleepUntilNs(long long ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / NS_PER_S);
    ts.tv_nsec = static_cast<long>(ns % NS_PER_S);
    if (stopRequested()) return;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR &&
           !stopRequested()) {
    }
}

void sleepUntilUs(long long us) {
    sleepUntilNs(us * 1000);
}

PtyFrontEnd::PtyFrontEnd(Rs232Link& link, WireLog& log, int baud)
    : link_(link), log_(log), pacer_(baud), baud_(baud) {
    // The default timer slack (50 us) lets every sleep overshoot its
    // deadline; a paced line wants its bytes on time.
    if (pacer_.paced()) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

PtyFrontEnd::~PtyFrontEnd() {
    close();
}

bool PtyFrontEnd::open(const std::string& linkPath) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        std::fprintf(stderr, "meter-sim: cannot open a pseudo-terminal: %s\n",
                     std::strerror(errno));
        close();
        return false;
    }
    const char* name = ptsname(master_);
    if (name == nullptr) {
        std::fprintf(stderr, "meter-sim: no name for the pseudo-terminal\n");
        close();
        return false;
    }
    slavePath_ = name;
    // Our own hold on the slave side: a client closing it does not hang up
    // the master.
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        std::fprintf(stderr, "meter-sim: cannot open %s: %s\n", slavePath_.c_str(),
                     std::strerror(errno));
        close();
        return false;
    }
    keepRaw();
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (!linkPath.empty()) {
        struct stat st {};
        if (lstat(linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                std::fprintf(stderr, "meter-sim: %s exists and is not a symbolic link\n",
                             linkPath.c_str());
                close();
                return false;
            }
            ::unlink(linkPath.c_str());
        }
        if (::symlink(slavePath_.c_str(), linkPath.c_str()) != 0) {
            std::fprintf(stderr, "meter-sim: cannot link %s: %s\n", linkPath.c_str(),
                         std::strerror(errno));
            close();
            return false;
        }
        linkPath_ = linkPath;
    }
    return true;
}

// No echo, no line editing, no CR/LF translation, 8 data bits.
void PtyFrontEnd::keepRaw() {
    if (slave_ < 0) return;
    termios t{};
    if (tcgetattr(slave_, &t) != 0) return;
    bool raw = (t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 &&
               (t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP)) == 0 &&
               (t.c_oflag & OPOST) == 0;
    if (raw) return;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &t);
}

bool PtyFrontEnd::clientAtBaud() const {
    termios t{};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return false;
    struct Rate {
        int baud;
        speed_t speed;
    };
    static const Rate rates[] = {{1200, B1200},   {2400, B2400},    {4800, B4800},
                                 {9600, B9600},   {19200, B19200},  {38400, B38400},
                                 {57600, B57600}, {115200, B115200}};
    for (const Rate& rate : rates) {
        if (rate.baud == baud_) return cfgetospeed(&t) == rate.speed;
    }
    return false;
}

void PtyFrontEnd::close() {
    if (!linkPath_.empty()) {
        ::unlink(linkPath_.c_str());
        linkPath_.clear();
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
}

void PtyFrontEnd::watch(std::vector<pollfd>& fds) {
    if (master_ >= 0) fds.push_back(pollfd{master_, POLLIN, 0});
}

void PtyFrontEnd::tick() {
    keepRaw();
    // A client that ended without closing the port (killed) leaves it
    // taken for exclusive use on our open slave: the next client, unless
    // root, could not open it.
    if (slave_ >= 0) ::ioctl(slave_, TIOCNXCL);
}

void PtyFrontEnd::ready(const pollfd& fd) {
    if (fd.fd != master_ || master_ < 0) return;
    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    const long long arrival = monotonicNs();
    timeval arrivalWall{};
    gettimeofday(&arrivalWall, nullptr);
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) {
        // EIO: no client has the slave open; not a reason to stop. Wait a
        // little so that poll does not spin on the hang-up.
        if (n < 0 && errno != EAGAIN && errno != EINTR) sleepUntilUs(monotonicUs() + 20000);
        return;
    }
    if (unplugged_) return;  // the cable is out: the bytes reach nobody
    if (strictBaud_ && !clientAtBaud()) {
        log_.note("RS232", "bytes at another baud rate: not understood");
        return;
    }
    keepRaw();  // a client that opened the slave may have set it cooked
    const std::string_view in(buf, static_cast<std::size_t>(n));
    // The PC speaks: what it left unread of the meter's earlier answers is
    // stale (the line is half duplex). Dropped now, while the bytes are still
    // on the wire, and only when the meter has sent since the last time.
    if (sentSinceFlush_) {
        tcflush(slave_, TCIFLUSH);
        sentSinceFlush_ = false;
    }
    // The meter works on the bytes at once; its answer is paced from the
    // moment they end on the wire.
    const long long received = pacer_.received(in.size(), arrival);
    const std::string out = link_.receive(in);
    // A late or stalled answer starts the given time after the PC's bytes
    // ended on the wire.
    const long long answerAt = received + static_cast<long long>(link_.takeDelayMs()) * 1000000LL;
    const bool pulled = link_.faults().pulled;
    long long firstByte = received;
    if (!pulled) firstByte = send(out, answerAt);

    // The wire log is written after the answer is out, with the times the
    // bytes crossed the wire.
    log_.bytes("RS232", true, in, arrivalWall);
    if (pulled) {
        log_.note("RS232", "cable pulled: the pseudo-terminal closes");
        std::fprintf(stderr, "meter-sim: cable pulled, %s closed\n", slavePath_.c_str());
        close();
        return;
    }
    log_.bytes("RS232", false, out, shifted(arrivalWall, firstByte - arrival));
}

long long PtyFrontEnd::send(const std::string& bytes, long long after) {
    if (bytes.empty() || master_ < 0) return after;
    pacer_.startAnswer(bytes.size(), after);
    // Behind an adapter's latency timer a byte reaches the client when the
    // adapter lets it go, not when it has crossed the wire.
    std::vector<std::int64_t> held;
    if (latency_.holds()) {
        std::vector<std::int64_t> crossed(bytes.size(), after);
        if (pacer_.paced()) {
            for (std::size_t k = 0; k < bytes.size(); ++k) crossed[k] = pacer_.dueNs(k);
        }
        held = latency_.deliveries(crossed);
    }
    const bool waits = pacer_.paced() || !held.empty();
    auto dueAt = [&](std::size_t k) { return held.empty() ? pacer_.dueNs(k) : held[k]; };
    auto dueBy = [&](long long now) {
        if (held.empty()) return pacer_.dueBy(now, bytes.size());
        return static_cast<std::size_t>(std::upper_bound(held.begin(), held.end(), now) -
                                        held.begin());
    };
    // Unpaced bytes are due at once, but never before the answer starts.
    if (!waits && monotonicNs() < after) sleepUntilNs(after);
    std::size_t done = 0;
    long long progressAt = monotonicNs();
    while (done < bytes.size() && !stopRequested()) {
        // Sleep to the next byte's deadline, then write every byte that is
        // due by now (a late wake-up catches up instead of shifting the rest).
        long long now = monotonicNs();
        if (waits && now < dueAt(done)) {
            sleepUntilNs(dueAt(done));
            now = monotonicNs();
        }
        const std::size_t due = std::max(dueBy(now), done + 1);
        ssize_t w = ::write(master_, bytes.data() + done, due - done);
        if (w < 0) {
            // Nobody reads (or the line takes nothing for a second): the
            // bytes are lost as on a real line.
            if ((errno != EAGAIN && errno != EINTR) ||
                monotonicNs() - progressAt > STALLED_CLIENT_US * 1000)
                break;
            pollfd p{master_, POLLOUT, 0};
            if (::poll(&p, 1, 100) == 0) break;
            continue;
        }
        progressAt = monotonicNs();
        done += static_cast<std::size_t>(w);
        sentSinceFlush_ = true;
    }
    return pacer_.paced() ? pacer_.dueNs(0) : after;
}

}  // namespace metersim::app
