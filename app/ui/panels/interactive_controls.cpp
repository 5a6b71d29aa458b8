#include "app/ui/panels/interactive_controls.h"

#include <QComboBox>
#include <QLineEdit>

#include "app/core/app_state.h"
#include "platform/platform.h"

namespace dlv {

namespace {

const char* const RANGE_NAMES[] = {"Automatic",  "200 m\u03A9", "2 \u03A9",   "20 \u03A9",
                                   "200 \u03A9", "2 k\u03A9",   "20 k\u03A9", "200 k\u03A9"};

}  // namespace

TransferContext InteractiveContext() {
    AppState& app = App();
    return TransferContext{AppPlatform(), app.session, app.config, app.queryTimeEstimate};
}

QLineEdit* DisplayField(const char* name) {
    auto* edit = NamedControl(new QLineEdit, name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QComboBox* RangeSelector(const char* name, int first) {
    auto* box = NamedControl(new QComboBox, name);
    for (int i = first; i <= 7; ++i) box->addItem(QString::fromUtf8(RANGE_NAMES[i]), i);
    return box;
}

void SelectData(QComboBox* box, int value) {
    const int index = box->findData(value);
    if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace dlv
