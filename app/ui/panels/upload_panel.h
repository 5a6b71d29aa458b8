#pragma once
// PANEL_UPLOAD: the data-logger read-out. The user picks a block and a range
// (or all values), values with date and time or values only, and the block
// statistics; UPLOAD_READ reads them into the panel's ReadoutBuffer, which
// UPLOAD_LIST lists and UPLOAD_PLOT plots. The buffer lives as long as the
// panel. The reading itself is logger/readout.h; the panel only shows.

#include <QDialog>
#include <string>

#include "config/readout_buffer.h"
#include "config/transfer.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;

namespace dlv {

class ReadoutListModel;

class UploadPanel final : public QDialog {
  public:
    explicit UploadPanel(QWidget* parent = nullptr);

    const ReadoutBuffer& buffer() const { return buffer_; }
    ReadoutListModel* listModel() const { return list_; }

  private:
    // CB_Upload: the commit of each control.
    void CB_Upload(QWidget* control);
    void commitBlock();
    void commitAllValues();
    void commitRange();
    void commitRead();
    // The estimate after storing all-values and values-only into the model.
    void refreshEstimate();
    // UPLOAD_FROM/UPLOAD_TO: shown with maximum = count while all-values is off.
    void refreshRangeControls();
    void setDataButtons(bool enabled);
    void showList();

    ReadoutBuffer buffer_;
    ReadoutListModel* list_;
    QComboBox* block_;
    QLineEdit* blockInfo_;
    QCheckBox* allValues_;
    QDoubleSpinBox* duration_;
    QSpinBox* from_;
    QSpinBox* to_;
    QCheckBox* valuesOnly_;
    QCheckBox* statistics_;
    QPushButton* plot_;
    QPushButton* export_;
    QPushButton* read_;
    QTableView* listView_;
    QProgressBar* progress_;
    QLabel* readCount_;  // UPLOAD_READ_COUNT: how many values the last read-out read
    QWidget* rangeLabel_ = nullptr;
    bool reading_ = false;  // a read-out runs: no other commit meanwhile
};

// The words of UPLOAD_READ_COUNT after a read-out of `total` values of which
// `read` were read: "1250 values read." or "80 of 1250 values read; ...".
std::string ReadCountText(int read, int total);

// The read-out entry of the menu: opens PANEL_UPLOAD modally.
void OpenUploadPanel(QWidget* parent);

}  // namespace dlv
