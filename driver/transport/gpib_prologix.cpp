/*
 * Implements the GPIB back end over a GPIB-Ethernet controller reached through PrologixLink,
 * turning each ib call into "++" controller lines while keeping descriptors, status, error and
 * count here. Each bus operation first looks up the descriptor, then comeBack remakes a dropped
 * connection within the descriptor's timeout. Next, forgetRest drops the unread reply tail and
 * discardPending clears stray input, and address sends "++addr" ahead of the command. The one
 * exception is a read served from a kept tail. Link results become status through linkFailure, and
 * the clock object supplies time and pauses so the polling loops can run on a virtual clock.
 */
#include "gpib_prologix.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "gpib_factories.h"
#include "hv7418/textnum.h"

namespace hv7418::gpib {

namespace {

using Result = PrologixLink::Result;

// These lines are sent after every new connection. ensureConnected gives up at the first one that
// is not sent.
constexpr const char* SETUP_LINES[] = {"++mode 1", "++auto 0", "++eoi 1", "++eos 3"};
// The cap for the one-line answers read by ask, such as "++srq" and "++spoll".
constexpr long ANSWER_MAX = 64;
// The longest reply kept; beyond it the line is read to its end and dropped.
constexpr long REPLY_MAX = 65536;
// Secondary addresses as the C API gives them (0 = none).
constexpr int FIRST_SAD = 0x60;
// Besides 0, ibdev accepts secondary addresses 0x60..0x7E, and only these make address send a
// two-number "++addr".
constexpr int LAST_SAD = 0x7E;

// The milliseconds left until deadline (-1: no limit).
int leftMs(const QDeadlineTimer& deadline) {
    // A forever deadline gives -1, passed to the link as no limit. An expired deadline gives 0,
    // never a negative value.
    if (deadline.isForever()) return -1;
    const qint64 left = deadline.remainingTime();
    return left < 0 ? 0 : static_cast<int>(left);
}

QDeadlineTimer deadlineIn(int ms) {
    // A negative ms means no timeout, the counterpart of leftMs's -1.
    return ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
}

QByteArray line(const std::string& text) {
    return QByteArray::fromStdString(text);
}

// The controller's status byte answer: a decimal number 0..255.
bool parseStatusByte(const QByteArray& text, char& statusByte) {
    // Example: " 65\r" trims to "65" and gives 0x41. "", "-1", "1234" and "256" are rejected. At
    // most three digits keeps value at or below 999, so it cannot overflow.
    const QByteArray digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 3) return false;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    statusByte = static_cast<char>(value);
    return true;
}

}  // namespace

PrologixClock PrologixClock::real() {
    return PrologixClock{
        [] {
            using namespace std::chrono;
            return static_cast<long long>(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        },
        [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

PrologixBackend::PrologixBackend(std::string host, int port, PrologixClock clock)
    : link_(std::move(host), port), clock_(std::move(clock)) {}

// Returns sta so callers can end with return answer(...) as the ib calls' status result.
int PrologixBackend::answer(int sta, int err, long cnt) {
    sta_ = sta;
    err_ = err;
    cnt_ = cnt;
    return sta;
}

// A timeout keeps the connection. Any other failure closes it and records closedText, so the next
// call's comeBack makes it again.
int PrologixBackend::linkFailure(Result result, long cnt) {
    if (result == Result::Timeout) return answer(ERR | TIMO, EABO, cnt);
    link_.disconnect();
    connectError_ = closedText();
    return answer(ERR, EDVR, cnt);
}

std::string PrologixBackend::closedText() const {
    return "the GPIB-Ethernet controller at " + link_.where() + " closed the connection";
}

PrologixBackend::Descriptor* PrologixBackend::find(int ud) {
    auto it = descriptors_.find(ud);
    return it == descriptors_.end() ? nullptr : &it->second;
}

int PrologixBackend::timeoutMs(const Descriptor& d) {
    return timeoutCodeToMs(d.tmo);
}

// The read timeout is reset to unknown on each new connection, because the controller behind it
// may have restarted; the next ibrd then sends "++read_tmo_ms" again.
bool PrologixBackend::ensureConnected(int connectTimeoutMs) {
    if (link_.connected()) return true;
    connectError_.clear();
    if (!link_.connect(connectTimeoutMs, connectError_)) return false;
    controllerReadTmo_ = -1;
    for (const char* setup : SETUP_LINES) {
        const Result sent = link_.send(setup, connectTimeoutMs);
        if (sent != Result::Ok) {
            connectError_ = sent == Result::Gone ? closedText()
                                                 : "the GPIB-Ethernet controller at " +
                                                       link_.where() + " takes no commands";
            link_.disconnect();
            return false;
        }
    }
    return true;
}

// The deadline is the descriptor's timeout, or CONNECT_TIMEOUT_MS when it has none. Each try gets
// the time left, clamped to 1..3000 ms, and the tries are separated by RECONNECT_POLL_MS or the
// shorter rest. With a 1000 ms timeout, a first try failing after 950 ms pauses 50 ms, then gives
// up.
bool PrologixBackend::comeBack(const Descriptor& d) {
    if (link_.connected()) return true;
    const int ms = timeoutMs(d);
    const long long deadline = clock_.nowMs() + (ms < 0 ? CONNECT_TIMEOUT_MS : ms);
    for (;;) {
        const long long left =
            std::clamp<long long>(deadline - clock_.nowMs(), 1, CONNECT_TIMEOUT_MS);
        if (ensureConnected(static_cast<int>(left))) return true;
        const long long rest = deadline - clock_.nowMs();
        if (rest <= 0) break;
        clock_.pauseMs(static_cast<int>(std::min<long long>(RECONNECT_POLL_MS, rest)));
    }
    // This replaces whatever reason the last connect attempt left in connectError_.
    connectError_ = closedText();
    return false;
}

Result PrologixBackend::address(const Descriptor& d, const QDeadlineTimer& deadline,
                                const char* command) {
    // With pad 5 and sad 0 this sends "++addr 5"; with sad 0x60 it sends "++addr 5 96".
    const std::string addr = d.sad >= FIRST_SAD ? textnum::format("++addr %d %d", d.pad, d.sad)
                                                : textnum::format("++addr %d", d.pad);
    Result r = link_.send(line(addr), leftMs(deadline));
    // The command is sent only after addressing succeeded, and both share the caller's deadline.
    if (r == Result::Ok && command) r = link_.send(command, leftMs(deadline));
    return r;
}

// Sending and reading share one deadline. A trailing LF, then a CR, are stripped, so "1\r\n"
// becomes "1".
Result PrologixBackend::ask(const char* command, int timeoutMs, QByteArray& reply) {
    const QDeadlineTimer deadline = deadlineIn(timeoutMs);
    Result r = link_.send(command, leftMs(deadline));
    if (r != Result::Ok) return r;
    bool overflow = false;
    r = link_.readLine(reply, ANSWER_MAX, leftMs(deadline), overflow);
    if (reply.endsWith('\n')) reply.chop(1);
    if (reply.endsWith('\r')) reply.chop(1);
    return r;
}

int PrologixBackend::ibdev(int board, int pad, int sad, int tmo, int /*eot*/, int eos) {
    // Unlike the other calls, a failure returns -1 as the descriptor, with ERR and the error kept
    // for ibsta/iberr.
    if (board != 0) {
        answer(ERR, ENEB, 0);
        return -1;
    }
    // Accepts pad 0..30, sad 0 or 0x60..0x7E, and timeout codes 0..17.
    if (pad < 0 || pad > 30 || (sad != 0 && (sad < FIRST_SAD || sad > LAST_SAD)) || tmo < 0 ||
        tmo > 17) {
        answer(ERR, EARG, 0);
        return -1;
    }
    if (!ensureConnected()) {
        answer(ERR, EDVR, 0);
        return -1;
    }
    // Descriptors are numbered from 1 upward and never reused.
    const int ud = nextUd_++;
    descriptors_[ud] = Descriptor{pad, sad, tmo, eos, 0};
    answer(CMPL, 0, 0);
    return ud;
}

int PrologixBackend::ibonl(int ud, int v) {
    if (!find(ud)) return answer(ERR, EDVR, 0);
    // A nonzero v is accepted and changes nothing. Closing the last descriptor also closes the
    // connection.
    if (v == 0) {
        descriptors_.erase(ud);
        if (descriptors_.empty()) link_.disconnect();
    }
    return answer(CMPL, 0, 0);
}

int PrologixBackend::ibtmo(int ud, int code) {
    Descriptor* d = find(ud);
    if (!d) return answer(ERR, EDVR, 0);
    if (code < 0 || code > 17) return answer(ERR, EARG, 0);
    d->tmo = code;
    return answer(CMPL, 0, 0);
}

int PrologixBackend::ibeos(int ud, int v) {
    Descriptor* d = find(ud);
    if (!d) return answer(ERR, EDVR, 0);
    d->eos = v;
    return answer(CMPL, 0, 0);
}

int PrologixBackend::ibconfig(int ud, int option, int value) {
    Descriptor* d = find(ud);
    if (!d) return answer(ERR, EDVR, 0);
    // Only IbcREADDR is accepted; its value is stored in the descriptor, and every other option
    // answers ECAP.
    if (option != IbcREADDR) return answer(ERR, ECAP, 0);
    d->readdr = value;
    return answer(CMPL, 0, 0);
}

int PrologixBackend::ibpad(int ud, int pad) {
    Descriptor* d = find(ud);
    if (!d) return answer(ERR, EDVR, 0);
    if (pad < 0 || pad > 30) return answer(ERR, EARG, 0);
    d->pad = pad;
    return answer(CMPL, 0, 0);
}

int PrologixBackend::ibwrt(int ud, const void* data, long count) {
    Descriptor* d = find(ud);
    if (!d) return answer(ERR, EDVR, 0);
    // A zero count with null data is accepted.
    if (count < 0 || (count > 0 && !data)) return answer(ERR, EARG, 0);
    if (!comeBack(*d)) return answer(ERR, EDVR, 0);
    forgetRest();
    link_.discardPending();
    // One deadline for the whole transfer: addressing and data.
    const QDeadlineTimer deadline = deadlineIn(timeoutMs(*d));
    Result r = address(*d, deadline);
    if (r == Result::Ok)
        r = link_.send(PrologixLink::escape(static_cast<const char*>(data), count),
                       leftMs(deadline));
    if (r != Result::Ok) return linkFailure(r);
    // A completed write reports the full count with END.
    return answer(CMPL | END, 0, count);
}

int PrologixBackend::ibrd(int ud, void* buffer, long count) {
    Descriptor* d = find(ud);
    if (!d) return answer(ERR, EDVR, 0);
    if (count < 0 || (count > 0 && !buffer)) return answer(ERR, EARG, 0);
    // The rest of a reply longer than the last read's buffer comes first, as
    // it would stay at the device on a real bus.
    if (!rest_.isEmpty() && restPad_ == d->pad) return handOut(rest_, buffer, count);
    if (!comeBack(*d)) return answer(ERR, EDVR, 0);
    forgetRest();
    link_.discardPending();
    const int ms = timeoutMs(*d);
    // The controller accepts 1..3000 ms, so T10s (10000 ms) and no timeout both send 3000. The
    // call's own deadline still uses the full ms.
    const int controllerTmo =
        std::clamp(ms < 0 ? CONTROLLER_MAX_READ_TMO_MS : ms, 1, CONTROLLER_MAX_READ_TMO_MS);
    // One deadline for the whole read: the controller lines and every byte
    // of the reply, however slowly they come.
    const QDeadlineTimer deadline = deadlineIn(ms);
    Result r = address(*d, deadline);
    // The timeout line is sent only when it differs from the last value sent. That value is
    // recorded only after a successful send.
    if (r == Result::Ok && controllerTmo != controllerReadTmo_) {
        r = link_.send(line(textnum::format("++read_tmo_ms %d", controllerTmo)), leftMs(deadline));
        if (r == Result::Ok) controllerReadTmo_ = controllerTmo;
    }
    // "++read 10" makes the controller read until a line feed byte.
    if (r == Result::Ok) r = link_.send("++read 10", leftMs(deadline));
    if (r != Result::Ok) return linkFailure(r);

    QByteArray reply;
    bool overflow = false;  // beyond REPLY_MAX: dropped, the line still ends here
    r = link_.readLine(reply, REPLY_MAX, leftMs(deadline), overflow);
    // On failure, what arrived is copied up to count and reported in ibcntl with the failure
    // status; nothing of it is kept as a tail.
    if (r != Result::Ok) {
        const long got = static_cast<long>(std::min<qsizetype>(reply.size(), count));
        if (got > 0) std::memcpy(buffer, reply.constData(), static_cast<size_t>(got));
        return linkFailure(r, got);
    }
    // Set before handOut, so any tail belongs to this device.
    restPad_ = d->pad;
    return handOut(reply, buffer, count);
}

// Example: a 10-byte reply and count 4 copy 4 and keep 6, with CMPL but no END. The next two reads
// of that pad give 4 bytes, then 2 with END. When reply is rest_ itself, mid has already replaced
// rest_, so clearing it would lose the new tail.
int PrologixBackend::handOut(QByteArray& reply, void* buffer, long count) {
    const qsizetype n = std::min<qsizetype>(reply.size(), count);
    if (n > 0) std::memcpy(buffer, reply.constData(), static_cast<size_t>(n));
    rest_ = reply.mid(n);
    if (&reply != &rest_) reply.clear();
    // END when the reply has been handed out to its end.
    return answer(CMPL | (rest_.isEmpty() ? END : 0), 0, static_cast<long>(n));
}

void PrologixBackend::forgetRest() {
    rest_.clear();
}

int PrologixBackend::ibwait(int ud, int mask) {
    Descriptor* d = find(ud);
    if (!d) return answer(ERR, EDVR, 0);
    // A mask without RQS completes at once; no other condition is waited for.
    if (!(mask & RQS)) return answer(CMPL, 0, 0);
    const int ms = timeoutMs(*d);
    // The wait is bounded only when TIMO is in the mask and the timeout is finite; otherwise it
    // polls until SRQ or a link failure. Each controller round trip gets replyMs.
    const bool bounded = (mask & TIMO) && ms >= 0;
    const int replyMs = ms < 0 ? CONTROLLER_MAX_READ_TMO_MS : ms;
    const long long deadline = clock_.nowMs() + ms;
    if (!comeBack(*d)) return answer(ERR, EDVR, 0);
    forgetRest();
    link_.discardPending();
    // The controller reports SRQ for the bus; addressing the device first
    // keeps controllers that answer for the addressed device right too.
    if (const Result r = address(*d, deadlineIn(replyMs)); r != Result::Ok) return linkFailure(r);
    for (;;) {
        // Cleared every round so a late answer to an earlier "++srq" is not read as this one's.
        link_.discardPending();
        QByteArray reply;
        const Result r = ask("++srq", replyMs, reply);
        if (r != Result::Ok) return linkFailure(r);
        if (reply.trimmed() == "1") return answer(RQS | CMPL, 0, 0);
        int pause = SRQ_POLL_INTERVAL_MS;
        if (bounded) {
            const long long remaining = deadline - clock_.nowMs();
            // The pause is cut to the time left, so the deadline is checked on time: with 7 ms
            // left the pause is 7 ms.
            if (remaining <= 0) return answer(TIMO | CMPL, 0, 0);
            pause = static_cast<int>(std::min<long long>(pause, remaining));
        }
        clock_.pauseMs(pause);
    }
}

int PrologixBackend::ibrsp(int ud, char* statusByte) {
    Descriptor* d = find(ud);
    if (!d) return answer(ERR, EDVR, 0);
    if (!statusByte) return answer(ERR, EARG, 0);
    if (!comeBack(*d)) return answer(ERR, EDVR, 0);
    forgetRest();
    link_.discardPending();
    const int ms = timeoutMs(*d);
    // Addressing and "++spoll" share one deadline, 3000 ms when the descriptor has no timeout.
    const QDeadlineTimer deadline = deadlineIn(ms < 0 ? CONTROLLER_MAX_READ_TMO_MS : ms);
    QByteArray reply;
    Result r = address(*d, deadline);
    if (r == Result::Ok) r = ask("++spoll", leftMs(deadline), reply);
    if (r != Result::Ok) return linkFailure(r);
    // An unreadable answer gives ERR with EDVR but keeps the connection. A good answer counts one
    // byte.
    if (!parseStatusByte(reply, *statusByte)) return answer(ERR, EDVR, 0);
    return answer(CMPL, 0, 1);
}

int PrologixBackend::ibclr(int ud) {
    Descriptor* d = find(ud);
    if (!d) return answer(ERR, EDVR, 0);
    if (!comeBack(*d)) return answer(ERR, EDVR, 0);
    forgetRest();
    link_.discardPending();
    const Result r = address(*d, deadlineIn(timeoutMs(*d)), "++clr");
    return r == Result::Ok ? answer(CMPL, 0, 0) : linkFailure(r);
}

int PrologixBackend::ibloc(int ud) {
    Descriptor* d = find(ud);
    if (!d) return answer(ERR, EDVR, 0);
    if (!comeBack(*d)) return answer(ERR, EDVR, 0);
    forgetRest();
    link_.discardPending();
    const Result r = address(*d, deadlineIn(timeoutMs(*d)), "++loc");
    return r == Result::Ok ? answer(CMPL, 0, 0) : linkFailure(r);
}

std::shared_ptr<GpibBackend> makePrologixBackend(const std::string& host, int port,
                                                 std::string& error) {
    // Only host and port are checked here.
    if (host.empty()) {
        error = "GPIB controller address without a host";
        return nullptr;
    }
    if (port < 1 || port > 65535) {
        error = "GPIB controller port " + std::to_string(port) + " outside 1..65535";
        return nullptr;
    }
    // The connection opens at the first device open, so a controller that
    // comes up later is still found.
    return std::make_shared<PrologixBackend>(host, port);
}

}  // namespace hv7418::gpib
