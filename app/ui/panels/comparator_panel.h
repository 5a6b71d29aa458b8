#pragma once
// PANEL_COMPARATOR: the comparator's state, REL, fault mode, two or four
// limits in the display unit of the measuring range, and the class counters.
// A change of the limit count and clearing the counters act on the meter at
// once (the counters land in the model); the limits and switches reach the
// model only with OK, after the order check.

#include <QDialog>
#include <array>

#include "config/device_config.h"
#include "config/transfer.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace dlv {

class ComparatorPanel final : public QDialog {
  public:
    // range: the model's measuring range, which chooses the display unit.
    ComparatorPanel(const LimitSettings& limits, int range, TransferContext& context,
                    QWidget* parent = nullptr);

    // The edited group in ohms with fresh limit texts, and the model's counters.
    LimitSettings values() const;

    void CB_LimitCount(int index);
    void CB_ClearCounts();
    void CB_Ok();

  private:
    void showLimits(const LimitSettings& limits);
    void showCounters();
    void showLimitCount(int count);
    int shownCount() const;

    LimitSettings limits_;
    int range_;
    TransferContext& context_;

    QCheckBox* on_;
    QComboBox* count_;
    QCheckBox* rel_;
    QComboBox* fault_;
    QLabel* unit_;
    QFormLayout* limitForm_;
    QDoubleSpinBox* over_;
    QDoubleSpinBox* high_;
    QDoubleSpinBox* low_;
    QDoubleSpinBox* under_;
    QFormLayout* counterForm_;
    std::array<QLineEdit*, 5> counters_{};  // class 1..5
};

// The menu entry: runs the panel on the program's model. OK stores and sends
// the group; Cancel sends the model's comparator again with the fault mode
// "none" (which also puts back the model's limit count).
void OpenComparatorPanel(QWidget* parent);

}  // namespace dlv
