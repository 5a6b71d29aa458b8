/*
 * Wraps a library loaded at run time as a GpibBackend. Most calls pass straight through and copy
 * the library's per-thread ibsta, iberr and ibcntl into the backend, where callers read them.
 * Service-request waits are layered on top: the library's own RQS wait is tried first. When the
 * board cannot do that wait, all later waits switch to polling, and a status byte taken by a poll
 * is kept in pendingBytes_ until the next ibrsp returns it. Timeout codes are tracked per
 * descriptor, so a polled wait keeps the same deadline.
 */
#include "gpib_ni488.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "gpib_factories.h"

namespace hv7418::gpib {

Ni488Clock Ni488Clock::real() {
    // The real clock: steady-clock milliseconds and a real sleep. The constructor accepts any
    // other Ni488Clock.
    return Ni488Clock{
        [] {
            using namespace std::chrono;
            return static_cast<long long>(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        },
        [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

Ni488Backend::Ni488Backend(std::unique_ptr<Ni488Library> library, Ni488Clock clock)
    : lib_(std::move(library)), clock_(std::move(clock)) {}

// Copies the library's status values right after a call and passes the call's own result through
// unchanged.
int Ni488Backend::capture(int result) {
    sta_ = lib_->threadIbsta();
    err_ = lib_->threadIberr();
    cnt_ = lib_->threadIbcntl();
    return result;
}

// Sets the status values without calling the library, for answers the backend makes itself.
int Ni488Backend::answer(int sta, int err, long cnt) {
    sta_ = sta;
    err_ = err;
    cnt_ = cnt;
    return sta;
}

int Ni488Backend::ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    const int ud = capture(lib_->ibdev(board, pad, sad, tmo, eot, eos));
    // Only positive results are descriptors to track. Erasing pendingBytes_ drops a byte left from
    // an earlier descriptor with the same number.
    if (ud > 0) {
        timeoutCodes_[ud] = tmo;
        pendingBytes_.erase(ud);
    }
    return ud;
}

int Ni488Backend::ibonl(int ud, int v) {
    const int sta = capture(lib_->ibonl(ud, v));
    // Tracking stops only when the descriptor really went offline.
    if (v == 0 && !(sta & ERR)) {
        timeoutCodes_.erase(ud);
        pendingBytes_.erase(ud);
    }
    return sta;
}

int Ni488Backend::ibtmo(int ud, int code) {
    const int sta = capture(lib_->ibtmo(ud, code));
    if (!(sta & ERR)) {
        // Only descriptors opened through this backend are tracked; a code for any other
        // descriptor is not recorded.
        if (auto it = timeoutCodes_.find(ud); it != timeoutCodes_.end()) it->second = code;
    }
    return sta;
}

int Ni488Backend::ibeos(int ud, int v) {
    return capture(lib_->ibeos(ud, v));
}

int Ni488Backend::ibconfig(int ud, int option, int value) {
    return capture(lib_->ibconfig(ud, option, value));
}

int Ni488Backend::ibpad(int ud, int pad) {
    return capture(lib_->ibpad(ud, pad));
}

int Ni488Backend::ibwrt(int ud, const void* data, long count) {
    // Bad arguments are answered here with EARG, so the library never sees a negative count or a
    // null buffer.
    if (count < 0 || (count > 0 && !data)) return answer(ERR, EARG, 0);
    return capture(lib_->ibwrt(ud, data, count));
}

int Ni488Backend::ibrd(int ud, void* buffer, long count) {
    if (count < 0 || (count > 0 && !buffer)) return answer(ERR, EARG, 0);
    return capture(lib_->ibrd(ud, buffer, count));
}

int Ni488Backend::ibwait(int ud, int mask) {
    // RQS waits on tracked descriptors go through the backend's own logic. Every other wait goes
    // to the library unchanged.
    if ((mask & RQS) && timeoutCodes_.count(ud) != 0) return waitForRequest(ud, mask);
    return capture(lib_->ibwait(ud, mask));
}

int Ni488Backend::ibrsp(int ud, char* statusByte) {
    if (!statusByte) return answer(ERR, EARG, 0);
    // A status byte taken while waiting is returned once, as if the device had been polled now.
    if (auto it = pendingBytes_.find(ud); it != pendingBytes_.end()) {
        *statusByte = it->second;
        pendingBytes_.erase(it);
        return answer(CMPL, 0, 1);
    }
    return capture(lib_->ibrsp(ud, statusByte));
}

int Ni488Backend::ibclr(int ud) {
    return capture(lib_->ibclr(ud));
}

int Ni488Backend::ibloc(int ud) {
    return capture(lib_->ibloc(ud));
}

int Ni488Backend::boardDescriptor() {
    // -2 means the board has not been looked up. A failed lookup falls back to board 0, so the
    // lookup runs only once.
    if (board_ == -2) {
        const int found = lib_->ibfindBoard();
        board_ = found >= 0 ? found : 0;
    }
    return board_;
}

int Ni488Backend::waitForRequest(int ud, int mask) {
    // A request already taken by a poll is still the device's to report.
    if (pendingBytes_.count(ud) != 0) return answer(RQS | CMPL, 0, 0);
    // For example, timeout code 13 gives 10000 ms. Code 0 gives -1, so bounded is false and
    // polling runs until a request or an error arrives.
    const int ms = timeoutCodeToMs(timeoutCodes_[ud]);
    const bool bounded = (mask & TIMO) && ms >= 0;

    // The library wait is tried in any mode except Polled. Once Polled is set, the library wait is
    // not tried again on any descriptor.
    if (rqsMode_ != RqsMode::Polled) {
        const int sta = capture(lib_->ibwait(ud, mask));
        if (sta & RQS) {
            rqsMode_ = RqsMode::Library;
            return sta;
        }
        if (sta & ERR) {
            // Only ECAP or EARG mean the library cannot wait for RQS. Other errors are returned as
            // they stand.
            if (err_ != ECAP && err_ != EARG) return sta;
            // The library cannot wait for RQS on this board: wait here instead.
            rqsMode_ = RqsMode::Polled;
            return pollForRequest(ud, bounded, clock_.nowMs() + ms);
        }
        // Neither RQS, ERR nor TIMO: the library's status is returned.
        if (!(sta & TIMO)) return sta;
        // Timed out. A request the board did not poll keeps SRQ asserted.
        const int waitSta = sta_;
        const int waitErr = err_;
        const long waitCnt = cnt_;
        // A request the library wait missed means its RQS wait cannot be relied on, so later waits
        // poll.
        if (checkRequest(ud) > 0) {
            rqsMode_ = RqsMode::Polled;
            return answer(RQS | CMPL, 0, 0);
        }
        answer(waitSta, waitErr, waitCnt);
        return sta;
    }
    return pollForRequest(ud, bounded, clock_.nowMs() + ms);
}

// Loops until checkRequest finds a request (RQS|CMPL), fails (returning its status), or the
// deadline passes (TIMO|CMPL). When bounded, each pause is cut to the time left, so with fewer ms
// left than SRQ_POLL_INTERVAL_MS the loop sleeps that remainder and makes one last check before
// timing out.
int Ni488Backend::pollForRequest(int ud, bool bounded, long long deadline) {
    for (;;) {
        const int found = checkRequest(ud);
        if (found < 0) return sta_;
        if (found > 0) return answer(RQS | CMPL, 0, 0);
        int pause = SRQ_POLL_INTERVAL_MS;
        if (bounded) {
            const long long remaining = deadline - clock_.nowMs();
            if (remaining <= 0) return answer(TIMO | CMPL, 0, 0);
            pause = static_cast<int>(std::min<long long>(pause, remaining));
        }
        clock_.pauseMs(pause);
    }
}

// Returns 1 when the status byte has STB_RQS, 0 when there is no request, and -1 when the serial
// poll fails. While boardWaits_ is set, a zero-mask board wait first tells whether SRQ is
// asserted, and the device is polled only when it is.
int Ni488Backend::checkRequest(int ud) {
    if (boardWaits_) {
        const int boardSta = capture(lib_->ibwait(boardDescriptor(), 0));
        if (boardSta & ERR) {
            // An error turns the board check off for every later call.
            boardWaits_ = false;  // serial-poll the device every time instead
        } else if (!(boardSta & SRQI)) {
            return 0;
        }
    }
    char statusByte = 0;
    // A serial poll consumes the device's request, so a byte with RQS set is kept for the next
    // ibrsp or wait.
    const int sta = capture(lib_->ibrsp(ud, &statusByte));
    if (sta & ERR) return -1;
    if (statusByte & STB_RQS) {
        pendingBytes_[ud] = statusByte;
        return 1;
    }
    return 0;
}

std::shared_ptr<GpibBackend> makeNi488Backend(std::string& error) {
    // On failure this returns null, with error left as loadNi488Library set it.
    std::unique_ptr<Ni488Library> lib = loadNi488Library(error);
    if (!lib) return nullptr;
    return std::make_shared<Ni488Backend>(std::move(lib));
}

}  // namespace hv7418::gpib
