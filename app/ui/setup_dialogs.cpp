/*
 * Two modal dialogs choose the meter's interface: RS-232 port and baud rate, or GPIB address. Each
 * tries to connect on OK and reports 1 or -1 through setupResult(). The RS-232 dialog also lists
 * the serial ports the system reports, can write a COM-number-to-device mapping into the ports
 * file, and can search every candidate port at every baud rate behind a cancellable progress
 * panel. It can also report a check of the host. Connecting and searching run as long jobs through
 * Link().run. RunRs232Setup and RunGpibSetup build a dialog, exec it and return its result.
 */
#include "app/ui/setup_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/link.h"
#include "hv7418/link_constants.h"
#include "hv7418/port_search.h"
#include "hv7418/transport/host_check.h"
#include "hv7418/transport/port_info.h"
#include "hv7418/transport/port_map.h"
#include "platform/platform.h"

namespace dlv {

namespace {

// Each attempt of the meter search waits this long for an answer.
constexpr double SEARCH_TIMEOUT_SECONDS = hv7418::SEARCH_TIMEOUT_SECONDS;

// OK and Cancel in a row under the form.
void addButtons(QDialog* dialog, QVBoxLayout* layout, const QString& prefix, QPushButton*& ok,
                QPushButton*& cancel) {
    ok = new QPushButton("OK", dialog);
    ok->setObjectName(prefix + "_OK");
    // The default button is the one Enter presses. Object names are the prefix plus _OK or
    // _CANCEL.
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
    // The static list is built once and holds METER_BAUD_RATES in reverse order.
    static const QList<int> rates(hv7418::METER_BAUD_RATES.rbegin(),
                                  hv7418::METER_BAUD_RATES.rend());
    return rates;
}

Rs232SetupDialog::Rs232SetupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_RS232_SETUP");
    setWindowTitle("RS-232 interface");
    setModal(true);

    port_ = new QComboBox(this);
    port_->setObjectName("RS232_SETUP_PORT");
    // The port list is filled while it is still empty, so its current index is -1 and no earlier
    // choice is restored.
    showComPorts();
    baud_ = new QComboBox(this);
    baud_->setObjectName("RS232_SETUP_BAUD");
    for (int rate : baudRates()) baud_->addItem(QString::number(rate), rate);

    // Preset from the interface settings; a value the rings do not offer
    // (e.g. the all-zero record of a first run) shows COM1 and 9600 baud.
    const InterfaceSettings& settings = App().interface;
    // comPort is 1-based, and combo index i stands for COM i+1. Example: comPort 0 gives -1, which
    // falls back to index 0; comPort 3 with only two entries also gives 0.
    const int portIndex = settings.comPort - 1;
    port_->setCurrentIndex(portIndex >= 0 && portIndex < port_->count() ? portIndex : 0);
    const int baudIndex = baud_->findData(settings.baudRate);
    // A stored baud rate missing from the list selects the DEFAULT_BAUD_RATE entry instead.
    baud_->setCurrentIndex(baudIndex >= 0 ? baudIndex : baud_->findData(hv7418::DEFAULT_BAUD_RATE));

    detected_ = new QTreeWidget(this);
    detected_->setObjectName("RS232_SETUP_DETECTED");
    detected_->setHeaderLabels({"Device", "Stable name", "Description", "Maker", "Serial number"});
    detected_->setRootIsDecorated(false);
    detected_->setSelectionMode(QAbstractItemView::SingleSelection);
    showDetectedPorts();
    auto* assign = new QPushButton("&Use for the chosen COM port", this);
    assign->setObjectName("RS232_SETUP_ASSIGN");
    assign->setEnabled(false);
    // The assign button is enabled only while a detected port is selected.
    connect(detected_, &QTreeWidget::itemSelectionChanged, assign,
            [this, assign] { assign->setEnabled(!detected_->selectedItems().isEmpty()); });
    connect(assign, &QPushButton::clicked, this, &Rs232SetupDialog::assignDetectedPort);
    auto* search = new QPushButton("&Search for the meter", this);
    search->setObjectName("RS232_SETUP_SEARCH");
    connect(search, &QPushButton::clicked, this, &Rs232SetupDialog::searchForMeter);
    auto* check = new QPushButton("&Check this PC", this);
    check->setObjectName("RS232_SETUP_CHECK");
    connect(check, &QPushButton::clicked, this, &Rs232SetupDialog::checkThisPc);
    // Phantom ports (listed by the kernel, no hardware behind them) are left
    // out of the list and the search; how many is said under the list.
    auto* skipped = new QLabel(QString::fromStdString(hv7418::ports::skippedPortsText()), this);
    skipped->setObjectName("RS232_SETUP_SKIPPED");
    skipped->setWordWrap(true);
    // The label is hidden when no phantom ports were skipped, which is when its text is empty.
    skipped->setVisible(!skipped->text().isEmpty());

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow("COM port", port_);
    form->addRow("Baud rate", baud_);
    layout->addLayout(form);
    auto* ports = new QGroupBox("Serial ports the system reports", this);
    auto* portsLayout = new QVBoxLayout(ports);
    portsLayout->addWidget(detected_);
    portsLayout->addWidget(skipped);
    auto* portButtons = new QHBoxLayout;
    portButtons->addWidget(assign);
    portButtons->addWidget(search);
    portButtons->addWidget(check);
    portButtons->addStretch();
    portsLayout->addLayout(portButtons);
    layout->addWidget(ports);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    addButtons(this, layout, "RS232_SETUP", ok, cancel);
    connect(ok, &QPushButton::clicked, this, &Rs232SetupDialog::onOk);
    connect(cancel, &QPushButton::clicked, this, &Rs232SetupDialog::reject);
    // The dialog is at least 640 pixels wide so the five-column port list fits.
    resize(sizeHint().expandedTo(QSize(640, 0)));
}

void Rs232SetupDialog::showComPorts() {
    // The current index is remembered across the rebuild, so rewriting the list after a mapping
    // keeps the chosen COM number.
    const int chosen = port_->currentIndex();
    port_->clear();
    for (const hv7418::ports::ComMapping& mapping : hv7418::ports::comMappings()) {
        const QString device =
            mapping.device.empty() ? QString("no device") : QString::fromStdString(mapping.device);
        // Each entry reads like "COM<n>  (<device>)  <state>" and carries the COM number as data.
        // "no hardware" wins over "present", and "missing" is the rest.
        port_->addItem(QString("COM%1  (%2)  %3")
                           .arg(mapping.number)
                           .arg(device)
                           .arg(mapping.phantom   ? "no hardware"
                                : mapping.present ? "present"
                                                  : "missing"),
                       mapping.number);
    }
    if (chosen >= 0) port_->setCurrentIndex(chosen);
}

void Rs232SetupDialog::showDetectedPorts() {
    detected_->clear();
    for (const hv7418::ports::DetectedPort& port : hv7418::ports::portInfo().detectedPorts()) {
        auto* item = new QTreeWidgetItem(detected_);
        item->setText(0, QString::fromStdString(port.device));
        item->setText(1, QString::fromStdString(port.byId));
        item->setText(2, QString::fromStdString(port.description));
        item->setText(3, QString::fromStdString(port.manufacturer));
        item->setText(4, QString::fromStdString(port.serialNumber));
        // The stable name is kept in the item's data and is what assignDetectedPort writes into
        // the mapping.
        item->setData(0, Qt::UserRole, QString::fromStdString(port.stableName()));
    }
    for (int column = 0; column < detected_->columnCount(); ++column) {
        detected_->resizeColumnToContents(column);
    }
}

bool Rs232SetupDialog::mapChosenCom(const std::string& device) {
    // The COM number written is the chosen index plus one, following the same 1-based rule as the
    // preset. On failure an error names the ports file and the list stays unchanged. On success
    // the list is rebuilt so the entry shows its new device.
    if (!hv7418::ports::writeComMapping(port_->currentIndex() + 1, device)) {
        AppPlatform().message(TITLE_ERROR,
                              std::string("Can not open File : ") + hv7418::ports::PORTS_FILE_NAME);
        return false;
    }
    showComPorts();
    return true;
}

void Rs232SetupDialog::assignDetectedPort() {
    const QList<QTreeWidgetItem*> selected = detected_->selectedItems();
    if (selected.isEmpty()) return;
    // Single selection means the first selected item is the only one.
    mapChosenCom(selected.front()->data(0, Qt::UserRole).toString().toStdString());
}

void Rs232SetupDialog::searchForMeter() {
    Platform& platform = AppPlatform();
    const auto candidates = hv7418::SearchCandidates();
    if (candidates.empty()) {
        platform.message(TITLE_MESSAGE, "No serial port is present.");
        return;
    }
    // There is one gauge step per attempt. Example: 3 candidates and 4 baud rates give 12 steps,
    // and the callback advances once per attempt.
    const int attempts = static_cast<int>(candidates.size() * hv7418::MeterBaudRates().size());
    platform.progressShow("Searching for the meter...", attempts);
    std::vector<hv7418::SearchOutcome> outcomes;
    // The search runs as a long job on the link. The callback returns false once Cancel is
    // pressed, which stops the search early.
    Link().run(
        [&] {
            outcomes = hv7418::SearchForMeter(
                candidates, SEARCH_TIMEOUT_SECONDS,
                [&platform](const hv7418::SearchCandidate& candidate, int baud) {
                    platform.progressLabel("Trying " + candidate.device + " at " +
                                           std::to_string(baud) + " baud...");
                    platform.progressAdvance();
                    return !platform.progressCancelRequested();
                });
        },
        MeterLink::Job::Long);
    platform.progressHide();

    std::string notes;
    // Outcomes are offered in order, and the first found one the user confirms is taken; declined
    // ones are skipped. Each failed outcome adds a line to notes, prefixed with its device unless
    // the problem text already names it.
    for (const hv7418::SearchOutcome& outcome : outcomes) {
        if (outcome.found) {
            const std::string question = "The meter answered on " + outcome.device + " at " +
                                         std::to_string(outcome.baud) + " baud:\n" +
                                         outcome.identification + "\n\nUse this port?";
            if (!platform.confirm(TITLE_QUESTION, question)) continue;
            // A known COM number selects that existing entry. Otherwise the device is mapped onto
            // the chosen COM port, and a failed write ends the search without changing the baud
            // rate.
            if (outcome.comNumber > 0) {
                port_->setCurrentIndex(outcome.comNumber - 1);
            } else if (!mapChosenCom(outcome.device)) {
                return;
            }
            baud_->setCurrentIndex(baud_->findData(outcome.baud));
            return;
        }
        notes += "\n" + (outcome.problem.find(outcome.device) != std::string::npos
                             ? outcome.problem
                             : outcome.device + ": " + outcome.problem);
    }
    if (outcomes.size() < candidates.size()) return;  // cancelled
    // When a meter answered but every offer was declined, no message follows.
    if (std::none_of(outcomes.begin(), outcomes.end(),
                     [](const hv7418::SearchOutcome& o) { return o.found; })) {
        platform.message(TITLE_MESSAGE, "No meter answered." + notes);
    }
}

void Rs232SetupDialog::checkThisPc() {
    const std::vector<hv7418::host::Finding> findings =
        hv7418::host::checkHost(hv7418::host::currentHost());
    // The first line depends on whether any finding is a problem. Every finding then adds its own
    // line.
    std::string text = hv7418::host::anyProblem(findings)
                           ? "Something on this PC stands in the way of a meter on a serial port:"
                           : "Nothing on this PC stands in the way of a meter on a serial port.";
    for (const hv7418::host::Finding& finding : findings) {
        text += "\n" + hv7418::host::findingLine(finding);
    }
    AppPlatform().message(TITLE_MESSAGE, text);
}

void Rs232SetupDialog::onOk() {
    const int port = port_->currentIndex() + 1;
    // The baud rate comes from the entry's data and the port from the index plus one.
    const int baud = baud_->currentData().toInt();
    SetupResult connected = SetupResult::NotConnected;
    // The connect runs as a long job on the link and fills in connected.
    Link().run([&] { connected = ConnectRs232(port, baud); }, MeterLink::Job::Long);
    // Connected closes the dialog accepted. ConnectedNotStored sets 1 but leaves the dialog open.
    // NotConnected closes it with -1 by calling QDialog::reject directly.
    switch (connected) {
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
    // Cancel reaches this override, and so do Escape and closing the window through QDialog. Each
    // of these sets -1, including after an earlier ConnectedNotStored result of 1.
    result_ = -1;
    QDialog::reject();
}

GpibSetupDialog::GpibSetupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_GPIB_SETUP");
    setWindowTitle("GPIB interface");
    setModal(true);

    address_ = new QSpinBox(this);
    address_->setObjectName("GPIB_SETUP_ADDRESS");
    // The spin box clamps the stored address into 0 to 30.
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
    const int address = address_->value();
    SetupResult connected = SetupResult::NotConnected;
    // The result handling is the same as in the RS-232 dialog's onOk.
    Link().run([&] { connected = ConnectGpib(address); }, MeterLink::Job::Long);
    switch (connected) {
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
    // exec() blocks in the dialog's modal loop. The result is therefore 1 only after an OK that
    // connected and closed the dialog; every other way out gives -1.
    dialog.exec();
    return dialog.setupResult();
}

int RunGpibSetup(QWidget* parent) {
    GpibSetupDialog dialog(parent);
    dialog.exec();
    return dialog.setupResult();
}

}  // namespace dlv
