#include "pty_frontend.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace metersim::app {

long long monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000LL + ts.tv_nsec / 1000;
}

void sleepUntilUs(long long us) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(us / 1000000LL);
    ts.tv_nsec = static_cast<long>(us % 1000000LL) * 1000L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

PtyFrontEnd::PtyFrontEnd(Rs232Link& link, WireLog& log, int baud)
    : link_(link), log_(log), baud_(baud) {}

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
}

void PtyFrontEnd::ready(const pollfd& fd) {
    if (fd.fd != master_ || master_ < 0) return;
    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) {
        // EIO: no client has the slave open; not a reason to stop. Wait a
        // little so that poll does not spin on the hang-up.
        if (n < 0 && errno != EAGAIN && errno != EINTR) sleepUntilUs(monotonicUs() + 20000);
        return;
    }
    if (unplugged_) return;  // the cable is out: the bytes reach nobody
    keepRaw();
    std::string_view in(buf, static_cast<std::size_t>(n));
    if (baud_ > 0) {
        // The bytes reach the meter only after their time on the wire.
        long long byteUs = 10000000LL / baud_;
        long long now = monotonicUs();
        long long start = rxFreeUs_ > now ? rxFreeUs_ : now;
        rxFreeUs_ = start + byteUs * n;
        sleepUntilUs(rxFreeUs_);
    }
    log_.bytes("RS232", true, in);
    std::string out = link_.receive(in);
    if (link_.faults().pulled) {
        log_.note("RS232", "cable pulled: the pseudo-terminal closes");
        std::fprintf(stderr, "meter-sim: cable pulled, %s closed\n", slavePath_.c_str());
        close();
        return;
    }
    send(out);
}

void PtyFrontEnd::send(const std::string& bytes) {
    if (bytes.empty() || master_ < 0) return;
    log_.bytes("RS232", false, bytes);
    // What the client left unread from earlier answers is stale by now (the
    // line is half duplex); dropping it also keeps the queue from filling up
    // while no client is there.
    tcflush(slave_, TCIFLUSH);
    long long byteUs = baud_ > 0 ? 10000000LL / baud_ : 0;
    long long due = monotonicUs();
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t chunk = bytes.size() - done;
        if (byteUs > 0) {
            chunk = 1;
            due += byteUs;
            sleepUntilUs(due);
        }
        ssize_t w = ::write(master_, bytes.data() + done, chunk);
        if (w < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                pollfd p{master_, POLLOUT, 0};
                if (::poll(&p, 1, 100) > 0) continue;
            }
            return;  // nobody reads: the bytes are lost as on a real line
        }
        done += static_cast<std::size_t>(w);
    }
}

}  // namespace metersim::app
