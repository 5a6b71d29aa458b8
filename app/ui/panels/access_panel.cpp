/*
 * Shows one check box per entry of AccessFlagTable, each bound to an AccessRights field through
 * the table's pointer to member, and builds the edited rights from the boxes on OK.
 * OpenAccessPanel connects OK to SendEditedGroup. When the panel ends without OK after the meter
 * was touched, it sends the stored model back.
 */
#include "app/ui/panels/access_panel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <string_view>

#include "app/core/app_state.h"
#include "app/ui/panels/panel_parts.h"
#include "config/send_access.h"
#include "platform/platform.h"

namespace dlv {

namespace {

// The label of the switch of each "acc:" keyword.
struct SwitchText {
    const char* keyword;
    const char* text;
};
constexpr SwitchText SWITCH_TEXTS[] = {
    {"meas", "&Measurement"},
    {"expr", "Math e&xpression"},
    {"lim:conf", "&Limit configuration"},
    {"lim:eval", "Limit e&valuation"},
    {"prin", "&Printer"},
    {"comp", "&Temperature compensation"},
    {"comm", "&Communication"},
    {"mem", "Setting memor&y"},
    {"scal", "&Scaling"},
    {"dat", "&Data logger"},
    {"env:eval", "&Envelope evaluation"},
    {"env:conf", "Envelope co&nfiguration"},
    {"cont", "Contin&uous measurement"},
    {"stat", "St&atistics"},
    {"reg", "&Register outputs"},
    {"date", "Date and t&ime"},
    {"fast", "&Fast measurement"},
    {"cal", "Cali&bration"},
    {"manr", "Manual ran&ge"},
};

// A keyword missing from SWITCH_TEXTS is shown as the bare keyword, with no mnemonic.
QString switchText(const char* keyword) {
    for (const SwitchText& s : SWITCH_TEXTS) {
        if (std::string_view(s.keyword) == keyword) return s.text;
    }
    return keyword;
}

// The control of a keyword: "ACCESS_" and the keyword in capitals, ":" as "_".
QString switchName(const char* keyword) {
    // For example, "lim:conf" gives "ACCESS_LIM_CONF" and "cal" gives "ACCESS_CAL", the name the
    // constructor looks up to attach the calibration notice.
    return "ACCESS_" + QString(keyword).toUpper().replace(':', '_');
}

// The boxes fill a column of 10 rows before starting the next column, so index 12 lands in row 2
// of column 1.
constexpr int SWITCH_ROWS = 10;

}  // namespace

AccessPanel::AccessPanel(const AccessRights& access, QWidget* parent)
    : QDialog(parent), access_(access) {
    setObjectName("PANEL_ACCESS");
    setWindowTitle("Front-panel access");
    setModal(true);

    auto* group = new QGroupBox("Accessible at the meter's front panel", this);
    auto* grid = new QGridLayout(group);
    const auto& table = AccessFlagTable();
    for (std::size_t i = 0; i < flags_.size(); ++i) {
        flags_[i] = new QCheckBox(switchText(table[i].keyword), group);
        flags_[i]->setObjectName(switchName(table[i].keyword));
        flags_[i]->setToolTip(QString("acc:") + table[i].keyword);
        // Each table entry names its AccessRights field as a pointer to member, and any nonzero
        // value shows as checked.
        flags_[i]->setChecked(access.*(table[i].flag) != 0);
        const int index = static_cast<int>(i);
        grid->addWidget(flags_[i], index % SWITCH_ROWS, index / SWITCH_ROWS);
    }
    QDialogButtonBox* buttons = MakeButtonBox(this, "ACCESS_OK", "ACCESS_CANCEL");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Without an apply function OK just closes; with one, a false result keeps the panel open
        // for another try.
        if (!apply_ || apply_(values())) accept();
    });
    // After the last box, Tab moves to OK and then to Cancel.
    QWidget::setTabOrder(flags_.back(), OkButton(buttons));
    QWidget::setTabOrder(OkButton(buttons), CancelButton(buttons));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    connect(findChild<QCheckBox*>("ACCESS_CAL"), &QCheckBox::toggled, this,
            &AccessPanel::CB_CalibrationAccess);
}

// Only switching the box on shows the notice; switching it off is silent.
void AccessPanel::CB_CalibrationAccess(bool on) {
    // A notice with one button under the question title; nothing is asked.
    if (on)
        AppPlatform().message(TITLE_QUESTION,
                              "Attention:\n\nYou give access to the calibration menu.");
}

AccessRights AccessPanel::values() const {
    // Starting from the stored rights leaves every field the table does not cover unchanged.
    AccessRights v = access_;
    const auto& table = AccessFlagTable();
    for (std::size_t i = 0; i < flags_.size(); ++i)
        v.*(table[i].flag) = flags_[i]->isChecked() ? 1 : 0;
    return v;
}

void OpenAccessPanel(QWidget* parent) {
    AccessPanel panel(App().config.access, parent);
    // The touched flag is handed to SendEditedGroup and records whether an OK attempt changed the
    // meter; only then does an end without OK send App().config.access back.
    bool touched = false;
    panel.setApply([&touched](const AccessRights& edited) {
        return SendEditedGroup(App().config.access, edited, SendAccessSettings, &touched);
    });
    if (panel.exec() != QDialog::Accepted && touched)
        SendModelBack(App().config.access, SendAccessSettings);
}

}  // namespace dlv
