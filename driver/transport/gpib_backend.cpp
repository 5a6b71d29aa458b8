// Choosing the GPIB back end, and the timeout code table.
#include <QUrl>

#include <chrono>
#include <string>
#include <utility>

#include "gpib_factories.h"
#include "hv7418/transport/gpib.h"
#include "hv7418/transport/gpib_inproc.h"
#include "hv7418/transport/port_map.h"

namespace hv7418::gpib {

namespace {

// Stands in when no back end could be created: every call fails with EDVR,
// so the driver reports its usual transport codes instead of crashing, and
// linkProblem() says why there is no back end (no GPIB library, say).
class UnavailableBackend final : public GpibBackend {
  public:
    explicit UnavailableBackend(std::string why) : why_(std::move(why)) {}
    std::string linkProblem() const override { return why_; }
    // ibdev answers -1 because its result is a descriptor. Every other call answers ERR as its
    // status, and iberr then reports EDVR.
    int ibdev(int, int, int, int, int, int) override { return failed(-1); }
    int ibonl(int, int) override { return failed(0); }
    int ibtmo(int, int) override { return failed(0); }
    int ibeos(int, int) override { return failed(0); }
    int ibconfig(int, int, int) override { return failed(0); }
    int ibpad(int, int) override { return failed(0); }
    int ibwrt(int, const void*, long) override { return failed(0); }
    int ibrd(int, void*, long) override { return failed(0); }
    int ibwait(int, int) override { return failed(0); }
    int ibrsp(int, char*) override { return failed(0); }
    int ibclr(int) override { return failed(0); }
    int ibloc(int) override { return failed(0); }
    int ibsta() const override { return ERR; }
    int iberr() const override { return EDVR; }
    long ibcntl() const override { return 0; }

  private:
    // A negative argument marks a descriptor-style result, answered -1. Any other marks a
    // status-style result, answered ERR.
    static int failed(int result) { return result < 0 ? -1 : ERR; }
    std::string why_;
};

// The process-wide back end. Gpib_Backend creates it lazily and Gpib_SetBackend replaces it.
std::shared_ptr<GpibBackend>& current() {
    static std::shared_ptr<GpibBackend> backend;
    return backend;
}

}  // namespace

long long GpibBackend::nowMs() const {
    using namespace std::chrono;
    // Uses the steady clock, so only differences between readings carry meaning.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string GpibBackend::linkProblem() const {
    // An empty text means the back end reports no problem.
    return {};
}

// Maps a timeout code from 0 to 17 to milliseconds. Code 0 maps to -1, which Ni488Backend treats
// as no deadline. Codes 1 to 4 round down to 0, and code 11 gives 1000. Codes out of range fall
// back to 10000 ms, the value of code 13.
int timeoutCodeToMs(int code) {
    static const int table[] = {-1,  0,   0,    0,    0,     1,     3,      10,     30,
                                100, 300, 1000, 3000, 10000, 30000, 100000, 300000, 1000000};
    // Codes 1..4 are 10 us, 30 us, 100 us, 300 us: below a millisecond.
    if (code < 0 || code > 17) return 10000;
    return table[code];
}

// The setting is trimmed first. Blank or "ni488" in any case picks the native library, and
// "inproc" picks the in-memory bus. A prologix URL with a host picks the network controller, on
// port 1234 when the URL gives none. Anything else sets error and returns null.
std::shared_ptr<GpibBackend> Gpib_CreateBackend(const std::string& setting, std::string& error) {
    const QString text = QString::fromStdString(setting).trimmed();
    if (text.isEmpty() || text.compare("ni488", Qt::CaseInsensitive) == 0)
        return makeNi488Backend(error);
    if (text.compare("inproc", Qt::CaseInsensitive) == 0)
        return std::make_shared<InProcessGpibBus>();
    const QUrl url(text);
    if (url.isValid() && url.scheme().compare("prologix", Qt::CaseInsensitive) == 0 &&
        !url.host().isEmpty()) {
        return makePrologixBackend(url.host().toStdString(), url.port(1234), error);
    }
    error = "unknown GPIB back end \"" + setting +
            "\" (expected ni488, prologix://HOST:PORT or inproc)";
    return nullptr;
}

// Created on the first call from the configured setting. If creation fails, an UnavailableBackend
// holding the error is installed instead, so a reference is always returned and creation is not
// tried again while it stays installed.
GpibBackend& Gpib_Backend() {
    std::shared_ptr<GpibBackend>& backend = current();
    if (!backend) {
        std::string error;
        backend = Gpib_CreateBackend(ports::gpibBackendSetting(), error);
        if (!backend) backend = std::make_shared<UnavailableBackend>(error);
    }
    return *backend;
}

void Gpib_SetBackend(std::shared_ptr<GpibBackend> backend) {
    // Passing null makes the next Gpib_Backend call create a back end from the setting again.
    current() = std::move(backend);
}

}  // namespace hv7418::gpib
