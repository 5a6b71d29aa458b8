#pragma once
// PANEL_LOGCONF: the data-logger settings. Every change goes to the meter at
// once and into the model (logger/block_ops.h does the sending); the panel
// keeps no state of its own beyond its controls and closing sends nothing.
// A right click on LOGCONF_BLOCK renames the selected block, a click on
// LOGCONF_BLOCK_INFO changes its size.

#include <QDialog>

#include "config/transfer.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace dlv {

class LogConfPanel final : public QDialog {
  public:
    explicit LogConfPanel(QWidget* parent = nullptr);

  private:
    // CB_LogConfig: the commit of each control.
    void CB_LogConfig(QWidget* control);
    void commitFilter();
    void commitBlock();
    void renameBlock();
    void changeBlockSize();
    void closePanel();
    // The model's values of the selected block into the controls.
    void showBlock();
    void showStatistics();
    // The parameter controls of the selected block's filter type.
    void refreshFilterVisibility();
    TransferContext context();

    QFormLayout* form_;
    QPushButton* clear_;
    QCheckBox* loggerOn_;
    QSpinBox* freeMemory_;
    QComboBox* filter_;
    QSpinBox* hours_;
    QSpinBox* minutes_;
    QSpinBox* seconds_;
    QComboBox* block_;
    QPushButton* blockInfo_;
    QSpinBox* xval_;
    QDoubleSpinBox* delta_;
    QLineEdit* statMinimum_;
    QLineEdit* statMaximum_;
    QLineEdit* statAverage_;
    QLineEdit* statDeviation_;
    QWidget* interval_;
};

// The "Data logger..." entry of the menu: opens PANEL_LOGCONF modally.
void OpenLogConfPanel(QWidget* parent);

}  // namespace dlv
