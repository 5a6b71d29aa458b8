/*
 * Implements the panel's small builders: a focusless read-only display, a range selector and
 * selecting a combo item by its data.
 */
#include "app/ui/panels/interactive_controls.h"

#include <QComboBox>
#include <QLineEdit>

#include "app/ui/panels/panel_parts.h"

namespace dlv {

QLineEdit* DisplayField(const char* name) {
    auto* edit = NamedControl(new QLineEdit, name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QComboBox* RangeSelector(const char* name, int first) {
    // Only first == 0 matters; any nonzero first gives the same box.
    return MakeRangeBox(nullptr, name, first == 0);
}

void SelectData(QComboBox* box, int value) {
    const int index = box->findData(value);
    if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace dlv
