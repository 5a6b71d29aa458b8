#pragma once
// The measurement display seen from the link's thread: every call is carried
// to the window's thread and waits there for its end (OnWindow), so a tick
// on the link shows its value, lamp and chart point in the order it made
// them. On the window's thread (and unthreaded) each call goes straight on.

#include "app/core/link.h"
#include "app/core/measurement_loop.h"

namespace dlv {

class WindowSideView final : public MeasurementView {
  public:
    explicit WindowSideView(MeasurementView& target) : target_(target) {}

    void showValue(const std::string& text) override {
        OnWindow([&] { target_.showValue(text); });
    }
    void switchStartStopOff() override {
        OnWindow([&] { target_.switchStartStopOff(); });
    }
    void setWorking(bool on) override {
        OnWindow([&] { target_.setWorking(on); });
    }
    void showTemperature(double celsius) override {
        OnWindow([&] { target_.showTemperature(celsius); });
    }
    void startTemperatureTimer() override {
        OnWindow([&] { target_.startTemperatureTimer(); });
    }
    void lockSettings(bool locked) override {
        OnWindow([&] { target_.lockSettings(locked); });
    }
    void dimResults(bool envelope, bool classCounts, bool loggerCount) override {
        OnWindow([&] { target_.dimResults(envelope, classCounts, loggerCount); });
    }
    void enableResults() override {
        OnWindow([&] { target_.enableResults(); });
    }
    void switchLoggerOff() override {
        OnWindow([&] { target_.switchLoggerOff(); });
    }
    void showLoggerCount() override {
        OnWindow([&] { target_.showLoggerCount(); });
    }
    void showEnvelopeTexts() override {
        OnWindow([&] { target_.showEnvelopeTexts(); });
    }
    void showClassCounts() override {
        OnWindow([&] { target_.showClassCounts(); });
    }
    void setChartAxis(double minimum, double maximum) override {
        OnWindow([&] { target_.setChartAxis(minimum, maximum); });
    }
    void appendChartPoint(const ChartPoint& point) override {
        OnWindow([&] { target_.appendChartPoint(point); });
    }

  private:
    MeasurementView& target_;
};

}  // namespace dlv
