/*
 * Builds the comparator group and mirrors the model's switch, limit texts and class counters in
 * it. With anything other than four limits, showLimitRows hides the outer limit rows and the outer
 * classes. A click on the switch sends the change through SendAtOnce. If the meter refuses it
 * during a measurement, the user is told. If the change is taken during a measurement, the
 * counters are dimmed and, when switching off, the limits are re-read at stop. Only an accepted
 * switch emits switched.
 */
#include "app/ui/panels/interactive_comparator_group.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/measurement_loop.h"
#include "app/ui/panels/interactive_controls.h"
#include "app/ui/panels/panel_parts.h"
#include "config/interactive_settings.h"
#include "platform/platform.h"

namespace dlv {

namespace {

// Shown when ApplyComparatorSwitch answers Refused.
constexpr const char* MEASURING_TITLE = "Currently Measuring";
constexpr const char* MEASURING_TEXT =
    "Changes on this item cannot be made while the device is in measurement mode.";

}  // namespace

InteractiveComparatorGroup::InteractiveComparatorGroup(QWidget* parent)
    : QGroupBox("Comparator", parent) {
    auto* grid = new QGridLayout(this);
    comparatorOn_ = NamedControl(new QCheckBox("Com&parator on"), "INTERACTIVE_COMPARATOR_ON");
    grid->addWidget(comparatorOn_, 0, 0, 1, 4);
    const char* limitNames[4] = {"INTERACTIVE_OVER_LIMIT", "INTERACTIVE_HIGH_LIMIT",
                                 "INTERACTIVE_LOW_LIMIT", "INTERACTIVE_UNDER_LIMIT"};
    const char* limitLabels[4] = {"Over:", "High:", "Low:", "Under:"};
    for (int i = 0; i < 4; ++i) {
        limitText_[i] = DisplayField(limitNames[i]);
        limitLabel_[i] = new QLabel(limitLabels[i]);
    }
    const char* countNames[5] = {"INTERACTIVE_CLASS_COUNT_1", "INTERACTIVE_CLASS_COUNT_2",
                                 "INTERACTIVE_CLASS_COUNT_3", "INTERACTIVE_CLASS_COUNT_4",
                                 "INTERACTIVE_CLASS_COUNT_5"};
    const char* countLabels[5] = {"Under", "Low", "Pass", "High", "Over"};
    // Index i holds class i+1: 0 is Under and 4 is Over, in the same order as
    // classCount1..classCount5 in showClassCounts.
    for (int i = 0; i < 5; ++i) {
        classCount_[i] = DisplayField(countNames[i]);
        classCount_[i]->setAlignment(Qt::AlignRight);
        classCount_[i]->setMaximumWidth(80);
        classLabel_[i] = new QLabel(countLabels[i]);
    }
    // Rows from the top class down: the limit between two classes sits
    // between their counters.
    grid->addWidget(limitLabel_[0], 1, 0);
    grid->addWidget(limitText_[0], 1, 1);
    grid->addWidget(classLabel_[4], 1, 2);
    grid->addWidget(classCount_[4], 1, 3);
    grid->addWidget(limitLabel_[1], 2, 0);
    grid->addWidget(limitText_[1], 2, 1);
    grid->addWidget(classLabel_[3], 2, 2);
    grid->addWidget(classCount_[3], 2, 3);
    // Pass has no limit beside it: row 3 holds only the middle class, between the high limit in
    // row 2 and the low limit in row 4.
    grid->addWidget(classLabel_[2], 3, 2);
    grid->addWidget(classCount_[2], 3, 3);
    grid->addWidget(limitLabel_[2], 4, 0);
    grid->addWidget(limitText_[2], 4, 1);
    grid->addWidget(classLabel_[1], 4, 2);
    grid->addWidget(classCount_[1], 4, 3);
    grid->addWidget(limitLabel_[3], 5, 0);
    grid->addWidget(limitText_[3], 5, 1);
    grid->addWidget(classLabel_[0], 5, 2);
    grid->addWidget(classCount_[0], 5, 3);

    connect(comparatorOn_, &QCheckBox::clicked, this, [this](bool on) { onSwitch(on); });
}

void InteractiveComparatorGroup::refresh(const DeviceConfig& config) {
    const LimitSettings& l = config.limits;
    // setChecked emits toggled but not clicked, so showing the model's state never starts
    // onSwitch.
    showOn(l.limitCheckOn != 0);
    limitText_[0]->setText(qText(l.overLimitText.str()));
    limitText_[1]->setText(qText(l.highLimitText.str()));
    limitText_[2]->setText(qText(l.lowLimitText.str()));
    limitText_[3]->setText(qText(l.underLimitText.str()));
    // The counters come from App().config and not from the config parameter.
    showClassCounts();
    // Any limitCount other than 4 gives the two-limit layout.
    showLimitRows(l.limitCount == 4);
}

void InteractiveComparatorGroup::showClassCounts() {
    const LimitSettings& l = App().config.limits;
    const int counts[5] = {l.classCount1, l.classCount2, l.classCount3, l.classCount4,
                           l.classCount5};
    for (int i = 0; i < 5; ++i) classCount_[i]->setText(QString::number(counts[i]));
}

void InteractiveComparatorGroup::showOn(bool on) {
    comparatorOn_->setChecked(on);
}

void InteractiveComparatorGroup::setCountsDimmed(bool dimmed) {
    countsDimmed_ = dimmed;
    updateEnables();
}

void InteractiveComparatorGroup::updateEnables() {
    // Only the counters are dimmed; the limit texts stay enabled.
    for (QLineEdit* c : classCount_) c->setEnabled(!countsDimmed_);
}

void InteractiveComparatorGroup::showLimitRows(bool fourLimits) {
    // With two limits only high and low remain: the Over and Under limit rows (0 and 3) and the
    // outer classes (0 and 4) are hidden.
    for (int i : {0, 3}) {
        limitText_[i]->setVisible(fourLimits);
        limitLabel_[i]->setVisible(fourLimits);
    }
    for (int i : {0, 4}) {
        classCount_[i]->setVisible(fourLimits);
        classLabel_[i]->setVisible(fourLimits);
    }
}

void InteractiveComparatorGroup::onSwitch(bool on) {
    // The measuring state is read before the send, and every later step uses that value.
    const bool measuring = Loop().measuring();
    auto result = ComparatorSwitchResult::Failed;
    SendAtOnce(
        [&](TransferContext& c) {
            result = ApplyComparatorSwitch(c, on, measuring);
            // Refused counts as a successful send here, so only Failed is reported as a failure;
            // result carries all three outcomes out of the lambda.
            return result != ComparatorSwitchResult::Failed;
        },
        [this] { showOn(App().config.limits.limitCheckOn != 0); });
    if (result == ComparatorSwitchResult::Failed) return;
    if (result == ComparatorSwitchResult::Refused) {
        AppPlatform().message(MEASURING_TITLE, MEASURING_TEXT);
        return;
    }
    // Switching off during a measurement asks the loop to re-read the limits once it stops.
    if (measuring && !on) Loop().rereadAtStop(StopReread::Limits);
    // Sets only the flag; the fields change at the next updateEnables.
    if (measuring) countsDimmed_ = true;
    emit switched();
}

}  // namespace dlv
