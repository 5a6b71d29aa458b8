#pragma once
// Small builders and helpers shared by the parts of the interactive panel
// (interactive_panel.h): named controls, read-only displays, the range
// selectors and the program's transfer context for the panel's sends.

#include <QString>

#include "config/transfer.h"

class QComboBox;
class QLineEdit;

namespace dlv {

// The widget with its INTERACTIVE_... name as objectName.
template <typename T>
T* NamedControl(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// A read-only line that takes no focus: a display of the model.
QLineEdit* DisplayField(const char* name);

// A range selector with the ranges first..7 (0 automatic), each item's data
// its range index.
QComboBox* RangeSelector(const char* name, int first);

// Selects the item whose data is value (left as it is when none has it).
void SelectData(QComboBox* box, int value);

}  // namespace dlv
