#include "app/ui/setup_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "hv7418/transport/port_map.h"

namespace dlv {

namespace {

// OK and Cancel in a row under the form.
void addButtons(QDialog* dialog, QVBoxLayout* layout, const QString& prefix, QPushButton*& ok,
                QPushButton*& cancel) {
    ok = new QPushButton("OK", dialog);
    ok->setObjectName(prefix + "_OK");
    ok->setDefault(true);
    cancel = new QPushButton("Cancel", dialog);
    cancel->setObjectName(prefix + "_CANCEL");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

}  // namespace

const QList<int>& Rs232SetupDialog::baudRates() {
    static const QList<int> rates = {1200, 2400, 4800, 9600, 19200, 38400};
    return rates;
}

Rs232SetupDialog::Rs232SetupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_RS232_SETUP");
    setWindowTitle("RS-232 interface");
    setModal(true);

    port_ = new QComboBox(this);
    port_->setObjectName("RS232_SETUP_PORT");
    for (int n = hv7418::ports::FIRST_PORT; n <= hv7418::ports::LAST_PORT; ++n) {
        port_->addItem(
            QString("COM%1  (%2)").arg(n).arg(QString::fromStdString(hv7418::ports::devicePath(n))),
            n);
    }
    baud_ = new QComboBox(this);
    baud_->setObjectName("RS232_SETUP_BAUD");
    for (int rate : baudRates()) baud_->addItem(QString::number(rate), rate);

    // Preset from the interface settings; a value the rings do not offer
    // (e.g. the all-zero record of a first run) shows COM1 and 9600 baud.
    const InterfaceSettings& settings = App().interface;
    const int portIndex = settings.comPort - 1;
    port_->setCurrentIndex(portIndex >= 0 && portIndex < port_->count() ? portIndex : 0);
    const int baudIndex = baud_->findData(settings.baudRate);
    baud_->setCurrentIndex(baudIndex >= 0 ? baudIndex : baud_->findData(9600));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow("COM port", port_);
    form->addRow("Baud rate", baud_);
    layout->addLayout(form);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    addButtons(this, layout, "RS232_SETUP", ok, cancel);
    connect(ok, &QPushButton::clicked, this, &Rs232SetupDialog::onOk);
    connect(cancel, &QPushButton::clicked, this, &Rs232SetupDialog::reject);
}

void Rs232SetupDialog::onOk() {
    const int port = port_->currentIndex() + 1;
    const int baud = baud_->currentData().toInt();
    switch (ConnectRs232(port, baud)) {
        case SetupResult::Connected:
            result_ = 1;
            accept();
            break;
        case SetupResult::ConnectedNotStored:
            result_ = 1;  // connected; the dialog stays open
            break;
        case SetupResult::NotConnected:
            result_ = -1;
            QDialog::reject();
            break;
    }
}

void Rs232SetupDialog::reject() {
    result_ = -1;
    QDialog::reject();
}

GpibSetupDialog::GpibSetupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_GPIB_SETUP");
    setWindowTitle("GPIB interface");
    setModal(true);

    address_ = new QSpinBox(this);
    address_->setObjectName("GPIB_SETUP_ADDRESS");
    address_->setRange(0, 30);
    address_->setValue(App().interface.gpibAddress);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow("Primary address", address_);
    layout->addLayout(form);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    addButtons(this, layout, "GPIB_SETUP", ok, cancel);
    connect(ok, &QPushButton::clicked, this, &GpibSetupDialog::onOk);
    connect(cancel, &QPushButton::clicked, this, &GpibSetupDialog::reject);
}

void GpibSetupDialog::onOk() {
    switch (ConnectGpib(address_->value())) {
        case SetupResult::Connected:
            result_ = 1;
            accept();
            break;
        case SetupResult::ConnectedNotStored:
            result_ = 1;
            break;
        case SetupResult::NotConnected:
            result_ = -1;
            QDialog::reject();
            break;
    }
}

void GpibSetupDialog::reject() {
    result_ = -1;
    QDialog::reject();
}

int RunRs232Setup(QWidget* parent) {
    Rs232SetupDialog dialog(parent);
    dialog.exec();
    return dialog.setupResult();
}

int RunGpibSetup(QWidget* parent) {
    GpibSetupDialog dialog(parent);
    dialog.exec();
    return dialog.setupResult();
}

}  // namespace dlv
