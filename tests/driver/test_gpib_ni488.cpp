// The GPIB back end over the system's NI-488.2-compatible library, run
// against a fake library (tests/driver/fakegpib) loaded the same way: calls
// and their status words, the loader's choices, and the service-request wait
// where the board does or does not poll automatically.
#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakegpib_control.h"
#include "gpib_factories.h"
#include "gpib_ni488.h"
#include "gpib_ni488_library.h"
#include "hv7418/measure_status.h"
#include "hv7418/session.h"

using namespace hv7418::gpib;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The control functions of a fake library, resolved from the loaded file.
class FakeLibrary {
  public:
    // Loads the same file the back end loads. Within one process the loader returns the module
    // already loaded, so these controls change the state the back end's calls see. A failed load
    // or symbol is recorded as a test failure, not thrown, and the remaining names are still
    // tried.
    explicit FakeLibrary(const char* path) : lib_(QString::fromUtf8(path)) {
        if (!lib_.load()) ADD_FAILURE() << lib_.errorString().toStdString();
        resolve(reset, "fakegpib_reset");
        resolve(queueReply_, "fakegpib_queue_reply");
        resolve(setStatusByte, "fakegpib_set_status_byte");
        resolve(setAutopoll, "fakegpib_set_autopoll");
        resolve(setBoardWaits, "fakegpib_set_board_waits");
        resolve(failNext, "fakegpib_fail_next");
        resolve(forgetCalls, "fakegpib_forget_calls");
        resolve(calls_, "fakegpib_calls");
        resolve(devicePolls, "fakegpib_device_polls");
    }

    // Passes the length explicitly, so the reply keeps every byte, including its \r\n.
    void queueReply(const std::string& bytes) {
        queueReply_(bytes.data(), static_cast<long>(bytes.size()));
    }
    // The fake keeps its call log as one text, a line per call such as "ibwrt 1 6 *IDN?\\n"; this
    // splits it into those lines.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        std::istringstream in(calls_());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    fakegpib_reset_fn reset = nullptr;
    fakegpib_set_status_byte_fn setStatusByte = nullptr;
    fakegpib_set_autopoll_fn setAutopoll = nullptr;
    fakegpib_set_board_waits_fn setBoardWaits = nullptr;
    fakegpib_fail_next_fn failNext = nullptr;
    fakegpib_device_polls_fn devicePolls = nullptr;
    fakegpib_forget_calls_fn forgetCalls = nullptr;

  private:
    // Casts the untyped symbol to the expected function type. A missing symbol leaves the pointer
    // null and is reported by name.
    template <typename Fn>
    void resolve(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(lib_.resolve(name));
        if (!fn) ADD_FAILURE() << "fake library lacks " << name;
    }

    QLibrary lib_;
    // Kept private because queueReply and calls wrap these two.
    fakegpib_queue_reply_fn queueReply_ = nullptr;
    fakegpib_calls_fn calls_ = nullptr;
};

// Virtual time for the waits that poll: a pause advances it at once.
struct VirtualTime {
    // Virtual milliseconds; only the pause function moves this value.
    long long now = 0;
    // Runs after each pause, letting a test raise a service request at a chosen virtual time.
    std::function<void()> afterPause;
    // Both functions capture this, so the VirtualTime must outlive every back end given the clock.
    // The tests therefore assign a new value to the same object instead of replacing it.
    Ni488Clock clock() {
        return Ni488Clock{[this] { return now; },
                          [this](int ms) {
                              now += ms;
                              if (afterPause) afterPause();
                          }};
    }
};

// Loads the given file as a linux-gpib flavoured library. On failure it records the error and
// returns null, which callers assert against.
std::unique_ptr<Ni488Backend> backendOn(const char* path, VirtualTime& time) {
    std::string error;
    auto lib = loadNi488Library(Ni488Candidate{path, -1, Ni488Flavour::LinuxGpib}, error);
    EXPECT_TRUE(lib) << error;
    if (!lib) return nullptr;
    return std::make_unique<Ni488Backend>(std::move(lib), time.clock());
}

// Sets a variable for its own lifetime and unsets it afterwards; an earlier value is not restored.
// The name is kept by pointer and must outlive the object.
class EnvironmentVariable {
  public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        qputenv(name, QByteArray(value));
    }
    ~EnvironmentVariable() { qunsetenv(name_); }

  private:
    const char* name_;
};

// fake is loaded as a member before SetUp runs, so SetUp can reset it before the back end exists.
class Ni488 : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.reset();
        backend = backendOn(DLV_FAKEGPIB_LIBRARY, time);
        ASSERT_TRUE(backend);
    }
    // Opens the device at address 5 as the driver does and forgets the calls.
    int openDevice(int timeoutCode = T10s) {
        const int ud = backend->ibdev(0, 5, 0, timeoutCode, 1, 0);
        fake.forgetCalls();
        return ud;
    }
    // Gives an empty string when nothing has been logged.
    std::string lastCall() const {
        const auto calls = fake.calls();
        return calls.empty() ? std::string() : calls.back();
    }

    FakeLibrary fake{DLV_FAKEGPIB_LIBRARY};
    VirtualTime time;
    std::unique_ptr<Ni488Backend> backend;
};

// With the variable set, the loader offers just that file, and ibdev reaches the fake as "ibdev 0
// 7 0 13 1 0", where 13 is T10s. The inner blocks end each variable before the default candidate
// is checked at the end.
TEST(Ni488Loader, EnvironmentNamesTheLibrary) {
    {
        EnvironmentVariable env(GPIB_LIBRARY_ENV, DLV_FAKEGPIB_LIBRARY);
        const auto candidates = ni488Candidates();
        ASSERT_EQ(candidates.size(), 1u);
        EXPECT_EQ(candidates[0].file, DLV_FAKEGPIB_LIBRARY);

        std::string error;
        auto backend = makeNi488Backend(error);
        ASSERT_TRUE(backend) << error;
        FakeLibrary fake(DLV_FAKEGPIB_LIBRARY);
        fake.reset();
        EXPECT_GT(backend->ibdev(0, 7, 0, T10s, 1, 0), 0);
        EXPECT_THAT(fake.calls(), ElementsAre("ibdev 0 7 0 13 1 0"));
        // The registry's "ni488" setting goes through the same loader.
        EXPECT_TRUE(Gpib_CreateBackend("ni488", error)) << error;
    }
    {
        // A path that cannot load makes makeNi488Backend fail, with the file named in the error.
        EnvironmentVariable env(GPIB_LIBRARY_ENV, "/nonexistent/libnothing.so");
        std::string error;
        EXPECT_FALSE(makeNi488Backend(error));
        EXPECT_THAT(error, HasSubstr("libnothing"));
        // The program's back end then fails every call and says why.
        Gpib_SetBackend(nullptr);
        GpibBackend& unavailable = Gpib_Backend();
        EXPECT_EQ(unavailable.ibdev(0, 7, 0, T10s, 1, 0), -1);
        EXPECT_THAT(unavailable.linkProblem(), HasSubstr("no NI-488.2-compatible GPIB library"));
        EXPECT_THAT(unavailable.linkProblem(), HasSubstr("libnothing"));
        Gpib_SetBackend(nullptr);
    }
    // Without the override: linux-gpib's libgpib.so.0.
    const auto candidates = ni488Candidates();
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].file, "gpib");
    EXPECT_EQ(candidates[0].version, 0);
}

// A candidate that loads but lacks the GPIB functions is refused, and the error names both the
// missing ibdev and the missing ThreadIbcnt.
TEST(Ni488Loader, LibraryWithoutTheEntryPointsIsRefused) {
    std::string error;
    EXPECT_FALSE(loadNi488Library(Ni488Candidate{"m", 6, Ni488Flavour::LinuxGpib}, error));
    EXPECT_THAT(error, HasSubstr("missing ibdev"));
    EXPECT_THAT(error, HasSubstr("ThreadIbcnt"));
}

// The lean fake goes through the same loader, and a read of "1.2345OHM\r\n" reports 9 + 2 = 11
// bytes. Its RQS wait is refused, so the back end checks board index 0 directly instead of calling
// ibfind. The 18432 in the log is TIMO | RQS, that is 0x4000 | 0x0800.
TEST(Ni488Loader, LeanLibraryUsesThreadIbcntAndBoardZero) {
    FakeLibrary fake(DLV_FAKEGPIB_LEAN_LIBRARY);
    fake.reset();
    VirtualTime time;
    auto backend = backendOn(DLV_FAKEGPIB_LEAN_LIBRARY, time);
    ASSERT_TRUE(backend);
    const int ud = backend->ibdev(0, 5, 0, T10s, 1, 0);
    fake.queueReply("1.2345OHM\r\n");
    char buffer[300];
    EXPECT_EQ(backend->ibrd(ud, buffer, sizeof buffer), CMPL | END);
    EXPECT_EQ(backend->ibcntl(), 11);

    // No ibfind: the board is watched at board index 0.
    fake.forgetCalls();
    fake.setAutopoll(FAKEGPIB_AUTOPOLL_REFUSED);
    fake.setStatusByte(0xC0);
    EXPECT_EQ(backend->ibwait(ud, TIMO | RQS), RQS | CMPL);
    EXPECT_THAT(fake.calls(), ElementsAre("ibwait 1 18432", "ibwait 0 0", "ibrsp 1"));
}

// Each call reaches the library with its arguments, and the status word,
// error number and count of that call are the back end's afterwards.
TEST_F(Ni488, CallsPassThroughWithTheirStatus) {
    const int ud = openDevice();
    // Every expected log line below names descriptor 1.
    ASSERT_EQ(ud, 1);
    char buffer[300] = {};
    // 350 bytes plus \r\n make 352, more than one 300-byte read. The first read returns 300
    // without END, the second the remaining 52 with END.
    const std::string longReply = std::string(350, 'x') + "\r\n";
    struct Row {
        const char* name;
        std::function<void()> script;
        std::function<int()> call;
        const char* libraryCall;  // "" = answered without the library
        int sta;
        int err;  // checked when sta has ERR
        long cnt;
    };
    // The identification line "HV,7418,0,1.0\r\n" counts 15 bytes and "NEXT\r\n" 6, so each ibrd
    // stops at the line feed; 0x040A shows in the log as 1034. A negative count is refused with
    // EARG before reaching the library. Address 31 does reach the library, which refuses it. A
    // second ibonl finds the descriptor gone and gives EDVR.
    const Row rows[] = {
        {"timeout", nullptr, [&] { return backend->ibtmo(ud, 10); }, "ibtmo 1 10", CMPL, 0, 0},
        {"end of string", nullptr, [&] { return backend->ibeos(ud, 0x040A); }, "ibeos 1 1034", CMPL,
         0, 0},
        {"repeat addressing", nullptr, [&] { return backend->ibconfig(ud, IbcREADDR, 1); },
         "ibconfig 1 6 1", CMPL, 0, 0},
        {"write", nullptr, [&] { return backend->ibwrt(ud, "*IDN?\n", 6); }, "ibwrt 1 6 *IDN?\\n",
         CMPL | END, 0, 6},
        {"read to the line feed", [&] { fake.queueReply("HV,7418,0,1.0\r\nNEXT\r\n"); },
         [&] { return backend->ibrd(ud, buffer, 300); }, "ibrd 1 300", CMPL | END, 0, 15},
        {"read the next line", nullptr, [&] { return backend->ibrd(ud, buffer, 300); },
         "ibrd 1 300", CMPL | END, 0, 6},
        {"read times out", nullptr, [&] { return backend->ibrd(ud, buffer, 300); }, "ibrd 1 300",
         ERR | TIMO, EABO, 0},
        {"reply longer than the buffer", [&] { fake.queueReply(longReply); },
         [&] { return backend->ibrd(ud, buffer, 300); }, "ibrd 1 300", CMPL, 0, 300},
        {"its rest", nullptr, [&] { return backend->ibrd(ud, buffer, 300); }, "ibrd 1 300",
         CMPL | END, 0, 52},
        {"write refused", [&] { fake.failNext("ibwrt", ENOL); },
         [&] { return backend->ibwrt(ud, "IN\n", 3); }, "ibwrt 1 3 IN\\n", ERR, ENOL, 0},
        {"negative count", nullptr, [&] { return backend->ibwrt(ud, "IN\n", -1); }, "", ERR, EARG,
         0},
        {"address out of range", nullptr, [&] { return backend->ibpad(ud, 31); }, "ibpad 1 31", ERR,
         EARG, 0},
        {"device clear", nullptr, [&] { return backend->ibclr(ud); }, "ibclr 1", CMPL, 0, 0},
        {"go to local", nullptr, [&] { return backend->ibloc(ud); }, "ibloc 1", CMPL, 0, 0},
        {"off line", nullptr, [&] { return backend->ibonl(ud, 0); }, "ibonl 1 0", CMPL, 0, 0},
        {"off line again", nullptr, [&] { return backend->ibonl(ud, 0); }, "ibonl 1 0", ERR, EDVR,
         0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The ibrd rows read with the end-of-string mode set above.
        if (r.script) r.script();
        // Taken before the call, so the row can tell whether the call reached the library at all.
        const size_t before = fake.calls().size();
        EXPECT_EQ(r.call(), r.sta);
        EXPECT_EQ(backend->ibsta(), r.sta);
        if (r.sta & ERR) {
            EXPECT_EQ(backend->iberr(), r.err);
        }
        // The count is checked on errors too, where every row expects 0.
        EXPECT_EQ(backend->ibcntl(), r.cnt);
        if (*r.libraryCall) {
            EXPECT_EQ(fake.calls().size(), before + 1);
            EXPECT_EQ(lastCall(), r.libraryCall);
        } else {
            EXPECT_EQ(fake.calls().size(), before);
        }
    }
    // The last read wrote the 52-byte rest of the long reply, 50 x's and \r\n, over the start of
    // the buffer.
    EXPECT_EQ(std::string(buffer, 2), "xx");
}

// The fake does not offer board 1, so ibdev returns -1 and leaves ERR with ENEB as the status.
TEST_F(Ni488, OpenFailureGivesMinusOne) {
    EXPECT_EQ(backend->ibdev(1, 5, 0, T10s, 1, 0), -1);
    EXPECT_EQ(backend->ibsta(), ERR);
    EXPECT_EQ(backend->iberr(), ENEB);
}

// The wait for a service request, by how the board behaves. The device's
// timeout is 300 ms (code 10); the virtual clock counts the polling.
TEST_F(Ni488, ServiceRequestWaitByBoardBehaviour) {
    // A request time no pause can match: the start check wants 0, and the pause hook wants a
    // positive time.
    constexpr long long NEVER = -1;
    struct Row {
        const char* name;
        int autopoll;
        bool boardWaits;
        long long requestAt;  // virtual ms at which the device asserts SRQ
        int sta;
        // Virtual ms the wait used.
        long long elapsed;
        // How the back end judges the board after this one wait.
        Ni488Backend::RqsMode mode;
        int devicePolls;  // serial polls that reached the device
    };
    using Mode = Ni488Backend::RqsMode;
    // A working autopoll returns RQS from the library itself. An RQS that never shows while SRQ is
    // up switches the back end to polling, and a single library timeout leaves the mode Unknown.
    // Refused waits poll the board every 10 ms, so a request at 40 ms ends the wait at 40, and no
    // request ends it at the 300 ms timeout. Without board waits, the device itself is polled at
    // 0, 10, 20, 30 and 40 ms: five polls.
    const Row rows[] = {
        {"board polls automatically", FAKEGPIB_AUTOPOLL_WORKS, true, 0, RQS | CMPL, 0,
         Mode::Library, 1},
        {"library times out, no request", FAKEGPIB_AUTOPOLL_WORKS, true, NEVER, TIMO | CMPL, 0,
         Mode::Unknown, 0},
        {"RQS never shows while SRQ is up", FAKEGPIB_AUTOPOLL_IGNORED, true, 0, RQS | CMPL, 0,
         Mode::Polled, 1},
        {"RQS never shows, no request", FAKEGPIB_AUTOPOLL_IGNORED, true, NEVER, TIMO | CMPL, 0,
         Mode::Unknown, 0},
        {"RQS wait refused, SRQI on the board later", FAKEGPIB_AUTOPOLL_REFUSED, true, 40,
         RQS | CMPL, 40, Mode::Polled, 1},
        {"RQS wait refused, no request until the timeout", FAKEGPIB_AUTOPOLL_REFUSED, true, NEVER,
         TIMO | CMPL, 300, Mode::Polled, 0},
        {"board waits fail too: serial polls every 10 ms", FAKEGPIB_AUTOPOLL_REFUSED, false, 40,
         RQS | CMPL, 40, Mode::Polled, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fake.reset();
        // Assigned rather than recreated, so the clock functions that capture this stay valid.
        time = VirtualTime{};
        // A new back end for each row, so the RQS mode found in one row cannot carry into the
        // next.
        backend = backendOn(DLV_FAKEGPIB_LIBRARY, time);
        const int ud = openDevice(10);
        fake.setAutopoll(r.autopoll);
        fake.setBoardWaits(r.boardWaits);
        // requestAt 0 raises the request before the wait starts.
        if (r.requestAt == 0) fake.setStatusByte(0xC0);
        time.afterPause = [&] {
            // Pauses must land exactly on requestAt; with 10 ms steps, 40 does.
            if (r.requestAt > 0 && time.now == r.requestAt) fake.setStatusByte(0xC0);
        };

        EXPECT_EQ(backend->ibwait(ud, TIMO | RQS), r.sta);
        EXPECT_EQ(backend->ibsta(), r.sta);
        EXPECT_EQ(time.now, r.elapsed);
        EXPECT_EQ(backend->rqsMode(), r.mode);
        EXPECT_EQ(fake.devicePolls(), r.devicePolls);
        char statusByte = 0;
        if (r.sta & RQS) {
            // The caller's serial poll gets the byte that showed the request,
            // without polling the device again.
            EXPECT_EQ(backend->ibrsp(ud, &statusByte), CMPL);
            EXPECT_EQ(static_cast<unsigned char>(statusByte), 0xC0);
            EXPECT_EQ(fake.devicePolls(), r.devicePolls);
        }
    }
}

// Once a wait has shown that RQS never comes, the next wait skips the library's RQS wait. It
// checks the board, logged as "ibwait 32 0" as after ibfind gpib0, at 0, 10 and 20 ms, then polls
// the device once the request shows.
TEST_F(Ni488, OncePolledLaterWaitsSkipTheLibraryWait) {
    const int ud = openDevice(10);
    fake.setAutopoll(FAKEGPIB_AUTOPOLL_IGNORED);
    fake.setStatusByte(0xC0);
    ASSERT_EQ(backend->ibwait(ud, TIMO | RQS), RQS | CMPL);
    char statusByte = 0;
    ASSERT_EQ(backend->ibrsp(ud, &statusByte), CMPL);

    fake.forgetCalls();
    time.now = 0;
    time.afterPause = [&] {
        if (time.now == 20) fake.setStatusByte(0xC8);
    };
    EXPECT_EQ(backend->ibwait(ud, TIMO | RQS), RQS | CMPL);
    EXPECT_EQ(time.now, 20);
    EXPECT_THAT(fake.calls(), ElementsAre("ibwait 32 0", "ibwait 32 0", "ibwait 32 0", "ibrsp 1"));
    EXPECT_EQ(backend->ibrsp(ud, &statusByte), CMPL);
    EXPECT_EQ(static_cast<unsigned char>(statusByte), 0xC8);
    // The byte is handed out once; the next poll asks the device.
    EXPECT_EQ(backend->ibrsp(ud, &statusByte), CMPL);
    // 0x88 is 0xC8 without bit 0x40: the device was polled again rather than the taken byte being
    // reused.
    EXPECT_EQ(static_cast<unsigned char>(statusByte), 0x88);
    EXPECT_EQ(fake.devicePolls(), 2);
}

// With RQS waits refused and SRQ already up, the first device poll fails. The wait returns ERR
// with ESTB at once, spending no virtual time.
TEST_F(Ni488, FailingPollEndsTheWaitWithItsError) {
    const int ud = openDevice(10);
    fake.setAutopoll(FAKEGPIB_AUTOPOLL_REFUSED);
    fake.setStatusByte(0xC0);
    fake.failNext("ibrsp", ESTB);
    EXPECT_EQ(backend->ibwait(ud, TIMO | RQS), ERR);
    EXPECT_EQ(backend->iberr(), ESTB);
    EXPECT_EQ(time.now, 0);
}

// ibonl with 0 drops the byte taken during the wait, so a device reopened under the same number
// polls the device afresh.
TEST_F(Ni488, OffLineForgetsATakenStatusByte) {
    const int ud = openDevice(10);
    fake.setAutopoll(FAKEGPIB_AUTOPOLL_IGNORED);
    fake.setStatusByte(0xC0);
    ASSERT_EQ(backend->ibwait(ud, TIMO | RQS), RQS | CMPL);
    ASSERT_EQ(backend->ibonl(ud, 0), CMPL);
    // A new descriptor with the same number starts without the old request.
    const int again = backend->ibdev(0, 5, 0, 10, 1, 0);
    ASSERT_EQ(again, ud);
    char statusByte = 0;
    // A status byte of 0 tells a fresh device poll apart from the old 0xC0.
    fake.setStatusByte(0x00);
    EXPECT_EQ(backend->ibrsp(again, &statusByte), CMPL);
    EXPECT_EQ(statusByte, 0);
}

// The driver's open and measured-value fetch over an adapter that never
// reports RQS: the fetch gets its value all the same.
TEST_F(Ni488, DriverFetchesWhereTheBoardDoesNotPoll) {
    // Shared ownership lets the global back end hold it while the test still reads rqsMode.
    auto shared = std::shared_ptr<Ni488Backend>(std::move(backend));
    Gpib_SetBackend(shared);
    fake.setAutopoll(FAKEGPIB_AUTOPOLL_IGNORED);
    // The identification reply for the *IDN? query Meter_InitGpib sends.
    fake.queueReply("DELVAMETRA,7418,1,2\r\n");
    std::string identification;
    hv7418::MeterHandle handle = 0;
    ASSERT_EQ(hv7418::Meter_InitGpib(5, T10s, 0, identification, handle), 0);
    EXPECT_EQ(identification, "DELVAMETRA,7418,1,2");
    // Open sets the device up as openDevice does, then sets end-of-string 1034, turns repeat
    // addressing on and asks *IDN?. Other calls may appear among these.
    EXPECT_THAT(fake.calls(), ::testing::IsSupersetOf({"ibdev 0 5 0 13 1 0", "ibeos 1 1034",
                                                       "ibconfig 1 6 1", "ibwrt 1 6 *IDN?\\n"}));

    fake.forgetCalls();
    fake.setStatusByte(0xC0);  // operation summary and request for service
    fake.queueReply("256\r\n");
    fake.queueReply("1.2345OHM\r\n");
    std::string value;
    EXPECT_EQ(hv7418::Meter_FetchValueText(handle, value), 0);
    EXPECT_EQ(value, "1.2345OHM");
    EXPECT_EQ(shared->rqsMode(), Ni488Backend::RqsMode::Polled);
    // The library's RQS wait (18432) shows nothing, so the back end finds the board, sees the
    // request there and takes the status byte with ibrsp. Only then does the driver read S:O:C?,
    // get 256 and fetch. "S:O:C?\n" counts 7 bytes.
    EXPECT_THAT(fake.calls(),
                ElementsAre("ibwait 1 18432", "ibfind gpib0", "ibwait 32 0", "ibrsp 1",
                            "ibwrt 1 7 S:O:C?\\n", "ibrd 1 300", "ibwrt 1 4 FE?\\n", "ibrd 1 300"));

    EXPECT_EQ(hv7418::Meter_Close(handle), 0);
    // Clears the global back end before the fixture's clock and fake go away, since the back end's
    // clock captured that clock.
    Gpib_SetBackend(nullptr);
}

}  // namespace
