#pragma once
// PANEL_COMPARATOR: the comparator's state, REL, fault mode, two or four
// limits in the display unit of the measuring range, and the class counters.
// A change of the limit count and clearing the counters act on the meter at
// once (the counters land in the model); the limits and switches reach the
// model only with OK, after the order check.

#include <QDialog>
#include <array>
#include <functional>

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
    // The panel drives the meter while it is open through these hooks (the
    // entry point binds them to the program's session and model).
    struct MeterHooks {
        // A count change: the meter switches to count; its limits for that
        // count go into shown, its class counters into counters.
        std::function<void(int count, LimitSettings& shown, LimitSettings& counters)> switchCount;
        // Clear counts: the meter's counters cleared and read back into counters.
        std::function<void(int count, LimitSettings& counters)> clearCounters;
        // OK with limits in order: sends the group; true closes the panel.
        std::function<bool(const LimitSettings& edited)> apply;
    };

    // range: the model's measuring range, which chooses the display unit.
    ComparatorPanel(const LimitSettings& limits, int range, MeterHooks hooks,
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
    MeterHooks hooks_;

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

// The menu entry: runs the panel on the program's model. OK sends the group
// and stores it once sent (the panel stays open while the send fails, a lost
// link is marked); Cancel leaves the model's settings as they were and sends
// the model's comparator again with the fault mode "none" (which also puts
// back the model's limit count). The class counters read meanwhile are kept.
void OpenComparatorPanel(QWidget* parent);

}  // namespace dlv
