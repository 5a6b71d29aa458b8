// The GPIB back end over a Prologix-style GPIB-Ethernet controller, against a
// scripted controller on 127.0.0.1: the lines on the wire for each call, the
// status word, error number and count it returns, timeouts, late replies and
// a controller that goes away.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gpib_factories.h"
#include "gpib_prologix.h"

using namespace hv7418::gpib;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

constexpr char ESC = 0x1B;
// A reply that makes the controller drop the connection instead of answering.
const std::string CLOSE = "<close>";
const std::vector<std::string> SETUP = {"++mode 1", "++auto 0", "++eoi 1", "++eos 3"};

// The controller's side: records every line it receives (raw, escapes kept,
// without the ending "\n") and answers the lines the test scripted.
class ScriptedController {
  public:
    // Binds to port 0 on the loopback address so the kernel picks a free port, which getsockname
    // then reads back. A failed step is recorded with ADD_FAILURE, which does not stop the test.
    // The pipe exists only to wake the thread's poll from the destructor, and the thread starts
    // last, once every descriptor it polls is open.
    ScriptedController() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listenFd_, 4) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ADD_FAILURE() << "scripted controller cannot listen: " << std::strerror(errno);
        }
        // Stays 0 if bind or getsockname failed, so a client then connects to port 0 and fails.
        port_ = ntohs(addr.sin_port);
        if (::pipe(wake_) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
        // The thread's loop reads clientFd_ under mutex_, so the test thread can script replies
        // while it runs.
        thread_ = std::thread([this] { run(); });
    }

    // Order matters here: stop_ is set before the wake byte so the loop sees it, and the client
    // socket is closed only after join, so the thread never polls or reads a descriptor that has
    // already been closed.
    ~ScriptedController() {
        stop_ = true;
        const char x = 'x';
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &x, 1);
        thread_.join();
        closeClient();
        ::close(listenFd_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    // The port the backend under test is told to connect to.
    int port() const { return port_; }

    // The answer to the next arrival of this line ("" = none, CLOSE = drop).
    void on(const std::string& line, const std::string& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Each call appends, so several replies for one line are used first in, first out, one per
        // arrival, before any default applies.
        queued_[line].push_back(reply);
    }
    // The answer whenever nothing is queued for the line.
    void byDefault(const std::string& line, const std::string& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second call for the same line replaces the earlier default.
        defaults_[line] = reply;
    }
    // Bytes the client did not ask for, sent now.
    void push(const std::string& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        // With no client connected the bytes are dropped without notice.
        if (clientFd_ >= 0) sendAll(bytes);
    }
    // The lines received since the last take, once at least count have come
    // (or after two seconds of waiting for them).
    std::vector<std::string> takeLines(size_t count = 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate makes the wait end as soon as count lines are in. With count 0 it returns
        // at once with whatever has arrived so far, so takeLines() can show that nothing was sent.
        arrived_.wait_for(lock, std::chrono::seconds(2), [&] { return lines_.size() >= count; });
        std::vector<std::string> out;
        // Swapping leaves lines_ empty, so each take sees only the lines that came after the
        // previous take.
        out.swap(lines_);
        return out;
    }
    // Counts accepted connections, including ones already closed, not connections open now.
    int connections() {
        std::lock_guard<std::mutex> lock(mutex_);
        return connections_;
    }

  private:
    // The client descriptor is copied under the lock, but poll runs without it, so on() and push()
    // are never blocked by the wait. When client is -1, poll ignores that entry.
    void run() {
        while (!stop_) {
            int client = -1;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                client = clientFd_;
            }
            pollfd fds[3] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {client, POLLIN, 0}};
            // A failed poll, for example one interrupted by a signal, is simply retried.
            if (::poll(fds, 3, -1) < 0) continue;
            // The wake pipe is readable only after the destructor wrote to it, so the loop leaves
            // before touching any socket.
            if (fds[1].revents) break;
            // The old connection first: a new one may reuse its descriptor number.
            if (client >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[4096];
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                std::lock_guard<std::mutex> lock(mutex_);
                // A read of 0 or less means the client closed or failed. The continue skips the
                // accept check this round, but a pending connection keeps the listening socket
                // readable for the next poll.
                if (n <= 0) {
                    closeClientLocked();
                    continue;
                }
                // The loop stops if a CLOSE reply dropped the client partway through the buffer,
                // so bytes read after the close are never parsed.
                for (ssize_t i = 0; i < n && clientFd_ == client; ++i) feed(buffer[i]);
            }
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(listenFd_, nullptr, nullptr);
                std::lock_guard<std::mutex> lock(mutex_);
                // Only one client is served: a new connection replaces the old one, and the line
                // parser starts clean so half a line from the old connection cannot join the new
                // one.
                closeClientLocked();
                clientFd_ = fd;
                ++connections_;
                partial_.clear();
                escaped_ = false;
            }
        }
    }

    // Splits the byte stream into lines while honoring escapes. The byte after ESC is kept as data
    // even when it is "\n". For example, 'A', ESC, '\n', '\n' gives one line "A" ESC "\n", and
    // only the second line feed ends it. ESC itself stays in the recorded line.
    void feed(char c) {
        if (escaped_) {
            partial_ += c;
            escaped_ = false;
        } else if (c == ESC) {
            partial_ += c;
            escaped_ = true;
        } else if (c == '\n') {
            lineArrived(partial_);
            partial_.clear();
        } else {
            partial_ += c;
        }
    }

    // Runs with mutex_ held, because run() calls feed under the lock. The line is recorded and
    // waiters are woken before the reply is chosen. A queued reply wins over the default, and a
    // line with neither gets no answer, which the backend sees as a timeout.
    void lineArrived(const std::string& line) {
        lines_.push_back(line);
        arrived_.notify_all();
        std::string reply;
        auto q = queued_.find(line);
        if (q != queued_.end() && !q->second.empty()) {
            reply = q->second.front();
            q->second.pop_front();
        } else if (auto d = defaults_.find(line); d != defaults_.end()) {
            reply = d->second;
        }
        // CLOSE is never sent as bytes. It drops the connection, which the backend sees as the
        // controller going away.
        if (reply == CLOSE) {
            closeClientLocked();
        } else if (!reply.empty()) {
            sendAll(reply);
        }
    }

    // Loops because send may accept only part of the bytes. On an error it stops silently, leaving
    // the rest unsent. Callers hold mutex_.
    void sendAll(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(clientFd_, bytes.data() + done, bytes.size() - done, 0);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    // Callers hold mutex_. The call does nothing when no client is connected, so a double close is
    // harmless.
    void closeClientLocked() {
        if (clientFd_ < 0) return;
        ::shutdown(clientFd_, SHUT_RDWR);
        ::close(clientFd_);
        // Setting -1 is what ends the feed loop in run() after a CLOSE reply.
        clientFd_ = -1;
    }
    void closeClient() {
        std::lock_guard<std::mutex> lock(mutex_);
        closeClientLocked();
    }

    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    // Atomic because the destructor writes it while the thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    // This field and all the fields below it are only touched with mutex_ held.
    int clientFd_ = -1;
    int connections_ = 0;
    std::string partial_;
    bool escaped_ = false;
    std::vector<std::string> lines_;
    std::map<std::string, std::deque<std::string>> queued_;
    std::map<std::string, std::string> defaults_;
};

// Virtual time for the service-request wait: a pause advances it at once.
struct VirtualTime {
    // Milliseconds of virtual time. The clock's first callback reads now and the second adds a
    // pause to it at once, so waits cost no real time and the tests can check how long they
    // lasted. The lambdas capture this, so a VirtualTime must outlive every backend given its
    // clock.
    long long now = 0;
    PrologixClock clock() {
        return PrologixClock{[this] { return now; }, [this](int ms) { now += ms; }};
    }
};

// The members are declared as peer, time, backend. They are therefore destroyed in reverse order,
// so the backend goes first, while the controller and the clock it uses still exist.
class Prologix : public ::testing::Test {
  protected:
    void SetUp() override {
        backend = std::make_unique<PrologixBackend>("127.0.0.1", peer.port(), time.clock());
        // Opens primary address 5, which is why every transfer below begins with "++addr 5", with
        // the timeout code T10s.
        ud = backend->ibdev(0, 5, 0, T10s, 1, 0);
        ASSERT_GT(ud, 0) << backend->connectError();
        // Opening the first device is what connects, and all four setup lines must arrive in order
        // before any test starts.
        ASSERT_EQ(peer.takeLines(SETUP.size()), SETUP);
    }

    ScriptedController peer;
    VirtualTime time;
    std::unique_ptr<PrologixBackend> backend;
    int ud = 0;
};

// Goes through the registry by URL rather than the Prologix factory. The connection count of 0
// before ibdev shows that creating the back end does not connect.
TEST(PrologixSetting, RegistryOpensTheControllerAndSetsItUp) {
    ScriptedController peer;
    std::string error;
    auto backend = Gpib_CreateBackend("prologix://127.0.0.1:" + std::to_string(peer.port()), error);
    ASSERT_TRUE(backend) << error;
    // Nothing is sent before a device is opened.
    EXPECT_EQ(peer.connections(), 0);
    EXPECT_GT(backend->ibdev(0, 5, 0, T10s, 1, 0), 0);
    EXPECT_EQ(peer.takeLines(SETUP.size()), SETUP);
    EXPECT_EQ(peer.connections(), 1);
}

TEST(PrologixSetting, BadAddressOrUnreachableController) {
    std::string error;
    // An empty host and port 0 are rejected when the back end is created, each with an error text.
    EXPECT_FALSE(makePrologixBackend("", 1234, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(makePrologixBackend("127.0.0.1", 0, error));
    EXPECT_FALSE(error.empty());

    // A port nobody listens at: the open fails with EDVR, and says why.
    int freePort = 0;
    {
        // The controller exists only long enough to get a free port. Its destructor closes the
        // listening socket, so nothing listens there afterward.
        ScriptedController gone;
        freePort = gone.port();
    }
    // Creation still succeeds for an unreachable address. The failure shows up only when ibdev
    // tries to connect.
    auto backend = makePrologixBackend("127.0.0.1", freePort, error);
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->ibdev(0, 5, 0, T10s, 1, 0), -1);
    EXPECT_EQ(backend->ibsta(), ERR);
    EXPECT_EQ(backend->iberr(), EDVR);
    // The cast relies on makePrologixBackend returning a PrologixBackend.
    EXPECT_FALSE(static_cast<PrologixBackend&>(*backend).connectError().empty());
}

// One call per row: the controller lines it sends, and its result.
TEST_F(Prologix, Conversation) {
    // The buffer and the back end are shared by all rows, and each row relies on state left by the
    // ones before it: the controller timeout already sent, the leftover reply bytes, the timeout
    // codes and the address changed to 7.
    char buffer[300] = {};
    char statusByte = 0;
    // 350 'x' plus CR LF makes 352 bytes. A 300-byte read returns 300 without END, and the next
    // read returns the remaining 52, which are 50 'x' plus CR LF.
    const std::string longReply = std::string(350, 'x') + "\r\n";
    // One row per call. script queues the controller's replies, lines are the exact lines expected
    // on the wire, sta is the expected return value and ibsta, cnt is the expected ibcntl, and
    // check looks at the buffer or the status byte afterward.
    struct Row {
        const char* name;
        std::function<void()> script;
        std::function<int()> call;
        std::vector<std::string> lines;
        int sta;
        int err;  // checked when sta has ERR
        long cnt;
        std::function<void()> check;
    };
    // The order of the rows matters. "++read_tmo_ms" shows up only when the timeout differs from
    // the one last sent: 3000 at the first read, 30 after code 8, and nothing at the later reads.
    const Row rows[] = {
        {"write: the command line escaped",
         nullptr,
         [&] { return backend->ibwrt(ud, "*IDN?\n", 6); },
         {"++addr 5", std::string("*IDN?") + ESC + "\n"},
         CMPL | END,
         0,
         6,
         nullptr},
        {"write: CR, LF, ESC and + escaped",
         nullptr,
         [&] { return backend->ibwrt(ud, "A+1\r\n\x1b", 6); },
         {"++addr 5", std::string("A") + ESC + "+1" + ESC + "\r" + ESC + "\n" + ESC + ESC},
         CMPL | END,
         0,
         6,
         nullptr},
        {"read: timeout set once, then read to the line feed",
         [&] { peer.on("++read 10", "HV,7418,0,1.0\r\n"); },
         [&] { return backend->ibrd(ud, buffer, 300); },
         {"++addr 5", "++read_tmo_ms 3000", "++read 10"},
         CMPL | END,
         0,
         15,
         [&] { EXPECT_EQ(std::string(buffer, 15), "HV,7418,0,1.0\r\n"); }},
        {"read: the controller's timeout is still set",
         [&] { peer.on("++read 10", "0\r\n"); },
         [&] { return backend->ibrd(ud, buffer, 300); },
         {"++addr 5", "++read 10"},
         CMPL | END,
         0,
         3,
         nullptr},
        {"reply longer than the buffer",
         [&] { peer.on("++read 10", longReply); },
         [&] { return backend->ibrd(ud, buffer, 300); },
         {"++addr 5", "++read 10"},
         CMPL,
         0,
         300,
         nullptr},
        {"its rest comes without asking the controller",
         nullptr,
         [&] { return backend->ibrd(ud, buffer, 300); },
         {},
         CMPL | END,
         0,
         52,
         [&] { EXPECT_EQ(std::string(buffer, 52), std::string(50, 'x') + "\r\n"); }},
        {"timeout code 30 ms",
         nullptr,
         [&] { return backend->ibtmo(ud, 8); },
         {},
         CMPL,
         0,
         0,
         nullptr},
        {"read: no reply is a timeout",
         nullptr,
         [&] { return backend->ibrd(ud, buffer, 300); },
         {"++addr 5", "++read_tmo_ms 30", "++read 10"},
         ERR | TIMO,
         EABO,
         0,
         nullptr},
        {"read: a reply cut short is a timeout with its bytes",
         [&] { peer.on("++read 10", "12.3"); },
         [&] { return backend->ibrd(ud, buffer, 300); },
         {"++addr 5", "++read 10"},
         ERR | TIMO,
         EABO,
         4,
         nullptr},
        {"timeout code 10 s again",
         nullptr,
         [&] { return backend->ibtmo(ud, T10s); },
         {},
         CMPL,
         0,
         0,
         nullptr},
        {"serial poll",
         [&] { peer.on("++spoll", "192\n"); },
         [&] { return backend->ibrsp(ud, &statusByte); },
         {"++addr 5", "++spoll"},
         CMPL,
         0,
         1,
         [&] { EXPECT_EQ(static_cast<unsigned char>(statusByte), 0xC0); }},
        {"serial poll answered with no number",
         [&] { peer.on("++spoll", "x7\n"); },
         [&] { return backend->ibrsp(ud, &statusByte); },
         {"++addr 5", "++spoll"},
         ERR,
         EDVR,
         0,
         nullptr},
        {"device clear",
         nullptr,
         [&] { return backend->ibclr(ud); },
         {"++addr 5", "++clr"},
         CMPL,
         0,
         0,
         nullptr},
        {"go to local",
         nullptr,
         [&] { return backend->ibloc(ud); },
         {"++addr 5", "++loc"},
         CMPL,
         0,
         0,
         nullptr},
        {"new primary address",
         nullptr,
         [&] { return backend->ibpad(ud, 7); },
         {},
         CMPL,
         0,
         0,
         nullptr},
        {"every transfer addresses the device",
         nullptr,
         [&] { return backend->ibclr(ud); },
         {"++addr 7", "++clr"},
         CMPL,
         0,
         0,
         nullptr},
        {"address out of range",
         nullptr,
         [&] { return backend->ibpad(ud, 31); },
         {},
         ERR,
         EARG,
         0,
         nullptr},
        {"descriptor unknown",
         nullptr,
         [&] { return backend->ibwrt(99, "IN\n", 3); },
         {},
         ERR,
         EDVR,
         0,
         nullptr},
        {"wait without RQS in the mask",
         nullptr,
         [&] { return backend->ibwait(ud, CMPL); },
         {},
         CMPL,
         0,
         0,
         nullptr},
    };
    // The script runs before the call so the reply is queued before the line arrives. iberr is
    // compared only for rows with ERR. Rows that expect no lines take at once and fail if anything
    // was sent.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.script) r.script();
        EXPECT_EQ(r.call(), r.sta);
        EXPECT_EQ(backend->ibsta(), r.sta);
        if (r.sta & ERR) {
            EXPECT_EQ(backend->iberr(), r.err);
        }
        EXPECT_EQ(backend->ibcntl(), r.cnt);
        EXPECT_THAT(peer.takeLines(r.lines.size()), ElementsAreArray(r.lines));
        if (r.check) r.check();
    }
}

// "++srq" is asked every 10 ms of virtual time until it answers "1" or the
// device's timeout passes.
TEST_F(Prologix, ServiceRequestWaitPollsTheController) {
    // Queued replies come first: "0", "0", then "1". That makes three polls with a 10 ms pause
    // between each pair, so the virtual clock ends at 20. The default answers any poll after the
    // queue is used up.
    peer.byDefault("++srq", "0\n");
    peer.on("++srq", "0\n");
    peer.on("++srq", "0\n");
    peer.on("++srq", "1\n");
    EXPECT_EQ(backend->ibwait(ud, TIMO | RQS), RQS | CMPL);
    EXPECT_EQ(time.now, 20);
    EXPECT_THAT(peer.takeLines(4), ElementsAre("++addr 5", "++srq", "++srq", "++srq"));

    // With timeout code 9, which is 100 ms, and only the default "0" left, polling runs from 0 to
    // 100 ms: 11 polls and 10 pauses, plus the address line, make 12 lines.
    ASSERT_EQ(backend->ibtmo(ud, 9), CMPL);  // 100 ms
    // Reset so that the 100 checked below is measured from the start of this wait.
    time.now = 0;
    EXPECT_EQ(backend->ibwait(ud, TIMO | RQS), TIMO | CMPL);
    EXPECT_EQ(time.now, 100);
    std::vector<std::string> polls(12, "++srq");
    polls[0] = "++addr 5";
    EXPECT_EQ(peer.takeLines(12), polls);
}

// A reply that arrives after its read timed out is not taken as the answer
// to the next question.
TEST_F(Prologix, LateReplyIsDropped) {
    // Code 8 is the 30 ms timeout from the Conversation rows. Nothing is queued for the read, so
    // it times out.
    ASSERT_EQ(backend->ibtmo(ud, 8), CMPL);
    char buffer[300];
    ASSERT_EQ(backend->ibrd(ud, buffer, 300), ERR | TIMO);
    // Drops the read's three lines: the address, the new controller timeout and "++read 10".
    peer.takeLines(3);
    // The late answer arrives unasked, before the serial poll. Only if the back end discards it
    // does the poll read "16".
    peer.push("OLD REPLY\r\n");
    peer.on("++spoll", "16\n");
    char statusByte = 0;
    EXPECT_EQ(backend->ibrsp(ud, &statusByte), CMPL);
    EXPECT_EQ(statusByte, 16);
}

// A connection the controller drops ends the call that meets it at once; the
// next call makes it again, with the setup lines and the read timeout anew.
TEST_F(Prologix, DroppedConnectionIsMadeAgainByTheNextCall) {
    // The controller drops the connection instead of answering the read.
    peer.on("++read 10", CLOSE);
    char buffer[300];
    EXPECT_EQ(backend->ibrd(ud, buffer, 300), ERR);
    EXPECT_EQ(backend->iberr(), EDVR);
    // No virtual time passed: the read failed when the connection closed, not after waiting out
    // its timeout.
    EXPECT_EQ(time.now, 0);
    EXPECT_EQ(backend->linkProblem(), "the GPIB-Ethernet controller at 127.0.0.1:" +
                                          std::to_string(peer.port()) + " closed the connection");
    // Discards the address and read lines of the failed call.
    peer.takeLines();

    EXPECT_EQ(backend->ibwrt(ud, "FE?\n", 4), CMPL | END);
    // The reconnect sends the setup lines first, then the write's own two lines.
    std::vector<std::string> again = SETUP;
    again.insert(again.end(), {"++addr 5", std::string("FE?") + ESC + "\n"});
    EXPECT_EQ(peer.takeLines(again.size()), again);
    EXPECT_EQ(peer.connections(), 2);
    EXPECT_EQ(backend->linkProblem(), "");  // a connection made afresh has nothing to say
    peer.on("++read 10", "1.2345OHM\n");
    ASSERT_EQ(backend->ibrd(ud, buffer, 300), CMPL | END);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(backend->ibcntl())), "1.2345OHM\n");
    // The controller timeout is sent again because the new connection has not had it set yet.
    EXPECT_THAT(peer.takeLines(3), ElementsAre("++addr 5", "++read_tmo_ms 3000", "++read 10"));
}

// A controller that stays away: each call tries to connect until its own
// timeout, then ends with EDVR and says the controller closed the connection;
// a device opened afresh finds it once it is back.
TEST(PrologixGone, AControllerThatStaysAwayCostsEachCallItsTimeout) {
    // No fixture here: the controller is held by a unique_ptr so the test can destroy it partway
    // through while the back end keeps its port.
    VirtualTime time;
    auto gone = std::make_unique<ScriptedController>();
    const int port = gone->port();
    PrologixBackend backend("127.0.0.1", port, time.clock());
    const int threeSeconds = T10s - 1;  // the timeout code of 3 s
    ASSERT_EQ(timeoutCodeToMs(threeSeconds), 3000);
    const int ud = backend.ibdev(0, 5, 0, threeSeconds, 1, 0);
    ASSERT_GT(ud, 0) << backend.connectError();
    // The first read loses its connection. Destroying the controller afterward means every later
    // reconnect finds nobody listening.
    gone->on("++read 10", CLOSE);
    char buffer[100];
    EXPECT_EQ(backend.ibrd(ud, buffer, 100), ERR);
    gone.reset();

    for (const int call : {0, 1}) {
        SCOPED_TRACE(call);
        // The virtual clock measures only the time spent trying to reconnect in this call.
        const long long before = time.now;
        const int sta = call == 0 ? backend.ibwrt(ud, "IN\n", 3) : backend.ibclr(ud);
        EXPECT_EQ(sta, ERR);
        EXPECT_EQ(backend.iberr(), EDVR);
        // Each call spends exactly the device's 3 s timeout on its connection attempts, paced by
        // the virtual clock, before it gives up.
        EXPECT_EQ(time.now - before, 3000);
        EXPECT_EQ(backend.linkProblem(), "the GPIB-Ethernet controller at 127.0.0.1:" +
                                             std::to_string(port) + " closed the connection");
    }
}

TEST_F(Prologix, ControllerGoneDuringServiceRequestWait) {
    // The first poll answers "0" and the second drops the connection, so exactly one 10 ms pause
    // passes before the wait fails.
    peer.on("++srq", "0\n");
    peer.on("++srq", CLOSE);
    EXPECT_EQ(backend->ibwait(ud, TIMO | RQS), ERR);
    EXPECT_EQ(backend->iberr(), EDVR);
    EXPECT_EQ(time.now, 10);
}

TEST_F(Prologix, LastDescriptorOffLineClosesTheConnection) {
    // A second device at address 6 on the same back end shares the open connection. takeLines()
    // with no count returns at once, so an empty result shows that no setup was sent again.
    const int second = backend->ibdev(0, 6, 0, T10s, 1, 0);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(peer.takeLines().empty());  // same connection, no new setup
    // Taking one of two descriptors offline leaves the connection up, as the next clear at address
    // 6 shows.
    ASSERT_EQ(backend->ibonl(ud, 0), CMPL);
    EXPECT_EQ(backend->ibclr(second), CMPL);
    EXPECT_THAT(peer.takeLines(2), ElementsAre("++addr 6", "++clr"));
    // The last descriptor going offline closes the connection, so the next ibdev connects again,
    // sends the setup lines and brings the count to 2.
    ASSERT_EQ(backend->ibonl(second, 0), CMPL);
    // Closed: the next open connects afresh.
    EXPECT_GT(backend->ibdev(0, 5, 0, T10s, 1, 0), 0);
    EXPECT_EQ(peer.takeLines(SETUP.size()), SETUP);
    EXPECT_EQ(peer.connections(), 2);
}

}  // namespace
