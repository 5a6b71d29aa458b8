#pragma once
// PANEL_METER_PRINTER: the meter's built-in printer output: what each print
// line holds, header, label and print interval, starting or stopping the
// output, and resetting the print counter (at once, after a confirmation).

#include <QDialog>
#include <functional>

#include "config/device_config.h"
#include "config/transfer.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace dlv {

class MeterPrinterPanel final : public QDialog {
  public:
    // The panel drives the meter while it is open through these hooks.
    struct MeterHooks {
        std::function<void()> resetCounter;  // "HCOP:NUM:RES"
        // OK: sends the edited settings; true closes the panel.
        std::function<bool(const MeterPrinterSettings& edited)> apply;
    };

    // rs232: the meter is connected over RS-232, whose line the printer
    // output would share.
    MeterPrinterPanel(const MeterPrinterSettings& printer, bool rs232, MeterHooks hooks,
                      QWidget* parent = nullptr);

    MeterPrinterSettings values() const;

    void CB_PrinterOn(bool on);
    void CB_ResetCounter();
    void CB_Ok();

  private:
    MeterPrinterSettings printer_;
    bool rs232_;
    MeterHooks hooks_;

    QCheckBox* on_;
    QCheckBox* date_;
    QCheckBox* number_;
    QCheckBox* time_;
    QCheckBox* label_;
    QCheckBox* temperature_;
    QLineEdit* labelText_;
    QSpinBox* header_;
    QSpinBox* hours_;
    QSpinBox* minutes_;
    QSpinBox* seconds_;
};

// The menu entry: 0 after OK (sent, then stored; the panel stays open while
// the send fails, a label the meter cannot take is refused at OK with its
// limit), -1 after Cancel (the model as it was).
int OpenMeterPrinterPanel(QWidget* parent);

}  // namespace dlv
