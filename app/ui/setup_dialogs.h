#pragma once
// PANEL_RS232_SETUP and PANEL_GPIB_SETUP: modal dialogs that open a new
// session with the entered values, identify the meter and store "Com.stp".
// Result 1: connected (a failed write of "Com.stp" keeps the dialog open; a
// following Cancel turns the result into -1); -1: cancelled or no connection.

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace dlv {

class Rs232SetupDialog final : public QDialog {
  public:
    explicit Rs232SetupDialog(QWidget* parent = nullptr);
    int setupResult() const { return result_; }
    void reject() override;

    // The baud rates the ring offers.
    static const QList<int>& baudRates();

  private:
    void onOk();

    QComboBox* port_;
    QComboBox* baud_;
    int result_ = -1;
};

class GpibSetupDialog final : public QDialog {
  public:
    explicit GpibSetupDialog(QWidget* parent = nullptr);
    int setupResult() const { return result_; }
    void reject() override;

  private:
    void onOk();

    QSpinBox* address_;
    int result_ = -1;
};

// Creates the dialog, runs it modally, destroys it and returns its result.
int RunRs232Setup(QWidget* parent);
int RunGpibSetup(QWidget* parent);

}  // namespace dlv
