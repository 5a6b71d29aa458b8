#pragma once
// PANEL_PROGRAM_INFO (designation and version) and PANEL_DEVICE_INFO (the
// third to fifth identification fields of the meter), modal pop-ups filled
// each time they become active and closed by their OK button.

#include <QDialog>

class QLineEdit;

namespace dlv {

inline constexpr const char* PROGRAM_DESIGNATION =
    "Delvametra Type 7418 - operating program for the precision milliohm meter 7418";

class ProgramInfoPanel final : public QDialog {
  public:
    explicit ProgramInfoPanel(QWidget* parent = nullptr);
    void CB_PInfo();

  protected:
    bool event(QEvent* event) override;

  private:
    QLineEdit* designation_;
    QLineEdit* version_;
};

class DeviceInfoPanel final : public QDialog {
  public:
    explicit DeviceInfoPanel(QWidget* parent = nullptr);
    void CB_DInfo();

  protected:
    bool event(QEvent* event) override;

  private:
    QLineEdit* idn3_;
    QLineEdit* idn4_;
    QLineEdit* idn5_;
};

void RunProgramInfoPanel(QWidget* parent);
void RunDeviceInfoPanel(QWidget* parent);

}  // namespace dlv
