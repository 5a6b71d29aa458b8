/*
 * Builds Qt input controls from a row of the meter's settings table, fetched by Meter_Setting.
 * Number boxes get the row's range, decimals and unit. Combo boxes get the row's labelled choices.
 * Text fields get the row's maximum length. MakeLimitBox starts from the LimitValue row, then
 * replaces the range and unit with those of the given measuring range.
 */
#include "app/ui/panels/setting_box.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "config/value_text.h"

namespace dlv {

namespace {

QString Suffix(const char* unit) {
    // An empty unit gives no suffix. Any other unit gets a leading space, so "V" becomes " V".
    return unit[0] == '\0' ? QString() : QString(" ") + QString::fromUtf8(unit);
}

}  // namespace

template <>
QSpinBox* MakeSettingBox<QSpinBox>(QWidget* parent, const char* name, hv7418::Setting id) {
    const hv7418::MeterSetting& row = hv7418::Meter_Setting(id);
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // The bounds are truncated to int by the cast.
    box->setRange(static_cast<int>(row.lowest), static_cast<int>(row.highest));
    box->setSuffix(Suffix(row.unit));
    return box;
}

template <>
QDoubleSpinBox* MakeSettingBox<QDoubleSpinBox>(QWidget* parent, const char* name,
                                               hv7418::Setting id) {
    const hv7418::MeterSetting& row = hv7418::Meter_Setting(id);
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // The decimals first: the range is rounded to them.
    box->setDecimals(row.decimals);
    box->setRange(row.lowest, row.highest);
    box->setSuffix(Suffix(row.unit));
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(120);
    return box;
}

template <>
QComboBox* MakeSettingBox<QComboBox>(QWidget* parent, const char* name, hv7418::Setting id) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const hv7418::SettingChoice& choice : hv7418::Meter_Setting(id).choices)
        box->addItem(QString::fromUtf8(choice.label), choice.value);
    return box;
}

template <>
QLineEdit* MakeSettingBox<QLineEdit>(QWidget* parent, const char* name, hv7418::Setting id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // For a text row, the row's highest value is the maximum length.
    edit->setMaxLength(static_cast<int>(hv7418::Meter_Setting(id).highest));
    return edit;
}

QDoubleSpinBox* MakeLimitBox(QWidget* parent, const char* name, int range) {
    const hv7418::MeterSetting& row = hv7418::Meter_Setting(hv7418::Setting::LimitValue);
    auto* box = MakeSettingBox<QDoubleSpinBox>(parent, name, hv7418::Setting::LimitValue);
    // The range and suffix set by MakeSettingBox are replaced here; the row's decimals stay. This
    // range is also rounded to those decimals.
    box->setRange(LimitToDisplay(range, row.lowest), LimitToDisplay(range, row.highest));
    box->setSuffix(QString(" ") + QString::fromUtf8(LimitUnitLabel(range)));
    box->setMinimumWidth(150);
    return box;
}

}  // namespace dlv
