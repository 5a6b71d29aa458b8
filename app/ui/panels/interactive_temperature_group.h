#pragma once
// The "Temperature compensation" group of the interactive panel: the
// compensation switch, the sensor, the reference temperature and the
// temperature (an input for the manual sensor, else the measured one). The
// entries' device rule is config/interactive_settings.h's.

#include <QGroupBox>

#include "config/device_config.h"

class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace dlv {

class InteractiveTemperatureGroup final : public QGroupBox {
  public:
    explicit InteractiveTemperatureGroup(QWidget* parent = nullptr);

    void refresh(const DeviceConfig& config);
    // A measured temperature.
    void showTemperature(double celsius);
    // The switch and reference operable while no measurement runs; the
    // temperature an input for the manual sensor while idle, for a measuring
    // sensor a display, readable while a measurement runs.
    void updateEnables(bool locked);

  private:
    void onEntries();
    // The entries as the model holds them (a measured temperature stays).
    void showModel();
    void showRows(bool on);

    QFormLayout* form_ = nullptr;
    QCheckBox* tcOn_ = nullptr;
    QLineEdit* tcSensor_ = nullptr;
    QDoubleSpinBox* tcReference_ = nullptr;
    QDoubleSpinBox* temperature_ = nullptr;
    QLabel* tcExtra1_ = nullptr;
    QLabel* tcExtra2_ = nullptr;
    QLabel* temperatureLabel_ = nullptr;
    bool locked_ = false;
};

}  // namespace dlv
