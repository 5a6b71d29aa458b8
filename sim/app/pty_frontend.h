#pragma once
// RS-232 on a pseudo-terminal. The slave side stays open in the simulator so
// that a client may close and open it again; the pty is kept raw. With a baud
// rate every byte takes its wire time (10 bits) in both directions, paced by
// a deadline clock in nanoseconds: received bytes end at max(line free,
// arrival) + n byte times, the meter answers at once, and answer byte k goes
// out at that end + (k + 1) byte times (absolute monotonic sleeps with 1 ns
// timer slack). The wire log is written after the answer is out. With a
// latency timer (--latency-ms) the answer's bytes reach the client as a
// USB-serial adapter would let them go (AdapterLatency).
//
// A pulled cable looks to the PC as it does on a real line: its port stays
// open, what it sends goes nowhere and nothing comes back, so every exchange
// waits out its timeout. The pty stays; the meter falls silent until the
// cable is plugged in again.

#include <string>

#include "frontend.h"
#include "metersim/adapter_latency.h"
#include "metersim/rs232_link.h"
#include "metersim/wire_pacer.h"
#include "wire_log.h"

namespace metersim::app {

class PtyFrontEnd final : public FrontEnd {
  public:
    PtyFrontEnd(Rs232Link& link, WireLog& log, int baud);
    ~PtyFrontEnd() override;

    // Opens the pty; false with a message on stderr when it cannot.
    bool open(const std::string& linkPath);
    const std::string& slavePath() const { return slavePath_; }
    bool isOpen() const { return master_ >= 0; }

    void watch(std::vector<pollfd>& fds) override;
    void ready(const pollfd& fd) override;
    void tick() override;
    // Bytes that arrive while the client's line is set to another rate than
    // the pacing rate are not understood: the meter stays silent.
    void setStrictBaud(bool on) { strictBaud_ = on; }
    // The meter's answers reach the client as through a USB-serial adapter
    // with this latency timer (AdapterLatency); 0: at once.
    void setLatencyMs(int ms) { latency_ = AdapterLatency(ms); }
    void pull() override {
        unplugged_ = true;
        log_.note("RS232", "cable pulled: the meter falls silent");
    }
    void plugIn() override {
        unplugged_ = false;
        log_.note("RS232", "cable plugged in again");
    }

  private:
    void keepRaw();
    bool clientAtBaud() const;
    // Sends the answer paced from `after` (monotonic ns); returns when its
    // first byte was due.
    long long send(const std::string& bytes, long long after);
    void close();

    Rs232Link& link_;
    WireLog& log_;
    WirePacer pacer_;
    AdapterLatency latency_;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string linkPath_;
    bool sentSinceFlush_ = false;
    bool unplugged_ = false;  // bytes from the PC reach nobody
    int baud_ = 0;
    bool strictBaud_ = false;
};

}  // namespace metersim::app
