// A fake NI-488.2-style GPIB library with one device on board 0, built as a
// shared library and loaded at run time by the back end under test. Its entry
// points have the shapes of the Linux library: cdecl, byte counts as long,
// ThreadIbcnt int and ThreadIbcntl long. Built with FAKEGPIB_LEAN it has
// neither ThreadIbcntl nor ibfind, as some libraries lack them.
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "fakegpib_control.h"

// C linkage and default visibility let the back end resolve each entry point by its plain name
// after loading the library.
#define FAKEGPIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// These bits are combined into the status word that each call returns and that ThreadIbsta
// reports. The error numbers below are reported through ThreadIberr.
constexpr int ERR = 0x8000;
constexpr int TIMO = 0x4000;
constexpr int END = 0x2000;
constexpr int SRQI = 0x1000;
constexpr int RQS = 0x0800;
constexpr int CMPL = 0x0100;
constexpr int REOS = 0x0400;
constexpr int EDVR = 0;
constexpr int ENOL = 2;
constexpr int EARG = 4;
constexpr int EABO = 6;
constexpr int ENEB = 7;
constexpr int ECAP = 11;
// isBoard accepts this number or 0 as the board, so board-level ibtmo and ibwait work with either.
constexpr int BOARD_UD = 32;  // what ibfind("gpib0") gives

// The state kept for each descriptor number: the primary address the device is reached at, and the
// end-of-string mode. Its low byte is the terminator, and the REOS bit turns it on for reads.
struct Descriptor {
    int pad = 0;
    int eos = 0;
};

// All the fake's state, shared by the control functions and the library calls. Bit 0x40 of
// statusByte is the service request. autopolledByte keeps a byte taken by the board's poll until
// ibrsp returns it. Each entry in failures fails one call, once.
struct Bus {
    std::map<int, Descriptor> descriptors;
    int devicePad = 5;
    std::deque<std::string> replies;
    int statusByte = 0;
    int autopoll = FAKEGPIB_AUTOPOLL_WORKS;
    bool boardWaits = true;
    int autopolledByte = -1;  // taken by the board's automatic poll
    int devicePolls = 0;
    std::map<std::string, int> failures;
    std::string calls;
};

Bus& bus() {
    // A function-local static gives one Bus per loaded library, built on first use.
    static Bus instance;
    return instance;
}

// These are thread-local so that ThreadIbsta, ThreadIberr and ThreadIbcnt report the last call
// made on the calling thread.
thread_local int tSta = 0;
thread_local int tErr = 0;
thread_local long tCnt = 0;

int finish(int sta, int err, long cnt) {
    tSta = sta;
    tErr = err;
    tCnt = cnt;
    // finish returns sta, so library calls can end with `return finish(...)`.
    return sta;
}

void log(const std::string& line) {
    bus().calls += line + "\n";
}

std::string shown(const char* data, long count) {
    std::string out;
    // The loop runs over `count` bytes rather than up to a terminator, so data with embedded NUL
    // bytes is logged in full.
    for (long i = 0; i < count; ++i) {
        if (data[i] == '\n') {
            out += "\\n";
        } else if (data[i] == '\r') {
            out += "\\r";
        } else {
            out += data[i];
        }
    }
    return out;
}

bool failing(const char* function) {
    auto it = bus().failures.find(function);
    if (it == bus().failures.end()) return false;
    // The entry is erased once used, so only the next call fails. Callers then return tSta, which
    // is ERR.
    finish(ERR, it->second, 0);
    bus().failures.erase(it);
    return true;
}

bool isBoard(int ud) {
    return ud == 0 || ud == BOARD_UD;
}

Descriptor* device(int ud) {
    auto it = bus().descriptors.find(ud);
    return it == bus().descriptors.end() ? nullptr : &it->second;
}

}  // namespace

// --- control ----------------------------------------------------------------

FAKEGPIB_EXPORT void fakegpib_reset(void) {
    // Resetting does not touch the thread-local status of earlier calls.
    bus() = Bus{};
}
FAKEGPIB_EXPORT void fakegpib_set_device_pad(int pad) {
    bus().devicePad = pad;
}
FAKEGPIB_EXPORT void fakegpib_queue_reply(const char* bytes, long count) {
    // The reply is stored with an explicit length, so NUL bytes in it are kept.
    bus().replies.emplace_back(bytes, static_cast<size_t>(count));
}
FAKEGPIB_EXPORT void fakegpib_set_status_byte(int statusByte) {
    bus().statusByte = statusByte;
}
FAKEGPIB_EXPORT void fakegpib_set_autopoll(int mode) {
    bus().autopoll = mode;
}
FAKEGPIB_EXPORT void fakegpib_set_board_waits(int work) {
    bus().boardWaits = work != 0;
}
FAKEGPIB_EXPORT void fakegpib_fail_next(const char* function, int error) {
    // A second request for the same function replaces the first one's error; it does not queue
    // another failure.
    bus().failures[function] = error;
}
FAKEGPIB_EXPORT void fakegpib_forget_calls(void) {
    // Descriptors, replies and the status byte stay as they are.
    bus().calls.clear();
    bus().devicePolls = 0;
}
FAKEGPIB_EXPORT const char* fakegpib_calls(void) {
    return bus().calls.c_str();
}
FAKEGPIB_EXPORT int fakegpib_device_polls(void) {
    return bus().devicePolls;
}

// --- the library ------------------------------------------------------------

FAKEGPIB_EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    // The call is logged before the failure check, so calls that fail still appear in the log.
    log("ibdev " + std::to_string(board) + " " + std::to_string(pad) + " " + std::to_string(sad) +
        " " + std::to_string(tmo) + " " + std::to_string(eot) + " " + std::to_string(eos));
    if (failing("ibdev")) return -1;
    if (board != 0) {
        finish(ERR, ENEB, 0);
        return -1;
    }
    // The lowest free number, as the libraries hand them out again.
    int ud = 1;
    while (bus().descriptors.count(ud) != 0) ++ud;
    // sad, tmo and eot are only logged. Freed numbers are handed out again, so with 1 and 3 open,
    // the next ibdev returns 2.
    bus().descriptors[ud] = Descriptor{pad, eos};
    finish(CMPL, 0, 0);
    return ud;
}

FAKEGPIB_EXPORT int ibonl(int ud, int v) {
    log("ibonl " + std::to_string(ud) + " " + std::to_string(v));
    if (!device(ud)) return finish(ERR, EDVR, 0);
    // Only v == 0 frees the descriptor number.
    if (v == 0) bus().descriptors.erase(ud);
    return finish(CMPL, 0, 0);
}

FAKEGPIB_EXPORT int ibtmo(int ud, int code) {
    log("ibtmo " + std::to_string(ud) + " " + std::to_string(code));
    if (!device(ud) && !isBoard(ud)) return finish(ERR, EDVR, 0);
    // The timeout code is range-checked but not stored, and no read ever waits.
    if (code < 0 || code > 17) return finish(ERR, EARG, 0);
    return finish(CMPL, 0, 0);
}

FAKEGPIB_EXPORT int ibeos(int ud, int v) {
    log("ibeos " + std::to_string(ud) + " " + std::to_string(v));
    if (failing("ibeos")) return tSta;
    Descriptor* d = device(ud);
    if (!d) return finish(ERR, EDVR, 0);
    d->eos = v;
    return finish(CMPL, 0, 0);
}

FAKEGPIB_EXPORT int ibconfig(int ud, int option, int value) {
    log("ibconfig " + std::to_string(ud) + " " + std::to_string(option) + " " +
        std::to_string(value));
    // The option and value are accepted and ignored.
    if (!device(ud)) return finish(ERR, EDVR, 0);
    return finish(CMPL, 0, 0);
}

FAKEGPIB_EXPORT int ibpad(int ud, int pad) {
    log("ibpad " + std::to_string(ud) + " " + std::to_string(pad));
    if (failing("ibpad")) return tSta;
    Descriptor* d = device(ud);
    if (!d) return finish(ERR, EDVR, 0);
    if (pad < 0 || pad > 30) return finish(ERR, EARG, 0);
    d->pad = pad;
    return finish(CMPL, 0, 0);
}

FAKEGPIB_EXPORT int ibwrt(int ud, const void* data, long count) {
    log("ibwrt " + std::to_string(ud) + " " + std::to_string(count) + " " +
        shown(static_cast<const char*>(data), count));
    if (failing("ibwrt")) return tSta;
    Descriptor* d = device(ud);
    if (!d) return finish(ERR, EDVR, 0);
    // A write reaches the device only when the descriptor's address matches the device's address.
    // Nothing is kept; the full count is reported as sent.
    if (d->pad != bus().devicePad) return finish(ERR, ENOL, 0);
    return finish(CMPL | END, 0, count);
}

FAKEGPIB_EXPORT int ibrd(int ud, void* buffer, long count) {
    log("ibrd " + std::to_string(ud) + " " + std::to_string(count));
    if (failing("ibrd")) return tSta;
    Descriptor* d = device(ud);
    if (!d) return finish(ERR, EDVR, 0);
    if (d->pad != bus().devicePad) return finish(ERR, ENOL, 0);
    // With nothing queued, the read fails at once with ERR|TIMO and EABO.
    if (bus().replies.empty()) return finish(ERR | TIMO, EABO, 0);
    std::string& reply = bus().replies.front();
    // For example, take the reply "1.5\n2.0\n", a count of 100 and eos REOS|'\n'. n becomes 4 with
    // END set, and "2.0\n" stays queued. For "12345" with a count of 3 and no REOS, n is 3 with
    // END clear.
    size_t n = std::min(reply.size(), static_cast<size_t>(count));
    bool end = n == reply.size();
    if (d->eos & REOS) {
        const size_t at = reply.find(static_cast<char>(d->eos & 0xFF));
        if (at != std::string::npos && at < n) {
            n = at + 1;
            end = true;
        }
    }
    std::memcpy(buffer, reply.data(), n);
    reply.erase(0, n);
    // A reply is popped only when it is drained, so the next read continues the same reply.
    if (reply.empty()) bus().replies.pop_front();
    return finish(CMPL | (end ? END : 0), 0, static_cast<long>(n));
}

FAKEGPIB_EXPORT int ibwait(int ud, int mask) {
    log("ibwait " + std::to_string(ud) + " " + std::to_string(mask));
    if (failing("ibwait")) return tSta;
    const bool srq = (bus().statusByte & 0x40) != 0;
    // A board wait never blocks. TIMO is added only when the mask asks for SRQI and TIMO and no
    // request is pending.
    if (isBoard(ud)) {
        if (!bus().boardWaits) return finish(ERR, ENEB, 0);
        const int sta = CMPL | (srq ? SRQI : 0);
        if ((mask & SRQI) && !srq && (mask & TIMO)) return finish(sta | TIMO, 0, 0);
        return finish(sta, 0, 0);
    }
    if (!device(ud)) return finish(ERR, EDVR, 0);
    // A device wait without RQS in the mask completes at once.
    if (!(mask & RQS)) return finish(CMPL, 0, 0);
    switch (bus().autopoll) {
        case FAKEGPIB_AUTOPOLL_REFUSED:
            return finish(ERR, ECAP, 0);
        case FAKEGPIB_AUTOPOLL_WORKS:
            // The first RQS wait while a request is pending moves the status byte into
            // autopolledByte, clears bit 6 and counts one poll. Later waits keep reporting RQS
            // until ibrsp takes the byte.
            if (srq || bus().autopolledByte >= 0) {
                if (bus().autopolledByte < 0) {
                    bus().autopolledByte = bus().statusByte;
                    bus().statusByte &= ~0x40;
                    ++bus().devicePolls;
                }
                return finish(RQS | CMPL, 0, 0);
            }
            break;
        default:
            break;
    }
    // IGNORED mode, and WORKS mode with no request pending, end here: TIMO|CMPL if the mask asks
    // for TIMO, otherwise CMPL.
    return finish((mask & TIMO) ? (TIMO | CMPL) : CMPL, 0, 0);
}

FAKEGPIB_EXPORT int ibrsp(int ud, char* statusByte) {
    log("ibrsp " + std::to_string(ud));
    if (failing("ibrsp")) return tSta;
    if (!device(ud)) return finish(ERR, EDVR, 0);
    // A byte already taken by the board's poll is handed over without counting another device
    // poll. Otherwise the device itself is polled, counted, and bit 6 is cleared.
    if (bus().autopolledByte >= 0) {
        *statusByte = static_cast<char>(bus().autopolledByte);
        bus().autopolledByte = -1;
    } else {
        ++bus().devicePolls;
        *statusByte = static_cast<char>(bus().statusByte);
        bus().statusByte &= ~0x40;
    }
    return finish(CMPL, 0, 1);
}

FAKEGPIB_EXPORT int ibclr(int ud) {
    log("ibclr " + std::to_string(ud));
    if (failing("ibclr")) return tSta;
    if (!device(ud)) return finish(ERR, EDVR, 0);
    return finish(CMPL, 0, 0);
}

FAKEGPIB_EXPORT int ibloc(int ud) {
    log("ibloc " + std::to_string(ud));
    if (failing("ibloc")) return tSta;
    if (!device(ud)) return finish(ERR, EDVR, 0);
    return finish(CMPL, 0, 0);
}

FAKEGPIB_EXPORT int ThreadIbsta(void) {
    return tSta;
}
FAKEGPIB_EXPORT int ThreadIberr(void) {
    return tErr;
}
FAKEGPIB_EXPORT int ThreadIbcnt(void) {
    // The long count is narrowed to int, as this entry point returns int.
    return static_cast<int>(tCnt);
}

#ifndef FAKEGPIB_LEAN
// FAKEGPIB_LEAN builds leave out this function and ibfind.
FAKEGPIB_EXPORT long ThreadIbcntl(void) {
    return tCnt;
}

FAKEGPIB_EXPORT int ibfind(const char* name) {
    log(std::string("ibfind ") + name);
    // Only "gpib0" is found; any other name fails with EDVR and returns -1.
    if (std::strcmp(name, "gpib0") != 0) {
        finish(ERR, EDVR, 0);
        return -1;
    }
    finish(CMPL, 0, 0);
    return BOARD_UD;
}
#endif
