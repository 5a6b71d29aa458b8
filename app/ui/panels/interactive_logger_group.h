#pragma once
// The "Data logger" group of the interactive panel: the logger switch, the
// block selector (a right click renames the block) and the block's count
// text (a click changes the block size).

#include <QGroupBox>

#include "config/device_config.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace dlv {

class InteractiveLoggerGroup final : public QGroupBox {
  public:
    explicit InteractiveLoggerGroup(QWidget* parent = nullptr);

    // The block list is built at the first refresh and again after
    // requestRebuild (a loaded configuration); the count text is re-read then.
    void requestRebuild() { rebuildForLoad_ = true; }
    void rebuildIfNeeded();
    void refresh(const DeviceConfig& config);
    // The count text of the model; the count operable again.
    void showCount();
    void switchOff();
    // The count text dimmed (a measurement fills the block) or not.
    void setCountDimmed(bool dimmed);
    bool countDimmed() const { return countDimmed_; }
    // The block and count operable while no measurement runs.
    void updateEnables(bool locked);

  private:
    void rebuildBlockList();
    void onSwitch(bool on);
    void onBlock(int index);
    void onRenameBlock();
    void onBlockSize();
    void showCountText();

    QCheckBox* loggerOn_ = nullptr;
    QComboBox* loggerBlock_ = nullptr;
    QPushButton* loggerCount_ = nullptr;
    bool rebuildForOpen_ = true;
    bool rebuildForLoad_ = false;
    bool locked_ = false;
    bool countDimmed_ = false;
};

}  // namespace dlv
