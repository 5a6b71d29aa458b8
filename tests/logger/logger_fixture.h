#pragma once
// The simulated meter with a filled data-logger block, a model and a
// platform whose progress panel can be cancelled after a number of checks.

#include <string>

#include "config/device_config.h"
#include "config/transfer.h"
#include "scripted_platform.h"
#include "simulated_meter.h"

namespace dlvtest {

// The scripted platform, with the cancel button of the progress panel
// pressed once cancelAfter checks have been answered (-1: never).
class CancellablePlatform final : public dlv::Platform {
  public:
    dlv::ScriptedPlatform s;
    int cancelAfter = -1;
    int checks = 0;

    bool progressCancelRequested() override {
        ++checks;
        return cancelAfter >= 0 && checks > cancelAfter;
    }
    void message(const std::string& t, const std::string& x) override { s.message(t, x); }
    bool confirm(const std::string& t, const std::string& x) override { return s.confirm(t, x); }
    int buttons(const std::string& t, const std::string& x, const std::vector<std::string>& l,
                int a, int e, int c) override {
        return s.buttons(t, x, l, a, e, c);
    }
    std::string prompt(const std::string& t, const std::string& x, int m) override {
        return s.prompt(t, x, m);
    }
    std::string selectFile(const std::string& f, const std::string& p, const std::string& t,
                           dlv::FileDialogMode mode) override {
        return s.selectFile(f, p, t, mode);
    }
    std::string selectFolder(const std::string& t, const std::string& f) override {
        return s.selectFolder(t, f);
    }
    void setBusyCursor(bool on) override { s.setBusyCursor(on); }
    void redraw() override { s.redraw(); }
    void pause(double seconds) override { s.pause(seconds); }
    void progressShow(const std::string& label, int maximum) override {
        s.progressShow(label, maximum);
    }
    void progressLabel(const std::string& label) override { s.progressLabel(label); }
    void progressAdvance() override { s.progressAdvance(); }
    void progressHide() override { s.progressHide(); }
    std::string programDirectory() override { return s.programDirectory(); }
    void setPrintSettings(const dlv::PrintSettings& p) override { s.setPrintSettings(p); }
    bool printWidget(QWidget* w) override { return s.printWidget(w); }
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
        meterDoes("DAT:SEL:BLOCK " + std::to_string(block));
        meterDoes("DAT:STAT 1");
        meterDoes("init:cont on");
        meterDoes("IN");
        sim->clock().advance(100 * n);
        meterDoes("AB");
        meterDoes("DAT:STAT 0");
        sim->clearLog();
    }
    void meterDoes(const std::string& message) {
        ASSERT_TRUE(sim->meter().execute(message)) << message;
        sim->meter().dropReply();
    }

    dlv::TransferContext context() { return dlv::TransferContext{ui, handle, config, estimate}; }

    CancellablePlatform ui;
    dlv::DeviceConfig config;
    double estimate = 0.0;
};

}  // namespace dlvtest
