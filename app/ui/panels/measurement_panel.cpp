/*
 * Builds the measurement-settings dialog around edited_, a copy of the settings it is given. Each
 * control is bound to one field of edited_. When the auto-range pair, the load or the 20 mV limit
 * changes, KeepAutoRangePair, ChooseLoad or ChooseVoltageLimit correct edited_, and showForced
 * copies the corrected fields back into the controls while showing_ is set. showRules sets which
 * rows show and which controls are enabled from edited_. OK checks the pair again, then calls the
 * apply function that OpenMeasurementPanel sets to send over the model's settings. On cancel after
 * any send, OpenMeasurementPanel sends the model back.
 */
#include "app/ui/panels/measurement_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "app/core/app_state.h"
#include "app/core/measurement_session.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/setting_box.h"
#include "config/measurement_rules.h"
#include "config/send_measurement.h"
#include "config/transfer.h"
#include "platform/platform.h"

namespace dlv {

namespace {

using hv7418::Setting;

// The second display of the sequence: the meter's keyword beside the entry
// that gives its meaning, as "Standard (stan)" reads in one entry of the
// integration time. An entry that is the keyword itself (no words are known
// for "nonc" and "onec") is not repeated beside it.
QString SequenceKeyword(int sequence) {
    // Meter_SettingChoice may return null for an unknown sequence; that case and an entry whose
    // label equals its word both give an empty string, which clears the label.
    const hv7418::SettingChoice* choice =
        hv7418::Meter_SettingChoice(Setting::MeasuringMode, sequence);
    if (choice == nullptr || QString(choice->label) == choice->word) return {};
    return QString("(%1)").arg(choice->word);
}

QComboBox* selector(QWidget* parent, const char* name, Setting id) {
    return MakeSettingBox<QComboBox>(parent, name, id);
}
void select(QComboBox* box, int value) {
    ShowChoice(box, value);
}

// A form row whose label carries the mnemonic and names the field as buddy.
void addRow(QFormLayout* form, const char* label, QWidget* field, QWidget* buddy = nullptr) {
    // The label belongs to the form's parent widget. A separate buddy lets the mnemonic focus a
    // field inside a composite row.
    auto* text = new QLabel(QString::fromUtf8(label), form->parentWidget());
    text->setBuddy(buddy != nullptr ? buddy : field);
    form->addRow(text, field);
}

QFormLayout* group(QVBoxLayout* into, QWidget* parent, const char* title) {
    // The group box belongs to the dialog and the form is installed on it; the returned form
    // receives the rows.
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    auto* form = new QFormLayout(box);
    into->addWidget(box);
    return form;
}

}  // namespace

MeasurementPanel::MeasurementPanel(const MeasurementSettings& settings, QWidget* parent)
    : QDialog(parent), edited_(settings) {
    setObjectName("PANEL_MEAS_CONFIG");
    setWindowTitle("Measurement settings");
    setModal(true);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);

    rangeForm_ = group(layout, this, "Range");
    range_ = MakeRangeBox(this, "MEAS_CONFIG_RANGE", true);
    autoRangeLow_ = MakeRangeBox(this, "MEAS_CONFIG_AUTO_RANGE_LOW", false);
    autoRangeHigh_ = MakeRangeBox(this, "MEAS_CONFIG_AUTO_RANGE_HIGH", false);
    limitNote_ = new QLabel("The 20 mV limit measures with real load in the 200 mΩ range.", this);
    limitNote_->setObjectName("MEAS_CONFIG_LIMIT_NOTE");
    limitNote_->setWordWrap(true);
    addRow(rangeForm_, "&Range:", range_);
    addRow(rangeForm_, "Auto-range &from:", autoRangeLow_);
    addRow(rangeForm_, "Auto-range &to:", autoRangeHigh_);
    rangeForm_->addRow(limitNote_);

    conditionsForm_ = group(layout, this, "Measuring conditions");
    load_ = selector(this, "MEAS_CONFIG_LOAD", Setting::LoadType);
    voltageLimit_ = new QCheckBox("On", this);
    voltageLimit_->setObjectName("MEAS_CONFIG_VOLTAGE_LIMIT");
    continuous_ = new QCheckBox("On", this);
    continuous_->setObjectName("MEAS_CONFIG_CONTINUOUS");
    nplc_ = selector(this, "MEAS_CONFIG_NPLC", Setting::IntegrationTime);
    sequence_ = selector(this, "MEAS_CONFIG_SEQUENCE", Setting::MeasuringMode);
    sequenceView_ = new QLabel(this);
    sequenceView_->setObjectName("MEAS_CONFIG_SEQUENCE_VIEW");
    sequenceView_->setMinimumWidth(40);
    auto* sequenceRow = new QWidget(this);
    auto* sequenceLayout = new QHBoxLayout(sequenceRow);
    sequenceLayout->setContentsMargins(0, 0, 0, 0);
    sequenceLayout->addWidget(sequence_, 1);
    sequenceLayout->addWidget(sequenceView_);
    addRow(conditionsForm_, "&Load:", load_);
    addRow(conditionsForm_, "20 m&V limit:", voltageLimit_);
    addRow(conditionsForm_, "C&ontinuous:", continuous_);
    addRow(conditionsForm_, "&Integration time:", nplc_);
    // The row is a container holding the combo and the keyword label, so sequence_ is the buddy
    // and Alt+Q focuses the combo, not the container.
    addRow(conditionsForm_, "Measure se&quence:", sequenceRow, sequence_);

    QFormLayout* averaging = group(layout, this, "Averaging");
    averageCount_ =
        MakeSettingBox<QSpinBox>(this, "MEAS_CONFIG_AVERAGE_COUNT", Setting::AveragingCount);
    averageMode_ = selector(this, "MEAS_CONFIG_AVERAGE_MODE", Setting::AveragingMode);
    addRow(averaging, "Average &count:", averageCount_);
    addRow(averaging, "Average &mode:", averageMode_);

    displayForm_ = group(layout, this, "Display");
    math_ = selector(this, "MEAS_CONFIG_MATH", Setting::MathFunction);
    reference_ =
        MakeSettingBox<QDoubleSpinBox>(this, "MEAS_CONFIG_REFERENCE", Setting::ReferenceValue);
    reference_->setMinimumWidth(140);
    resolution_ = selector(this, "MEAS_CONFIG_RESOLUTION", Setting::Resolution);
    addRow(displayForm_, "Mat&h expression:", math_);
    addRow(displayForm_, "R&eference:", reference_);
    addRow(displayForm_, "Re&solution:", resolution_);

    buttons_ = MakeButtonBox(this, "MEAS_CONFIG_OK", "MEAS_CONFIG_CANCEL");
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(ScrollingBody(body), 1);
    outer->addWidget(buttons_);

    ChainTabs({range_, autoRangeLow_, autoRangeHigh_, load_, voltageLimit_, continuous_, nplc_,
               sequence_, averageCount_, averageMode_, math_, reference_, resolution_,
               OkButton(buttons_), CancelButton(buttons_)});

    // The controls are filled before any binding exists, so this first fill neither writes back
    // into edited_ nor runs a rule.
    showSettings();
    showRules();

    // Each control writes its own field of the edited record at once; the
    // rules then refill only the controls they force.
    BindChoice(autoRangeLow_, edited_.autoRangeLow, showing_, [this] { CB_AutoRange(); });
    BindChoice(autoRangeHigh_, edited_.autoRangeHigh, showing_, [this] { CB_AutoRange(); });
    BindChoice(range_, edited_.range, showing_, [this] { showRules(); });
    BindChoice(math_, edited_.mathExpression, showing_, [this] { showRules(); });
    BindChoice(load_, edited_.load, showing_, [this] { CB_Load(); });
    BindChoice(sequence_, edited_.measureSequence, showing_, [this] { showRules(); });
    BindSwitch(voltageLimit_, edited_.voltageLimit20mV, showing_, [this] { CB_VoltageLimit(); });
    // These bindings have no callback: no rule or row visibility reads these fields.
    BindSwitch(continuous_, edited_.continuous, showing_);
    BindNumber(averageCount_, edited_.averageCount, showing_);
    BindChoice(averageMode_, edited_.averageMode, showing_);
    BindChoice(nplc_, edited_.nplcSetting, showing_);
    BindReal(reference_, edited_.referenceValue, showing_);
    BindChoice(resolution_, edited_.resolution, showing_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &MeasurementPanel::CB_Ok);
}

MeasurementSettings MeasurementPanel::values() const {
    return edited_;
}

void MeasurementPanel::showSettings() {
    showForced();  // the fields a rule may force, then the others
    // showForced has already set and cleared showing_, so it is set again for the remaining
    // controls.
    showing_ = true;
    continuous_->setChecked(edited_.continuous != 0);
    averageCount_->setValue(edited_.averageCount);
    select(averageMode_, edited_.averageMode);
    select(nplc_, edited_.nplcSetting);
    select(sequence_, edited_.measureSequence);
    select(math_, edited_.mathExpression);
    reference_->setValue(edited_.referenceValue);
    select(resolution_, edited_.resolution);
    showing_ = false;
}

void MeasurementPanel::showRules() {
    const bool limit20mV = edited_.voltageLimit20mV != 0;
    // The 20 mV limit fixes the 200 mOhm range: no range choice meanwhile.
    rangeForm_->setRowVisible(range_, !limit20mV);
    // The auto-range rows show only when range is 0 and the limit is off. For example, range 0
    // with the limit on hides all three range rows and shows the note instead.
    rangeForm_->setRowVisible(autoRangeLow_, edited_.range == 0 && !limit20mV);
    rangeForm_->setRowVisible(autoRangeHigh_, edited_.range == 0 && !limit20mV);
    rangeForm_->setRowVisible(limitNote_, limit20mV);
    load_->setEnabled(!limit20mV);
    // The limit switch is disabled while load is 1, and the load selector while the limit is on,
    // so each blocks the other only in the state that forces it.
    voltageLimit_->setEnabled(edited_.load != 1);
    // The reference is enabled only while mathExpression is 1.
    reference_->setEnabled(edited_.mathExpression == 1);
    const int sequence = edited_.measureSequence;
    sequenceView_->setText(SequenceKeyword(sequence));
}

void MeasurementPanel::showForced() {
    showing_ = true;
    select(range_, edited_.range);
    select(autoRangeLow_, edited_.autoRangeLow);
    select(autoRangeHigh_, edited_.autoRangeHigh);
    select(load_, edited_.load);
    voltageLimit_->setChecked(edited_.voltageLimit20mV != 0);
    showing_ = false;
}

void MeasurementPanel::CB_AutoRange() {
    // On a false result the forced controls are refilled from edited_, so they show whatever the
    // rule left in it.
    if (!KeepAutoRangePair(AppPlatform(), edited_)) showForced();
}

void MeasurementPanel::CB_Load() {
    // ChooseLoad gets the load the binding has just written and may change other fields. The
    // forced controls are therefore refilled and the rows recomputed.
    ChooseLoad(edited_, edited_.load);
    showForced();
    showRules();
}

void MeasurementPanel::CB_VoltageLimit() {
    // As with the load, the limit rule may change range or load, so both refreshes follow.
    ChooseVoltageLimit(edited_, edited_.voltageLimit20mV);
    showForced();
    showRules();
}

void MeasurementPanel::CB_Ok() {
    // The pair is checked again at OK, since it can be invalid without the last change having gone
    // through CB_AutoRange; on false the panel stays open.
    if (!KeepAutoRangePair(AppPlatform(), edited_)) {
        showForced();
        return;
    }
    // Without an apply function the panel accepts at once; an apply that returns false keeps it
    // open for another try.
    if (!apply_ || apply_(edited_)) accept();
}

int OpenMeasurementPanel(QWidget* parent) {
    MeasurementPanel panel(App().config.measurement, parent);
    // Captured by reference and set by SendEditedGroup through its pointer whenever it sent
    // anything, so a cancel after a failed OK knows to restore the meter.
    bool touched = false;
    panel.setApply([&touched](const MeasurementSettings& edited) {
        return SendEditedGroup(App().config.measurement, edited, SendMeasurementSettings, &touched);
    });
    if (panel.exec() != QDialog::Accepted) {
        // The model stayed as it was; a failed OK may have changed the meter in part.
        if (touched) SendModelBack(App().config.measurement, SendMeasurementSettings);
        return -1;
    }
    // The interactive panel shows the settings afresh.
    if (Session().interactivePanelOpen()) Session().announceModelReplaced();
    return 0;
}

}  // namespace dlv
