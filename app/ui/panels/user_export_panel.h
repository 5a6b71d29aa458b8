#pragma once
// PANEL_USER_EXPORT: the user-defined export format "user.for": its file
// extension and its decimal and column separators. OK (CB_UserExportOk)
// accepts only an extension of at least 4 characters beginning with "."
// (else "Insufficient file extension. Example : <.txt>" and the panel stays);
// Cancel (CB_UserExportCancel) closes it with nothing saved.

#include <QDialog>

#include "files/export_format.h"

class QComboBox;
class QLineEdit;

namespace dlv {

class UserExportPanel final : public QDialog {
  public:
    explicit UserExportPanel(const ExportFormat& format, QWidget* parent = nullptr);

    // The format with the edited extension and separators (max lines kept).
    ExportFormat values() const;

    void CB_UserExportOk();
    void CB_UserExportCancel();

  private:
    ExportFormat format_;
    QLineEdit* extension_;
    QComboBox* decimalSeparator_;
    QComboBox* columnSeparator_;
};

// MAINMENU_EXPORT_FORMAT: "user.for" becomes the current format file and is
// read into the current format (a missing file is reported; the panel shows
// the format as it was); on OK the edited values become the current format
// and are saved as "user.for" (a failed save is reported; the panel closes).
void OpenUserExportPanel(QWidget* parent);

}  // namespace dlv
