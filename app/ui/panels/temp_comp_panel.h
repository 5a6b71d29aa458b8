#pragma once
// PANEL_TEMP_COMP: temperature compensation. The ten coefficients are edited
// as working values (a right click on the list, or the menu key, changes the
// current one); every other control writes its field of the edited group at
// once, and a sensor change shows the controls of that sensor filled from the
// group, so an edit survives switching sensors. The model takes the group
// only when OK sent it.

#include <QDialog>
#include <array>
#include <functional>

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
    // Called by OK with the edited group; true closes the panel.
    using Apply = std::function<bool(const TempCompSettings&)>;

    explicit TempCompPanel(const TempCompSettings& settings, QWidget* parent = nullptr);

    // The edited group: the switches, temperatures, working coefficients and
    // selection, and the scaling of the chosen sensor.
    TempCompSettings values() const;

    // Shows the controls of the sensor and fills them from the group.
    void RefreshTempCompPanel();
    // The prompt that changes the working coefficient of the working selection.
    void ChangeTempCoefficient();
    int workingSelection() const { return workingSelection_; }
    void setApply(Apply apply) { apply_ = std::move(apply); }

  private:
    void CB_TempCoefficients(int row);
    // A signal or value box of the input scaling: index 0..3 of the scaling
    // of the chosen sensor (voltage or current).
    void storeScaling(std::size_t index, double value);

    TempCompSettings settings_;
    Apply apply_;
    bool filling_ = false;  // the panel sets its own controls: no reaction
    std::array<int, TEMP_COEFFICIENTS + 1> working_{};
    int workingSelection_ = 1;
    int openedSelection_ = 1;  // the coefficient in use when the panel opened
    QLabel* inUse_ = nullptr;
    void showInUse();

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

// The menu entry: runs the panel on the program's model; OK sends the group
// and stores it once sent (the panel stays open while the send fails, a lost
// link is marked); Cancel leaves the model as it was.
void OpenTempCompPanel(QWidget* parent);

}  // namespace dlv
