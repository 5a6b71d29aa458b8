#pragma once
// A scripted meter for driver conversation tables: every line the driver
// writes is recorded (without its line feed), and each read takes the next
// queued reply (the meter's line end "\r\n" is added). With nothing queued a
// read times out, as a silent meter would.
//
// DriverFixture opens one session over the in-process GPIB bus at address 5,
// forgets the lines of the open, and closes the session afterwards.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hv7418/session.h"
#include "hv7418/transport/gpib_inproc.h"

namespace dlvtest {

// Hands out the front of a device's pending output as one GPIB read does: at
// most maxBytes, ending after eosByte when eosByte >= 0; end is set when
// nothing is left.
void takeGpibRead(std::string& pending, std::string& out, std::size_t maxBytes, int eosByte,
                  bool& end);

// Installs a fresh in-process bus with the device at address 5 as the
// driver's GPIB back end and opens a session to it (the lines of the open
// stay in the device's own log; callers clear it).
void openOnInProcessBus(std::shared_ptr<hv7418::gpib::GpibDeviceModel> device,
                        std::shared_ptr<hv7418::gpib::InProcessGpibBus>& bus,
                        hv7418::MeterHandle& handle);
// Closes everything the driver holds and restores the default back end.
void closeInProcessBus();

class ScriptedGpibDevice final : public hv7418::gpib::GpibDeviceModel {
  public:
    std::vector<std::string> lines;        // written lines, line feed removed
    std::deque<std::string> replies;       // next replies, line end added on read
    std::deque<std::uint8_t> statusBytes;  // serial poll answers (0 when empty)
    int serviceRequests = 0;               // waits that see a request (then counts down)
    int clears = 0;
    int locals = 0;

    void write(const std::string& bytes) override;
    bool read(std::string& out, std::size_t maxBytes, int eosByte, bool& end) override;
    std::uint8_t serialPoll() override;
    bool waitForServiceRequest(int timeoutMs) override;
    void deviceClear() override { ++clears; }
    void goToLocal() override { ++locals; }

  private:
    std::string pending_;
};

class DriverFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Queue replies for the next queries, in order.
    void reply(std::initializer_list<std::string> texts);
    const std::vector<std::string>& sent() const { return device->lines; }
    void clearSent() { device->lines.clear(); }

    std::shared_ptr<hv7418::gpib::InProcessGpibBus> bus;
    std::shared_ptr<ScriptedGpibDevice> device;
    hv7418::MeterHandle handle = 0;
};

}  // namespace dlvtest
