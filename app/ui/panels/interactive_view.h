#pragma once
// What the measurement loop tells the interactive panel (MeasurementView of
// app/core/measurement_loop.h), passed to the panel's parts: the display and
// the lamp of the panel, the chart pane, the result groups.

#include "app/core/measurement_loop.h"

namespace dlv {

class InteractivePanel;
class InteractiveChartPane;
class InteractiveComparatorGroup;
class InteractiveEnvelopeGroup;
class InteractiveLoggerGroup;
class InteractiveTemperatureGroup;

class InteractiveView final : public MeasurementView {
  public:
    struct Parts {
        InteractivePanel* panel = nullptr;
        InteractiveChartPane* chart = nullptr;
        InteractiveComparatorGroup* comparator = nullptr;
        InteractiveEnvelopeGroup* envelope = nullptr;
        InteractiveLoggerGroup* logger = nullptr;
        InteractiveTemperatureGroup* temperature = nullptr;
    };
    explicit InteractiveView(const Parts& parts) : parts_(parts) {}

    void showValue(const std::string& text) override;
    void switchStartStopOff() override;
    void setWorking(bool on) override;
    void showTemperature(double celsius) override;
    void startTemperatureTimer() override;
    void lockSettings(bool locked) override;
    void dimResults(bool envelope, bool classCounts, bool loggerCount) override;
    void enableResults() override;
    void switchLoggerOff() override;
    void showLoggerCount() override;
    void showEnvelopeTexts() override;
    void showClassCounts() override;
    void setChartAxis(double minimum, double maximum) override;
    void appendChartPoint(const ChartPoint& point) override;

  private:
    Parts parts_;
};

}  // namespace dlv
