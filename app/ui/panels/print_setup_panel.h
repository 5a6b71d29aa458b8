#pragma once
// PANEL_PRINT_SETUP: the PC's print settings kept in the interface settings
// record (colour mode, orientation, resolutions). OK writes "Com.stp" and
// closes only when that worked.

#include <QDialog>

#include "app/core/interface_settings.h"

class QComboBox;
class QSpinBox;

namespace dlv {

class PrintSetupPanel final : public QDialog {
  public:
    explicit PrintSetupPanel(const InterfaceSettings& settings, QWidget* parent = nullptr);

    // The record the panel edits: each control writes its own print value.
    InterfaceSettings values() const { return settings_; }

    void CB_PrinterOk();

  private:
    InterfaceSettings settings_;
    bool filling_ = false;
    QComboBox* colour_;
    QComboBox* orientation_;
    QSpinBox* horizontal_;
    QSpinBox* vertical_;
};

// The menu entry: on OK the record is stored in the program and in "Com.stp".
void OpenPrintSetupPanel(QWidget* parent);

}  // namespace dlv
