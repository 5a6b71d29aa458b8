#pragma once
// PANEL_LOGCONF: the data-logger settings. The panel drives the meter while
// open: every change goes to the meter at once and into the model
// (logger/block_ops.h does the sending), so that both agree while it is open;
// a change that did not reach the meter says so and marks the link lost.
// Close keeps what was sent. Cancel (or Esc) puts the logger state, the
// filters and the selected block of the opening back, in the model and in the
// meter. Clearing a block, renaming it (right click on LOGCONF_BLOCK) and
// changing its size (click on LOGCONF_BLOCK_INFO) are done at once and stay.

#include <QDialog>

#include "config/device_config.h"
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

    // Cancel: the settings of the opening back into the model and the meter.
    void reject() override;

  private:
    // CB_LogConfig: the commit of each control.
    void CB_LogConfig(QWidget* control);
    void commitFilter();
    void commitBlock();
    void renameBlock();
    void changeBlockSize();
    void closePanel();
    // A send's status: a failure of the link is shown, naming the step, and
    // marks the link lost.
    void checkSent(int status, const char* step);
    // The model's values of the selected block into the controls.
    void showBlock();
    void showStatistics();
    // The parameter controls of the selected block's filter type.
    void refreshFilterVisibility();

    // The filter of the selected block as the controls edit it; each control
    // writes its own field, then the filter goes to the meter.
    struct Filter {
        int type = 0;
        int everyN = 0;
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
        double delta = 0.0;
    };
    Filter edited_;
    bool filling_ = false;
    // The logger settings when the panel opened, for Cancel.
    LoggerSettings opened_;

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
// The count and the block statistics as the meter has them now, read on the
// link before the panel opens (the panel itself never talks to the meter
// while it is built).
void ReadLogConfOpening();
void OpenLogConfPanel(QWidget* parent);

}  // namespace dlv
