#pragma once
// The "Measurement" group of the interactive panel: range (or the 20 mV
// range display), the automatic-range limits, the math expression and its
// reference, load and voltage limit, continuous, the record switch and the
// stored device settings. Its rules and sends are the measurement settings
// panel's (config/measurement_rules.h); the group shows the model after each.

#include <QGroupBox>

#include "config/device_config.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace dlv {

class InteractiveMeasurementGroup final : public QGroupBox {
    Q_OBJECT

  public:
    explicit InteractiveMeasurementGroup(QWidget* parent = nullptr);

    // Every control from the model.
    void refresh(const DeviceConfig& config);
    // Operable while no measurement runs; the reference with DELTA only, the
    // record switch with OHM only.
    void updateEnables(bool locked, int mathExpression);
    // The range index the selector shows.
    int range() const;
    void showMath(int mathExpression);
    void showRecording(bool on);

  signals:
    // The range was changed on the meter (the chart's axis follows).
    void rangeChanged();
    // A math expression was chosen; before and after it is sent.
    void mathChosen(int index);
    void mathChanged(int index);
    // A recording was asked for (the chart's label follows the remark).
    void recordAsked();

  private:
    void onContinuous(bool on);
    void onRange(int index);
    void onAutoRange();
    void onMath(int index);
    void onReference();
    void onRecordSwitch(bool on);
    void showAutoRangeRows(int range);

    QFormLayout* form_ = nullptr;
    QCheckBox* continuous_ = nullptr;
    QComboBox* range_ = nullptr;
    QLineEdit* range20mV_ = nullptr;
    QComboBox* autoLow_ = nullptr;
    QComboBox* autoHigh_ = nullptr;
    QComboBox* math_ = nullptr;
    QDoubleSpinBox* reference_ = nullptr;
    QLineEdit* load_ = nullptr;
    QLineEdit* voltageLimit_ = nullptr;
    QCheckBox* record_ = nullptr;
    QPushButton* deviceSettings_ = nullptr;
};

}  // namespace dlv
