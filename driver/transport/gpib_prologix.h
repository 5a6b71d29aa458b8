#pragma once
// The GPIB back end over a Prologix-style GPIB-Ethernet controller (TCP,
// port 1234 by default), talking the controller's "++" command lines:
//
//   connect        "++mode 1", "++auto 0", "++eoi 1", "++eos 3"
//   every transfer "++addr N" first (repeat addressing always)
//   ibwrt          the data with CR, LF, ESC and "+" escaped by ESC, then "\n"
//   ibrd           "++read_tmo_ms MS" when the timeout changed, "++read 10",
//                  then the reply up to its line feed or the timeout (one
//                  deadline for the whole call, however slowly bytes come)
//   ibrsp          "++spoll", answered by the status byte in decimal
//   ibwait on RQS  "++addr N" once, then "++srq" (answered "1" or "0") every
//                  10 ms until the device's timeout; the serial poll is the
//                  caller's
//   ibclr, ibloc   "++clr", "++loc"
//
// Descriptors are kept here; the connection opens at the first ibdev and
// again at an ibdev after it was lost, and closes when the last descriptor
// goes off line. A reply longer than the read's buffer is handed out over
// the next reads of the same device (END with its last part), as a device on
// the bus would; any other operation drops what is left of it. A read always
// ends at a line feed (the meter's line end),
// and EOI is always sent with the last byte of a write. Controller read
// timeouts are 1 to 3000 ms; a longer timeout code still bounds the wait
// here. A connection the controller drops ends the call that meets it with ERR
// and EDVR. The next call on a descriptor still open makes it again (the
// setup lines anew; the device behind the controller is the same), trying
// until that call's timeout: a controller that restarts is like a line that
// was silent for a while. One that stays away costs each call its timeout,
// then ERR and EDVR, and linkProblem() says the controller closed the connection.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gpib_prologix_link.h"

class QDeadlineTimer;
#include "hv7418/transport/gpib.h"

namespace hv7418::gpib {

// Time for the service-request wait, which polls: the steady clock and real
// pauses in the program, a virtual clock in tests.
struct PrologixClock {
    std::function<long long()> nowMs;
    std::function<void(int ms)> pauseMs;
    static PrologixClock real();
};

class PrologixBackend final : public GpibBackend {
  public:
    static constexpr int DEFAULT_PORT = 1234;
    static constexpr int SRQ_POLL_INTERVAL_MS = 10;
    static constexpr int CONNECT_TIMEOUT_MS = 3000;
    static constexpr int CONTROLLER_MAX_READ_TMO_MS = 3000;
    // Between two tries to make a dropped connection again.
    static constexpr int RECONNECT_POLL_MS = 100;

    PrologixBackend(std::string host, int port, PrologixClock clock = PrologixClock::real());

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

    // Why the last connection attempt failed, or why the connection was
    // lost since (empty after a connection made and kept).
    const std::string& connectError() const { return connectError_; }
    std::string linkProblem() const override { return connectError_; }

  private:
    struct Descriptor {
        int pad = 0;
        int sad = 0;
        int tmo = T10s;
        int eos = 0;
        int readdr = 0;
    };

    int answer(int sta, int err, long cnt);
    // The status of a link failure: TIMO|ERR with EABO, or ERR with EDVR
    // (the connection is dropped then).
    int linkFailure(PrologixLink::Result result, long cnt = 0);
    Descriptor* find(int ud);
    // "the GPIB-Ethernet controller at HOST:PORT closed the connection"
    std::string closedText() const;
    bool ensureConnected(int connectTimeoutMs = CONNECT_TIMEOUT_MS);
    // A connection the controller dropped, made again within the
    // descriptor's timeout (at once when it stands). False when it stays away.
    bool comeBack(const Descriptor& d);
    // "++addr" for the descriptor; then the controller command, if any; all
    // of it by the deadline.
    PrologixLink::Result address(const Descriptor& d, const QDeadlineTimer& deadline,
                                 const char* command = nullptr);
    // Sends a controller query and reads its one-line answer without "\n".
    PrologixLink::Result ask(const char* command, int timeoutMs, QByteArray& answer);
    static int timeoutMs(const Descriptor& d);
    // Copies up to count bytes of reply to buffer; what does not fit stays
    // in rest_ for the next read of the same device.
    int handOut(QByteArray& reply, void* buffer, long count);
    void forgetRest();

    PrologixLink link_;
    PrologixClock clock_;
    std::map<int, Descriptor> descriptors_;
    int nextUd_ = 1;
    int controllerReadTmo_ = -1;  // what "++read_tmo_ms" was set to, -1: unknown
    std::string connectError_;
    QByteArray rest_;  // unread tail of the last reply
    int restPad_ = -1;
    int sta_ = 0;
    int err_ = 0;
    long cnt_ = 0;
};

}  // namespace hv7418::gpib
