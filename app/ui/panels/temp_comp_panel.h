#pragma once
// PANEL_TEMP_COMP: temperature compensation. The ten coefficients are edited
// as working values (a right click on the list, or the menu key, changes the
// current one) and reach the model only with OK; a sensor change reaches the
// model at once (sensorCommitted) and shows the controls of that sensor.

#include <QDialog>
#include <array>

#include "config/device_config.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QFrame;

namespace dlv {

class TempCompPanel final : public QDialog {
    Q_OBJECT

  public:
    explicit TempCompPanel(const TempCompSettings& settings, QWidget* parent = nullptr);

    // The edited group: the switches, temperatures, working coefficients and
    // selection, and the scaling of the chosen sensor.
    TempCompSettings values() const;

    // Shows the controls of the sensor and fills them from the group.
    void RefreshTempCompPanel();
    // The prompt that changes the working coefficient of the working selection.
    void ChangeTempCoefficient();
    int workingSelection() const { return workingSelection_; }

  signals:
    void sensorCommitted(int sensor);

  private:
    void CB_TempSensor(int sensor);
    void CB_TempCoefficients(int row);

    TempCompSettings settings_;
    std::array<int, TEMP_COEFFICIENTS + 1> working_{};
    int workingSelection_ = 1;

    QListWidget* coefficients_;
    QCheckBox* on_;
    QDoubleSpinBox* reference_;
    QComboBox* sensor_;
    QGroupBox* manualGroup_;
    QDoubleSpinBox* manual_;
    QGroupBox* pt100Group_;
    std::array<QDoubleSpinBox*, 3> pt100_{};
    QGroupBox* signalGroup_;
    std::array<QFrame*, 2> signalDecor_{};
    std::array<QLabel*, 2> signalLabel_{};
    std::array<QDoubleSpinBox*, 2> signal_{};
    std::array<QLabel*, 2> unit_{};
    std::array<QDoubleSpinBox*, 2> value_{};
};

// The menu entry: runs the panel on the program's model; OK stores the group
// and sends it, Cancel sends nothing (a sensor change stays in the model).
void OpenTempCompPanel(QWidget* parent);

}  // namespace dlv
