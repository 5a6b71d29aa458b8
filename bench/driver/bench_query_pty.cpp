// Meter_Query round trips over a pseudo-terminal against a peer that answers
// at once: the host's own time per exchange (frame, ACK, EOT, reply, ACK,
// closing byte). Prints the median and the 99th percentile.
//
//   bench_query_pty [exchanges]
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "hv7418/session.h"

// Times the driver's own Meter_Query against a pseudo-terminal whose master side a thread answers
// at once, so no meter pacing enters the figures; the first argument sets the number of exchanges,
// 2000 by default.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int exchanges = argc > 1 ? std::atoi(argv[1]) : 2000;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    const std::string path = ptsname(master);
    // Holding a slave descriptor open keeps the master from seeing a hang-up while the driver has
    // not yet opened the port or has already closed it.
    const int keepSlave = ::open(path.c_str(), O_RDWR | O_NOCTTY);

    std::atomic<bool> stop{false};
    // The peer answers each stage at once: 0x03 ending a frame gets 0x06, a 0x04 outside a frame
    // gets the reply frame, and a 0x06 outside a frame gets the closing 0x04; inFrame outlives
    // each read because a frame may arrive split over two reads.
    std::thread peer([&] {
        bool inFrame = false;
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            // The 50 ms timeout lets the loop see stop within 50 ms when nothing arrives.
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(master, buf, sizeof buf);
            std::string out;
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buf[i];
                if (c == 0x02)
                    inFrame = true;
                else if (inFrame && c == 0x03) {
                    inFrame = false;
                    out += '\x06';
                } else if (!inFrame && c == 0x04)
                    out +=
                        "\x02"
                        "1.234567OHM\r\n\x03";
                else if (!inFrame && c == 0x06)
                    out += '\x04';
            }
            // A failed write ends the peer thread.
            if (!out.empty() && ::write(master, out.data(), out.size()) < 0) return;
        }
    });

    setenv("DLV7418_COM1", path.c_str(), 1);
    std::string idn;
    hv7418::MeterHandle handle = 0;
    if (hv7418::Meter_InitSerial(1, 38400, 2.0, idn, 0, handle) != 0) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    std::vector<double> us;
    us.reserve(static_cast<size_t>(exchanges));
    std::string reply;
    for (int i = 0; i < exchanges; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (hv7418::Meter_Query(handle, "FE?", reply) != 0) {
            std::fprintf(stderr, "query %d failed\n", i);
            return 1;
        }
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    hv7418::Meter_Close(handle);
    // The session is closed before the peer stops, and the master is closed only after the join,
    // so the peer never reads a closed descriptor.
    stop = true;
    peer.join();
    ::close(keepSlave);
    ::close(master);
    // Sorted for the percentiles: with 2000 exchanges the median is element 1000 and the 99th
    // percentile element 1980.
    std::sort(us.begin(), us.end());
    std::printf("Meter_Query over a pty, %d exchanges: median %.3f ms, p99 %.3f ms\n", exchanges,
                us[us.size() / 2] / 1000.0, us[us.size() * 99 / 100] / 1000.0);
    return 0;
}
