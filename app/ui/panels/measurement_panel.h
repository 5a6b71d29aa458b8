#pragma once
// PANEL_MEAS_CONFIG: every measurement setting of the meter in one dialog.
// It edits a copy of the measurement settings (values() gives them back) and
// keeps the controls consistent while the user edits: the auto-range limit
// selectors only with automatic ranging, the 20 mV limit only with real load
// and the 200 mOhm range, the reference only with the DELTA expression. The
// dialog makes no driver call: OK hands the settings to the apply function
// (OpenMeasurementPanel sends them) and closes only when it succeeded.

#include <QDialog>
#include <functional>

#include "config/device_config.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QSpinBox;

namespace dlv {

class MeasurementPanel final : public QDialog {
  public:
    // Called by OK with the edited settings; true closes the panel.
    using Apply = std::function<bool(const MeasurementSettings&)>;

    explicit MeasurementPanel(const MeasurementSettings& settings, QWidget* parent = nullptr);

    void setApply(Apply apply) { apply_ = std::move(apply); }
    // The settings as edited so far.
    MeasurementSettings values() const;

  private:
    void showSettings();  // every control from edited_, without reacting to it
    void showRules();     // visibility and dimming from edited_

    void CB_AutoRange();
    void CB_Range();
    void CB_Math();
    void CB_Load();
    void CB_VoltageLimit();
    void CB_Sequence();
    void CB_Ok();

    MeasurementSettings edited_;
    Apply apply_;
    bool showing_ = false;  // the panel sets its controls: no reaction

    QFormLayout* rangeForm_;
    QFormLayout* conditionsForm_;
    QFormLayout* displayForm_;
    QComboBox* range_;
    QComboBox* autoRangeLow_;
    QComboBox* autoRangeHigh_;
    QLabel* limitNote_;
    QComboBox* load_;
    QCheckBox* voltageLimit_;
    QCheckBox* continuous_;
    QSpinBox* averageCount_;
    QComboBox* averageMode_;
    QComboBox* nplc_;
    QComboBox* sequence_;
    QLabel* sequenceView_;
    QComboBox* math_;
    QDoubleSpinBox* reference_;
    QComboBox* resolution_;
    QDialogButtonBox* buttons_;
};

// The menu's measurement entry: runs PANEL_MEAS_CONFIG on the program's
// measurement settings. OK stores them and sends them to the meter (the
// panel stays open while the send fails) and refreshes an open interactive
// panel: 0. Cancel sends nothing and keeps only the range, auto-range,
// load, 20 mV limit and sequence changes in the model: -1.
int OpenMeasurementPanel(QWidget* parent);

}  // namespace dlv
