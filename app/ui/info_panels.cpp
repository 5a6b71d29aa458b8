/*
 * Builds two modal, read-only dialogs from shared helpers: one shows the program designation and
 * version, the other three identification fields of the meter. Each constructor fills its fields
 * once, so they already hold text before the first event arrives. The event override then refills
 * them on Show and WindowActivate. The device panel reads the identity already kept in
 * App().config, so it shows whatever that holds at that moment.
 */
#include "app/ui/info_panels.h"

#include "app/ui/panels/panel_parts.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "platform/program_version.h"

namespace dlv {

namespace {

// Gives every field the same read-only style and a minimum width of 260 pixels; the designation
// field is widened further after this call.
QLineEdit* indicator(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setMinimumWidth(260);
    return edit;
}

// The OK button is the default button, so Enter accepts the dialog; the stretch in front of it
// pushes it to the right.
void addOk(QDialog* dialog, QVBoxLayout* layout, const char* name) {
    auto* ok = new QPushButton("OK", dialog);
    ok->setObjectName(name);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
}

// WindowActivate is included so that coming back to an already shown dialog also refreshes it.
bool becameActive(QEvent* event) {
    return event->type() == QEvent::Show || event->type() == QEvent::WindowActivate;
}

}  // namespace

ProgramInfoPanel::ProgramInfoPanel(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_PROGRAM_INFO");
    setWindowTitle("Program information");
    setModal(true);
    designation_ = indicator(this, "PROGRAM_INFO_DESIGNATION");
    // Wide enough for the whole designation: it is never cut at the field's edge.
    designation_->setMinimumWidth(
        designation_->fontMetrics().horizontalAdvance(QString::fromUtf8(PROGRAM_DESIGNATION)) + 24);
    version_ = indicator(this, "PROGRAM_INFO_VERSION");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow("Program", designation_);
    form->addRow("Version", version_);
    layout->addLayout(form);
    addOk(this, layout, "PROGRAM_INFO_OK");
    CB_PInfo();
}

void ProgramInfoPanel::CB_PInfo() {
    designation_->setText(PROGRAM_DESIGNATION);
    // Moving the cursor to 0 keeps the start of the text in view if the field is narrower than the
    // text.
    designation_->setCursorPosition(0);
    // A version text such as 1.0 is shown as V1.0.
    version_->setText(QStringLiteral("V%1").arg(ProgramVersion()));
}

bool ProgramInfoPanel::event(QEvent* event) {
    if (becameActive(event)) CB_PInfo();
    // The event is still passed to QDialog, so the refill never replaces the dialog's normal
    // handling.
    return QDialog::event(event);
}

DeviceInfoPanel::DeviceInfoPanel(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_DEVICE_INFO");
    setWindowTitle("Device information");
    setModal(true);
    idn3_ = indicator(this, "DEVICE_INFO_IDN3");
    idn4_ = indicator(this, "DEVICE_INFO_IDN4");
    idn5_ = indicator(this, "DEVICE_INFO_IDN5");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow("Serial number", idn3_);
    form->addRow("Firmware", idn4_);
    form->addRow("Hardware", idn5_);
    layout->addLayout(form);
    addOk(this, layout, "DEVICE_INFO_OK");
    CB_DInfo();
}

void DeviceInfoPanel::CB_DInfo() {
    // Fields 3, 4 and 5 of the stored identity appear under the labels Serial number, Firmware and
    // Hardware; the meter is not asked here.
    const auto& id = App().config.identity;
    idn3_->setText(qText(id.idn3.view()));
    idn4_->setText(qText(id.idn4.view()));
    idn5_->setText(qText(id.idn5.view()));
}

bool DeviceInfoPanel::event(QEvent* event) {
    if (becameActive(event)) CB_DInfo();
    return QDialog::event(event);
}

void RunProgramInfoPanel(QWidget* parent) {
    // The dialog lives on the stack and is destroyed once exec returns.
    ProgramInfoPanel panel(parent);
    panel.exec();
}

void RunDeviceInfoPanel(QWidget* parent) {
    DeviceInfoPanel panel(parent);
    panel.exec();
}

}  // namespace dlv
