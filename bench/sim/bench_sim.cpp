// Prints how fast the simulator answers: host-side query exchanges over the
// pty of a running meter-sim, and the engine serving a full logger block.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "metersim/meter.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Waits at most 2 s for one byte; false on timeout, poll error or a failed read, so a silent
// simulator cannot hang the bench.
bool readByte(int fd, char& b) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return false;
    return read(fd, &b, 1) == 1;
}

// One complete query exchange; false on a protocol error or a timeout.
bool exchange(int fd, const std::string& query, std::string& reply) {
    // The host sends STX, query, newline, ETX; the meter must answer ACK (0x06), the host sends
    // EOT (0x04), then the reply comes framed as STX … ETX.
    std::string frame = "\x02" + query + "\n\x03";
    if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return false;
    char b = 0;
    if (!readByte(fd, b) || b != 0x06) return false;
    if (write(fd, "\x04", 1) != 1) return false;
    if (!readByte(fd, b) || b != 0x02) return false;
    reply.clear();
    while (readByte(fd, b) && b != 0x03) reply += b;
    if (b != 0x03) return false;
    // The host acknowledges the reply, and the exchange ends once any further byte arrives within
    // the timeout.
    if (write(fd, "\x06", 1) != 1) return false;
    return readByte(fd, b);
}

// Sorts in place and indexes directly: for n=5000 the median is element 2500 and p99 element 4950.
void report(const char* what, std::vector<double>& t) {
    std::sort(t.begin(), t.end());
    std::printf("%-44s n=%zu  median %.3f ms  p99 %.3f ms  max %.3f ms\n", what, t.size(),
                t[t.size() / 2], t[t.size() * 99 / 100], t.back());
}

int ptyBench(int exchanges) {
    int out[2];
    if (pipe(out) != 0) return 1;
    // The child's stdout goes into the pipe so the parent can read meter-sim's first line,
    // expected as "pty: " followed by the device path.
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(METER_SIM_PATH, "meter-sim", "--meas-time", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string first;
    char ch = 0;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') first += ch;
    if (first.rfind("pty: ", 0) != 0) {
        std::fprintf(stderr, "meter-sim did not start: %s\n", first.c_str());
        return 1;
    }
    // substr(5) drops the "pty: " prefix to leave the path.
    int fd = open(first.substr(5).c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    // Raw mode keeps bytes such as 0x03 and newline from being translated or buffered by the line
    // discipline.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);

    std::string reply;
    for (int i = 0; i < 200; ++i) exchange(fd, "REG:OUTP?", reply);  // warm up
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(exchanges));
    for (int i = 0; i < exchanges; ++i) {
        auto s = Clock::now();
        // A failed exchange or a reply other than "0\r\n" stops timing; the timings gathered so
        // far are still reported.
        if (!exchange(fd, "REG:OUTP?", reply) || reply != "0\r\n") {
            std::fprintf(stderr, "exchange %d failed\n", i);
            break;
        }
        times.push_back(ms(Clock::now() - s));
    }
    std::vector<double> fetch;
    // Runs a quarter as many three-exchange rounds, whose replies are not checked.
    for (int i = 0; i < exchanges / 4; ++i) {
        auto s = Clock::now();
        exchange(fd, "IN", reply);
        exchange(fd, "S:O:C?", reply);
        exchange(fd, "FE?", reply);
        fetch.push_back(ms(Clock::now() - s));
    }
    close(fd);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (times.empty()) return 1;
    report("pty query exchange (REG:OUTP?)", times);
    report("pty IN + S:O:C? + FE? (3 exchanges)", fetch);
    return 0;
}

void loggerBench() {
    auto clock = std::make_shared<metersim::VirtualClock>();
    metersim::MeterOptions o;
    o.clock = clock;
    o.measurementTimeMs = 10;
    metersim::Meter meter(o);
    // Block 0 gets 20000 places and every other block none; with 10 ms per measurement, advancing
    // the virtual clock by 200000 ms lets one update fill the block.
    for (int b = 1; b < 32; ++b) meter.execute("DAT:SIZE " + std::to_string(b) + ",0");
    meter.execute("DAT:SIZE 0,20000");
    meter.execute("DAT:STAT 1");
    meter.execute("init:cont on");
    auto s = Clock::now();
    meter.execute("IN");
    clock->advance(20000 * 10);
    meter.update();
    double fill = ms(Clock::now() - s);
    meter.execute("AB");

    s = Clock::now();
    std::size_t bytes = 0;
    // Stepping by 20 from 1 to 20000 makes 1000 queries, the divisor below; stepping by 7 makes
    // 2858 (1 + 7k ≤ 20000 gives k ≤ 2857).
    for (int r = 1; r <= 20000; r += 20) {
        meter.execute("DA? 0," + std::to_string(r));
        bytes += meter.takeReply().size();
    }
    double da = ms(Clock::now() - s);
    s = Clock::now();
    for (int r = 1; r <= 20000; r += 7) {
        meter.execute("DV? 0," + std::to_string(r));
        bytes += meter.takeReply().size();
    }
    double dv = ms(Clock::now() - s);
    std::printf("logger: 20000 values measured and logged  %.1f ms\n", fill);
    std::printf("logger: 20000 values served as DA? chunks %.1f ms (%.2f us per query)\n", da,
                da * 1000.0 / 1000);
    std::printf("logger: 20000 values served as DV? chunks %.1f ms (%.2f us per query)\n", dv,
                dv * 1000.0 / 2858);
    std::printf("(%zu reply bytes)\n", bytes);
}

}  // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    // With at least 100, the fetch loop runs at least 25 times, so report never gets an empty
    // vector.
    if (n < 100) n = 100;
    int rc = ptyBench(n);
    // The logger part runs even if the pty part failed; only the pty result sets the exit code.
    loggerBench();
    return rc;
}
