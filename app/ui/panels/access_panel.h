#pragma once
// PANEL_ACCESS: the 19 front-panel functions of the meter that can be locked;
// switching calibration access on shows a notice.

#include <QDialog>
#include <array>
#include <functional>

#include "config/device_config.h"

class QCheckBox;

namespace dlv {

class AccessPanel final : public QDialog {
  public:
    // Called by OK with the edited flags; true closes the panel.
    using Apply = std::function<bool(const AccessRights&)>;

    explicit AccessPanel(const AccessRights& access, QWidget* parent = nullptr);
    void setApply(Apply apply) { apply_ = std::move(apply); }

    AccessRights values() const;

    void CB_CalibrationAccess(bool on);

  private:
    AccessRights access_;
    Apply apply_;
    std::array<QCheckBox*, ACCESS_FLAG_COUNT> flags_{};
};

// The menu entry: OK sends the flags and stores them once sent (the panel
// stays open while the send fails, a lost link is marked); Cancel changes nothing.
void OpenAccessPanel(QWidget* parent);

}  // namespace dlv
