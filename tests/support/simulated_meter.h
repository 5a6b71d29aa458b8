#pragma once
// The simulator behind the driver, in process: a metersim::Meter on a virtual
// clock, reached over the in-process GPIB bus or over a serial back end that
// feeds its RS-232 link. Virtual time moves with the traffic (10 bits per
// byte at 9600 baud on the serial link, 1 ms per GPIB transfer) and when a
// test advances it; nothing waits for real.
//
// SimulatedMeterFixture opens one session (GPIB at address 5 by default) and
// keeps it open for the test.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "hv7418/session.h"
#include "hv7418/transport/gpib_inproc.h"
#include "hv7418/transport/serial.h"
#include "metersim/clock.h"
#include "metersim/gpib_device.h"
#include "metersim/meter.h"
#include "metersim/options.h"
#include "metersim/rs232_link.h"

namespace dlvtest {

enum class SimLink { Gpib, Rs232 };

// Owns a simulated meter and installs it behind the driver's transports.
class SimulatedMeter {
  public:
    explicit SimulatedMeter(metersim::MeterOptions options = {});
    ~SimulatedMeter();

    // Installs the meter as GPIB address 5 on an in-process bus, and as the
    // device behind every serial port number.
    void install();
    void uninstall();
    // The GPIB cable out (the bus has no listener at the meter's address:
    // every transfer fails with ENOL) or in again.
    void gpibCable(bool in);

    // Opens a session over the link; returns the driver status.
    hv7418::MeterStatus open(SimLink link, hv7418::MeterHandle& handle,
                             std::string* identification = nullptr);

    metersim::Meter& meter() { return *meter_; }
    metersim::VirtualClock& clock() { return *clock_; }
    metersim::Rs232Link& rs232() { return *rs232_; }
    metersim::GpibDevice& gpib() { return *gpib_; }
    // Bytes that went over the serial link in both directions.
    long serialBytes() const { return serialBytes_; }
    // Lines the driver wrote over GPIB (line feed removed), in order.
    const std::vector<std::string>& gpibLines() const { return gpibLines_; }
    // Command texts the driver framed over RS-232 (STX ... ETX, line feed
    // removed), in order; the handshake bytes around them are not listed.
    const std::vector<std::string>& serialLines() const { return serialLines_; }
    void clearLog() {
        gpibLines_.clear();
        serialLines_.clear();
    }

    // Called with each line the driver wrote over GPIB, after the meter took
    // it: a test may pull the cable there (gpibCable(false)).
    std::function<void(const std::string&)> afterGpibLine;

    // Called when a serial read finds nothing to read (a silent meter, a
    // pulled cable), before it waits out its timeout: a test may hold the
    // read there as a real line would hold it.
    std::function<void()> beforeSilentRead;

    // The meter itself does a command, as its front panel would (the reply
    // dropped); a command it does not take fails the test.
    void meterDoes(const std::string& message);
    // Records n values into a data-logger block: continuous measuring for n
    // measurement times, the logger on only for them. The meter's options
    // must give a fixed measurement time.
    void recordValues(int block, int n);

  private:
    friend class SimGpibModel;
    friend class SimSerialPort;
    std::shared_ptr<metersim::VirtualClock> clock_;
    std::unique_ptr<metersim::Meter> meter_;
    std::unique_ptr<metersim::Rs232Link> rs232_;
    std::unique_ptr<metersim::GpibDevice> gpib_;
    std::shared_ptr<hv7418::gpib::InProcessGpibBus> bus_;
    int measurementTimeMs_ = 0;
    long serialBytes_ = 0;
    std::vector<std::string> gpibLines_;
    std::vector<std::string> serialLines_;
};

class SimulatedMeterFixture : public ::testing::Test {
  protected:
    // Override to change the meter or the link before SetUp opens it.
    virtual metersim::MeterOptions meterOptions() const;
    virtual SimLink link() const { return SimLink::Gpib; }

    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<SimulatedMeter> sim;
    hv7418::MeterHandle handle = 0;
    std::string identification;
};

}  // namespace dlvtest
