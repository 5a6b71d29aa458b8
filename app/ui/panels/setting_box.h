#pragma once
// The controls of the meter's settings, made from the driver's table of the
// settings (hv7418/settings.h), so that every control offers what the meter
// takes: a number box gets the row's limits, its decimals and its unit as
// suffix; a choice box gets the row's choices (their labels, valued by the
// setting's values, as ShowChoice and ChosenValue read them); a text field
// gets the row's length.

#include "hv7418/settings.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace dlv {

// MakeSettingBox<QSpinBox> for an integer row, <QDoubleSpinBox> for a real
// row, <QComboBox> for a choice (or a switch with words), <QLineEdit> for a
// text row; name is the control's objectName.
template <class Box>
Box* MakeSettingBox(QWidget* parent, const char* name, hv7418::Setting id);

template <>
QSpinBox* MakeSettingBox<QSpinBox>(QWidget* parent, const char* name, hv7418::Setting id);
template <>
QDoubleSpinBox* MakeSettingBox<QDoubleSpinBox>(QWidget* parent, const char* name,
                                               hv7418::Setting id);
template <>
QComboBox* MakeSettingBox<QComboBox>(QWidget* parent, const char* name, hv7418::Setting id);
template <>
QLineEdit* MakeSettingBox<QLineEdit>(QWidget* parent, const char* name, hv7418::Setting id);

// A comparator limit in the unit the limits show in for the measuring range
// (config/value_text.h: mΩ, Ω or kΩ): the limit row's bounds converted into
// that unit, its decimals, the unit as suffix.
QDoubleSpinBox* MakeLimitBox(QWidget* parent, const char* name, int range);

}  // namespace dlv
