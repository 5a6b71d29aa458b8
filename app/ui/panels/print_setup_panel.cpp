/*
 * Edits a copy of the interface settings record in a dialog. The constructor fills two choice
 * boxes and two resolution boxes from the copy, pulls back any value a box could not show, and
 * only then binds the boxes to the copy. CB_PrinterOk hands the copy to WriteInterfaceSettings and
 * accepts only when that returns 1. OpenPrintSetupPanel copies the edited record into the program
 * state only after an accepted close, so Cancel discards every edit.
 */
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

// A choice shown with the value's entry; a value that has none shows the
// first entry and takes its value.
QComboBox* choice(QWidget* parent, const char* name, Choices texts, int& value) {
    // If ShowChoice finds no entry for the stored value, the box is left with no current index.
    QComboBox* box = MakeChoiceBox(parent, name, texts);
    ShowChoice(box, value);
    // The record is made to match the box: a stored value with no entry selects the first entry
    // and takes that entry's value.
    if (box->currentIndex() < 0) {
        box->setCurrentIndex(0);
        value = ChosenValue(box, 0);
    }
    return box;
}

QSpinBox* resolution(QWidget* parent, const char* name, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // QSpinBox clamps setValue to this range, so a stored 0 shows as 1 and a stored 12000 shows as
    // 9600.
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

    filling_ = true;
    colour_ = choice(this, "PRINT_SETUP_COLOUR",
                     {{0, "Black and white"}, {1, "Grey scale"}, {2, "Colour"}},
                     settings_.printColourMode);
    orientation_ = choice(this, "PRINT_SETUP_ORIENTATION",
                          {{0, "Portrait"}, {1, "Landscape"}, {2, "Printer default"}},
                          settings_.printOrientation);
    horizontal_ = resolution(this, "PRINT_SETUP_H_RES", settings_.printHorizontalDpi);
    vertical_ = resolution(this, "PRINT_SETUP_V_RES", settings_.printVerticalDpi);
    // A resolution outside the box's range is edited as the box shows it.
    settings_.printHorizontalDpi = horizontal_->value();
    settings_.printVerticalDpi = vertical_->value();
    filling_ = false;
    // Binding happens after every box holds its first value and the record matches the boxes.
    BindChoice(colour_, settings_.printColourMode, filling_);
    BindChoice(orientation_, settings_.printOrientation, filling_);
    BindNumber(horizontal_, settings_.printHorizontalDpi, filling_);
    BindNumber(vertical_, settings_.printVerticalDpi, filling_);

    auto* form = new QFormLayout;
    form->addRow("&Colour mode:", colour_);
    form->addRow("&Orientation:", orientation_);
    form->addRow("&Horizontal resolution:", horizontal_);
    form->addRow("&Vertical resolution:", vertical_);
    QDialogButtonBox* buttons = MakeButtonBox(this, "PRINT_SETUP_OK", "PRINT_SETUP_CANCEL");
    // OK goes through CB_PrinterOk and not straight to accept, so the dialog can stay open when
    // the write fails.
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintSetupPanel::CB_PrinterOk);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The tab order runs through the four boxes from top to bottom, then OK, then Cancel.
    ChainTabs(
        {colour_, orientation_, horizontal_, vertical_, OkButton(buttons), CancelButton(buttons)});
}

void PrintSetupPanel::CB_PrinterOk() {
    // A file that cannot be written has shown its message; the panel stays.
    if (WriteInterfaceSettings(AppPlatform(), values()) == 1) accept();
}

void OpenPrintSetupPanel(QWidget* parent) {
    // The panel edits its own copy of App().interface, and nothing reaches the program state
    // before this check.
    PrintSetupPanel panel(App().interface, parent);
    if (panel.exec() == QDialog::Accepted) App().interface = panel.values();
}

}  // namespace dlv
