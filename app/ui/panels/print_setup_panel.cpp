#include "app/ui/panels/print_setup_panel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/ui/panels/panel_parts.h"

namespace dlv {

namespace {

QComboBox* choice(QWidget* parent, const char* name, const QStringList& texts, int value) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (int i = 0; i < texts.size(); ++i) box->addItem(texts[i], i);
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : 0);
    return box;
}

QSpinBox* resolution(QWidget* parent, const char* name, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(1, 9600);
    box->setValue(value);
    box->setSuffix(" dpi");
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(100);
    return box;
}

}  // namespace

PrintSetupPanel::PrintSetupPanel(const InterfaceSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName("PANEL_PRINT_SETUP");
    setWindowTitle("Printer settings");
    setModal(true);

    colour_ = choice(this, "PRINT_SETUP_COLOUR", {"Black and white", "Grey scale", "Colour"},
                     settings.printColourMode);
    orientation_ = choice(this, "PRINT_SETUP_ORIENTATION",
                          {"Portrait", "Landscape", "Printer default"}, settings.printOrientation);
    horizontal_ = resolution(this, "PRINT_SETUP_H_RES", settings.printHorizontalDpi);
    vertical_ = resolution(this, "PRINT_SETUP_V_RES", settings.printVerticalDpi);

    auto* form = new QFormLayout;
    form->addRow("&Colour mode:", colour_);
    form->addRow("&Orientation:", orientation_);
    form->addRow("&Horizontal resolution:", horizontal_);
    form->addRow("&Vertical resolution:", vertical_);
    QDialogButtonBox* buttons = MakeButtonBox(this, "PRINT_SETUP_OK", "PRINT_SETUP_CANCEL");
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintSetupPanel::CB_PrinterOk);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

InterfaceSettings PrintSetupPanel::values() const {
    InterfaceSettings v = settings_;
    v.printColourMode = colour_->currentData().toInt();
    v.printOrientation = orientation_->currentData().toInt();
    v.printHorizontalDpi = horizontal_->value();
    v.printVerticalDpi = vertical_->value();
    return v;
}

void PrintSetupPanel::CB_PrinterOk() {
    // A file that cannot be written has shown its message; the panel stays.
    if (WriteInterfaceSettings(AppPlatform(), values()) == 1) accept();
}

void OpenPrintSetupPanel(QWidget* parent) {
    PrintSetupPanel panel(App().interface, parent);
    if (panel.exec() == QDialog::Accepted) App().interface = panel.values();
}

}  // namespace dlv
