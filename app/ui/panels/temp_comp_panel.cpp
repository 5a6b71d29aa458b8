/*
 * Runs a modal dialog that edits a copy of a temperature compensation group. The constructor
 * builds the coefficient list, the compensation switches and one group of controls per sensor
 * kind. It fills every control from `settings_` while `filling_` is raised, and only then binds
 * the controls, so later edits write straight into `settings_`. Coefficients and their selection
 * are kept apart in `working_` and `workingSelection_`; a coefficient changes only through the
 * right-click prompt, and `values()` lays both over a copy of `settings_`. OK hands `values()` to
 * the apply callback, which `OpenTempCompPanel` connects to sending the group to the meter.
 */
#include "app/ui/panels/temp_comp_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/app_state.h"
#include "app/core/measurement_session.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/setting_box.h"
#include "config/send_temperature.h"
#include "files/helpers.h"
#include "hv7418/temperature.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

namespace {

using hv7418::Setting;

// The coefficient list shows the register number at the left of each value;
// the entry's text stays the value alone.
class RegisterNumberDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the normal item first, then writes "n:" over its left edge, 6 pixels in, taking n
    // from `Qt::UserRole`. The value text is right-aligned, so the two do not overlap. A selected
    // row uses the highlighted-text colour so the number stays readable on the selection
    // background. `save`/`restore` keeps the pen change from reaching the items painted after this
    // one.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->setPen(selected ? option.palette.highlightedText().color()
                                 : option.palette.placeholderText().color());
        painter->drawText(option.rect.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QString("%1:").arg(index.data(Qt::UserRole).toInt()));
        painter->restore();
    }
};
// The answer length passed to the platform prompt when a coefficient is changed.
constexpr int COEFFICIENT_ANSWER_LENGTH = 10;

// A spin box made by `MakeSettingBox` for the given setting id, with the given object name.
QDoubleSpinBox* numeric(QWidget* parent, const char* name, Setting id) {
    return MakeSettingBox<QDoubleSpinBox>(parent, name, id);
}

}  // namespace

TempCompPanel::TempCompPanel(const TempCompSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName("PANEL_TEMP_COMP");
    setWindowTitle("Temperature compensation");
    setModal(true);

    // The coefficient list.
    auto* listGroup = new QGroupBox("Temperature &coefficients", this);
    coefficients_ = new QListWidget(listGroup);
    coefficients_->setObjectName("TEMP_COMP_COEFFICIENTS");
    coefficients_->setMinimumWidth(140);
    coefficients_->setItemDelegate(new RegisterNumberDelegate(coefficients_));
    // `working_` is indexed by coefficient number from 1 to `TEMP_COEFFICIENTS`, and slot 0 is
    // never used. List row r holds coefficient r+1, and `UserRole` stores the number so a row maps
    // back to it.
    for (int n = 1; n <= TEMP_COEFFICIENTS; ++n) {
        working_[static_cast<std::size_t>(n)] = settings.coefficient[static_cast<std::size_t>(n)];
        auto* item = new QListWidgetItem(QString::number(working_[static_cast<std::size_t>(n)]));
        item->setData(Qt::UserRole, n);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        coefficients_->addItem(item);
    }
    // The selected coefficient is the one the meter compensates with after
    // OK: the panel says so, and which one that is.
    auto* listHint = new QLabel(
        "The selected coefficient is\nthe one the meter uses.\nRight click: change its value.",
        listGroup);
    listHint->setObjectName("TEMP_COMP_COEFFICIENTS_HINT");
    inUse_ = new QLabel(listGroup);
    inUse_->setObjectName("TEMP_COMP_IN_USE");
    inUse_->setWordWrap(true);
    auto* listLayout = new QVBoxLayout(listGroup);
    listLayout->addWidget(coefficients_);
    listLayout->addWidget(inUse_);
    listLayout->addWidget(listHint);

    // Compensation settings.
    auto* settingsGroup = new QGroupBox("Compensation", this);
    on_ = new QCheckBox("On", settingsGroup);
    on_->setObjectName("TEMP_COMP_ON");
    reference_ = numeric(settingsGroup, "TEMP_COMP_REFERENCE", Setting::ReferenceTemperature);
    sensor_ = MakeSettingBox<QComboBox>(settingsGroup, "TEMP_COMP_SENSOR", Setting::TempSource);
    auto* settingsForm = new QFormLayout(settingsGroup);
    settingsForm->addRow("Compensation st&ate:", on_);
    settingsForm->addRow("&Reference temperature:", reference_);
    settingsForm->addRow("&Sensor:", sensor_);

    // Manual temperature.
    manualGroup_ = new QGroupBox("Manual temperature", this);
    manualGroup_->setObjectName("TEMP_COMP_MANUAL_GROUP");
    manual_ = numeric(manualGroup_, "TEMP_COMP_MANUAL", Setting::ManualTemperature);
    auto* manualForm = new QFormLayout(manualGroup_);
    manualForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    manualForm->addRow("&Temperature:", manual_);

    // PT100 scaling.
    pt100Group_ = new QGroupBox("PT100 scaling", this);
    pt100Group_->setObjectName("TEMP_COMP_PT100_GROUP");
    auto* pt100Form = new QFormLayout(pt100Group_);
    pt100Form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // All three boxes share the `Pt100Scaling` setting and differ only in the index of
    // `pt100Scaling` they edit.
    const char* pt100Names[] = {"TEMP_COMP_PT100_1", "TEMP_COMP_PT100_2", "TEMP_COMP_PT100_3"};
    for (std::size_t i = 0; i < pt100_.size(); ++i) {
        pt100_[i] = numeric(pt100Group_, pt100Names[i], Setting::Pt100Scaling);
        auto* label = new QLabel(QString("Value &%1:").arg(i + 1), pt100Group_);
        label->setBuddy(pt100_[i]);
        pt100Form->addRow(label, pt100_[i]);
    }

    // Voltage or current input scaling: signal value to temperature.
    signalGroup_ = new QGroupBox("Input scaling", this);
    signalGroup_->setObjectName("TEMP_COMP_SIGNAL_GROUP");
    auto* signalLayout = new QVBoxLayout(signalGroup_);
    const char* decorNames[] = {"TEMP_COMP_SIGNAL_DECOR_1", "TEMP_COMP_SIGNAL_DECOR_2"};
    const char* signalNames[] = {"TEMP_COMP_SIGNAL_1", "TEMP_COMP_SIGNAL_2"};
    const char* unitNames[] = {"TEMP_COMP_UNIT_1", "TEMP_COMP_UNIT_2"};
    const char* valueNames[] = {"TEMP_COMP_VALUE_1", "TEMP_COMP_VALUE_2"};
    // Two rows, each pairing a signal value with a temperature. The signal boxes start with the
    // voltage setting; `RefreshTempCompPanel` later sets their range, unit and label for the
    // chosen sensor.
    for (std::size_t i = 0; i < 2; ++i) {
        signalDecor_[i] = new QFrame(signalGroup_);
        signalDecor_[i]->setObjectName(decorNames[i]);
        signalDecor_[i]->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(signalDecor_[i]);
        signalLabel_[i] = new QLabel(signalDecor_[i]);
        signalLabel_[i]->setMinimumWidth(24);
        signal_[i] = numeric(signalDecor_[i], signalNames[i], Setting::VoltageInput);
        signal_[i]->setSuffix({});  // the unit of the input stands beside it
        signalLabel_[i]->setBuddy(signal_[i]);
        unit_[i] = new QLabel(signalDecor_[i]);
        unit_[i]->setObjectName(unitNames[i]);
        unit_[i]->setMinimumWidth(24);
        value_[i] = numeric(signalDecor_[i], valueNames[i], Setting::ScaledTemperature);
        row->addWidget(signalLabel_[i]);
        row->addWidget(signal_[i]);
        row->addWidget(unit_[i]);
        row->addWidget(new QLabel("→", signalDecor_[i]));
        row->addWidget(value_[i]);
        signalLayout->addWidget(signalDecor_[i]);
    }

    QDialogButtonBox* buttons = MakeButtonBox(this, "TEMP_COMP_OK", "TEMP_COMP_CANCEL");
    // Without an apply callback OK closes at once. Otherwise the panel closes only when the
    // callback returns true, so a failed send leaves the panel open with its edits intact.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!apply_ || apply_(values())) accept();
    });

    auto* right = new QVBoxLayout;
    right->addWidget(settingsGroup);
    right->addWidget(manualGroup_);
    right->addWidget(pt100Group_);
    right->addWidget(signalGroup_);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addWidget(listGroup);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // Every control starts from the group, hidden ones too, so that OK gives
    // back what it did not show.
    filling_ = true;
    on_->setChecked(settings.tcOn != 0);
    reference_->setValue(settings.referenceTemperature);
    ShowChoice(sensor_, settings.sensor);
    manual_->setValue(settings.manualTemperature);
    for (std::size_t i = 0; i < pt100_.size(); ++i) pt100_[i]->setValue(settings.pt100Scaling[i]);
    // A stored selection outside 1..`TEMP_COEFFICIENTS`, such as 0, falls back to 1. The list is
    // not yet connected to `CB_TempCoefficients`, so `setCurrentRow` does not change the
    // selection, and `showInUse` is called directly instead.
    workingSelection_ =
        settings.selectedCoefficient >= 1 && settings.selectedCoefficient <= TEMP_COEFFICIENTS
            ? settings.selectedCoefficient
            : 1;
    openedSelection_ = workingSelection_;
    coefficients_->setCurrentRow(workingSelection_ - 1);
    showInUse();
    filling_ = false;
    // Shows only the chosen sensor's group. The input-scaling boxes get their values only here,
    // because the input scaling depends on the sensor.
    RefreshTempCompPanel();

    // Each control writes its own field of the edited group at once; a sensor
    // change then shows the controls of that sensor, filled from the group.
    connect(coefficients_, &QListWidget::currentRowChanged, this,
            &TempCompPanel::CB_TempCoefficients);
    BindSwitch(on_, settings_.tcOn, filling_);
    BindReal(reference_, settings_.referenceTemperature, filling_);
    BindChoice(sensor_, settings_.sensor, filling_, [this] { RefreshTempCompPanel(); });
    BindReal(manual_, settings_.manualTemperature, filling_);
    for (std::size_t i = 0; i < pt100_.size(); ++i)
        BindReal(pt100_[i], settings_.pt100Scaling[i], filling_);
    // The scaling array holds the two signals at indices 0 and 1 and the two temperatures at 2 and
    // 3. For example, `value_[1]` writes index 3.
    for (std::size_t i = 0; i < 2; ++i) {
        connect(signal_[i], &QDoubleSpinBox::valueChanged, this,
                [this, i](double v) { storeScaling(i, v); });
        connect(value_[i], &QDoubleSpinBox::valueChanged, this,
                [this, i](double v) { storeScaling(i + 2, v); });
    }
    OnRightClick(coefficients_, [this] { ChangeTempCoefficient(); });

    ChainTabs({coefficients_, on_, reference_, sensor_, manual_, pt100_[0], pt100_[1], pt100_[2],
               signal_[0], value_[0], signal_[1], value_[1], OkButton(buttons),
               CancelButton(buttons)});
}

// Ignores changes made by the panel itself. It writes into the voltage or current scaling
// according to the current sensor; any other sensor stores nothing.
void TempCompPanel::storeScaling(std::size_t index, double value) {
    if (filling_) return;
    if (settings_.sensor == hv7418::TEMP_SOURCE_VOLTAGE) settings_.voltageScaling[index] = value;
    if (settings_.sensor == hv7418::TEMP_SOURCE_CURRENT) settings_.currentScaling[index] = value;
}

void TempCompPanel::RefreshTempCompPanel() {
    const int sensor = settings_.sensor;
    // A sensor outside the known range leaves the controls as they are.
    if (sensor < hv7418::TEMP_SOURCE_MANUAL || sensor > hv7418::TEMP_SOURCE_CURRENT) return;
    // `setRange` and `setValue` below emit `valueChanged`. With `filling_` raised, `storeScaling`
    // and the bindings do not write those values back into `settings_`.
    filling_ = true;
    const bool manual = sensor == hv7418::TEMP_SOURCE_MANUAL;
    const bool pt100 = sensor == hv7418::TEMP_SOURCE_PT100;
    const bool input = !manual && !pt100;

    manualGroup_->setVisible(manual);
    manual_->setVisible(manual);
    pt100Group_->setVisible(pt100);
    for (auto* box : pt100_) box->setVisible(pt100);
    signalGroup_->setVisible(input);
    for (std::size_t i = 0; i < 2; ++i) {
        signalDecor_[i]->setVisible(input);
        signal_[i]->setVisible(input);
        unit_[i]->setVisible(input);
        value_[i]->setVisible(input);
    }

    if (manual) {
        manual_->setValue(settings_.manualTemperature);
    } else if (pt100) {
        for (std::size_t i = 0; i < pt100_.size(); ++i)
            pt100_[i]->setValue(settings_.pt100Scaling[i]);
    } else {
        const bool voltage = sensor == hv7418::TEMP_SOURCE_VOLTAGE;
        const auto& scaling = voltage ? settings_.voltageScaling : settings_.currentScaling;
        const hv7418::MeterSetting& signal =
            hv7418::Meter_Setting(voltage ? Setting::VoltageInput : Setting::CurrentInput);
        for (std::size_t i = 0; i < 2; ++i) {
            unit_[i]->setText(QString::fromUtf8(signal.unit));
            signalLabel_[i]->setText(QString(voltage ? "U%1" : "I%1").arg(i + 1));
            // The range is set before the value, so the stored value is not clamped to the range
            // of the sensor shown before.
            signal_[i]->setRange(signal.lowest, signal.highest);
            signal_[i]->setValue(scaling[i]);
            value_[i]->setValue(scaling[i + 2]);
        }
    }
    filling_ = false;
    // Resizes the dialog to fit the groups that are now visible.
    adjustSize();
}

// A row with no item, such as -1 when the list has no current row, leaves the selection unchanged;
// the in-use label is refreshed either way.
void TempCompPanel::CB_TempCoefficients(int row) {
    if (QListWidgetItem* item = coefficients_->item(row))
        workingSelection_ = item->data(Qt::UserRole).toInt();
    showInUse();
}

// For example, opening with 3 and selecting 5 shows "In use after OK: coefficient 5 (now 3)".
void TempCompPanel::showInUse() {
    inUse_->setText(workingSelection_ == openedSelection_
                        ? QString("In use: coefficient %1").arg(workingSelection_)
                        : QString("In use after OK: coefficient %1 (now %2)")
                              .arg(workingSelection_)
                              .arg(openedSelection_));
}

// Acts on the row of the working selection, number minus 1. An answer that is empty after trimming
// blanks changes nothing.
void TempCompPanel::ChangeTempCoefficient() {
    QListWidgetItem* item = coefficients_->item(workingSelection_ - 1);
    if (item == nullptr) return;
    Platform& platform = AppPlatform();
    std::string answer = platform.prompt(
        "Change Temperature Coefficient",
        hv7418::textnum::format("The temperature coefficient stored in the register is\n\n%s\n\n"
                                "To change the coefficient, enter a new value below.\n\n"
                                "Press <ESC> to cancel.",
                                stdText(item->text()).c_str()),
        COEFFICIENT_ANSWER_LENGTH);
    TrimBlanks(answer);
    if (answer.empty()) return;

    // A text that is not a number as a whole is refused like one out of range.
    std::size_t consumed = 0;
    // `leadingReal` reports how many characters it read. For "12x", 2 characters are read out of
    // 3, so the answer is refused.
    const double x = hv7418::textnum::leadingReal(answer, consumed);
    if (consumed != answer.size() || !std::isfinite(x) ||
        !hv7418::Meter_SettingTakes(Setting::CoefficientValue, x)) {
        platform.message(TITLE_ERROR,
                         "Value must be between -99,999 and 99,999.\n\nNo changes were made.");
        return;
    }
    // The working value drops the fraction toward zero: "-3.9" stores -3. The list entry shows the
    // answer as typed.
    working_[static_cast<std::size_t>(workingSelection_)] = static_cast<int>(std::trunc(x));
    item->setText(qText(answer));
}

// Starts from the edited group and overwrites the selection and coefficients
// 1..`TEMP_COEFFICIENTS`; coefficient slot 0 is carried over as it was in `settings_`.
TempCompSettings TempCompPanel::values() const {
    TempCompSettings v = settings_;
    v.selectedCoefficient = workingSelection_;
    for (int n = 1; n <= TEMP_COEFFICIENTS; ++n)
        v.coefficient[static_cast<std::size_t>(n)] = working_[static_cast<std::size_t>(n)];
    return v;
}

// The panel edits a copy of `App().config.tempComp`. Each OK sends through `SendEditedGroup`,
// which is handed the `touched` flag.
void OpenTempCompPanel(QWidget* parent) {
    TempCompPanel panel(App().config.tempComp, parent);
    bool touched = false;
    panel.setApply([&touched](const TempCompSettings& edited) {
        return SendEditedGroup(App().config.tempComp, edited, SendTempCompSettings, &touched);
    });
    // Reached by Cancel, by closing the window, or after failed OKs. If `touched` was set,
    // `SendModelBack` sends the stored group again.
    if (panel.exec() != QDialog::Accepted) {
        // The model stayed as it was; a failed OK may have changed the meter in part.
        if (touched) SendModelBack(App().config.tempComp, SendTempCompSettings);
        return;
    }
    // Reached only when an OK's send succeeded and closed the panel.
    Session().announceModelReplaced();
}

}  // namespace dlv
