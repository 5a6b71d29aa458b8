#include "app/core/measurement_loop.h"

#include <algorithm>

#include "app/core/app_state.h"
#include "app/core/link_recovery.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "app/core/recording.h"
#include "app/core/startup.h"
#include "config/transfer.h"
#include "config/value_text.h"
#include "hv7418/limits_logger.h"
#include "hv7418/measure_status.h"
#include "hv7418/measurement.h"
#include "hv7418/ranges.h"
#include "hv7418/session.h"
#include "hv7418/status.h"
#include "hv7418/system.h"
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

std::string ComparatorVerdict(double ohms, const LimitSettings& limits) {
    if (limits.limitCheckOn == 0) return {};
    if (limits.limitCount == 4) {
        if (ohms < limits.underLimit) return "UNDER";
        if (ohms > limits.overLimit) return "OVER";
    }
    if (ohms < limits.lowLimit) return "LOW";
    if (ohms > limits.highLimit) return "HIGH";
    return "PASS";
}

ChartAxis ChartAxisForRange(int range) {
    // From 0 to the range's full scale, in the unit of its values; automatic
    // ranging in the unit of the comparator's limits then (Ohm).
    if (hv7418::Meter_Range(range) == nullptr) return {LimitUnit(range), 0.0, 0.0, false};
    return {LimitUnit(range), 0.0, LimitToDisplay(range, AutoRangeMaximum(range)), true};
}

double ChartScaleForRange(int range) {
    return LimitToDisplay(range, 1.0);
}

MeasurementView& MeasurementLoop::panel() {
    static NoView none;
    return view_ != nullptr ? *view_ : none;
}

void MeasurementLoop::CB_STARTorSTOP(bool switchOn, bool outputCycling) {
    if (busy_) {
        // A running tick ends first; then the stop sequence runs.
        if (!switchOn && measuring()) stopRequested_ = true;
        return;
    }
    BusyGuard guard(busy_);
    outputCycling_ = outputCycling;
    if (switchOn) {
        if (measuring()) return;
        phase_ = LoopPhase::Starting;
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
    ticksWithoutValue_ = 0;
    restartedWhileIdle_ = false;
    refusedInRow_ = 0;
    ticksSinceResults_ = 0;
    valuesSinceResults_ = 0;
    panel().setWorking(true);
    workingShown_ = true;
    if (Session().linkLost()) {
        // Nobody to start: the ticks wait for the link and start it then.
        phase_ = LoopPhase::LinkLost;
        showLinkLost();
        return;
    }

    if (config.tempComp.tcOn != 0 && config.tempComp.sensor != 0) {
        double celsius = 0.0;
        ReadLocalTime(exchangeBegan_);
        const MeterStatus status = readTemperature(celsius);
        if (linkFailed(status)) return;
        if (status != METER_SUCCESS) celsius = TEMPERATURE_UNREADABLE;
        panel().showTemperature(celsius);
        if (config.identity.extendedFirmware == 1) panel().startTemperatureTimer();
    }

    platform.pause(COMMAND_PAUSE);
    lastRangeIndex_ = -1;

    // Without "IN" the ticks still poll, but nothing is locked; they send
    // the "IN" again until it gets through.
    initiate();
}

// A link failure on an exchange of a measurement: the link is lost at once
// (dated when the exchange began), the display says so, and nothing more is
// sent until the link is back. True when the link is lost.
bool MeasurementLoop::linkFailed(int status) {
    Reconnector().noteResult(status, exchangeBegan_);
    if (!Session().linkLost()) return false;
    if (measuring()) {
        phase_ = LoopPhase::LinkLost;
        showLinkLost();
    }
    return true;
}

// The display says it short ("Link lost 10:15:02"); the status line of the
// main window has the whole text.
std::string LinkLostDisplayText() {
    return "Link lost " + TimeStamp(Reconnector().lostAt());
}

void MeasurementLoop::showLinkLost() {
    panel().showValue(LinkLostDisplayText());
    lostShown_ = true;
}

// "IN" refused with NAK, answered with a framing error or not acknowledged in
// time is sent once more: a second "IN" leaves the meter measuring just as
// one does, while a single measurement whose start was lost would be polled
// for until the user stops it (the meter reports neither a running
// measurement nor a value, which the RS-232 poll takes for "not ready yet").
// If it still did not get through, the ticks send it again.
void MeasurementLoop::initiate() {
    const MeterHandle session = App().session;
    ReadLocalTime(exchangeBegan_);
    MeterStatus status = Meter_Initiate(session);
    if (Meter_IsWorthRetrying(status)) status = Meter_Initiate(session);
    if (linkFailed(status)) return;
    if (status == METER_SUCCESS) {
        phase_ = LoopPhase::Running;
        lockForMeasuring();
    } else {
        phase_ = LoopPhase::Starting;
    }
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
// link is lost); a refusal lets the tick poll as before.
int MeasurementLoop::sendPendingStart() {
    ReadLocalTime(exchangeBegan_);
    const MeterStatus status = Meter_Initiate(App().session);
    AppPlatform().pause(COMMAND_PAUSE);
    if (status == METER_SUCCESS) {
        phase_ = LoopPhase::Running;
        lockForMeasuring();
        return METER_SUCCESS;
    }
    return Meter_IsTransportFailure(status) ? status : METER_SUCCESS;
}

void MeasurementLoop::outputStep() {
    const MeterHandle session = App().session;
    Platform& platform = AppPlatform();
    cyclePending_ = false;
    ReadLocalTime(exchangeBegan_);
    const MeterStatus status = Meter_SetOutputRegister(
        session, (outputPattern_ >> 2) & 1, (outputPattern_ >> 1) & 1, outputPattern_ & 1);
    if (linkFailed(status)) return;
    platform.pause(COMMAND_PAUSE);
    outputPattern_ = outputPattern_ % 5 + 1;
    platform.pause(OUTPUT_PAUSE);
    initiate();
    if (phase_ == LoopPhase::LinkLost) return;
    platform.pause(COMMAND_PAUSE);
}

TickResult MeasurementLoop::CB_TimerInterrupt() {
    TickResult result;
    if (busy_) return result;
    BusyGuard guard(busy_);
    if (Session().linkLost()) {
        if (Reconnector().tick()) RecoverLink(Reconnector().identification());
    } else if (measuring()) {
        result = tick();
    }
    if (stopRequested_) {
        stopRequested_ = false;
        panel().switchStartStopOff();
        stopSequence();
    }
    return result;
}

TickResult MeasurementLoop::tick() {
    TickResult result;
    result.ran = true;
    AppState& app = App();
    DeviceConfig& config = app.config;

    ++ticksSinceResults_;
    if (cyclePending_ && outputCycling_) outputStep();
    if (phase_ == LoopPhase::LinkLost) {
        result.status = Reconnector().lostStatus();
        return result;
    }

    std::string valueText;
    if (phase_ == LoopPhase::Starting) result.status = sendPendingStart();
    if (result.status == METER_SUCCESS) {
        ReadLocalTime(exchangeBegan_);
        result.status = Meter_FetchValueText(app.session, valueText);
        AppPlatform().pause(COMMAND_PAUSE);
    }
    result.at = std::chrono::system_clock::now();
    if (linkFailed(result.status)) {
        result.delivered = true;
        result.displayText = LinkLostDisplayText();
        return result;
    }
    // A fetch that succeeds without a text (a failed "FE?" on RS-232, a
    // questionable event without a fault on GPIB) has no value: the next
    // tick tries again, nothing is shown, recorded or plotted.
    if (result.status == METER_SUCCESS && valueText.empty()) result.status = METER_ERR_EOT;
    if (result.status == METER_ERR_EOT) {
        if (meterIdle(result)) {
            stopAfterTick();
        } else if (phase_ == LoopPhase::Running) {
            refreshResultsWhileMeasuring();
        }
        return result;
    }
    ticksWithoutValue_ = 0;
    restartedWhileIdle_ = false;
    const bool refused = (Meter_IsRefusal(result.status) && result.status != METER_ERR_EOT) ||
                         Meter_IsFramingError(result.status) ||
                         Meter_IsReplyUnreadable(result.status);
    refusedInRow_ = refused ? refusedInRow_ + 1 : 0;
    result.refusedInRow = refusedInRow_;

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
    // With the comparator on, the verdict follows the value on the display
    // and fills the record's "Comparisons State" column ("number unit,state").
    const std::string verdict =
        display.ohms ? ComparatorVerdict(*display.ohms, config.limits) : std::string();
    if (!verdict.empty()) result.displayText += "," + verdict;
    panel().showValue(verdict.empty() ? display.text : display.text + "  " + verdict);
    // A failed write ends recording by itself (recordingChanged switches
    // INTERACTIVE_RECORD off).
    if (Session().recording()) RecordMeasuredValue(AppPlatform(), result.displayText, result.at);

    if (app.chartOn && display.ohms) chartUpdate(*display.ohms);
    if (phase_ == LoopPhase::LinkLost) return result;

    if (config.logger.loggerOn != 0) {
        // Only a reply that reads as 0 says the logger stopped.
        int loggerState = 1;
        ReadLocalTime(exchangeBegan_);
        const MeterStatus status = [&] {
            const StrictReplies strict;
            return Meter_GetLoggerState(app.session, loggerState);
        }();
        if (linkFailed(status)) return result;
        if (status == METER_SUCCESS && loggerState == 0) {
            config.logger.loggerOn = 0;
            panel().switchLoggerOff();
            rereadAtStop(StopReread::Logger);
        }
    }

    ++valuesSinceResults_;
    if (config.measurement.continuous == 0 && !outputCycling_) {
        stopAfterTick();
        return result;
    }
    if (phase_ == LoopPhase::Running) refreshResultsWhileMeasuring();
    return result;
}

// The fetch found no value. After IDLE_CHECK_TICKS such ticks in a row the
// meter is asked whether it measures; one that does not gets "IN" once more,
// and one still idle after that ends the measurement. True when it ends.
bool MeasurementLoop::meterIdle(TickResult& result) {
    if (phase_ != LoopPhase::Running || ++ticksWithoutValue_ < IDLE_CHECK_TICKS) return false;
    ticksWithoutValue_ = 0;
    // The condition, not the event register: a measurement that began before
    // the last read of the events is still running.
    int condition = 0;
    ReadLocalTime(exchangeBegan_);
    const MeterStatus status = Meter_GetOperationCondition(App().session, condition);
    AppPlatform().pause(COMMAND_PAUSE);
    if (linkFailed(status)) return false;
    if (status == METER_SUCCESS && (condition & METER_OPER_MEASURING) != 0) {
        return false;
    }
    if (!restartedWhileIdle_) {
        restartedWhileIdle_ = true;
        initiate();
        return false;
    }
    result.idle = true;
    result.delivered = true;
    result.displayText = "No value";
    panel().showValue(result.displayText);
    AppPlatform().message(TITLE_ERROR, METER_IDLE_TEXT);
    return true;
}

void MeasurementLoop::stopAfterTick() {
    panel().switchStartStopOff();
    stopSequence();
}

void MeasurementLoop::chartUpdate(double ohms) {
    AppState& app = App();
    const DeviceConfig& config = app.config;
    const int range = config.measurement.range;
    if (range == 0) {
        int index = 0;  // stays 0 for a range the reply does not name
        {
            const StrictReplies strict;
            Meter_GetPresentRange(app.session, index);
        }
        AppPlatform().pause(COMMAND_PAUSE);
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

// A temperature reply that is not a number shows as unreadable, not as the
// number it starts with.
int MeasurementLoop::readTemperature(double& celsius) {
    const StrictReplies strict;
    return Meter_ReadTemperature(App().session, celsius);
}

void MeasurementLoop::CB_TempTimerInterrupt() {
    if (busy_ || phase_ != LoopPhase::Running || Session().linkLost()) return;
    BusyGuard guard(busy_);
    double celsius = 0.0;
    ReadLocalTime(exchangeBegan_);
    const MeterStatus status = readTemperature(celsius);
    if (linkFailed(status)) return;
    if (status != METER_SUCCESS) celsius = TEMPERATURE_UNREADABLE;
    panel().showTemperature(celsius);
}

void MeasurementLoop::StopMeasurement() {
    if (busy_) {
        if (measuring()) stopRequested_ = true;
        return;
    }
    BusyGuard guard(busy_);
    stopSequence();
}

void MeasurementLoop::resumeAfterReconnect() {
    // The display is cleared while measuring, and when it says the link is
    // lost while idle too.
    if (lostShown_ || measuring()) panel().showValue("");
    lostShown_ = false;
    if (!measuring()) return;
    cyclePending_ = true;
    lastRangeIndex_ = -1;
    ticksWithoutValue_ = 0;
    restartedWhileIdle_ = false;
    initiate();
    AppPlatform().pause(COMMAND_PAUSE);
}

void MeasurementLoop::stopSequence() {
    AppState& app = App();
    phase_ = LoopPhase::Stopping;
    stopRequested_ = false;

    // While the link is lost nobody is there to send to, and a link failure
    // on the way loses it: the panel comes back, the results stay as shown.
    bool reachable = !Session().linkLost();
    if (reachable) {
        ReadLocalTime(exchangeBegan_);
        reachable = !linkFailed(Meter_Abort(app.session));
    }
    Session().setMeasuring(false);
    panel().lockSettings(false);

    if (reachable) {
        // The meter was measuring: wait for it to say it no longer is. A
        // meter that stopped answering is not asked for its results.
        if (waitUntilIdle()) rereadResults();
    }
    reread_ = {};
    panel().enableResults();
    if (workingShown_) {
        workingShown_ = false;
        panel().setWorking(false);
    }
    phase_ = LoopPhase::Idle;
}

// Polls "STAT:OPER?" every 0.01 s until the meter no longer measures,
// bounded as start-up's poll is. A link failure ends it at once (the link is
// lost); a meter that keeps refusing the query, or keeps measuring, is told
// about once. True when the meter was seen idle.
bool MeasurementLoop::waitUntilIdle() {
    AppState& app = App();
    app.operationStatus = METER_OPER_MEASURING;
    int failuresInRow = 0;
    for (int polls = 1;; ++polls) {
        int event = 0;
        ReadLocalTime(exchangeBegan_);
        const MeterStatus status = Meter_GetOperationEvent(app.session, event);
        if (linkFailed(status)) return false;
        if (status == METER_SUCCESS) {
            app.operationStatus = event;
            failuresInRow = 0;
        } else {
            ++failuresInRow;
        }
        AppPlatform().pause(0.01);
        if ((app.operationStatus & METER_OPER_MEASURING) == 0) return true;
        if (failuresInRow >= IDLE_POLL_MAX_FAILURES) {
            AppPlatform().message(TITLE_ERROR, STOP_POLL_SILENT_TEXT);
            return false;
        }
        if (polls >= IDLE_POLL_MAX_BUSY_POLLS) {
            AppPlatform().message(TITLE_ERROR, STOP_POLL_BUSY_TEXT);
            return false;
        }
    }
}

void MeasurementLoop::rereadResults() {
    AppState& app = App();
    Platform& platform = AppPlatform();
    DeviceConfig& config = app.config;
    if (config.logger.loggerOn != 0 || willRereadAtStop(StopReread::Logger)) {
        platform.pause(REREAD_PAUSE);
        TransferContext refresh{platform, app.session, config, app.queryTimeEstimate};
        RefreshCountText(refresh);
        panel().showLoggerCount();
    }
    if (config.envelope.envelopeOn != 0 || willRereadAtStop(StopReread::Envelope)) {
        platform.pause(REREAD_PAUSE);
        readEnvelopeReport();
        panel().showEnvelopeTexts();
    }
    if (config.limits.limitCheckOn != 0 || willRereadAtStop(StopReread::Limits)) {
        platform.pause(REREAD_PAUSE);
        readClassCounts();
        panel().showClassCounts();
    }
}

// "SENS:ENV:REP:DATA?" into the envelope texts of the model (kept as they
// were when the query fails).
int MeasurementLoop::readEnvelopeReport() {
    EnvelopeSettings& envelope = App().config.envelope;
    std::string text1;
    std::string text2;
    std::string text3;
    ReadLocalTime(exchangeBegan_);
    const MeterStatus status = Meter_GetEnvelopeReport(App().session, text1, text2, text3);
    if (status == METER_SUCCESS) {
        envelope.envelopeText1 = text1;
        envelope.envelopeText2 = text2;
        envelope.envelopeText3 = text3;
        ApplyEnvelopeReport(envelope);
    }
    return status;
}

// "CALC:LIM:REP?" into the class counters of the model: all five with four
// limits, 2 to 4 with two.
int MeasurementLoop::readClassCounts() {
    LimitSettings& l = App().config.limits;
    ReadLocalTime(exchangeBegan_);
    if (l.limitCount == 4) {
        return Meter_GetFourLimitReport(App().session, l.classCount1, l.classCount2, l.classCount3,
                                        l.classCount4, l.classCount5);
    }
    return Meter_GetTwoLimitReport(App().session, l.classCount2, l.classCount3, l.classCount4);
}

// Every RESULTS_REFRESH_TICKS ticks with a value since the last read, the
// class counters and the envelope texts of the functions that are on, for
// the panel to show (without one nobody shows them, and nothing is asked).
void MeasurementLoop::refreshResultsWhileMeasuring() {
    const DeviceConfig& config = App().config;
    if (view_ == nullptr) return;
    if (ticksSinceResults_ < RESULTS_REFRESH_TICKS || valuesSinceResults_ == 0) return;
    ticksSinceResults_ = 0;
    valuesSinceResults_ = 0;
    if (config.limits.limitCheckOn != 0) {
        const int status = readClassCounts();
        AppPlatform().pause(COMMAND_PAUSE);
        if (linkFailed(status)) return;
        if (status == METER_SUCCESS) panel().showClassCounts();
    }
    if (config.envelope.envelopeOn != 0) {
        const int status = readEnvelopeReport();
        AppPlatform().pause(COMMAND_PAUSE);
        if (linkFailed(status)) return;
        if (status == METER_SUCCESS) panel().showEnvelopeTexts();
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
