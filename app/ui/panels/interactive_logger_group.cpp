/*
 * Builds the logger group and drives the selected logger block over the link. The block list is
 * built from the model at the first rebuildIfNeeded and again after requestRebuild; each rebuild
 * re-reads the count text over the link. Selecting a block, renaming it with a right click and
 * changing its size each run one step inside Link().run, with a fresh program transfer context,
 * and then show the model's result. The block selector follows the lock alone, while the count
 * button also needs the count not to be dimmed.
 */
#include "app/ui/panels/interactive_logger_group.h"
#include "app/core/link.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/measurement_loop.h"
#include "app/ui/panels/interactive_controls.h"
#include "app/ui/panels/panel_parts.h"
#include "logger/block_ops.h"
#include "platform/platform.h"

namespace dlv {

InteractiveLoggerGroup::InteractiveLoggerGroup(QWidget* parent) : QGroupBox("Data logger", parent) {
    auto* form = new QFormLayout(this);
    loggerOn_ = NamedControl(new QCheckBox("Lo&gger on"), "INTERACTIVE_LOGGER_ON");
    loggerBlock_ = NamedControl(new QComboBox, "INTERACTIVE_LOGGER_BLOCK");
    loggerBlock_->setContextMenuPolicy(Qt::CustomContextMenu);
    loggerBlock_->setToolTip("Right click: rename the block");
    // The count text: a click changes the block size.
    loggerCount_ = NamedControl(new QPushButton, "INTERACTIVE_LOGGER_COUNT");
    loggerCount_->setFlat(true);
    loggerCount_->setToolTip("Click: change the block size");
    form->addRow(loggerOn_);
    auto* blockLabel = new QLabel("&Block:");
    blockLabel->setBuddy(loggerBlock_);
    form->addRow(blockLabel, loggerBlock_);
    form->addRow("Size(count):", loggerCount_);

    connect(loggerOn_, &QCheckBox::clicked, this, [this](bool on) { onSwitch(on); });
    connect(loggerBlock_, &QComboBox::activated, this, [this](int index) { onBlock(index); });
    connect(loggerBlock_, &QComboBox::customContextMenuRequested, this,
            [this] { onRenameBlock(); });
    connect(loggerCount_, &QPushButton::clicked, this, [this] { onBlockSize(); });
}

void InteractiveLoggerGroup::rebuildIfNeeded() {
    if (rebuildForOpen_ || rebuildForLoad_) rebuildBlockList();
}

void InteractiveLoggerGroup::rebuildBlockList() {
    LoggerSettings& logger = App().config.logger;
    // No signals leave the box while it is emptied and refilled.
    QSignalBlocker block(loggerBlock_);
    loggerBlock_->clear();
    // Each item's data is its block index, which onBlock and onRenameBlock read instead of the
    // row.
    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        loggerBlock_->addItem(qText(BlockEntryText(logger, i)), i);
    }
    // Both flags are cleared, so one rebuild serves both the first showing and a loaded
    // configuration.
    rebuildForOpen_ = false;
    rebuildForLoad_ = false;
    TransferContext refresh = ProgramTransferContext();
    // The context is created outside the link call and captured by reference.
    Link().run([&] { RefreshCountText(refresh); });
}

void InteractiveLoggerGroup::refresh(const DeviceConfig& config) {
    showCountText();
    loggerOn_->setChecked(config.logger.loggerOn != 0);
    // selectedBlock is used directly as the row, which matches the rows as rebuildBlockList builds
    // them. setCurrentIndex does not emit activated, so a refresh never sends anything.
    loggerBlock_->setCurrentIndex(config.logger.selectedBlock);
}

void InteractiveLoggerGroup::showCountText() {
    loggerCount_->setText(qText(App().config.logger.countText.str()));
}

void InteractiveLoggerGroup::showCount() {
    showCountText();
    // Shows the count and ends its dimming.
    setCountDimmed(false);
}

void InteractiveLoggerGroup::switchOff() {
    loggerOn_->setChecked(false);
}

void InteractiveLoggerGroup::setCountDimmed(bool dimmed) {
    countDimmed_ = dimmed;
    updateEnables(locked_);
}

void InteractiveLoggerGroup::updateEnables(bool locked) {
    locked_ = locked;
    loggerBlock_->setEnabled(!locked_);
    // The count needs the group to be both unlocked and not dimmed.
    loggerCount_->setEnabled(!locked_ && !countDimmed_);
}

void InteractiveLoggerGroup::onSwitch(bool on) {
    if (!SendAtOnce([on](TransferContext& c) { return ApplyLoggerSwitch(c, on); },
                    [this] { loggerOn_->setChecked(App().config.logger.loggerOn != 0); })) {
        return;
    }
    // During a measurement, any accepted switch dims the count, and switching off also asks for
    // the logger to be re-read at stop.
    if (Loop().measuring()) {
        if (!on) Loop().rereadAtStop(StopReread::Logger);
        setCountDimmed(true);
    }
}

void InteractiveLoggerGroup::onBlock(int index) {
    TransferContext c = ProgramTransferContext();
    const int block = loggerBlock_->itemData(index).toInt();
    Link().run([&] {
        // The pause follows only a successful select.
        if (SelectLoggerBlock(c, block)) c.platform.pause(STEP_PAUSE);
    });
    // The count text is shown from the model whether or not the select succeeded.
    showCountText();
}

void InteractiveLoggerGroup::onRenameBlock() {
    TransferContext c = ProgramTransferContext();
    bool renamed = false;
    Link().run([&] { renamed = RenameSelectedBlock(c); });
    // Only a successful rename updates an item. The item is found by its data, and a block with no
    // item is left alone.
    if (!renamed) return;
    const LoggerSettings& logger = App().config.logger;
    const int entry = loggerBlock_->findData(logger.selectedBlock);
    if (entry >= 0)
        loggerBlock_->setItemText(entry, qText(BlockEntryText(logger, logger.selectedBlock)));
}

void InteractiveLoggerGroup::onBlockSize() {
    TransferContext c = ProgramTransferContext();
    bool changed = false;
    Link().run([&] { changed = ChangeSelectedBlockSize(c); });
    // The count text is shown again only after the size has changed.
    if (changed) showCountText();
}

}  // namespace dlv
