#include "app/core/measurement_loop.h"

#include <algorithm>

#include "app/core/app_state.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "app/core/recording.h"
#include "app/core/startup.h"
#include "config/transfer.h"
#include "config/value_text.h"
#include "hv7418/limits_logger.h"
#include "hv7418/measure_status.h"
#include "hv7418/session.h"
#include "hv7418/status.h"
#include "hv7418/temperature.h"
#include "hv7418/textnum.h"
#include "logger/block_ops.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

namespace {

constexpr double COMMAND_PAUSE = 0.05;
constexpr double OUTPUT_PAUSE = 0.1;
constexpr double REREAD_PAUSE = 0.5;

// Stands in while no panel is attached (dlv7418-cli, the benchmark).
class NoView final : public MeasurementView {
  public:
    void showValue(const std::string&) override {}
    void switchStartStopOff() override {}
    void setWorking(bool) override {}
    void showTemperature(double) override {}
    void startTemperatureTimer() override {}
    void lockSettings(bool) override {}
    void dimResults(bool, bool, bool) override {}
    void enableResults() override {}
    void switchLoggerOff() override {}
    void showLoggerCount() override {}
    void showEnvelopeTexts() override {}
    void showClassCounts() override {}
    void setChartAxis(double, double) override {}
    void appendChartPoint(const ChartPoint&) override {}
};

// Marks the loop busy for one call; a nested call sees it and returns.
class BusyGuard {
  public:
    explicit BusyGuard(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyGuard() { busy_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

  private:
    bool& busy_;
};

}  // namespace

std::string FetchResultText(int status) {
    // The eight resistance faults show the driver's own texts ("Overload").
    if (status >= METER_ERR_TCOMP && status <= METER_ERR_MEAS_U_OVER)
        return Meter_StatusText(status);
    return textnum::format("Error %d", status);
}

ValueDisplay DisplayValueText(const std::string& valueText, int mathExpression) {
    ValueDisplay out;
    std::string text = valueText;
    if (mathExpression == 0) {
        if (text == ">>>") {
            out.text = ">>> Over Range";
        } else {
            out.ohms = ValueTextToOhms(text);
            out.text = text;
        }
    } else if (mathExpression == 2) {
        text = text.substr(0, 5);
        out.text = std::string(10, ' ') + text;
    } else {
        text = text.substr(0, 30);
        std::replace(text.begin(), text.end(), 'M', 'm');
        std::replace(text.begin(), text.end(), 'H', 'h');
        out.text = text;
    }
    if (text == "000") out.text = "Ref.Meas.";
    return out;
}

ChartAxis ChartAxisForRange(int range) {
    switch (range) {
        case 1:
            return {"mOhm", 0.0, 200.0, true};
        case 2:
            return {"Ohm", 0.0, 2.0, true};
        case 3:
            return {"Ohm", 0.0, 20.0, true};
        case 4:
            return {"Ohm", 0.0, 200.0, true};
        case 5:
            return {"kOhm", 0.0, 2.0, true};
        case 6:
            return {"kOhm", 0.0, 20.0, true};
        case 7:
            return {"kOhm", 0.0, 200.0, true};
        default:
            return {"Ohm", 0.0, 0.0, false};
    }
}

double ChartScaleForRange(int range) {
    if (range == 1) return 1000.0;
    if (range >= 5 && range <= 7) return 1.0 / 1000.0;
    return 1.0;
}

MeasurementView& MeasurementLoop::panel() {
    static NoView none;
    return view_ != nullptr ? *view_ : none;
}

void MeasurementLoop::CB_STARTorSTOP(bool switchOn, bool outputCycling) {
    if (busy_) return;
    BusyGuard guard(busy_);
    measuring_ = switchOn;
    outputCycling_ = outputCycling;
    if (measuring_) {
        start();
    } else {
        stopSequence();
    }
}

void MeasurementLoop::start() {
    AppState& app = App();
    Platform& platform = AppPlatform();
    const DeviceConfig& config = app.config;

    cyclePending_ = true;
    panel().setWorking(true);
    workingShown_ = true;

    if (config.tempComp.tcOn != 0 && config.tempComp.sensor != 0) {
        double celsius = 0.0;
        if (Meter_ReadTemperature(app.session, celsius) != METER_SUCCESS) {
            celsius = TEMPERATURE_UNREADABLE;
        }
        panel().showTemperature(celsius);
        if (config.identity.extendedFirmware == 1) panel().startTemperatureTimer();
    }

    platform.pause(COMMAND_PAUSE);
    lastRangeIndex_ = -1;

    // Without "IN" the ticks still poll, but nothing is locked; they send
    // the "IN" again until it gets through.
    initiate();
}

// "IN" refused with NAK, answered with a framing error or not acknowledged in
// time is sent once more: a second "IN" leaves the meter measuring just as
// one does, while a single measurement whose start was lost would be polled
// for until the user stops it (the meter reports neither a running
// measurement nor a value, which the RS-232 poll takes for "not ready yet").
// If it still did not get through, the ticks send it again.
void MeasurementLoop::initiate() {
    const MeterHandle session = App().session;
    MeterStatus status = Meter_Initiate(session);
    if (Meter_IsWorthRetrying(status)) status = Meter_Initiate(session);
    startPending_ = status != METER_SUCCESS;
    if (!startPending_) lockForMeasuring();
}

// Once per measurement: a later "IN" (output step, resume) finds it locked.
void MeasurementLoop::lockForMeasuring() {
    if (Session().measuring()) return;
    const DeviceConfig& config = App().config;
    panel().lockSettings(true);
    Session().setMeasuring(true);
    panel().dimResults(config.envelope.envelopeOn != 0, config.limits.limitCheckOn != 0,
                       config.logger.loggerOn != 0);
}

// A measurement whose "IN" did not get through would never deliver a value
// (a single one above all: the meter neither measures nor has a value, which
// the RS-232 poll takes for "not ready yet"), so the tick sends it again. A
// meter that does not answer at all ends the tick with that failure (the
// link-lost count sees it); a refusal lets the tick poll as before.
int MeasurementLoop::sendPendingStart() {
    const MeterStatus status = Meter_Initiate(App().session);
    AppPlatform().pause(COMMAND_PAUSE);
    if (status == METER_SUCCESS) {
        startPending_ = false;
        lockForMeasuring();
        return METER_SUCCESS;
    }
    return Meter_IsLinkFailure(status) ? status : METER_SUCCESS;
}

void MeasurementLoop::outputStep() {
    const MeterHandle session = App().session;
    Platform& platform = AppPlatform();
    cyclePending_ = false;
    Meter_WriteCommand(session, textnum::format("REG:OUTP %d", outputPattern_));
    platform.pause(COMMAND_PAUSE);
    outputPattern_ = outputPattern_ % 5 + 1;
    platform.pause(OUTPUT_PAUSE);
    initiate();
    platform.pause(COMMAND_PAUSE);
}

TickResult MeasurementLoop::CB_TimerInterrupt() {
    TickResult result;
    if (busy_) return result;
    if (Session().linkLost()) {
        BusyGuard guard(busy_);
        Reconnector().tick();
        return result;
    }
    if (!measuring_) return result;
    BusyGuard guard(busy_);
    result.ran = true;
    AppState& app = App();
    DeviceConfig& config = app.config;

    if (cyclePending_ && outputCycling_) outputStep();

    std::string valueText;
    if (startPending_) result.status = sendPendingStart();
    if (result.status == METER_SUCCESS) {
        result.status = Meter_FetchValueText(app.session, valueText);
        AppPlatform().pause(COMMAND_PAUSE);
    }
    Reconnector().noteResult(result.status);
    // A fetch that succeeds without a text (a failed "FE?" on RS-232, a
    // questionable event without a fault on GPIB) has no value: the next
    // tick tries again, nothing is shown, recorded or plotted.
    if (result.status == METER_SUCCESS && valueText.empty()) result.status = METER_ERR_EOT;
    if (result.status == METER_ERR_EOT) return result;

    if (result.status != METER_SUCCESS) {
        result.delivered = true;
        result.displayText = FetchResultText(result.status);
        panel().showValue(result.displayText);
        if (config.measurement.load == 1) stopAfterTick();
        return result;
    }

    cyclePending_ = true;
    const ValueDisplay display = DisplayValueText(valueText, config.measurement.mathExpression);
    result.delivered = true;
    result.displayText = display.text;
    result.ohms = display.ohms;
    panel().showValue(display.text);
    // A failed write ends recording by itself (recordingChanged switches
    // INTERACTIVE_RECORD off).
    if (Session().recording()) RecordMeasuredValue(AppPlatform(), display.text);

    if (app.chartOn && display.ohms) chartUpdate(*display.ohms);

    if (config.logger.loggerOn != 0) {
        std::string reply;
        if (Meter_Query(app.session, "DAT:STAT?", reply) == METER_SUCCESS && reply == "0") {
            config.logger.loggerOn = 0;
            panel().switchLoggerOff();
            refreshLoggerAtStop = true;
        }
    }

    if (config.measurement.continuous == 0 && !outputCycling_) stopAfterTick();
    return result;
}

void MeasurementLoop::stopAfterTick() {
    panel().switchStartStopOff();
    measuring_ = false;
    stopSequence();
}

void MeasurementLoop::chartUpdate(double ohms) {
    AppState& app = App();
    const DeviceConfig& config = app.config;
    const int range = config.measurement.range;
    if (range == 0) {
        std::string reply;
        Meter_Query(app.session, "SENSE:FRES:RANG?", reply);
        AppPlatform().pause(COMMAND_PAUSE);
        const int index = Meter_RangeIndexFromText(reply);
        if (index >= 1 && index <= 7) {
            autoAxisMinimum_ = 0.0;
            autoAxisMaximum_ = AutoRangeMaximum(index);
        }
        if (index != lastRangeIndex_) {
            lastRangeIndex_ = index;
            // Before the first known range there are no bounds to show.
            if (autoAxisMaximum_ > autoAxisMinimum_) {
                panel().setChartAxis(autoAxisMinimum_, autoAxisMaximum_);
            }
        }
    }
    const LimitSettings& limits = config.limits;
    const float scale = static_cast<float>(ChartScaleForRange(range));
    ChartPoint point;
    point.values = {static_cast<float>(ohms), static_cast<float>(limits.lowLimit),
                    static_cast<float>(limits.highLimit), static_cast<float>(limits.underLimit),
                    static_cast<float>(limits.overLimit)};
    for (float& value : point.values) value *= scale;
    point.count = limits.limitCheckOn == 0 ? 1 : limits.limitCount == 2 ? 3 : 5;
    panel().appendChartPoint(point);
}

void MeasurementLoop::CB_TempTimerInterrupt() {
    if (busy_ || !measuring_ || Session().linkLost()) return;
    BusyGuard guard(busy_);
    double celsius = 0.0;
    if (Meter_ReadTemperature(App().session, celsius) != METER_SUCCESS) {
        celsius = TEMPERATURE_UNREADABLE;
    }
    panel().showTemperature(celsius);
}

void MeasurementLoop::StopMeasurement() {
    if (busy_) return;
    BusyGuard guard(busy_);
    measuring_ = false;
    stopSequence();
}

void MeasurementLoop::resumeAfterReconnect() {
    cyclePending_ = true;
    lastRangeIndex_ = -1;
    initiate();
    AppPlatform().pause(COMMAND_PAUSE);
}

void MeasurementLoop::stopSequence() {
    AppState& app = App();
    Platform& platform = AppPlatform();
    DeviceConfig& config = app.config;
    startPending_ = false;

    if (Session().linkLost()) {
        // Nobody to send to: the panel comes back, the results stay as shown.
        Session().setMeasuring(false);
        panel().lockSettings(false);
        panel().enableResults();
        if (workingShown_) {
            workingShown_ = false;
            panel().setWorking(false);
        }
        return;
    }
    Meter_Abort(app.session);
    Session().setMeasuring(false);
    panel().lockSettings(false);

    // The meter was measuring: wait for it to say it no longer is.
    app.operationStatus = OPERATION_MEASURING;
    PollUntilMeterIdle(STOP_POLL_SILENT_TEXT, STOP_POLL_BUSY_TEXT);

    if (config.logger.loggerOn != 0 || refreshLoggerAtStop) {
        platform.pause(REREAD_PAUSE);
        TransferContext refresh{platform, app.session, config, app.queryTimeEstimate};
        RefreshCountText(refresh);
        panel().showLoggerCount();
        refreshLoggerAtStop = false;
    }
    if (config.envelope.envelopeOn != 0 || refreshEnvelopeAtStop) {
        platform.pause(REREAD_PAUSE);
        EnvelopeSettings& envelope = config.envelope;
        std::string text1;
        std::string text2;
        std::string text3;
        if (Meter_GetEnvelopeReport(app.session, text1, text2, text3) == METER_SUCCESS) {
            envelope.envelopeText1 = text1;
            envelope.envelopeText2 = text2;
            envelope.envelopeText3 = text3;
            ApplyEnvelopeReport(envelope);
        }
        panel().showEnvelopeTexts();
        refreshEnvelopeAtStop = false;
    }
    if (config.limits.limitCheckOn != 0 || refreshLimitsAtStop) {
        platform.pause(REREAD_PAUSE);
        LimitSettings& l = config.limits;
        if (l.limitCount == 4) {
            Meter_GetFourLimitReport(app.session, l.classCount1, l.classCount2, l.classCount3,
                                     l.classCount4, l.classCount5);
        } else {
            Meter_GetTwoLimitReport(app.session, l.classCount2, l.classCount3, l.classCount4);
        }
        panel().showClassCounts();
        refreshLimitsAtStop = false;
    }
    panel().enableResults();
    if (workingShown_) {
        workingShown_ = false;
        panel().setWorking(false);
    }
}

void MeasurementLoop::reset() {
    *this = MeasurementLoop{};
}

MeasurementLoop& Loop() {
    static MeasurementLoop loop;
    return loop;
}

}  // namespace dlv
