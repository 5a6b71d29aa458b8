#pragma once
// The "Comparator" group of the interactive panel: the comparator switch,
// the two or four limit texts and the class counters, laid out from the top
// class down so that each limit sits between the counters it divides. The
// switch's device rules are config/interactive_settings.h's.

#include <QGroupBox>

#include "config/device_config.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace dlv {

class InteractiveComparatorGroup final : public QGroupBox {
    Q_OBJECT

  public:
    explicit InteractiveComparatorGroup(QWidget* parent = nullptr);

    void refresh(const DeviceConfig& config);
    // The five class counters of the model.
    void showClassCounts();
    void showOn(bool on);
    // The class counters dimmed (a measurement counts into them) or not.
    void setCountsDimmed(bool dimmed);
    bool countsDimmed() const { return countsDimmed_; }
    // The counters enabled by their dimmed state.
    void updateEnables();

  signals:
    // The switch was taken (the math expression may have fallen back to OHM).
    void switched();

  private:
    void onSwitch(bool on);
    void showLimitRows(bool fourLimits);

    QCheckBox* comparatorOn_ = nullptr;
    QLineEdit* limitText_[4] = {};   // over, high, low, under
    QLabel* limitLabel_[4] = {};     // the over and under rows at 0 and 3
    QLineEdit* classCount_[5] = {};  // 1..5
    QLabel* classLabel_[5] = {};
    bool countsDimmed_ = false;
};

}  // namespace dlv
