/*
 * Forwards each call the measurement loop makes on its view to the one part of the interactive
 * panel that shows it. The panel itself gets the value display, the start/stop switch, the lamp,
 * the temperature timer and the settings lock. The temperature group gets measured temperatures,
 * the chart pane gets the axis and its points, and the envelope, comparator and logger groups get
 * the results. Each call dereferences its part without a check, so every part the loop reaches
 * must be set in Parts before the view is used.
 */
#include "app/ui/panels/interactive_view.h"

#include "app/ui/panels/interactive_chart_pane.h"
#include "app/ui/panels/interactive_comparator_group.h"
#include "app/ui/panels/interactive_envelope_group.h"
#include "app/ui/panels/interactive_logger_group.h"
#include "app/ui/panels/interactive_panel.h"
#include "app/ui/panels/interactive_temperature_group.h"

namespace dlv {

void InteractiveView::showValue(const std::string& text) {
    parts_.panel->showValue(text);
}

void InteractiveView::switchStartStopOff() {
    parts_.panel->switchStartStopOff();
}

void InteractiveView::setWorking(bool on) {
    parts_.panel->setWorking(on);
}

void InteractiveView::showTemperature(double celsius) {
    parts_.temperature->showTemperature(celsius);
}

void InteractiveView::startTemperatureTimer() {
    parts_.panel->startTemperatureTimer();
}

void InteractiveView::lockSettings(bool locked) {
    parts_.panel->lockSettings(locked);
}

// A function switched on is dimmed for the measurement; one dimmed already
// stays so.
void InteractiveView::dimResults(bool envelope, bool classCounts, bool loggerCount) {
    // The OR means a false flag never brightens a group. For example, an envelope already dimmed
    // with envelope=false stays dimmed, and only enableResults clears it.
    parts_.envelope->setDimmed(parts_.envelope->dimmed() || envelope);
    parts_.comparator->setCountsDimmed(parts_.comparator->countsDimmed() || classCounts);
    parts_.logger->setCountDimmed(parts_.logger->countDimmed() || loggerCount);
}

// The logger's count stays dimmed until it is shown again.
void InteractiveView::enableResults() {
    // Only the envelope and the comparator counts are brightened here; the logger flag set by
    // dimResults is left as it is.
    parts_.envelope->setDimmed(false);
    parts_.comparator->setCountsDimmed(false);
}

void InteractiveView::switchLoggerOff() {
    parts_.logger->switchOff();
}

void InteractiveView::showLoggerCount() {
    parts_.logger->showCount();
}

void InteractiveView::showEnvelopeTexts() {
    parts_.envelope->showTexts();
}

void InteractiveView::showClassCounts() {
    parts_.comparator->showClassCounts();
}

void InteractiveView::setChartAxis(double minimum, double maximum) {
    parts_.chart->showAxis(minimum, maximum);
}

void InteractiveView::appendChartPoint(const ChartPoint& point) {
    parts_.chart->append(point);
}

}  // namespace dlv
