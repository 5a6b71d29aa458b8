#pragma once
// The "Envelope" group of the interactive panel: the envelope switch, its
// clear and the three report texts (minimum, maximum, span).

#include <QGroupBox>

#include "config/device_config.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace dlv {

class InteractiveEnvelopeGroup final : public QGroupBox {
  public:
    explicit InteractiveEnvelopeGroup(QWidget* parent = nullptr);

    void refresh(const DeviceConfig& config);
    // The three envelope texts of the model.
    void showTexts();
    // The texts and the clear dimmed (a measurement changes them) or not.
    void setDimmed(bool dimmed);
    bool dimmed() const { return dimmed_; }
    // The clear operable while no measurement runs and not dimmed.
    void updateEnables(bool locked);

  private:
    void onSwitch(bool on);
    void onClear();

    QCheckBox* envelopeOn_ = nullptr;
    QLineEdit* envelope_[3] = {};
    QPushButton* envelopeClear_ = nullptr;
    bool locked_ = false;
    bool dimmed_ = false;
};

}  // namespace dlv
