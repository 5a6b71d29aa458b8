#pragma once
// The GPIB back end over the system's NI-488.2-compatible library
// (gpib_ni488_library.h says which file is loaded and how).
//
// Every call goes to the library; its status word, error number and count
// are read right after it with the thread functions and kept as this back
// end's ibsta/iberr/ibcntl.
//
// Waiting for a service request: a device-level ibwait on RQS works only
// where the board polls its devices automatically, and some adapters ignore
// that. So the first waits go to the library; when it refuses the RQS wait
// (ECAP, EARG) or times out while the board still sees SRQ asserted, this
// back end serves the waits itself from then on: it watches SRQI on the board
// (ibwait with mask 0 on the descriptor of ibfind("gpib0"), or board index 0
// where the library has no ibfind) and serial-polls the device when SRQ is
// up, or, where board waits fail, serial-polls the device every 10 ms, until
// the device's timeout. The status byte that showed the request is kept and
// handed to the next ibrsp of that device, so the caller sees the same
// sequence (RQS, then the status byte with bit 6) as with automatic polling.

#include <functional>
#include <map>
#include <memory>

#include "gpib_ni488_library.h"
#include "hv7418/transport/gpib.h"

namespace hv7418::gpib {

// Time for the waits that poll: the steady clock and real pauses in the
// program, a virtual clock in tests.
struct Ni488Clock {
    std::function<long long()> nowMs;
    std::function<void(int ms)> pauseMs;
    static Ni488Clock real();
};

class Ni488Backend final : public GpibBackend {
  public:
    static constexpr int SRQ_POLL_INTERVAL_MS = 10;
    // Status byte bit 6: the device requests service.
    static constexpr int STB_RQS = 0x40;

    enum class RqsMode {
        Unknown,  // no wait for a service request has shown yet how the board behaves
        Library,  // the library's device-level wait reports RQS
        Polled,   // this back end watches SRQI / serial-polls
    };

    explicit Ni488Backend(std::unique_ptr<Ni488Library> library,
                          Ni488Clock clock = Ni488Clock::real());

    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibonl(int ud, int v) override;
    int ibtmo(int ud, int code) override;
    int ibeos(int ud, int v) override;
    int ibconfig(int ud, int option, int value) override;
    int ibpad(int ud, int pad) override;
    int ibwrt(int ud, const void* data, long count) override;
    int ibrd(int ud, void* buffer, long count) override;
    int ibwait(int ud, int mask) override;
    int ibrsp(int ud, char* statusByte) override;
    int ibclr(int ud) override;
    int ibloc(int ud) override;
    int ibsta() const override { return sta_; }
    int iberr() const override { return err_; }
    long ibcntl() const override { return cnt_; }
    long long nowMs() const override { return clock_.nowMs(); }

    RqsMode rqsMode() const { return rqsMode_; }
    const Ni488Library& library() const { return *lib_; }

  private:
    // Reads status, error and count of the call just made; returns result.
    int capture(int result);
    // Sets status, error and count of a call answered here.
    int answer(int sta, int err, long cnt);
    int waitForRequest(int ud, int mask);
    // Polls until a request of the device shows, the deadline passes
    // (bounded), or a poll fails.
    int pollForRequest(int ud, bool bounded, long long deadline);
    // 1: the device requests service (its status byte is kept), 0: not now,
    // -1: the serial poll failed (its status stands).
    int checkRequest(int ud);
    int boardDescriptor();

    std::unique_ptr<Ni488Library> lib_;
    Ni488Clock clock_;
    RqsMode rqsMode_ = RqsMode::Unknown;
    int board_ = -2;  // -2: not looked up yet
    bool boardWaits_ = true;
    std::map<int, int> timeoutCodes_;   // per descriptor
    std::map<int, char> pendingBytes_;  // status bytes taken while polling
    int sta_ = 0;
    int err_ = 0;
    long cnt_ = 0;
};

}  // namespace hv7418::gpib
