#pragma once
// PANEL_METER_PRINTER: the meter's built-in printer output: what each print
// line holds, header, label and print interval, starting or stopping the
// output, and resetting the print counter (at once, after a confirmation).

#include <QDialog>

#include "config/device_config.h"
#include "config/transfer.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace dlv {

class MeterPrinterPanel final : public QDialog {
  public:
    // rs232: the meter is connected over RS-232, whose line the printer
    // output would share.
    MeterPrinterPanel(const MeterPrinterSettings& printer, bool rs232, TransferContext& context,
                      QWidget* parent = nullptr);

    MeterPrinterSettings values() const;

    void CB_PrinterOn(bool on);
    void CB_ResetCounter();

  private:
    MeterPrinterSettings printer_;
    bool rs232_;
    TransferContext& context_;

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

// The menu entry: 0 after OK (stored and sent), -1 after Cancel.
int OpenMeterPrinterPanel(QWidget* parent);

}  // namespace dlv
