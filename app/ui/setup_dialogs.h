#pragma once
// PANEL_RS232_SETUP and PANEL_GPIB_SETUP: modal dialogs that open a new
// session with the entered values, identify the meter and store "Com.stp".
// Result 1: connected (a failed write of "Com.stp" keeps the dialog open; a
// following Cancel turns the result into -1); -1: cancelled or no connection.
//
// The RS-232 dialog also shows which COM numbers lead to a device that
// exists and the serial ports the system reports (RS232_SETUP_DETECTED):
// RS232_SETUP_ASSIGN maps the chosen COM number to the selected port in
// "ports.ini" (its /dev/serial/by-id name where there is one), and
// RS232_SETUP_SEARCH searches every free port for the meter (with progress
// and cancel) and offers to use the port and baud rate where it answered.
// Phantom ports are left out and counted (RS232_SETUP_SKIPPED);
// RS232_SETUP_CHECK shows the check of this PC, one line per finding.

#include <QDialog>

class QComboBox;
class QSpinBox;
class QTreeWidget;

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
    // The COM ring afresh: each number with its device and whether it exists.
    void showComPorts();
    void showDetectedPorts();
    void assignDetectedPort();
    void searchForMeter();
    // Shows the check of this PC (hv7418::host): one line per finding.
    void checkThisPc();
    // Maps COM (ring index + 1) to the device in "ports.ini"; false with the
    // message shown when the file cannot be written.
    bool mapChosenCom(const std::string& device);

    QComboBox* port_;
    QComboBox* baud_;
    QTreeWidget* detected_;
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
