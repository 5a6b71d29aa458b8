/*
 * Lists the export types loaded from the program's format folders and returns the chosen type's
 * format file. OK and activating a list entry both go through CB_AsciiExportList, which stores the
 * file and accepts. Every rejection clears the file, so chosenFormatFile is empty unless the panel
 * was accepted. The two free functions use the panel either to start a recording on the link or to
 * export a read-out buffer.
 */
#include "app/ui/panels/ascii_export_panel.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/ascii_export.h"
#include "app/core/link.h"
#include "app/core/recording.h"
#include "app/ui/panels/panel_parts.h"
#include "platform/platform.h"

namespace dlv {

AsciiExportPanel::AsciiExportPanel(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_ASCII_EXPORT");
    setWindowTitle("ASCII Export");
    setModal(true);

    types_ = new QListWidget(this);
    types_->setObjectName("ASCII_EXPORT_TYPES");
    types_->setMinimumWidth(240);
    auto* label = new QLabel("Export &type:", this);
    label->setBuddy(types_);

    QDialogButtonBox* buttons = MakeButtonBox(this, "ASCII_EXPORT_OK", "ASCII_EXPORT_CANCEL");
    ok_ = static_cast<QPushButton*>(OkButton(buttons));

    auto* form = new QFormLayout;
    form->addRow(label, types_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    ChainTabs({types_, ok_, CancelButton(buttons)});

    connect(types_, &QListWidget::itemActivated, this, &AsciiExportPanel::CB_AsciiExportList);
    connect(buttons, &QDialogButtonBox::accepted, this, &AsciiExportPanel::CB_AsciiExportOk);

    // The list is loaded during construction, so the panel opens with it filled.
    CB_AsciiExport();
}

void AsciiExportPanel::CB_AsciiExport() {
    // Clearing first means a reload replaces the list rather than adding to it.
    types_->clear();
    const std::vector<ExportType> types =
        LoadExportTypes(AppPlatform(), ProgramFormatFolders(AppPlatform()));
    for (const ExportType& type : types) {
        auto* item = new QListWidgetItem(QString::fromLocal8Bit(type.displayName.c_str()), types_);
        // The display name is shown, while the format file is kept in Qt::UserRole and is what a
        // choice returns.
        item->setData(Qt::UserRole, QString::fromLocal8Bit(type.formatFile.c_str()));
    }
    if (types_->count() > 0) types_->setCurrentRow(0);
    ok_->setEnabled(types_->count() > 0);
}

void AsciiExportPanel::CB_AsciiExportList(QListWidgetItem* item) {
    if (item == nullptr) return;
    // The file name is turned back into bytes through the local 8-bit encoding, the same one used
    // to read it in.
    chosen_ = item->data(Qt::UserRole).toString().toLocal8Bit().toStdString();
    accept();
}

void AsciiExportPanel::CB_AsciiExportOk() {
    // With no current item nothing is stored and the panel stays open.
    CB_AsciiExportList(types_->currentItem());
}

void AsciiExportPanel::CB_AsciiExportCancel() {
    reject();
}

void AsciiExportPanel::reject() {
    chosen_.clear();
    QDialog::reject();
}

namespace {

// Runs the panel; the chosen format file, or empty when cancelled.
std::string chooseExportType(QWidget* parent) {
    AsciiExportPanel panel(parent);
    if (panel.exec() != QDialog::Accepted) return {};
    return panel.chosenFormatFile();
}

}  // namespace

int OpenRecordingExport(QWidget* parent) {
    const std::string formatFile = chooseExportType(parent);
    // The record file is written by the ticks on the link: it opens and
    // closes there, between two of them.
    if (formatFile.empty()) {
        // Cancelling the choice stops any recording, run on the link just like a start, and
        // reports -1.
        Link().run([] { StopRecording(); });
        return -1;
    }
    int started = -1;
    // The started value stays -1 unless the job on the link sets it, and it is read once
    // Link().run returns.
    Link().run([&] { started = StartRecording(AppPlatform(), formatFile, App().config.limits); });
    return started;
}

int ExportReadout(QWidget* parent, const ReadoutBuffer& buffer) {
    const std::string formatFile = chooseExportType(parent);
    if (formatFile.empty()) return -1;
    // The read-out export writes from the given buffer directly, without going through the link.
    return ExportReadoutWithFormat(AppPlatform(), formatFile, buffer, App().config.logger);
}

}  // namespace dlv
