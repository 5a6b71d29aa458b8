/*
 * Runs the modal read-out dialog for one logger block: the user picks a block, all values or a
 * memory range, and values with or without date and time, then reads them into the panel's own
 * buffer, which the table lists and plot and export use. Every control's signal goes through
 * CB_Upload, which does nothing while a read-out runs and hands each control to its commit method.
 * The commit methods write the choices into App().config.readout and keep the duration estimate
 * and the range spin boxes matched to the selected block's count. commitRead runs the transfer on
 * the link and sets the read-count text and the data buttons from what came back.
 */
#include "app/ui/panels/upload_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/app_state.h"
#include "app/core/link_recovery.h"
#include "app/ui/panels/ascii_export_panel.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/plot_panel.h"
#include "app/ui/panels/readout_list_model.h"
#include "logger/block_ops.h"
#include "logger/readout.h"
#include "platform/platform.h"

namespace dlv {

namespace {

// UPLOAD_EXPORT opens the ASCII export of the read-out buffer; like the
// plot it is dimmed until a read-out holds values.
constexpr bool EXPORT_AVAILABLE = true;

QString qs(std::string_view text) {
    return qText(text);
}

}  // namespace

// A total of 0 or less gives an empty text. ReadCountText(1, 1) gives "1 value read.", (1250,
// 1250) gives "1250 values read.", and (80, 1250) gives the "80 of 1250 values read; ..." sentence
// naming TEXT_NOT_READ.
std::string ReadCountText(int read, int total) {
    if (total <= 0) return {};
    if (read == total)
        return std::to_string(total) + (total == 1 ? " value read." : " values read.");
    return std::to_string(read) + " of " + std::to_string(total) +
           " values read; the others are marked " + TEXT_NOT_READ +
           " and left out of plot and export.";
}

UploadPanel::UploadPanel(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_UPLOAD");
    setWindowTitle("Data logger read-out");
    setModal(true);
    LoggerSettings& logger = App().config.logger;
    {
        // The count of the selected block as the meter has it now.
        TransferContext c = ProgramTransferContext();
        // Runs on the link before any control exists. The logger settings it runs against (count
        // text, selected count) are read only further down, after it has finished.
        Link().run([&] { RefreshCountText(c); });
    }

    block_ = new QComboBox(this);
    block_->setObjectName("UPLOAD_BLOCK");
    // Each item carries its block number as data, and commitBlock reads that data, not the shown
    // text. Block 3 named "A" shows as "3, A".
    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        block_->addItem(QStringLiteral("%1, %2").arg(i).arg(
                            qs(logger.blockName[static_cast<std::size_t>(i)].view())),
                        i);
    }
    blockInfo_ = new QLineEdit(this);
    blockInfo_->setObjectName("UPLOAD_BLOCK_INFO");
    blockInfo_->setReadOnly(true);
    allValues_ = new QCheckBox("&All values", this);
    allValues_->setObjectName("UPLOAD_ALL_VALUES");
    allValues_->setChecked(true);
    from_ = new QSpinBox(this);
    from_->setObjectName("UPLOAD_FROM");
    // Without keyboard tracking, typing "120" fires valueChanged once, on Enter or when focus
    // leaves. With it, commitRange would run for 1, 12 and 120, and could report a from/to error
    // halfway through typing.
    from_->setKeyboardTracking(false);
    to_ = new QSpinBox(this);
    to_->setObjectName("UPLOAD_TO");
    to_->setKeyboardTracking(false);
    valuesOnly_ = new QCheckBox("&Values only (without date and time)", this);
    valuesOnly_->setObjectName("UPLOAD_VALUES_ONLY");
    statistics_ = new QCheckBox("&Statistics", this);
    statistics_->setObjectName("UPLOAD_STATISTICS");
    duration_ = new QDoubleSpinBox(this);
    duration_->setObjectName("UPLOAD_DURATION");
    duration_->setReadOnly(true);
    duration_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The upper bound of 1e9 keeps long estimates from being cut at the spin box's default maximum
    // of 99.99.
    duration_->setRange(0.0, 1e9);
    duration_->setDecimals(1);
    duration_->setSuffix(" s");

    auto* form = new QFormLayout;
    form->addRow("&Block:", block_);
    form->addRow("Size (values stored):", blockInfo_);
    form->addRow(allValues_);
    auto* range = new QHBoxLayout;
    auto* fromLabel = new QLabel("&From:", this);
    fromLabel->setBuddy(from_);
    auto* toLabel = new QLabel("&To:", this);
    toLabel->setBuddy(to_);
    LabelFollowsField(fromLabel, from_);
    LabelFollowsField(toLabel, to_);
    range->addWidget(fromLabel);
    range->addWidget(from_, 1);
    range->addWidget(toLabel);
    range->addWidget(to_, 1);
    form->addRow("Memory no.:", range);
    form->addRow(valuesOnly_);
    form->addRow(statistics_);
    form->addRow("Estimated duration:", duration_);
    // This is the "Memory no.:" label that the form made for the range row. refreshRangeControls
    // hides and shows it together with the two spin boxes.
    rangeLabel_ = form->labelForField(range);

    read_ = new QPushButton("&Read", this);
    read_->setObjectName("UPLOAD_READ");
    read_->setDefault(true);
    plot_ = new QPushButton("&Plot...", this);
    plot_->setObjectName("UPLOAD_PLOT");
    export_ = new QPushButton("&Export...", this);
    export_->setObjectName("UPLOAD_EXPORT");
    // Export bypasses CB_Upload. During a read-out it is dimmed by setDataButtons(false) instead
    // of being stopped by the reading_ check.
    connect(export_, &QPushButton::clicked, this, [this] { ExportReadout(this, buffer_); });
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("UPLOAD_CLOSE");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(read_);
    buttons->addWidget(plot_);
    buttons->addWidget(export_);
    buttons->addStretch();
    buttons->addWidget(close);

    list_ = new ReadoutListModel(this);
    listView_ = new QTableView(this);
    listView_->setObjectName("UPLOAD_LIST");
    listView_->setModel(list_);
    listView_->verticalHeader()->hide();
    listView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height of the font height plus 4. A 16-pixel font gives 20-pixel rows.
    listView_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    listView_->horizontalHeader()->setStretchLastSection(true);
    listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setShowGrid(false);
    listView_->setMinimumWidth(460);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("UPLOAD_PROGRESS");
    progress_->setFormat("%v");
    readCount_ = new QLabel(this);
    readCount_->setObjectName("UPLOAD_READ_COUNT");
    readCount_->setWordWrap(true);

    auto* options = new QGroupBox("Read-out", this);
    options->setLayout(form);
    auto* left = new QVBoxLayout;
    left->addWidget(options);
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(listView_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(readCount_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    setTabOrder(block_, allValues_);
    setTabOrder(allValues_, from_);
    setTabOrder(from_, to_);
    setTabOrder(to_, valuesOnly_);
    setTabOrder(valuesOnly_, statistics_);
    setTabOrder(statistics_, read_);

    // activated fires only on a user choice, so the setCurrentIndex further down does not start
    // commitBlock and a link transfer while the dialog is being built.
    connect(block_, &QComboBox::activated, this, [this] { CB_Upload(block_); });
    // clicked, unlike toggled, is not emitted by setChecked, so only user clicks commit.
    connect(allValues_, &QCheckBox::clicked, this, [this] { CB_Upload(allValues_); });
    connect(from_, &QSpinBox::valueChanged, this, [this] { CB_Upload(from_); });
    connect(to_, &QSpinBox::valueChanged, this, [this] { CB_Upload(to_); });
    connect(valuesOnly_, &QCheckBox::clicked, this, [this] { CB_Upload(valuesOnly_); });
    connect(plot_, &QPushButton::clicked, this, [this] { CB_Upload(plot_); });
    connect(read_, &QPushButton::clicked, this, [this] { CB_Upload(read_); });
    connect(close, &QPushButton::clicked, this, [this, close] { CB_Upload(close); });

    // Opening: the controls from the model, nothing read yet.
    const int count = logger.selectedCount;
    blockInfo_->setText(qs(logger.countText.view()));
    // A stored block outside 0..LOGGER_BLOCKS-1 is shown as the nearest valid one. For example, -1
    // shows as 0.
    block_->setCurrentIndex(std::clamp(logger.selectedBlock, 0, LOGGER_BLOCKS - 1));
    progress_->hide();
    // Nothing has been read yet, so plot and export start dimmed whatever the block holds.
    setDataButtons(false);
    read_->setEnabled(count > 0);
    duration_->setEnabled(count > 0);
    {
        // The blockers keep setRange and setValue from emitting valueChanged, which would run
        // commitRange while the dialog is still being built.
        const QSignalBlocker blockFrom(from_);
        const QSignalBlocker blockTo(to_);
        // With 1250 values both boxes take 1..1250, and from/to start at 1 and 1250. With an empty
        // block both ranges are 0..0 and both values end up 0.
        from_->setRange(count > 0 ? 1 : 0, count);
        to_->setRange(count > 0 ? 1 : 0, count);
        from_->setValue(1);
        to_->setValue(count);
    }
    // The signals were blocked, so commitRange did not run. The values, already clamped to the
    // range, are stored here directly.
    App().config.readout.fromMemory = from_->value();
    App().config.readout.toMemory = to_->value();
    refreshRangeControls();
    refreshEstimate();
}

void UploadPanel::CB_Upload(QWidget* control) {
    // While commitRead runs, events can still be dispatched (its progress updates). Any control
    // that fires then is ignored, so no second read-out or block change starts in the middle of
    // one.
    if (reading_) return;
    if (control == block_) {
        commitBlock();
    } else if (control == allValues_) {
        commitAllValues();
    } else if (control == from_ || control == to_ || control == valuesOnly_) {
        commitRange();
    } else if (control == plot_) {
        OpenPlotPanel(this, buffer_);
    } else if (control == read_) {
        commitRead();
    } else if (control->objectName() == "UPLOAD_CLOSE") {
        // The list model is detached from the buffer before the dialog is accepted, so the table
        // no longer refers to it.
        buffer_.release();
        list_->setBuffer(nullptr);
        accept();
    }
}

void UploadPanel::commitBlock() {
    TransferContext c = ProgramTransferContext();
    const int block = block_->currentData().toInt();
    bool selected = false;
    // The block is selected on the meter through the link. If that fails, the info text and
    // buttons stay as they were, but the range controls and estimate are still refreshed below.
    Link().run([&] { selected = SelectReadoutBlock(c, block); });
    if (selected) {
        const LoggerSettings& logger = App().config.logger;
        blockInfo_->setText(qs(logger.countText.view()));
        const bool holdsValues = logger.selectedCount > 0;
        read_->setEnabled(holdsValues);
        duration_->setEnabled(holdsValues);
        // An empty block dims plot and export until the next read-out; a
        // block with values leaves them as they are.
        if (!holdsValues) setDataButtons(false);
        refreshEstimate();
    }
    // Always runs, so the spin box ranges and the estimate follow the selected count after any
    // block choice.
    commitAllValues();
}

void UploadPanel::commitAllValues() {
    refreshEstimate();
    refreshRangeControls();
}

void UploadPanel::commitRange() {
    // For example, from 50 and to 20 gives the error message. The model keeps its previous
    // fromMemory and toMemory, and the estimate is not recomputed.
    if (from_->value() > to_->value()) {
        AppPlatform().message(TITLE_ERROR, TEXT_RANGE_INADMISSIBLE);
        return;
    }
    App().config.readout.fromMemory = from_->value();
    App().config.readout.toMemory = to_->value();
    refreshEstimate();
}

void UploadPanel::refreshEstimate() {
    AppState& app = App();
    ReadoutSelection& selection = app.config.readout;
    // The two check boxes are stored into the model as 0/1 first, because the estimate is computed
    // from that model selection, the selected count and the app's query-time estimate.
    selection.allValues = allValues_->isChecked() ? 1 : 0;
    selection.valuesOnly = valuesOnly_->isChecked() ? 1 : 0;
    duration_->setValue(
        EstimateReadoutSeconds(selection, app.config.logger.selectedCount, app.queryTimeEstimate));
}

void UploadPanel::refreshRangeControls() {
    // Ranges are reset only while the boxes are visible. Hidden boxes are ignored by commitRead,
    // which then reads 1..count.
    const bool shown = !allValues_->isChecked();
    if (shown) {
        const int count = App().config.logger.selectedCount;
        // setRange clamps the current values silently. For example, to = 1250 becomes 80 when the
        // new block holds 80 values, and commitRange does not run.
        const QSignalBlocker blockFrom(from_);
        const QSignalBlocker blockTo(to_);
        from_->setRange(count > 0 ? 1 : 0, count);
        to_->setRange(count > 0 ? 1 : 0, count);
    }
    from_->setVisible(shown);
    to_->setVisible(shown);
    if (rangeLabel_ != nullptr) rangeLabel_->setVisible(shown);
}

void UploadPanel::setDataButtons(bool enabled) {
    plot_->setEnabled(enabled);
    // Export follows plot, and is also gated by EXPORT_AVAILABLE.
    export_->setEnabled(enabled && EXPORT_AVAILABLE);
}

void UploadPanel::commitRead() {
    // A link marked lost is tried once first, as the Reconnect entry does
    // (the panel holds the window meanwhile); a meter that still does not
    // answer is not read from.
    bool back = false;
    Link().run([&] { back = ReconnectNow(); });
    // If the meter does not answer the reconnect attempt, nothing changes: the old list, buttons
    // and count text stay.
    if (!back) return;
    AppState& app = App();
    const int count = app.config.logger.selectedCount;
    int from = 1;
    // With all values checked the spin boxes are ignored and the whole block is read. For an empty
    // block that is 1..0.
    int to = count;
    if (!allValues_->isChecked()) {
        from = from_->value();
        to = to_->value();
        if (from > to) {
            AppPlatform().message(TITLE_ERROR, TEXT_RANGE_INADMISSIBLE);
            return;
        }
    }
    ReadoutRequest request;
    request.block = app.config.logger.selectedBlock;
    request.from = from;
    request.to = to;
    request.valuesOnly = valuesOnly_->isChecked();
    request.statistics = statistics_->checkState() == Qt::Checked;
    // The chosen options are stored in the model as 0/1 for the next opening, even if the read-out
    // then fails.
    app.config.readout.valuesOnly = request.valuesOnly ? 1 : 0;
    app.config.readout.statistics = request.statistics ? 1 : 0;

    // From here until reading_ is cleared, CB_Upload ignores every control.
    reading_ = true;
    // The table is detached and the data buttons dimmed before RunReadout refills buffer_, so
    // nothing shows or uses a buffer that is being rewritten.
    list_->setBuffer(nullptr);
    setDataButtons(false);
    readCount_->clear();
    // The lower bound guards the empty case. from 1, to 0 gives a bar of 1..1 instead of an
    // inverted range.
    progress_->setRange(from, std::max(from, to));
    progress_->setValue(from);
    progress_->show();
    // Paints the bar before the blocking transfer starts.
    AppPlatform().redraw();
    TransferContext c = ProgramTransferContext();
    OutlastLinkFailures(c);  // a pulled cable is waited for, and the read goes on
    Link().run(
        [&] {
            // The progress callback runs from the link job, and OnWindow hands the update to the
            // window thread. min(memory, to) keeps the bar from going past the last memory asked
            // for.
            RunReadout(c, request, buffer_, [this, to](int memory) {
                OnWindow([&] {
                    progress_->setValue(std::min(memory, to));
                    progress_->repaint();
                });
            });
        },
        MeterLink::Job::Long);
    // If the meter stopped answering during the read-out, the link is marked lost here.
    NoteFailedSend(c);  // a meter that stopped answering: the link is lost
    progress_->hide();
    showList();
    // Values not read are no data: plot and export offer only those read.
    const int total = static_cast<int>(buffer_.records.size());
    // For example, 1250 records with 1170 unread give read = 80, so the text reads "80 of 1250
    // ..." and plot and export are enabled. With 0 read they stay dimmed.
    const int read = total - buffer_.unreadCount();
    readCount_->setText(qs(ReadCountText(read, total)));
    setDataButtons(buffer_.allocated && read > 0);
    reading_ = false;
}

void UploadPanel::showList() {
    list_->setBuffer(&buffer_);
    listView_->clearSpans();
    // The first statisticRows() rows each span all columns, as one line of text across the table.
    for (int row = 0; row < list_->statisticRows(); ++row) {
        listView_->setSpan(row, 0, 1, list_->columnCount());
    }
    const int widths[] = {80, 130, 100};
    // Every column but the last gets a fixed width of 80, 130 or 100 pixels. The last one
    // stretches to fill the view (see the horizontal header setup).
    for (int column = 0; column + 1 < list_->columnCount(); ++column) {
        listView_->setColumnWidth(column, widths[column]);
    }
    AppPlatform().redraw();
}

void OpenUploadPanel(QWidget* parent) {
    // The panel lives on the stack for the length of exec, and with it the read-out buffer.
    UploadPanel panel(parent);
    panel.exec();
}

}  // namespace dlv
