#pragma once
// PANEL_INTERACTIVE: the working surface for measuring from the PC. A
// non-modal child window of PANEL_MAIN that shows the measured value large,
// the strip chart with the comparator limits, the most used measurement
// settings and the states and results of the comparator, envelope, data
// logger, temperature compensation and the meter's printer.
//
// The measurement itself is the loop of app/core (Loop()); the panel drives
// it from its two timers and the start/stop switch and shows what the loop
// reports through its view (interactive_view.h). The chart pane and the
// groups are their own widgets (interactive_*.h). Every meter command goes
// through config/. Every control carries its INTERACTIVE_... name as
// objectName.

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

#include "app/core/measurement_loop.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace dlv {

class StripChart;
class InteractiveChartPane;
class InteractiveComparatorGroup;
class InteractiveEnvelopeGroup;
class InteractiveLoggerGroup;
class InteractiveMeasurementGroup;
class InteractiveTemperatureGroup;
class InteractiveView;

class InteractivePanel final : public QWidget {
  public:
    explicit InteractivePanel(QWidget* parent);
    ~InteractivePanel() override;

    // RefreshInteractivePanel: every control from the device model.
    void refresh();
    // SetChart(on/off): the chart shown with its axis and traces, or hidden.
    void setChart(bool on);
    // Rebuild the block list at the next refresh (a loaded configuration).
    void requestBlockListRebuild();
    // The y-axis bounds entered into INTERACTIVE_CHART_MIN and _MAX (applied
    // only when the minimum lies below the maximum).
    void setChartBounds(double minimum, double maximum);

    StripChart* chart() const;

    // What the loop's view (interactive_view.h) asks of the panel itself.
    // INTERACTIVE_VALUE.
    void showValue(const std::string& text);
    // INTERACTIVE_START_STOP switched off.
    void switchStartStopOff();
    // INTERACTIVE_WORKING lit with the label "Working", or dark.
    void setWorking(bool on);
    void startTemperatureTimer();
    // The measurement settings as indicators (true) or operable again.
    void lockSettings(bool locked);

  protected:
    // The window's close box closes like INTERACTIVE_CLOSE.
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void connectControls();

    // CB_STARTorSTOP through the loop; the switch then shows its state.
    void startOrStop(bool on);
    // CB_INTERACTIVE.
    void onClose();
    void onPrinterSwitch(bool on);
    void onChartSwitch(bool on);

    void updateEnables();
    void updateStartStopText();
    void showWorking();

    QLabel* value_ = nullptr;
    static constexpr int VALUE_REPAINT_MS = 40;
    QElapsedTimer valuePainted_;  // since the display was last painted at once
    QPushButton* startStop_ = nullptr;
    QLabel* working_ = nullptr;
    QCheckBox* outputCycle_ = nullptr;
    QTimer* measTimer_ = nullptr;
    QTimer* tempTimer_ = nullptr;
    QCheckBox* printerOn_ = nullptr;
    QPushButton* close_ = nullptr;

    InteractiveChartPane* chartPane_ = nullptr;
    InteractiveMeasurementGroup* measurement_ = nullptr;
    InteractiveComparatorGroup* comparator_ = nullptr;
    InteractiveEnvelopeGroup* envelope_ = nullptr;
    InteractiveLoggerGroup* logger_ = nullptr;
    InteractiveTemperatureGroup* temperature_ = nullptr;
    std::unique_ptr<InteractiveView> view_;
    // view_ as the loop on the link's thread reaches it.
    std::unique_ptr<MeasurementView> linkView_;

    bool locked_ = false;
    bool closing_ = false;
    bool workingOn_ = false;
};

// OpenInteractivePanel: creates and shows the panel beside the menu (at most
// one; the menu entry is dimmed while it is open). Returns it.
InteractivePanel* OpenInteractivePanel(QWidget* parent);
// The open panel, or nullptr.
InteractivePanel* CurrentInteractivePanel();
// RefreshInteractivePanel and SetChart on the open panel (nothing when closed).
void RefreshInteractivePanel();
void SetChart(bool on);

}  // namespace dlv
