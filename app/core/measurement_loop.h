#pragma once
// Measuring from the PC, without widgets: the start/stop switch
// (CB_STARTorSTOP), the measurement tick (CB_TimerInterrupt), the temperature
// tick (CB_TempTimerInterrupt) and the stop sequence (StopMeasurement).
//
// The interactive panel drives it from its two timers and shows what it is
// told through MeasurementView; dlv7418-cli and the benchmark drive the same
// logic without a panel. Every meter call goes through the driver with the
// program's one session (App().session), every pause through the platform,
// and "measuring" is announced through Session() (the menu dimming follows).
//
// One loop for the program (Loop()): the output pattern carries over from one
// measurement to the next for the whole run. A tick, the start and the stop
// are never re-entered: a call that arrives while one of them runs (a timer
// firing inside a message box, say) returns at once.

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "config/value_text.h"
#include "files/helpers.h"

namespace dlv {

// Timer intervals of the interactive panel: the measurement tick polls the
// meter ten times a second (faster than the quickest integration time the
// panel is used with, slow enough to leave the window responsive between the
// 0.05 s pauses of a tick); the temperature tick once a second.
inline constexpr int MEAS_TICK_MS = 100;
inline constexpr int TEMP_TICK_MS = 1000;

inline constexpr double TEMPERATURE_UNREADABLE = -999.9;

// The stop sequence waits for the meter like start-up does, with a bound.
inline constexpr const char* STOP_POLL_SILENT_TEXT =
    "The meter does not answer the status query.\nThe measurement was stopped without waiting "
    "for the end of the measurement.";
inline constexpr const char* STOP_POLL_BUSY_TEXT =
    "The meter is still measuring after 60 s.\nThe measurement was stopped without waiting for "
    "the end of the measurement.";

// A meter that neither measures nor has a value while the loop waits for one
// (another client aborted it, or it answers nothing readable): after
// IDLE_CHECK_TICKS ticks without a value the loop asks "S:O:C?"; a meter
// not measuring gets "IN" again once; still idle after as many ticks more,
// the measurement ends with this text.
inline constexpr int IDLE_CHECK_TICKS = 10;
inline constexpr const char* METER_IDLE_TEXT =
    "The meter neither measures nor delivers a value, even after a new start.\nThe measurement "
    "was stopped.";

// INTERACTIVE_VALUE before the first value (and after the meter changed).
inline constexpr const char* NO_VALUE_DISPLAY_TEXT = "----";

// The text shown for a fetch result other than a value: "Overload",
// "Error 302".
std::string FetchResultText(int status);

// A delivered value text in display form by the math expression (0 OHM,
// 1 DELTA, 2 LIMIT), with the number in ohms when one was taken (OHM only).
struct ValueDisplay {
    std::string text;
    std::optional<double> ohms;
};
ValueDisplay DisplayValueText(const std::string& valueText, int mathExpression);

// The comparator's verdict on a value in ohms by the limits of the model, in
// the meter's class words: "LOW", "PASS", "HIGH" with two limits, and
// "UNDER", "OVER" besides with four ("R<" low and under, "R>" high and over;
// a value on a limit passes it). Empty while the comparator is off.
std::string ComparatorVerdict(double ohms, const LimitSettings& limits);

// What INTERACTIVE_VALUE shows while the link is lost: "Link lost 10:15:02",
// the time the loss is dated at.
std::string LinkLostDisplayText();

// The strip chart's y-axis for a range index 0..7: title and bounds in the
// unit of the plotted values (automatic: "Ohm", no fixed bounds).
struct ChartAxis {
    const char* title;
    double minimum;
    double maximum;
    bool fixed;  // false for automatic range
};
ChartAxis ChartAxisForRange(int range);
// Factor from ohms to the unit of the range's axis (1000 for 200 mOhm,
// 1/1000 for the kOhm ranges).
double ChartScaleForRange(int range);
// The axis maximum in automatic range is the range's full scale,
// AutoRangeMaximum (config/value_text.h).

// One tick's values for the strip chart: the value, lowLimit, highLimit,
// underLimit, overLimit (scaled to the axis unit); count of them that apply
// (1 comparator off, 3 two limits, 5 four limits).
struct ChartPoint {
    std::array<float, 5> values{};
    int count = 1;
};

// What the interactive panel does for the loop. Texts and numbers that live
// in the model (count text, envelope texts, class counters) are read from
// App().config by the panel.
class MeasurementView {
  public:
    virtual ~MeasurementView() = default;
    // INTERACTIVE_VALUE.
    virtual void showValue(const std::string& text) = 0;
    // INTERACTIVE_START_STOP switched off by the loop (single measurement, fault).
    virtual void switchStartStopOff() = 0;
    // INTERACTIVE_WORKING lit with the label "Working", or dark without label.
    virtual void setWorking(bool on) = 0;
    // INTERACTIVE_TEMPERATURE with a measured temperature.
    virtual void showTemperature(double celsius) = 0;
    virtual void startTemperatureTimer() = 0;
    // The measurement settings as indicators (true) or operable again; the
    // temperature control by the sensor of the model.
    virtual void lockSettings(bool locked) = 0;
    // Dims the result displays of the functions given.
    virtual void dimResults(bool envelope, bool classCounts, bool loggerCount) = 0;
    // Envelope texts, envelope clear and class counters enabled again.
    virtual void enableResults() = 0;
    // INTERACTIVE_LOGGER_ON switched off (the logger stopped by itself).
    virtual void switchLoggerOff() = 0;
    // The re-read results shown: count text (and its control enabled),
    // envelope texts, class counters.
    virtual void showLoggerCount() = 0;
    virtual void showEnvelopeTexts() = 0;
    virtual void showClassCounts() = 0;
    // Automatic range: the y-axis bounds, shown in INTERACTIVE_CHART_MIN/_MAX too.
    virtual void setChartAxis(double minimum, double maximum) = 0;
    virtual void appendChartPoint(const ChartPoint& point) = 0;
};

// What one tick did.
struct TickResult {
    bool ran = false;        // measuring, not re-entered
    int status = 0;          // result of the fetch (301: no value yet)
    bool delivered = false;  // a value or a fault text was shown
    std::string displayText;
    std::optional<double> ohms;  // the number of an OHM value
    // When the value or fault text arrived; the record line carries the same.
    std::chrono::system_clock::time_point at;
    // The meter stayed idle without a value (METER_IDLE_TEXT); measuring ended.
    bool idle = false;
    // Fetches in a row, this one included, that the meter refused (NAK) or
    // answered garbled (framing, a reply that does not read); 0 otherwise.
    int refusedInRow = 0;
};

// While measuring with the comparator or the envelope on and the panel
// attached, their results are read from the meter every
// RESULTS_REFRESH_TICKS ticks (about once a second) when a value arrived
// since the last read: the class counters by
// "CALC:LIM:REP?", the envelope texts by "SENS:ENV:REP:DATA?". One query per
// function and second leaves the value rate as it is; the stop reads them
// once more.
inline constexpr int RESULTS_REFRESH_TICKS = 10;

// Fetches in a row refused or garbled after which dlv7418-cli measure gives
// up (or, with --reconnect, takes the link for lost).
inline constexpr int REFUSED_FETCHES_TO_GIVE_UP = 3;

// The phases of the loop (see the head of this file).
enum class LoopPhase { Idle, Starting, Running, LinkLost, Stopping };

// The results re-read at the next stop even if their function is off by then.
enum class StopReread { Logger, Envelope, Limits };

class MeasurementLoop {
  public:
    // The panel attaches itself while it is open; nullptr: no panel.
    void setView(MeasurementView* view) { view_ = view; }
    MeasurementView* view() const { return view_; }

    // CB_STARTorSTOP: the switch turned on starts, off stops. outputCycling is
    // the value of the output-cycling switch. Off while a tick runs (a click
    // seen during one of its waits) stops as soon as that tick is done.
    void CB_STARTorSTOP(bool switchOn, bool outputCycling);
    // CB_TimerInterrupt: nothing while not measuring. While the link to the
    // meter is lost (app/core/reconnect.h) a tick fetches nothing and counts
    // towards the next quiet reconnect attempt instead, measuring or not.
    TickResult CB_TimerInterrupt();
    // CB_TempTimerInterrupt: nothing while not measuring.
    void CB_TempTimerInterrupt();
    // The stop sequence; also run by the close of the panel. While the link
    // is lost it only brings the panel back (nothing is sent).
    void StopMeasurement();
    // The link came back: a display that said it was lost is cleared; while
    // measuring "IN" again as at the start, the output step and the
    // automatic-range axis start afresh.
    void resumeAfterReconnect();

    LoopPhase phase() const { return phase_; }
    // Starting, running or waiting for the link: the start/stop switch is on.
    bool measuring() const {
        return phase_ == LoopPhase::Starting || phase_ == LoopPhase::Running ||
               phase_ == LoopPhase::LinkLost;
    }
    bool outputCycling() const { return outputCycling_; }
    int outputPattern() const { return outputPattern_; }
    int lastRangeIndex() const { return lastRangeIndex_; }

    // Re-read at the next stop even if the function is off by then (the
    // panel's switches; the tick for a logger that stopped by itself).
    void rereadAtStop(StopReread what) { reread_[static_cast<int>(what)] = true; }
    bool willRereadAtStop(StopReread what) const { return reread_[static_cast<int>(what)]; }

    // Back to the state at program start.
    void reset();

  private:
    MeasurementView& panel();
    void start();
    void stopSequence();
    bool waitUntilIdle();
    void rereadResults();
    void refreshResultsWhileMeasuring();
    int readTemperature(double& celsius);
    int readEnvelopeReport();
    int readClassCounts();
    void outputStep();
    void initiate();
    void lockForMeasuring();
    int sendPendingStart();
    void chartUpdate(double ohms);
    void stopAfterTick();
    TickResult tick();
    bool linkFailed(int status);
    bool meterIdle(TickResult& result);
    void showLinkLost();

    MeasurementView* view_ = nullptr;
    bool busy_ = false;
    LoopPhase phase_ = LoopPhase::Idle;
    // The switch turned off while a tick ran.
    bool stopRequested_ = false;
    bool outputCycling_ = true;
    bool cyclePending_ = false;
    std::array<bool, 3> reread_{};
    // When the exchange under way began (the loss is dated there).
    BrokenDownTime exchangeBegan_;
    int ticksWithoutValue_ = 0;
    // Ticks and values since the results were last read while measuring.
    int ticksSinceResults_ = 0;
    int valuesSinceResults_ = 0;
    int refusedInRow_ = 0;
    bool restartedWhileIdle_ = false;
    int outputPattern_ = 1;
    int lastRangeIndex_ = -1;
    double autoAxisMinimum_ = 0.0;
    double autoAxisMaximum_ = 0.0;
    bool workingShown_ = false;
    bool lostShown_ = false;  // the display says "Link lost ..."
};

// The program's one measurement loop.
MeasurementLoop& Loop();

}  // namespace dlv
