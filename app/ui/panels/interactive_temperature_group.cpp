/*
 * Shows temperature compensation: the on switch, the sensor name, and the reference and manual or
 * measured temperatures. Any edit sends all three entries together through onEntries, and the
 * result is read back from App().config.tempComp. Row visibility, the temperature label and
 * editability all depend on the model's sensor code, where 0 selects the manual entry.
 * updateEnables keeps the last lock state so onEntries can reapply it after a send.
 */
#include "app/ui/panels/interactive_temperature_group.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/ui/panels/interactive_controls.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/setting_box.h"
#include "config/interactive_settings.h"

namespace dlv {

namespace {

// Indexed by the model's sensor code 0 to 3. refresh shows an empty field for any other code.
const char* const SENSOR_NAMES[] = {"MAN", "PT100", "UINP", "IINP"};

}  // namespace

InteractiveTemperatureGroup::InteractiveTemperatureGroup(QWidget* parent)
    : QGroupBox("Temperature compensation", parent) {
    form_ = new QFormLayout(this);
    tcOn_ = NamedControl(new QCheckBox("Co&mpensation on"), "INTERACTIVE_TC_ON");
    tcSensor_ = DisplayField("INTERACTIVE_TC_SENSOR");
    tcReference_ = MakeSettingBox<QDoubleSpinBox>(nullptr, "INTERACTIVE_TC_REFERENCE",
                                                  hv7418::Setting::ReferenceTemperature);
    temperature_ = MakeSettingBox<QDoubleSpinBox>(nullptr, "INTERACTIVE_TEMPERATURE",
                                                  hv7418::Setting::ManualTemperature);
    // Typing fires no valueChanged per keystroke. Each box sends only on editingFinished.
    for (QDoubleSpinBox* box : {tcReference_, temperature_}) box->setKeyboardTracking(false);
    tcExtra1_ = NamedControl(new QLabel("Sensor:"), "INTERACTIVE_TC_EXTRA_1");
    tcExtra2_ = NamedControl(new QLabel("Ref.Temp.:"), "INTERACTIVE_TC_EXTRA_2");
    temperatureLabel_ = new QLabel("Man.Temp.:");
    temperatureLabel_->setBuddy(temperature_);
    form_->addRow(tcOn_);
    form_->addRow(tcExtra1_, tcSensor_);
    form_->addRow(tcExtra2_, tcReference_);
    form_->addRow(temperatureLabel_, temperature_);

    // All three controls share onEntries, because ApplyTempCompEntries always sends the switch and
    // both temperatures as one set.
    connect(tcOn_, &QCheckBox::clicked, this, [this] { onEntries(); });
    connect(tcReference_, &QDoubleSpinBox::editingFinished, this, [this] { onEntries(); });
    connect(temperature_, &QDoubleSpinBox::editingFinished, this, [this] { onEntries(); });
}

void InteractiveTemperatureGroup::refresh(const DeviceConfig& config) {
    const TempCompSettings& t = config.tempComp;
    temperature_->setValue(t.manualTemperature);
    tcReference_->setValue(t.referenceTemperature);
    tcOn_->setChecked(t.tcOn != 0);
    tcSensor_->setText(t.sensor >= 0 && t.sensor <= 3 ? SENSOR_NAMES[t.sensor] : "");
    showRows(t.tcOn != 0);
}

void InteractiveTemperatureGroup::showTemperature(double celsius) {
    temperature_->setValue(celsius);
}

// The label text comes from the global model's sensor, not from the on argument. Sensor 0 reads
// "Man.Temp." and every other sensor "Meas.Temp.".
void InteractiveTemperatureGroup::showRows(bool on) {
    form_->setRowVisible(tcSensor_, on);
    form_->setRowVisible(tcReference_, on);
    form_->setRowVisible(temperature_, on);
    const bool manual = App().config.tempComp.sensor == 0;
    temperatureLabel_->setText(manual ? "Man.Temp.:" : "Meas.Temp.:");
}

// The lock is stored so that onEntries can reapply it later.
void InteractiveTemperatureGroup::updateEnables(bool locked) {
    locked_ = locked;
    tcOn_->setEnabled(!locked_);
    tcReference_->setEnabled(!locked_);
    const bool manual = App().config.tempComp.sensor == 0;
    // The temperature box accepts typing only with sensor 0 while unlocked. Traced: manual and
    // unlocked is enabled; manual and locked is disabled; another sensor unlocked is disabled and
    // read-only; another sensor locked is enabled but still read-only.
    temperature_->setReadOnly(!manual || locked_);
    temperature_->setEnabled(manual ? !locked_ : locked_);
}

void InteractiveTemperatureGroup::showModel() {
    const TempCompSettings& t = App().config.tempComp;
    tcOn_->setChecked(t.tcOn != 0);
    tcReference_->setValue(t.referenceTemperature);
    // With another sensor the box keeps whatever showTemperature last put in it.
    if (t.sensor == 0) temperature_->setValue(t.manualTemperature);
}

void InteractiveTemperatureGroup::onEntries() {
    const bool on = tcOn_->isChecked();
    const double reference = tcReference_->value();
    const double manual = temperature_->value();
    // TempCompEntriesChange compares the entries with the model. Focus leaving an unchanged box
    // therefore sends nothing.
    if (!TempCompEntriesChange(App().config.tempComp, on, reference, manual)) {
        return;  // focus left without a change
    }
    SendAtOnce(
        [&](TransferContext& c) {
            return ApplyTempCompEntries(c, on, reference, manual) != TempCompEntriesResult::Failed;
        },
        [this] { showModel(); });
    // The rows and enables follow the model, not the checkbox, since the send may have left tcOn
    // unchanged.
    showRows(App().config.tempComp.tcOn != 0);
    updateEnables(locked_);
}

}  // namespace dlv
