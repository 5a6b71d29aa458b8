#pragma once
// The simulated meter with a filled data-logger block, a model and a
// platform whose progress panel can be cancelled after a number of checks.

#include <string>

#include "config/device_config.h"
#include "config/transfer.h"
#include "forwarding_platform.h"
#include "scripted_platform.h"
#include "simulated_meter.h"

namespace dlvtest {

// The scripted platform, with the cancel button of the progress panel
// pressed once cancelAfter checks have been answered (-1: never).
class CancellablePlatform final : public ForwardingPlatform {
  public:
    CancellablePlatform() : ForwardingPlatform(s) {}

    dlv::ScriptedPlatform s;
    int cancelAfter = -1;
    int checks = 0;

    bool progressCancelRequested() override {
        ++checks;
        return cancelAfter >= 0 && checks > cancelAfter;
    }
};

struct LoggerMeterOptions {
    metersim::Firmware firmware = metersim::Firmware::Extended;
    int startYear = 2026;
};

class LoggerFixture : public SimulatedMeterFixture {
  protected:
    virtual LoggerMeterOptions loggerOptions() const { return {}; }

    metersim::MeterOptions meterOptions() const override {
        metersim::MeterOptions o;
        o.firmware = loggerOptions().firmware;
        o.measurementTimeMs = 100;
        o.start = metersim::DateTime{loggerOptions().startYear, 12, 13, 9, 30, 0};
        o.resistance.noiseOhms = 0.0;
        o.resistance.sequence = metersim::parseSampleList("1.5,2.5");
        return o;
    }

    void SetUp() override {
        SimulatedMeterFixture::SetUp();
        config.identity.extendedFirmware =
            loggerOptions().firmware == metersim::Firmware::Extended ? 1 : 0;
    }

    // Records n values in the block (continuous measurement, 100 ms apart).
    void record(int block, int n) {
        sim->recordValues(block, n);
        sim->clearLog();
    }
    void meterDoes(const std::string& message) { sim->meterDoes(message); }

    dlv::TransferContext context() { return dlv::TransferContext{ui, handle, config, estimate}; }

    CancellablePlatform ui;
    dlv::DeviceConfig config;
    double estimate = 0.0;
};

}  // namespace dlvtest
