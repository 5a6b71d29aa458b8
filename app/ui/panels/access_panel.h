#pragma once
// PANEL_ACCESS: the 19 front-panel functions of the meter that can be locked;
// switching calibration access on shows a notice.

#include <QDialog>
#include <array>

#include "config/device_config.h"

class QCheckBox;

namespace dlv {

class AccessPanel final : public QDialog {
  public:
    explicit AccessPanel(const AccessRights& access, QWidget* parent = nullptr);

    AccessRights values() const;

    void CB_CalibrationAccess(bool on);

  private:
    AccessRights access_;
    std::array<QCheckBox*, ACCESS_FLAG_COUNT> flags_{};
};

// The menu entry: OK stores the flags and sends them.
void OpenAccessPanel(QWidget* parent);

}  // namespace dlv
