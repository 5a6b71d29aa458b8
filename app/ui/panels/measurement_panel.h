#pragma once
// PANEL_MEAS_CONFIG: every measurement setting of the meter in one dialog.
// It edits one record, a copy of the measurement settings (values() gives it
// back): each control writes its own field the moment it changes, and the
// rules refill only the controls they force, keeping them consistent: the auto-range limit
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
    void showForced();    // the controls the rules force (range, auto-range, load, 20 mV)
    void showRules();     // visibility and dimming from edited_

    void CB_AutoRange();
    void CB_Load();
    void CB_VoltageLimit();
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
// measurement settings. OK sends them to the meter and stores them in the
// model once sent (the panel stays open while the send fails, a lost link is
// marked) and refreshes an open interactive panel: 0. Cancel leaves the model
// as it was (after a failed OK the model's settings go back to the meter): -1.
int OpenMeasurementPanel(QWidget* parent);

}  // namespace dlv
