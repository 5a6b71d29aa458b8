#pragma once
// The simulated meter as a device on the driver's in-process GPIB bus, on a
// virtual clock that starts at 0 (13 Dec 2026 09:30:00). advancePerTransfer
// moves the clock on each write and read, as the bus's own time would.

#include <cstdint>
#include <memory>
#include <string>

#include "hv7418/transport/gpib_inproc.h"
#include "metersim/clock.h"
#include "metersim/gpib_device.h"
#include "metersim/meter.h"

namespace dlvbench {

class SimGpibDevice final : public hv7418::gpib::GpibDeviceModel {
  public:
    SimGpibDevice(int measurementTimeMs, double noiseOhms, std::int64_t advancePerTransfer)
        : clock_(std::make_shared<metersim::VirtualClock>(0)), advance_(advancePerTransfer) {
        metersim::MeterOptions options;
        options.clock = clock_;
        options.measurementTimeMs = measurementTimeMs;
        options.resistance.noiseOhms = noiseOhms;
        options.start = metersim::DateTime{2026, 12, 13, 9, 30, 0};
        meter_ = std::make_unique<metersim::Meter>(options);
        device_ = std::make_unique<metersim::GpibDevice>(*meter_);
    }
    void write(const std::string& bytes) override {
        clock_->advance(advance_);
        device_->write(bytes);
    }
    bool read(std::string& out, std::size_t maxBytes, int eosByte, bool& end) override {
        clock_->advance(advance_);
        const bool read = device_->read(out, maxBytes, eosByte, end);
        // The device notes every value it serves for meter-sim's side file;
        // nothing here writes one, so the notes go (a day of values would
        // otherwise stay in memory).
        device_->takeServed();
        return read;
    }
    std::uint8_t serialPoll() override { return device_->serialPoll(); }
    bool waitForServiceRequest(int timeoutMs) override {
        return device_->waitForServiceRequest(timeoutMs);
    }
    void deviceClear() override { device_->deviceClear(); }
    void goToLocal() override { device_->goToLocal(); }

    metersim::Meter& meter() { return *meter_; }
    metersim::VirtualClock& clock() { return *clock_; }

  private:
    std::shared_ptr<metersim::VirtualClock> clock_;
    std::int64_t advance_;
    std::unique_ptr<metersim::Meter> meter_;
    std::unique_ptr<metersim::GpibDevice> device_;
};

}  // namespace dlvbench
