/*
 * Builds the "Measurement" form and turns each user edit into one immediate send to the meter
 * through SendAtOnce, with a second lambda that puts the control back to what the shared model
 * App().config then holds. refresh fills every control from a DeviceConfig, and the panel calls
 * updateEnables with its lock state and the math expression. Results that other parts of the panel
 * need, such as the range, the math choice and a recording request, leave only as signals.
 * Recording start and stop go through the export panel and the link, and Session's
 * recordingChanged keeps the record switch in step.
 */
#include "app/ui/panels/interactive_measurement_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/link.h"
#include "app/core/measurement_session.h"
#include "app/core/recording.h"
#include "app/ui/panels/ascii_export_panel.h"
#include "app/ui/panels/interactive_controls.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/setting_box.h"
#include "app/ui/panels/store_activate_panel.h"
#include "config/measurement_rules.h"

namespace dlv {

// Both range rows are added here, the selector and the read-only 20 mV field. refresh then shows
// exactly one of them, depending on the model's voltage limit.
InteractiveMeasurementGroup::InteractiveMeasurementGroup(QWidget* parent)
    : QGroupBox("Measurement", parent) {
    form_ = new QFormLayout(this);
    range_ = RangeSelector("INTERACTIVE_RANGE", 0);
    range20mV_ = DisplayField("INTERACTIVE_RANGE_20MV");
    range20mV_->setText(QString::fromUtf8("200 m\u03A9 (20 mV limit)"));
    autoLow_ = RangeSelector("INTERACTIVE_AUTO_RANGE_LOW", 1);
    autoHigh_ = RangeSelector("INTERACTIVE_AUTO_RANGE_HIGH", 1);
    math_ = MakeSettingBox<QComboBox>(nullptr, "INTERACTIVE_MATH", hv7418::Setting::MathFunction);
    reference_ = MakeSettingBox<QDoubleSpinBox>(nullptr, "INTERACTIVE_REFERENCE",
                                                hv7418::Setting::ReferenceValue);
    // With keyboard tracking off, Qt emits valueChanged only when typing ends. The send itself
    // hangs on editingFinished further down.
    reference_->setKeyboardTracking(false);
    continuous_ = NamedControl(new QCheckBox("Co&ntinuous"), "INTERACTIVE_CONTINUOUS");
    load_ = DisplayField("INTERACTIVE_LOAD");
    voltageLimit_ = DisplayField("INTERACTIVE_VOLTAGE_LIMIT");
    record_ = NamedControl(new QCheckBox("Rec&ord values"), "INTERACTIVE_RECORD");
    deviceSettings_ =
        NamedControl(new QPushButton("D&evice settings..."), "INTERACTIVE_DEVICE_SETTINGS");

    // The buddy makes the label's &-mnemonic move focus to its field. The labels without an
    // ampersand have no shortcut.
    auto addRow = [this](const char* text, QWidget* field) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        form_->addRow(label, field);
    };
    addRow("&Range:", range_);
    addRow("Range:", range20mV_);
    addRow("Auto lo&w:", autoLow_);
    addRow("Au&to high:", autoHigh_);
    addRow("M&ath:", math_);
    addRow("Re&ference:", reference_);
    addRow("Load:", load_);
    addRow("Voltage limit:", voltageLimit_);
    form_->addRow(continuous_);
    form_->addRow(record_);
    form_->addRow(deviceSettings_);

    // clicked and activated fire only on user action, not on setChecked or setCurrentIndex.
    // refresh and the show-model lambdas can therefore set controls without sending anything back
    // to the meter.
    connect(record_, &QCheckBox::clicked, this, [this](bool on) { onRecordSwitch(on); });
    // The recalled setup reaches the panel through modelReplaced.
    connect(deviceSettings_, &QPushButton::clicked, this,
            [this] { OpenStoreActivatePanel(window()); });
    connect(continuous_, &QCheckBox::clicked, this, [this](bool on) { onContinuous(on); });
    connect(range_, &QComboBox::activated, this, [this](int index) { onRange(index); });
    connect(autoLow_, &QComboBox::activated, this, [this] { onAutoRange(); });
    connect(autoHigh_, &QComboBox::activated, this, [this] { onAutoRange(); });
    connect(math_, &QComboBox::activated, this, [this](int index) { onMath(index); });
    connect(reference_, &QDoubleSpinBox::editingFinished, this, [this] { onReference(); });
    // A recording stopped elsewhere, for example when the panel closes, unticks the switch here
    // too.
    connect(&Session(), &MeasurementSession::recordingChanged, this,
            [this](bool on) { record_->setChecked(on); });
}

// The form is driven by model codes: load 1 shows "inductive" and anything else "real".
// voltageLimit20mV 1 swaps the range selector for the fixed 20 mV display.
void InteractiveMeasurementGroup::refresh(const DeviceConfig& config) {
    const MeasurementSettings& m = config.measurement;
    load_->setText(m.load == 1 ? "inductive" : "real");
    voltageLimit_->setText(m.voltageLimit20mV == 1 ? "20 mV" : "off");
    form_->setRowVisible(range20mV_, m.voltageLimit20mV == 1);
    form_->setRowVisible(range_, m.voltageLimit20mV != 1);
    continuous_->setChecked(m.continuous != 0);
    SelectData(range_, m.range);
    SelectData(autoLow_, m.autoRangeLow);
    SelectData(autoHigh_, m.autoRangeHigh);
    // Only math indices 0 to 2 exist in the combo box, so a model value such as 5 is shown as
    // index 0.
    showMath(m.mathExpression >= 0 && m.mathExpression <= 2 ? m.mathExpression : 0);
    reference_->setValue(m.referenceValue);
    showAutoRangeRows(m.range);
}

void InteractiveMeasurementGroup::updateEnables(bool locked, int mathExpression) {
    const bool operable = !locked;
    for (QWidget* w : std::initializer_list<QWidget*>{continuous_, range_, math_, autoLow_,
                                                      autoHigh_, deviceSettings_}) {
        w->setEnabled(operable);
    }
    // The reference box is usable only with math expression 1.
    reference_->setEnabled(operable && mathExpression == 1);
    // Recording takes the display text of OHM values only.
    record_->setEnabled(operable && mathExpression == 0);
}

int InteractiveMeasurementGroup::range() const {
    // Returns the item's data, the meter's range code, not the combo box's row index.
    return range_->currentData().toInt();
}

void InteractiveMeasurementGroup::showMath(int mathExpression) {
    math_->setCurrentIndex(mathExpression);
}

void InteractiveMeasurementGroup::showRecording(bool on) {
    record_->setChecked(on);
}

void InteractiveMeasurementGroup::showAutoRangeRows(int range) {
    // The auto-range limits matter only for range code 0, so their rows are hidden for every other
    // range.
    form_->setRowVisible(autoLow_, range == 0);
    form_->setRowVisible(autoHigh_, range == 0);
}

void InteractiveMeasurementGroup::onRecordSwitch(bool on) {
    if (!on) {
        // The tick on the link may be writing a line: the file closes between two.
        Link().run([] { StopRecording(); });
        return;
    }
    // The export panel, the file dialog and the remark prompt; anything but
    // a running recording leaves the switch off.
    if (OpenRecordingExport(window()) != 1) record_->setChecked(Session().recording());
    emit recordAsked();
}

// Each control is sent at once and shows the model before and after: the new
// value once the meter has it, else what the model kept.
void InteractiveMeasurementGroup::onContinuous(bool on) {
    const int value = on ? 1 : 0;
    SendAtOnce([value](TransferContext& c) { return ChangeContinuous(c, value) == 1; },
               [this] { continuous_->setChecked(App().config.measurement.continuous != 0); });
}

void InteractiveMeasurementGroup::onRange(int index) {
    const int range = range_->itemData(index).toInt();
    // A failed send falls back to 200 mOhm.
    SendAtOnce([range](TransferContext& c) { return ChangeRange(c, range) == 1; },
               [this] {
                   const MeasurementSettings& m = App().config.measurement;
                   SelectData(range_, m.range);
                   showAutoRangeRows(m.range);
               });
    // Emitted after the send whatever its outcome. The panel then reads range(), which by now
    // shows the model's range, including a fallback.
    emit rangeChanged();
}

void InteractiveMeasurementGroup::onAutoRange() {
    // Both limits are read on either box's change, because ChangeAutoRangeLimits always sends the
    // pair together.
    const int low = autoLow_->currentData().toInt();
    const int high = autoHigh_->currentData().toInt();
    // An invalid pair has been reset.
    SendAtOnce([low, high](TransferContext& c) { return ChangeAutoRangeLimits(c, low, high) == 1; },
               [this] {
                   const MeasurementSettings& m = App().config.measurement;
                   SelectData(autoLow_, m.autoRangeLow);
                   SelectData(autoHigh_, m.autoRangeHigh);
               });
}

void InteractiveMeasurementGroup::onMath(int index) {
    // Sent before the transfer, so the panel can hide the chart for index 1 or 2 first.
    emit mathChosen(index);
    SendAtOnce([index](TransferContext& c) { return ChangeMathExpression(c, index) == 1; },
               [this] { showMath(App().config.measurement.mathExpression); });
    // Carries the model's expression after the send, not index. After a failed send this is the
    // previous value, and the panel sets its enables from it.
    emit mathChanged(App().config.measurement.mathExpression);
}

void InteractiveMeasurementGroup::onReference() {
    const double ohms = reference_->value();
    if (ohms == App().config.measurement.referenceValue) {
        return;  // focus left without a change
    }
    SendAtOnce([ohms](TransferContext& c) { return ChangeReferenceValue(c, ohms) == 1; },
               [this] { reference_->setValue(App().config.measurement.referenceValue); });
}

}  // namespace dlv
