/*
 * Builds the data-logger dialog and drives the meter from its controls. The filter controls write
 * into edited_, and commitFilter copies all six values into the selected block's slots of the
 * model and sends that block's filter inside Link().run. The block, switch, clear, rename and size
 * actions each run one block_ops step on the link, then refresh the displays from the model.
 * filling_ marks the panel's own writes to its controls, and opened_ keeps the model's logger
 * settings from construction for reject. OpenLogConfPanel reads the count and statistics before it
 * builds the panel.
 */
#include "app/ui/panels/logconf_panel.h"

#include "app/ui/panels/panel_parts.h"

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
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/app_state.h"
#include "app/core/link.h"
#include "app/core/measurement_session.h"
#include "app/ui/panels/setting_box.h"
#include "hv7418/status.h"
#include "logger/block_ops.h"
#include "platform/platform.h"

namespace dlv {

namespace {

QString qs(std::string_view text) {
    return qText(text);
}

// With keyboard tracking off, the spin box reports a typed value only on Enter or loss of focus,
// so a number such as 45 is sent once rather than as 4, then 45.
QSpinBox* NewSpin(QWidget* parent, const char* name, hv7418::Setting id) {
    auto* spin = MakeSettingBox<QSpinBox>(parent, name, id);
    spin->setKeyboardTracking(false);
    return spin;
}

QLineEdit* NewDisplay(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

// Clamped into 0..LOGGER_BLOCKS-1, so an out-of-range index in the model still indexes the
// per-block arrays: a stored -1 gives block 0, and anything past the end gives the last block.
std::size_t Selected() {
    return static_cast<std::size_t>(
        std::clamp(App().config.logger.selectedBlock, 0, LOGGER_BLOCKS - 1));
}

}  // namespace

LogConfPanel::LogConfPanel(QWidget* parent) : QDialog(parent) {
    // Nothing the panel sets on its own controls while it is built goes to
    // the meter (a value the model holds outside a control's range would
    // otherwise be sent as the control clamps it).
    filling_ = true;
    setObjectName("PANEL_LOGCONF");
    setWindowTitle("Data logger");
    setModal(true);

    loggerOn_ = new QCheckBox("Data logger &on", this);
    loggerOn_->setObjectName("LOGCONF_LOGGER_ON");
    block_ = new QComboBox(this);
    block_->setObjectName("LOGCONF_BLOCK");
    block_->setContextMenuPolicy(Qt::CustomContextMenu);
    block_->setToolTip("Right click: rename the block");
    blockInfo_ = new QPushButton(this);
    blockInfo_->setObjectName("LOGCONF_BLOCK_INFO");
    blockInfo_->setFlat(true);
    blockInfo_->setToolTip("Click: change the block size");
    freeMemory_ = new QSpinBox(this);
    freeMemory_->setObjectName("LOGCONF_FREE_MEMORY");
    freeMemory_->setReadOnly(true);
    freeMemory_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // setValue clamps to this range, so the wide span lets any free-memory count within ±1000000
    // show as the model holds it.
    freeMemory_->setRange(-1000000, 1000000);
    freeMemory_->setSuffix(" values");
    clear_ = new QPushButton("C&lear block", this);
    clear_->setObjectName("LOGCONF_CLEAR");

    // Each filter keyword of the meter with its meaning; the value is the type.
    filter_ = MakeSettingBox<QComboBox>(this, "LOGCONF_FILTER", hv7418::Setting::FilterType);
    // The controls offer what the meter takes (hv7418/settings.h).
    hours_ = NewSpin(this, "LOGCONF_YTIME_HOURS", hv7418::Setting::FilterHours);
    minutes_ = NewSpin(this, "LOGCONF_YTIME_MINUTES", hv7418::Setting::FilterMinutes);
    seconds_ = NewSpin(this, "LOGCONF_YTIME_SECONDS", hv7418::Setting::FilterSeconds);
    xval_ = NewSpin(this, "LOGCONF_XVAL", hv7418::Setting::FilterEveryN);
    delta_ = MakeSettingBox<QDoubleSpinBox>(this, "LOGCONF_DELTA", hv7418::Setting::FilterDelta);
    // Same reason as NewSpin: one send per finished entry, not one per keystroke.
    delta_->setKeyboardTracking(false);

    statMinimum_ = NewDisplay(this, "LOGCONF_STAT_MINIMUM");
    statMaximum_ = NewDisplay(this, "LOGCONF_STAT_MAXIMUM");
    statAverage_ = NewDisplay(this, "LOGCONF_STAT_AVERAGE");
    statDeviation_ = NewDisplay(this, "LOGCONF_STAT_DEVIATION");
    QDialogButtonBox* buttons =
        MakeButtonBox(this, "LOGCONF_CLOSE", "LOGCONF_CANCEL", "&Close", "Cancel");

    auto* blocks = new QFormLayout;
    auto* blockLabel = new QLabel("&Block:", this);
    blockLabel->setBuddy(block_);
    blocks->addRow(loggerOn_);
    blocks->addRow(blockLabel, block_);
    blocks->addRow("Size (values stored):", blockInfo_);
    blocks->addRow("Free memory:", freeMemory_);
    blocks->addRow(clear_);
    auto* blockGroup = new QGroupBox("Memory block", this);
    blockGroup->setLayout(blocks);

    form_ = new QFormLayout;
    form_->addRow("&Filter:", filter_);
    interval_ = new QWidget(this);
    auto* interval = new QHBoxLayout(interval_);
    interval->setContentsMargins(0, 0, 0, 0);
    interval->addWidget(hours_);
    interval->addWidget(minutes_);
    interval->addWidget(seconds_);
    form_->addRow("&Interval:", interval_);
    form_->addRow("&Every n-th value:", xval_);
    form_->addRow("&Difference:", delta_);
    auto* filterGroup = new QGroupBox("Recording filter", this);
    filterGroup->setLayout(form_);

    auto* stats = new QFormLayout;
    stats->addRow("Minimum:", statMinimum_);
    stats->addRow("Maximum:", statMaximum_);
    stats->addRow("Average:", statAverage_);
    stats->addRow("Deviation:", statDeviation_);
    auto* statGroup = new QGroupBox("Statistics", this);
    statGroup->setLayout(stats);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(blockGroup);
    layout->addWidget(filterGroup);
    layout->addWidget(statGroup);
    layout->addWidget(buttons);
    ChainTabs({loggerOn_, block_, blockInfo_, clear_, filter_, hours_, minutes_, seconds_, xval_,
               delta_, OkButton(buttons), CancelButton(buttons)});

    connect(clear_, &QPushButton::clicked, this, [this] { CB_LogConfig(clear_); });
    connect(loggerOn_, &QCheckBox::clicked, this, [this] { CB_LogConfig(loggerOn_); });
    // One commit is shared by all six filter controls, so any one change sends the whole filter of
    // the selected block.
    const auto commit = [this] { commitFilter(); };
    BindChoice(filter_, edited_.type, filling_, commit);
    BindNumber(hours_, edited_.hours, filling_, commit);
    BindNumber(minutes_, edited_.minutes, filling_, commit);
    BindNumber(seconds_, edited_.seconds, filling_, commit);
    BindNumber(xval_, edited_.everyN, filling_, commit);
    BindReal(delta_, edited_.delta, filling_, commit);
    // activated fires only on a user's choice, not on the setCurrentIndex in showBlock, so showing
    // a block never selects it on the meter again.
    connect(block_, &QComboBox::activated, this, [this] { CB_LogConfig(block_); });
    connect(block_, &QComboBox::customContextMenuRequested, this, [this] { renameBlock(); });
    connect(blockInfo_, &QPushButton::clicked, this, [this] { changeBlockSize(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { closePanel(); });

    // Opening (the count and statistics were read by OpenLogConfPanel).
    showStatistics();
    refreshFilterVisibility();
    const LoggerSettings& logger = App().config.logger;
    // Each entry carries its block index as data; commitBlock reads the index back from
    // currentData.
    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        block_->addItem(qs(BlockEntryText(logger, i)), i);
    }
    // setChecked does not emit clicked, so the opening state is shown without a send.
    loggerOn_->setChecked(logger.loggerOn != 0);
    showBlock();
    // Taken after the controls are filled, this is the snapshot that reject restores to the model
    // and the meter.
    opened_ = logger;
    // From here, edits by the user reach the bindings and the meter.
    filling_ = false;
}

void LogConfPanel::checkSent(int status, const char* step) {
    // Only a transport failure is reported; any other status returns here without a message.
    if (!hv7418::Meter_IsTransportFailure(status)) return;
    NoteFailedStatus(status);
    AppPlatform().message(TITLE_ERROR, std::string(step) +
                                           " did not reach the meter: it does not "
                                           "answer.");
}

void LogConfPanel::CB_LogConfig(QWidget* control) {
    if (control == clear_) {
        TransferContext c = ProgramTransferContext();
        // The context is built on this thread before the run, and the lambda takes it by
        // reference.
        Link().run([&] { ClearSelectedBlock(c); });
        // The count text and statistics are shown from the model after the clear, without a check
        // of its outcome.
        blockInfo_->setText(qs(App().config.logger.countText.view()));
        showStatistics();
    } else if (control == loggerOn_) {
        const bool on = loggerOn_->isChecked();
        // SendAtOnce gets the switching step and a lambda that sets the box from the model's
        // loggerOn value.
        SendAtOnce([on](TransferContext& c) { return ApplyLoggerSwitch(c, on); },
                   [this] { loggerOn_->setChecked(App().config.logger.loggerOn != 0); });
    } else if (control == block_) {
        commitBlock();
    }
}

void LogConfPanel::commitFilter() {
    LoggerSettings& logger = App().config.logger;
    const std::size_t b = Selected();
    // The model is written before the send, and refreshFilterVisibility reads the type from the
    // model, so it must come after these writes.
    logger.filterType[b] = edited_.type;
    logger.filterYtimeHours[b] = edited_.hours;
    logger.filterYtimeMinutes[b] = edited_.minutes;
    logger.filterYtimeSeconds[b] = edited_.seconds;
    logger.filterXval[b] = edited_.everyN;
    logger.filterDelta[b] = edited_.delta;
    refreshFilterVisibility();
    TransferContext c = ProgramTransferContext();
    // Starts at success so that checkSent reports only a status the send itself returned.
    hv7418::MeterStatus sent = hv7418::METER_SUCCESS;
    Link().run([&] { sent = SendBlockFilter(c, static_cast<int>(b)); });
    checkSent(sent, "The recording filter");
}

void LogConfPanel::commitBlock() {
    TransferContext c = ProgramTransferContext();
    // The block index comes from the entry's data, which was set to its position at construction.
    const int block = block_->currentData().toInt();
    bool selected = false;
    Link().run([&] {
        selected = SelectLoggerBlock(c, block);
        // Statistics are read in the same run, and only once the meter accepted the block.
        if (selected) RefreshBlockStatistics(c);
    });
    // When the select fails, none of the displays are refreshed.
    if (!selected) return;
    refreshFilterVisibility();
    showStatistics();
    showBlock();
}

void LogConfPanel::renameBlock() {
    TransferContext c = ProgramTransferContext();
    bool renamed = false;
    Link().run([&] { renamed = RenameSelectedBlock(c); });
    if (!renamed) return;
    // After a rename the renamed block is the selected one, so only its entry text is rebuilt from
    // the model.
    const int b = static_cast<int>(Selected());
    block_->setItemText(b, qs(BlockEntryText(App().config.logger, b)));
}

void LogConfPanel::changeBlockSize() {
    TransferContext c = ProgramTransferContext();
    bool changed = false;
    Link().run([&] { changed = ChangeSelectedBlockSize(c); });
    if (changed) {
        blockInfo_->setText(qs(App().config.logger.countText.view()));
    }
    // Free memory is shown from the model even when the size did not change.
    freeMemory_->setValue(App().config.logger.freeMemory);
}

void LogConfPanel::closePanel() {
    // The interactive panel shows the model afresh, its block list included.
    Session().announceModelReplaced();
    // Nothing is sent on Close, since every change reached the meter when it was made.
    accept();
}

void LogConfPanel::reject() {
    // The dialog closes first; the restore follows only while the link stands.
    QDialog::reject();
    // With the link lost, this returns before the restore and also before announceModelReplaced.
    if (LinkIsLost()) return;
    TransferContext c = ProgramTransferContext();
    hv7418::MeterStatus restored = hv7418::METER_SUCCESS;
    Link().run([&] { restored = RestoreLoggerSettings(c, opened_); });
    checkSent(restored, "Putting back the logger settings");
    // The interactive panel shows the model afresh, its block list included.
    Session().announceModelReplaced();
}

void LogConfPanel::showBlock() {
    const LoggerSettings& logger = App().config.logger;
    const std::size_t b = Selected();
    // The brace order follows Filter's members: type, everyN, hours, minutes, seconds, delta.
    edited_ = Filter{logger.filterType[b],         logger.filterXval[b],
                     logger.filterYtimeHours[b],   logger.filterYtimeMinutes[b],
                     logger.filterYtimeSeconds[b], logger.filterDelta[b]};
    // The previous flag is kept because the constructor calls this with filling_ already true.
    // Restoring it leaves filling_ true there, so the constructor's own reset to false is what
    // ends filling.
    const bool wasFilling = filling_;
    filling_ = true;
    xval_->setValue(edited_.everyN);
    hours_->setValue(edited_.hours);
    minutes_->setValue(edited_.minutes);
    seconds_->setValue(edited_.seconds);
    delta_->setValue(edited_.delta);
    // A type outside 0..5 leaves the choice as it is.
    if (filter_->findData(edited_.type) >= 0) ShowChoice(filter_, edited_.type);
    filling_ = wasFilling;
    // Set after filling_ is restored, which is harmless because the block box reacts only to
    // activated.
    block_->setCurrentIndex(static_cast<int>(b));
    blockInfo_->setText(qs(logger.countText.view()));
    freeMemory_->setValue(logger.freeMemory);
}

void LogConfPanel::showStatistics() {
    const LoggerSettings& logger = App().config.logger;
    statMinimum_->setText(qs(logger.statMinimum.view()));
    statMaximum_->setText(qs(logger.statMaximum.view()));
    statAverage_->setText(qs(logger.statAverage.view()));
    statDeviation_->setText(qs(logger.statDeviation.view()));
}

void LogConfPanel::refreshFilterVisibility() {
    const std::optional<FilterParameterVisibility> shown =
        FilterParametersShown(App().config.logger.filterType[Selected()]);
    // A type that FilterParametersShown does not know leaves the rows as they were.
    if (!shown) return;
    form_->setRowVisible(interval_, shown->interval);
    form_->setRowVisible(xval_, shown->everyN);
    form_->setRowVisible(delta_, shown->delta);
}

void ReadLogConfOpening() {
    TransferContext c = ProgramTransferContext();
    // Both reads share one run of the link, before the panel exists.
    Link().run([&] {
        RefreshCountText(c);
        RefreshBlockStatistics(c);
    });
}

void OpenLogConfPanel(QWidget* parent) {
    ReadLogConfOpening();
    // The panel lives on the stack; exec blocks until Close, Cancel or Esc.
    LogConfPanel panel(parent);
    panel.exec();
}

}  // namespace dlv
