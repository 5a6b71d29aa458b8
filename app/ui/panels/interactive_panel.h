#pragma once
// PANEL_INTERACTIVE: the working surface for measuring from the PC. A
// non-modal child window of PANEL_MAIN that shows the measured value large,
// the strip chart with the comparator limits, the most used measurement
// settings and the states and results of the comparator, envelope, data
// logger, temperature compensation and the meter's printer.
//
// The measurement itself is the loop of app/core (Loop()); the panel drives
// it from its two timers and the start/stop switch and shows what the loop
// reports (MeasurementView). Every meter command goes through config/.
// Every control carries its INTERACTIVE_... name as objectName.

#include <QWidget>

#include "app/core/measurement_loop.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace dlv {

class StripChart;
struct TransferContext;

class InteractivePanel final : public QWidget, public MeasurementView {
  public:
    explicit InteractivePanel(QWidget* parent);
    ~InteractivePanel() override;

    // RefreshInteractivePanel: every control from the device model.
    void refresh();
    // SetChart(on/off): the chart shown with its axis and traces, or hidden.
    void setChart(bool on);
    // Rebuild the block list at the next refresh (a loaded configuration).
    void requestBlockListRebuild() { rebuildForLoad_ = true; }
    // The y-axis bounds entered into INTERACTIVE_CHART_MIN and _MAX (applied
    // only when the minimum lies below the maximum).
    void setChartBounds(double minimum, double maximum);

    StripChart* chart() const { return chart_; }

    // MeasurementView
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

  protected:
    // The window's close box closes like INTERACTIVE_CLOSE.
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    QGroupBox* buildMeasurementGroup();
    QGroupBox* buildComparatorGroup();
    QGroupBox* buildEnvelopeGroup();
    QGroupBox* buildLoggerGroup();
    QGroupBox* buildTemperatureGroup();
    void connectControls();

    // CB_STARTorSTOP through the loop; the switch then shows its state.
    void startOrStop(bool on);
    // CB_INTERACTIVE.
    void onClose();
    void onLoggerSwitch(bool on);
    void onComparatorSwitch(bool on);
    void onEnvelopeSwitch(bool on);
    void onPrinterSwitch(bool on);
    void onRemark();
    void onRecordSwitch(bool on);
    void onPrintChart();
    void onChartBounds();
    // The measurement-setting controls.
    void onChartSwitch(bool on);
    void onContinuous(bool on);
    void onRange(int index);
    void onAutoRange();
    void onMath(int index);
    void onReference();
    void onLoggerBlock(int index);
    // Right click on the block selector; click on the count text.
    void onRenameBlock();
    void onBlockSize();
    void onEnvelopeClear();
    void onTempComp();

    void rebuildBlockList();
    void updateEnables();
    void updateStartStopText();
    void showWorking();
    void showLimitRows(bool fourLimits);
    void showTemperatureRows(bool on);
    // The chart's y-axis and the bound fields by the range selector.
    void applyChartAxis();

    QLabel* value_ = nullptr;
    QPushButton* startStop_ = nullptr;
    QLabel* working_ = nullptr;
    QCheckBox* outputCycle_ = nullptr;
    QTimer* measTimer_ = nullptr;
    QTimer* tempTimer_ = nullptr;
    StripChart* chart_ = nullptr;
    QCheckBox* chartOn_ = nullptr;
    QDoubleSpinBox* chartMin_ = nullptr;
    QDoubleSpinBox* chartMax_ = nullptr;
    QPushButton* printChart_ = nullptr;
    QPushButton* remark_ = nullptr;
    QCheckBox* record_ = nullptr;
    QCheckBox* continuous_ = nullptr;
    QComboBox* range_ = nullptr;
    QLineEdit* range20mV_ = nullptr;
    QComboBox* autoLow_ = nullptr;
    QComboBox* autoHigh_ = nullptr;
    QComboBox* math_ = nullptr;
    QDoubleSpinBox* reference_ = nullptr;
    QLineEdit* load_ = nullptr;
    QLineEdit* voltageLimit_ = nullptr;
    QPushButton* deviceSettings_ = nullptr;
    QCheckBox* comparatorOn_ = nullptr;
    QLineEdit* limitText_[4] = {};   // over, high, low, under
    QLineEdit* classCount_[5] = {};  // 1..5
    QLabel* classLabel_[5] = {};
    QCheckBox* envelopeOn_ = nullptr;
    QLineEdit* envelope_[3] = {};
    QPushButton* envelopeClear_ = nullptr;
    QCheckBox* loggerOn_ = nullptr;
    QComboBox* loggerBlock_ = nullptr;
    QPushButton* loggerCount_ = nullptr;
    QCheckBox* tcOn_ = nullptr;
    QLineEdit* tcSensor_ = nullptr;
    QDoubleSpinBox* tcReference_ = nullptr;
    QDoubleSpinBox* temperature_ = nullptr;
    QLabel* tcExtra1_ = nullptr;
    QLabel* tcExtra2_ = nullptr;
    QCheckBox* printerOn_ = nullptr;
    QPushButton* close_ = nullptr;

    QLabel* temperatureLabel_ = nullptr;
    QLabel* limitLabel_[4] = {};  // labels of the over and under limit rows at 0 and 3

    QFormLayout* measurementForm_ = nullptr;
    QFormLayout* temperatureForm_ = nullptr;

    bool rebuildForOpen_ = true;
    bool rebuildForLoad_ = false;
    bool locked_ = false;
    bool envelopeDimmed_ = false;
    bool classCountsDimmed_ = false;
    bool loggerCountDimmed_ = false;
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
