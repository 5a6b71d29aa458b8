/*
 * Edits a copy of the comparator settings and shows the five class counters, in a dialog that
 * reaches the meter only through MeterHooks. Switching the number of limits or clearing the
 * counters runs its hook at once and then redisplays. OK first needs CheckLimitOrder to return 1
 * and then an apply hook that accepts. OpenComparatorPanel supplies hooks that run transfers on
 * the link and copy the returned counters into App().config.limits. After a cancel it restores the
 * meter only when something there was changed and the link is not lost.
 */
#include "app/ui/panels/comparator_panel.h"
#include "app/core/link.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/measurement_session.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/setting_box.h"
#include "config/send_comparator.h"
#include "config/value_text.h"
#include "platform/platform.h"

namespace dlv {

ComparatorPanel::ComparatorPanel(const LimitSettings& limits, int range, MeterHooks hooks,
                                 QWidget* parent)
    : QDialog(parent), limits_(limits), range_(range), hooks_(std::move(hooks)) {
    setObjectName("PANEL_COMPARATOR");
    setWindowTitle("Comparator");
    setModal(true);

    auto* settingsGroup = new QGroupBox("Comparator", this);
    on_ = new QCheckBox("On", settingsGroup);
    on_->setObjectName("COMPARATOR_ON");
    count_ =
        MakeSettingBox<QComboBox>(settingsGroup, "COMPARATOR_COUNT", hv7418::Setting::LimitCount);
    rel_ = new QCheckBox("On", settingsGroup);
    rel_->setObjectName("COMPARATOR_REL");
    fault_ =
        MakeSettingBox<QComboBox>(settingsGroup, "COMPARATOR_FAULT", hv7418::Setting::FaultMode);
    auto* settingsForm = new QFormLayout(settingsGroup);
    settingsForm->addRow("&Comparator:", on_);
    settingsForm->addRow("&Number of limits:", count_);
    settingsForm->addRow("&Relative (REL):", rel_);
    settingsForm->addRow("&Fault mode:", fault_);

    auto* limitGroup = new QGroupBox("Limits", this);
    unit_ = new QLabel(QString::fromStdString(LimitUnitText(range)), limitGroup);
    unit_->setObjectName("COMPARATOR_UNIT");
    // Limits are shown in display units for the current range, with the unit text above them;
    // LimitToDisplay and LimitFromDisplay convert in both directions.
    over_ = MakeLimitBox(limitGroup, "COMPARATOR_OVER", range);
    high_ = MakeLimitBox(limitGroup, "COMPARATOR_HIGH", range);
    low_ = MakeLimitBox(limitGroup, "COMPARATOR_LOW", range);
    under_ = MakeLimitBox(limitGroup, "COMPARATOR_UNDER", range);
    limitForm_ = new QFormLayout(limitGroup);
    limitForm_->addRow(unit_);
    limitForm_->addRow("&Over limit:", over_);
    limitForm_->addRow("&High limit:", high_);
    limitForm_->addRow("&Low limit:", low_);
    limitForm_->addRow("&Under limit:", under_);

    auto* counterGroup = new QGroupBox("Class counters", this);
    counterForm_ = new QFormLayout(counterGroup);
    const char* counterLabels[] = {"Under:", "Low:", "Pass:", "High:", "Over:"};
    for (std::size_t i = 0; i < counters_.size(); ++i) {
        counters_[i] = new QLineEdit(counterGroup);
        // The names run from COMPARATOR_CLASS_COUNT_1 to _5, under to over, in the same order as
        // classCount1 to classCount5.
        counters_[i]->setObjectName(QString("COMPARATOR_CLASS_COUNT_%1").arg(i + 1));
        counters_[i]->setReadOnly(true);
        // The counters are read-only and take no focus, so Tab passes over them.
        counters_[i]->setFocusPolicy(Qt::NoFocus);
        counters_[i]->setAlignment(Qt::AlignRight);
        counters_[i]->setMinimumWidth(90);
    }
    for (std::size_t i = counters_.size(); i-- > 0;)  // over at the top, like the limits
        counterForm_->addRow(counterLabels[i], counters_[i]);
    auto* clear = new QPushButton("Clear coun&ts", counterGroup);
    clear->setObjectName("COMPARATOR_CLEAR_COUNTS");
    // With auto-default off, the button does not become the default when focused, so Enter keeps
    // going to the dialog's default button.
    clear->setAutoDefault(false);
    counterForm_->addRow(clear);

    QDialogButtonBox* buttons = MakeButtonBox(this, "COMPARATOR_OK", "COMPARATOR_CANCEL");
    connect(buttons, &QDialogButtonBox::accepted, this, &ComparatorPanel::CB_Ok);

    auto* columns = new QHBoxLayout;
    columns->addWidget(limitGroup, 1);
    columns->addWidget(counterGroup);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settingsGroup);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    on_->setChecked(limits.limitCheckOn != 0);
    // Only a stored count of 4 selects the second count entry, and only fault mode 1 selects the
    // second fault entry; any other stored value selects the first.
    count_->setCurrentIndex(limits.limitCount == 4 ? 1 : 0);
    rel_->setChecked(limits.limitRel != 0);
    fault_->setCurrentIndex(limits.limitFault == 1 ? 1 : 0);
    showLimits(limits);
    showCounters();
    // showLimitCount works from the combo's item data, not from the stored count.
    showLimitCount(shownCount());

    connect(count_, &QComboBox::activated, this, &ComparatorPanel::CB_LimitCount);
    connect(clear, &QPushButton::clicked, this, &ComparatorPanel::CB_ClearCounts);
    ChainTabs({on_, count_, rel_, fault_, over_, high_, low_, under_, clear, OkButton(buttons),
               CancelButton(buttons)});
}

int ComparatorPanel::shownCount() const {
    // The count is the selected item's data, not its index.
    return count_->currentData().toInt();
}

void ComparatorPanel::showLimits(const LimitSettings& limits) {
    over_->setValue(LimitToDisplay(range_, limits.overLimit));
    high_->setValue(LimitToDisplay(range_, limits.highLimit));
    low_->setValue(LimitToDisplay(range_, limits.lowLimit));
    under_->setValue(LimitToDisplay(range_, limits.underLimit));
    unit_->setText(QString::fromStdString(LimitUnitText(range_)));
}

void ComparatorPanel::showCounters() {
    const LimitSettings& model = limits_;
    const int values[] = {model.classCount1, model.classCount2, model.classCount3,
                          model.classCount4, model.classCount5};
    for (std::size_t i = 0; i < counters_.size(); ++i)
        counters_[i]->setText(QString::number(values[i]));
}

void ComparatorPanel::showLimitCount(int count) {
    // Any count other than 2 shows four limits; a count of 2 hides the over and under limits and
    // their counters, and adjustSize refits the dialog to the rows that remain.
    const bool four = count != 2;
    limitForm_->setRowVisible(over_, four);
    limitForm_->setRowVisible(under_, four);
    counterForm_->setRowVisible(counters_[0], four);
    counterForm_->setRowVisible(counters_[4], four);
    adjustSize();
}

void ComparatorPanel::CB_LimitCount(int index) {
    const int count = count_->itemData(index).toInt();
    // The shown values are taken before the switch so that edits not yet sent are kept; the hook
    // may change them and the counters in limits_, and both are shown again.
    LimitSettings shown = values();
    if (hooks_.switchCount) hooks_.switchCount(count, shown, limits_);
    showLimitCount(count);
    showLimits(shown);
    showCounters();
}

void ComparatorPanel::CB_ClearCounts() {
    if (!AppPlatform().confirm("Confirm Clear", "Clear Counts?")) return;
    // Clearing uses the count now shown, which may differ from the stored one.
    if (hooks_.clearCounters) hooks_.clearCounters(shownCount(), limits_);
    showCounters();
    Session().announceModelReplaced();  // an open interactive panel shows the counters too
}

void ComparatorPanel::CB_Ok() {
    if (CheckLimitOrder(AppPlatform(), values()) != 1) return;  // stays open for a correction
    // Without an apply hook OK closes at once; an apply that returns false keeps the panel open.
    if (!hooks_.apply || hooks_.apply(values())) accept();
}

LimitSettings ComparatorPanel::values() const {
    // Starting from limits_ keeps the counters and any fields the panel has no control for, and
    // FormatLimitTexts is run on the new limits before they are returned.
    LimitSettings v = limits_;
    v.limitCheckOn = on_->isChecked() ? 1 : 0;
    v.limitCount = shownCount();
    v.limitRel = rel_->isChecked() ? 1 : 0;
    v.limitFault = fault_->currentData().toInt();
    v.overLimit = LimitFromDisplay(range_, over_->value());
    v.highLimit = LimitFromDisplay(range_, high_->value());
    v.lowLimit = LimitFromDisplay(range_, low_->value());
    v.underLimit = LimitFromDisplay(range_, under_->value());
    FormatLimitTexts(v);
    return v;
}

void OpenComparatorPanel(QWidget* parent) {
    LimitSettings& model = App().config.limits;
    // keepCounters copies only the five class counters into the model and leaves every other
    // stored setting as it was.
    auto keepCounters = [&model](const LimitSettings& counters) {
        model.classCount1 = counters.classCount1;
        model.classCount2 = counters.classCount2;
        model.classCount3 = counters.classCount3;
        model.classCount4 = counters.classCount4;
        model.classCount5 = counters.classCount5;
    };
    ComparatorPanel::MeterHooks hooks;
    // Whether the meter was changed while the panel is open (a switch sent at
    // once, an OK that reached it in part): only then does Cancel send the
    // model's limits back.
    bool touched = false;
    hooks.switchCount = [keepCounters, &touched, &model](int count, LimitSettings& shown,
                                                         LimitSettings& counters) {
        TransferContext context = ProgramTransferContext();
        Link().run([&] { SwitchLimitCount(context, count, shown, counters); });
        // The touched flag only ever turns on: switching from 2 to 4 and back to 2 leaves it true
        // even though the count matches the model again.
        touched = touched || count != model.limitCount;
        keepCounters(counters);
    };
    hooks.clearCounters = [keepCounters](int count, LimitSettings& counters) {
        TransferContext context = ProgramTransferContext();
        // Clearing counters never sets touched, so a cancel afterwards does not restore the
        // comparator.
        Link().run([&] { ClearLimitCounters(context, count, counters); });
        keepCounters(counters);
    };
    hooks.apply = [&model, &touched](const LimitSettings& edited) {
        return SendEditedGroup(model, edited, SendComparatorSettings, &touched);
    };
    ComparatorPanel panel(model, App().config.measurement.range, std::move(hooks), parent);
    if (panel.exec() == QDialog::Accepted) {
        // Accepting tells the session that the model was replaced, so other views such as the
        // summary show the new settings.
        Session().announceModelReplaced();
    } else if (touched && !LinkIsLost()) {
        TransferContext context = ProgramTransferContext();
        // RestoreComparator runs on the link with the model as stored, which the panel has changed
        // only in its counters.
        Link().run([&] { RestoreComparator(context, model); });
    }
}

}  // namespace dlv
