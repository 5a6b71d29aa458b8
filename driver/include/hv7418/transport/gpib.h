#pragma once
// The GPIB layer: the few IEEE 488.2 C-API operations the driver needs, each
// returning the status word (ibsta) and leaving the error number (iberr) and
// byte count (ibcntl) of that call readable afterwards, as the C API does.
//
// Back ends: the system's NI-488.2-compatible library loaded at run time
// (gpib_ni488.h), a Prologix-style GPIB-Ethernet controller over TCP
// (gpib_prologix.h), and an in-process bus for tests (gpib_inproc.h).

#include <cstdint>
#include <memory>
#include <string>

namespace hv7418::gpib {

// Status word bits.
inline constexpr int ERR = 0x8000;
inline constexpr int TIMO = 0x4000;
inline constexpr int END = 0x2000;
inline constexpr int SRQI = 0x1000;
inline constexpr int RQS = 0x0800;
inline constexpr int CMPL = 0x0100;
// End-of-string mode bits.
inline constexpr int REOS = 0x0400;
inline constexpr int XEOS = 0x0800;
inline constexpr int BIN = 0x1000;
// ibconfig option: repeat addressing before every transfer.
inline constexpr int IbcREADDR = 6;
// Error numbers (iberr).
inline constexpr int EDVR = 0;  // system error
inline constexpr int ECIC = 1;  // not controller in charge
inline constexpr int ENOL = 2;  // no listeners
inline constexpr int EADR = 3;
inline constexpr int EARG = 4;  // invalid argument
inline constexpr int ESAC = 5;
inline constexpr int EABO = 6;  // I/O aborted (timeout)
inline constexpr int ENEB = 7;  // no such board
inline constexpr int EOIP = 10;
inline constexpr int ECAP = 11;
inline constexpr int EFSO = 12;
inline constexpr int EBUS = 14;
inline constexpr int ESTB = 15;
inline constexpr int ESRQ = 16;
inline constexpr int ETAB = 20;
// Timeout codes: T10s is 13.
inline constexpr int TNONE = 0;
inline constexpr int T10s = 13;
// Milliseconds of a timeout code 0..17 (0 = none, returned as -1).
int timeoutCodeToMs(int code);

class GpibBackend {
  public:
    virtual ~GpibBackend() = default;
    // Opens a device descriptor (> 0), or returns -1 with ERR in ibsta.
    virtual int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) = 0;
    virtual int ibonl(int ud, int v) = 0;
    virtual int ibtmo(int ud, int code) = 0;
    virtual int ibeos(int ud, int v) = 0;
    virtual int ibconfig(int ud, int option, int value) = 0;
    virtual int ibpad(int ud, int pad) = 0;
    virtual int ibwrt(int ud, const void* data, long count) = 0;
    virtual int ibrd(int ud, void* buffer, long count) = 0;
    virtual int ibwait(int ud, int mask) = 0;
    virtual int ibrsp(int ud, char* statusByte) = 0;
    virtual int ibclr(int ud) = 0;
    virtual int ibloc(int ud) = 0;
    // Of the last call made on this back end.
    virtual int ibsta() const = 0;
    virtual int iberr() const = 0;
    virtual long ibcntl() const = 0;
    // Milliseconds of a monotonic clock that the back end's waits follow:
    // the steady clock, or a virtual one in tests. The driver bounds a whole
    // reply (the reads that take a long reply off the bus included) by it.
    virtual long long nowMs() const;
    // Why the back end lost or could not reach the bus, in words for the
    // user ("the GPIB-Ethernet controller at HOST:PORT closed the
    // connection"); empty when it has nothing to add to the status.
    virtual std::string linkProblem() const;
};

// The back end the driver uses. When none was installed, the first use
// creates one from hv7418::ports::gpibBackendSetting(); when that fails
// (library missing, bad URL), a back end whose every call fails with EDVR.
GpibBackend& Gpib_Backend();
// Installs a back end (nullptr: choose again from the setting at next use).
void Gpib_SetBackend(std::shared_ptr<GpibBackend> backend);
// Creates a back end from a setting text; nullptr and an explanation in
// error when the setting is malformed or the library cannot be loaded.
std::shared_ptr<GpibBackend> Gpib_CreateBackend(const std::string& setting, std::string& error);

}  // namespace hv7418::gpib
