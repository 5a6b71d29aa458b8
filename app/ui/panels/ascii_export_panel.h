#pragma once
// PANEL_ASCII_EXPORT: the choice of an export type for a data-logger export
// or a recording. Opening it loads "export.exp" from the format folder into
// ASCII_EXPORT_TYPES (CB_AsciiExport); the first entry is selected. OK or a
// commit on an entry (double-click, Enter) closes the panel with that entry's
// format file; Cancel closes it without one. With an empty list only Cancel
// is available.

#include <QDialog>
#include <string>
#include <vector>

#include "config/readout_buffer.h"
#include "files/export_format.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace dlv {

class AsciiExportPanel final : public QDialog {
  public:
    explicit AsciiExportPanel(QWidget* parent = nullptr);

    // The format file of the entry chosen by OK or a commit; empty otherwise.
    const std::string& chosenFormatFile() const { return chosen_; }

    void CB_AsciiExport();
    void CB_AsciiExportList(QListWidgetItem* item);
    void CB_AsciiExportOk();
    void CB_AsciiExportCancel();
    // Cancel, Esc or the window's close: no format is chosen.
    void reject() override;

  private:
    QListWidget* types_;
    QPushButton* ok_;
    std::string chosen_;
};

// The record switch INTERACTIVE_RECORD turned on: PANEL_ASCII_EXPORT, then
// StartRecording (app/core/recording.h) with the chosen format file and the
// comparator settings of App().config. Returns 1 when recording runs; any
// other result means no recording (the caller switches INTERACTIVE_RECORD
// back off).
int OpenRecordingExport(QWidget* parent);

// UPLOAD_EXPORT of the read-out panel: PANEL_ASCII_EXPORT, then the
// data-logger export of the buffer (the block name from App().config).
// Returns 1 when the file was written; -1 when cancelled or failed (a
// failure has been shown).
int ExportReadout(QWidget* parent, const ReadoutBuffer& buffer);

}  // namespace dlv
