// meter-sim as a process: the pty front end (raw, surviving a client that
// reopens it, pacing, a pulled cable), the GPIB-Ethernet controller on
// loopback, the state file across runs, --help and a clean stop on SIGTERM.

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim_process.h"

namespace {

std::string dataDir() {
    const char* d = std::getenv("DLV7418_DATA_DIR");
    std::string dir = d ? d : "/tmp/test_sim_frontends";
    mkdir(dir.c_str(), 0700);
    return dir;
}

// A running meter-sim with its stdout.
struct SimProcess : dlvtest::SimProcess {
    explicit SimProcess(std::vector<std::string> args)
        : dlvtest::SimProcess(METER_SIM_PATH, std::move(args)) {}
};

int openRaw(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return fd;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Reads until `stop` arrives or 2 s pass; returns what came.
std::string readUntil(int fd, char stop, std::size_t max = 400) {
    std::string s;
    char ch = 0;
    while (s.size() < max) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0 || read(fd, &ch, 1) != 1) break;
        s += ch;
        if (ch == stop) break;
    }
    return s;
}

// A full RS-232 query exchange; the reply text without its line end.
std::string query(int fd, const std::string& q) {
    std::string frame = "\x02" + q + "\n\x03";
    if (write(fd, frame.data(), frame.size()) < 0) return "<write>";
    if (readUntil(fd, '\x06', 1) != "\x06") return "<no ack>";
    if (write(fd, "\x04", 1) != 1) return "<write>";
    std::string r = readUntil(fd, '\x03');
    if (r.size() < 4 || r.front() != '\x02' || r.substr(r.size() - 3) != "\r\n\x03")
        return "<bad reply>";
    if (write(fd, "\x06", 1) != 1) return "<write>";
    if (readUntil(fd, '\x04', 1) != "\x04") return "<no closing byte>";
    return r.substr(1, r.size() - 4);
}

bool command(int fd, const std::string& c) {
    std::string frame = "\x02" + c + "\n\x03";
    return write(fd, frame.data(), frame.size()) > 0 && readUntil(fd, '\x06', 1) == "\x06";
}

TEST(Frontends, PtyIsRawAndSurvivesAClientThatReopens) {
    std::string link = dataDir() + "/com3";
    std::string wireLog = dataDir() + "/wire.log";
    unlink(wireLog.c_str());
    SimProcess sim({"--link", link, "--meas-time", "0", "--log", wireLog});
    std::string first = sim.line();
    ASSERT_EQ(first.rfind("pty: /dev/", 0), 0u) << first;
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    for (int round = 0; round < 3; ++round) {
        int fd = open(link.c_str(), O_RDWR | O_NOCTTY);  // no raw mode from this side
        ASSERT_GE(fd, 0);
        EXPECT_EQ(query(fd, "*IDN?").substr(0, 10), "DELVAMETRA") << round;
        EXPECT_TRUE(command(fd, "IN"));
        EXPECT_EQ(query(fd, "FE?"), "1.2345OHM");
        close(fd);
    }
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_NE(lstat(link.c_str(), &st), 0);  // the link is gone

    // The wire log spells out every byte with a time stamp.
    std::string log;
    if (FILE* f = std::fopen(wireLog.c_str(), "r")) {
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) log.append(buf, n);
        std::fclose(f);
    }
    EXPECT_NE(log.find(" RS232 PC>    <STX>*IDN?\\n<ETX>\n"), std::string::npos)
        << log.substr(0, 300);
    EXPECT_NE(log.find(" RS232 METER> <STX>1.2345OHM\\r\\n<ETX>\n"), std::string::npos);
    EXPECT_EQ(log[2], ':');  // hh:mm:ss.mmm
    EXPECT_EQ(log[8], '.');
}

TEST(Frontends, StoredSetupsNamesAndLoggerPersistAcrossRuns) {
    std::string state = dataDir() + "/state.json";
    unlink(state.c_str());
    {
        SimProcess sim({"--state", state, "--meas-time", "0"});
        std::string first = sim.line();
        int fd = openRaw(first.substr(5));
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(command(fd, "mem:stat:def LINE_2,2"));
        EXPECT_TRUE(command(fd, "sens:fres:nplc max"));
        EXPECT_TRUE(command(fd, "*SAV 2"));
        EXPECT_TRUE(command(fd, "DAT:STAT 1"));
        EXPECT_TRUE(command(fd, "IN"));
        EXPECT_EQ(query(fd, "DAT:COUNT? 0"), "1");
        close(fd);
        EXPECT_EQ(sim.stop(), 0);
    }
    SimProcess sim({"--state", state});
    int fd = openRaw(sim.line().substr(5));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(query(fd, "mem:stat:name? 2"), "LINE_2");
    EXPECT_EQ(query(fd, "DAT:DATA:FRES? 0,1"), "1.2345OHM");
    EXPECT_TRUE(command(fd, "*RCL 2"));
    EXPECT_EQ(query(fd, "sens:fres:nplc?"), "max");
    close(fd);
    EXPECT_EQ(sim.stop(), 0);
}

TEST(Frontends, BaudRatePacesEveryByte) {
    SimProcess sim({"--baud", "9600"});
    int fd = openRaw(sim.line().substr(5));
    ASSERT_GE(fd, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(query(fd, "REG:OUTP?"), "0");
    auto elapsed = std::chrono::steady_clock::now() - start;
    // 21 bytes cross the wire: at least 21 ms at 10 bits per byte.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 20);
    close(fd);
}

// Behind an adapter's latency timer each of the meter's three answers in a
// query (ACK, reply, closing EOT) waits for the timer, and --latency-ms is
// checked like every number.
TEST(Frontends, ALatencyTimerHoldsEachAnswerBack) {
    SimProcess sim({"--latency-ms", "40"});
    int fd = openRaw(sim.line().substr(5));
    ASSERT_GE(fd, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(query(fd, "REG:OUTP?"), "0");
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 120);
    close(fd);

    SimProcess refused({"--latency-ms", "-1"});
    EXPECT_EQ(refused.rest(), "");  // ends at once, printing nothing on stdout
    EXPECT_EQ(refused.stop(), 2);
}

TEST(Frontends, APulledCableClosesThePty) {
    SimProcess sim({"--faults", "pull=1"});
    int fd = openRaw(sim.line().substr(5));
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(command(fd, "REG:OUTP 1"));
    std::string frame = "\x02REG:OUTP 2\n\x03";
    ASSERT_GT(write(fd, frame.data(), frame.size()), 0);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR)) << p.revents;
    char ch = 0;
    EXPECT_LE(read(fd, &ch, 1), 0);
    close(fd);
    EXPECT_EQ(sim.stop(), 0);  // the simulator itself runs on
}

class Controller {
  public:
    explicit Controller(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Controller() { close(fd_); }
    bool ok() const { return ok_; }
    void send(const std::string& s) {
        ASSERT_EQ(::send(fd_, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
    }
    // Data escaped as the driver sends it, ending in an unescaped LF.
    void data(const std::string& text) {
        std::string out;
        for (char ch : text + "\n") {
            if (ch == '\r' || ch == '\n' || ch == 27 || ch == '+') out += '\x1b';
            out += ch;
        }
        send(out + "\n");
    }
    // Sends the block again and again without reading until the connection
    // takes no more (at most 5 s); false if it never filled.
    bool flood(const std::string& block) {
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        for (int i = 0; i < 500; ++i) {
            while (::send(fd_, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
            }
            if (errno != EAGAIN) return false;
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, 10) == 0) return true;  // full: the simulator stopped reading
        }
        return false;
    }
    // One line from the controller, "<none>" after timeoutMs.
    std::string line(int timeoutMs = 2000) {
        std::string s;
        char ch = 0;
        while (true) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0 || recv(fd_, &ch, 1, 0) != 1)
                return s.empty() ? "<none>" : s;
            s += ch;
            if (ch == '\n') return s;
        }
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
};

TEST(Frontends, GpibEthernetControllerOnLoopback) {
    SimProcess sim({"--no-pty", "--prologix", "0", "--address", "5", "--meas-time", "0"});
    std::string first = sim.line();
    ASSERT_EQ(first.rfind("prologix: 127.0.0.1:", 0), 0u) << first;
    Controller c(std::stoi(first.substr(20)));
    ASSERT_TRUE(c.ok());
    c.send("++ver\n");
    EXPECT_EQ(c.line(), "meter-sim GPIB-ETHERNET controller version 1.0\n");
    c.send("++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++read_tmo_ms 200\n++addr 5\n");
    c.data("*IDN?");
    c.send("++read 10\n");
    EXPECT_EQ(c.line().substr(0, 11), "DELVAMETRA,");
    c.data("STAT:OPER:ENAB 256");
    c.data("STAT:QUES:ENAB 528");
    c.data("*SRE 136");
    c.send("++srq\n");
    EXPECT_EQ(c.line(), "0\n");
    c.data("IN");
    c.send("++srq\n");
    EXPECT_EQ(c.line(), "1\n");
    c.send("++spoll\n");
    EXPECT_EQ(c.line(), "192\n");
    c.send("++spoll\n");
    EXPECT_EQ(c.line(), "128\n");
    c.data("S:O:C?");
    c.send("++read 10\n");
    EXPECT_EQ(c.line(), "256\r\n");
    c.data("FE?");
    c.send("++read 10\n");
    EXPECT_EQ(c.line(), "1.2345OHM\r\n");
    c.send("++read 10\n");  // nothing to read: nothing comes back
    EXPECT_EQ(c.line(300), "<none>");
    // Another address gets no answer.
    c.send("++addr 6\n");
    c.data("*IDN?");
    c.send("++read 10\n");
    EXPECT_EQ(c.line(300), "<none>");
    c.send("++addr 5\n");
    c.data("*IDN?");
    c.send("++clr\n++read 10\n");
    EXPECT_EQ(c.line(300), "<none>");  // device clear dropped the reply
    EXPECT_EQ(sim.stop(), 0);
}

// A client that asks and asks and reads nothing fills the connection; the
// simulator still stops at SIGTERM (it used to wait in its send for ever).
TEST(Frontends, AClientThatReadsNothingDoesNotKeepTheSimulatorFromStopping) {
    SimProcess sim({"--no-pty", "--prologix", "0"});
    std::string first = sim.line();
    ASSERT_EQ(first.rfind("prologix: 127.0.0.1:", 0), 0u) << first;
    Controller c(std::stoi(first.substr(20)));
    ASSERT_TRUE(c.ok());
    std::string block;
    while (block.size() < 4096) block += "++ver\n";
    EXPECT_TRUE(c.flood(block)) << "the connection never filled";
    EXPECT_EQ(sim.stop(), 0);
}

// A stalled acknowledge is held back one and a half of the client's timeout
// (given here as ten minutes); a stop asked for meanwhile ends the wait at
// once instead of after it (or after the stop's last-resort grace).
TEST(Frontends, AnAnswerHeldBackDoesNotHoldUpTheStop) {
    const std::string served = dataDir() + "/held_back_served.txt";
    std::remove(served.c_str());
    SimProcess sim({"--chaos", "2:2", "--chaos-timeout", "600000", "--served", served});
    int fd = openRaw(sim.line().substr(5));
    ASSERT_GE(fd, 0);
    // Commands until one is not acknowledged within 2 s: with this seed a stall.
    int sent = 0;
    while (sent < 20 && command(fd, "REG:OUTP 1")) ++sent;
    ASSERT_LT(sent, 20);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    close(fd);
    std::FILE* f = std::fopen(served.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[400] = {};
    std::string text;
    while (std::fgets(line, sizeof line, f) != nullptr) text += line;
    std::fclose(f);
    EXPECT_NE(text.find(" stall=1 "), std::string::npos) << text;
}

TEST(Frontends, HelpListsTheOptions) {
    SimProcess sim({"--help"});
    std::string all = sim.rest();
    for (const char* opt : {"--firmware", "--baud", "--faults", "--link", "--prologix", "--state",
                            "--log", "--resistance", "--meas-time", "--seed"}) {
        EXPECT_NE(all.find(opt), std::string::npos) << opt;
    }
}

}  // namespace
