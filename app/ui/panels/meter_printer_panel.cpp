/*
 * Builds a modal dialog that edits a copy of the meter's printer settings: check boxes for what
 * each print line holds, a label text, a header count and a print interval in hours, minutes and
 * seconds. The controls are not bound to fields; at OK, values() reads them all back into a copy
 * of the record that was passed in. OK first checks the label text, then hands values() to the
 * apply hook, and the dialog closes only when there is no hook or the hook returns true. Resetting
 * the print counter acts at once through its own hook, after a confirmation. OpenMeterPrinterPanel
 * wires both hooks to the program's link and model, and on Cancel after a send that went through
 * in part it sends the model's group back.
 */
#include "app/ui/panels/meter_printer_panel.h"
#include "app/core/link.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/measurement_session.h"
#include "app/ui/panels/panel_parts.h"
#include "config/send_printer.h"
#include "config/send_step.h"
#include "platform/platform.h"

namespace dlv {

namespace {

// Any nonzero state counts as checked, so an int flag of 2 in the model shows as on; values()
// later writes it back as 1.
QCheckBox* item(QWidget* parent, const char* name, const QString& text, int state) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(state != 0);
    return box;
}

// QSpinBox clamps the value into [low, high], so a model value outside the range shows clamped and
// is sent clamped at OK. For example, a header of 0 shows as 1.
QSpinBox* number(QWidget* parent, const char* name, int low, int high, int value,
                 const QString& suffix) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(70);
    return box;
}

}  // namespace

// printer_ keeps the whole record, so values() carries over any field the panel has no control
// for.
MeterPrinterPanel::MeterPrinterPanel(const MeterPrinterSettings& printer, bool rs232,
                                     MeterHooks hooks, QWidget* parent)
    : QDialog(parent), printer_(printer), rs232_(rs232), hooks_(std::move(hooks)) {
    setObjectName("PANEL_METER_PRINTER");
    setWindowTitle("Device printer");
    setModal(true);

    auto* outputGroup = new QGroupBox("Printer output", this);
    on_ = item(outputGroup, "METER_PRINTER_ON", "&Printing on", printer.printing);
    // With autoDefault off, Enter still goes to OK even while this button has the focus, so a
    // stray Enter never asks to reset the counter.
    auto* reset = new QPushButton("&Reset print counter", outputGroup);
    reset->setObjectName("METER_PRINTER_RESET_COUNTER");
    reset->setAutoDefault(false);
    auto* outputRow = new QHBoxLayout(outputGroup);
    outputRow->addWidget(on_);
    outputRow->addStretch();
    outputRow->addWidget(reset);

    auto* itemGroup = new QGroupBox("Printed with each value", this);
    date_ = item(itemGroup, "METER_PRINTER_DATE", "&Date", printer.printDate);
    time_ = item(itemGroup, "METER_PRINTER_TIME", "&Time", printer.printTime);
    number_ = item(itemGroup, "METER_PRINTER_NUMBER", "&Number", printer.printNumber);
    temperature_ =
        item(itemGroup, "METER_PRINTER_TEMPERATURE", "T&emperature", printer.printTemperature);
    label_ = item(itemGroup, "METER_PRINTER_LABEL", "&Label", printer.printLabel);
    auto* itemGrid = new QGridLayout(itemGroup);
    itemGrid->addWidget(date_, 0, 0);
    itemGrid->addWidget(time_, 0, 1);
    itemGrid->addWidget(number_, 0, 2);
    itemGrid->addWidget(temperature_, 1, 0);
    itemGrid->addWidget(label_, 1, 1);

    auto* layoutGroup = new QGroupBox("Layout and interval", this);
    // qText cuts the stored text at its first NUL and reads each byte as one Latin-1 character.
    labelText_ = new QLineEdit(qText(printer.labelText.str()), layoutGroup);
    labelText_->setObjectName("METER_PRINTER_LABEL_TEXT");
    labelText_->setToolTip(
        "At most 10 characters, without ; , \" or '; the meter takes no blanks: each goes as "
        "\"_\"");
    labelText_->setPlaceholderText("blanks go as _");
    header_ = number(layoutGroup, "METER_PRINTER_HEADER", 1, 1000, printer.header, "");
    // Each part of the interval has its own bounds: hours 0–99, minutes and seconds 0–59.
    hours_ = number(layoutGroup, "METER_PRINTER_TDST_HOURS", 0, 99, printer.tdstHours, " h");
    minutes_ =
        number(layoutGroup, "METER_PRINTER_TDST_MINUTES", 0, 59, printer.tdstMinutes, " min");
    seconds_ = number(layoutGroup, "METER_PRINTER_TDST_SECONDS", 0, 59, printer.tdstSeconds, " s");
    auto* interval = new QHBoxLayout;
    interval->addWidget(hours_);
    interval->addWidget(minutes_);
    interval->addWidget(seconds_);
    interval->addStretch();
    auto* form = new QFormLayout(layoutGroup);
    form->addRow("Label te&xt:", labelText_);
    form->addRow("&Header:", header_);
    auto* intervalLabel = new QLabel("Print &interval:", layoutGroup);
    intervalLabel->setBuddy(hours_);
    form->addRow(intervalLabel, interval);

    QDialogButtonBox* buttons = MakeButtonBox(this, "METER_PRINTER_OK", "METER_PRINTER_CANCEL");
    // Only accepted is connected here, and MakeButtonBox connects rejected to reject. So the
    // dialog is accepted only through CB_Ok's checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &MeterPrinterPanel::CB_Ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outputGroup);
    layout->addWidget(itemGroup);
    layout->addWidget(layoutGroup);
    layout->addWidget(buttons);

    // This is connected after item() has set the initial state, so opening the panel with printing
    // already on over RS-232 shows no warning.
    connect(on_, &QCheckBox::toggled, this, &MeterPrinterPanel::CB_PrinterOn);
    connect(reset, &QPushButton::clicked, this, &MeterPrinterPanel::CB_ResetCounter);
    setTabOrder(on_, reset);
    setTabOrder(reset, date_);
    setTabOrder(date_, time_);
    setTabOrder(time_, number_);
    setTabOrder(number_, temperature_);
    setTabOrder(temperature_, label_);
    ChainTabs({label_, labelText_, header_, hours_, minutes_, seconds_, OkButton(buttons),
               CancelButton(buttons)});
}

void MeterPrinterPanel::CB_PrinterOn(bool on) {
    // The warning only; the switch stays on.
    if (on && rs232_)
        AppPlatform().message(TITLE_MESSAGE,
                              "You can't use the serial printer, during the serial "
                              "communication with PC");
}

void MeterPrinterPanel::CB_ResetCounter() {
    // The confirmation comes before the hook, and declining sends nothing. The reset goes to the
    // meter at once, and Cancel does not undo it.
    if (AppPlatform().confirm("Confirm Clear", "Reset Print Counter?") && hooks_.resetCounter)
        hooks_.resetCounter();
}

void MeterPrinterPanel::CB_Ok() {
    // The length and 8-bit check shows its own message. It runs before the punctuation check, so a
    // text that is too long is reported for its length first. Either failure keeps the dialog
    // open.
    if (!AcceptMeterText(labelText_->text(), PRINTER_LABEL_LENGTH, "The label text")) return;
    if (!AcceptPrinterLabel(stdText(labelText_->text()))) {
        AppPlatform().message(TITLE_ERROR, "The label text may not hold ; , \" or '.");
        return;
    }
    // With no apply hook the dialog accepts directly; a hook returning false keeps it open for
    // another try.
    if (!hooks_.apply || hooks_.apply(values())) accept();
}

MeterPrinterSettings MeterPrinterPanel::values() const {
    // Every flag is normalized to 0 or 1. stdText turns any character beyond Latin-1 into "?".
    MeterPrinterSettings v = printer_;
    v.printing = on_->isChecked() ? 1 : 0;
    v.printDate = date_->isChecked() ? 1 : 0;
    v.printNumber = number_->isChecked() ? 1 : 0;
    v.printTime = time_->isChecked() ? 1 : 0;
    v.printLabel = label_->isChecked() ? 1 : 0;
    v.printTemperature = temperature_->isChecked() ? 1 : 0;
    v.labelText = stdText(labelText_->text());
    v.header = header_->value();
    v.tdstHours = hours_->value();
    v.tdstMinutes = minutes_->value();
    v.tdstSeconds = seconds_->value();
    return v;
}

int OpenMeterPrinterPanel(QWidget* parent) {
    MeterPrinterPanel::MeterHooks hooks;
    // Each reset uses a fresh transfer context and runs on Link(). On failure, NoteFailedSend
    // marks the link lost only for a failure of the link itself.
    hooks.resetCounter = [] {
        TransferContext context = ProgramTransferContext();
        bool sent = false;
        Link().run(
            [&] { sent = SentStep(context, ResetPrintCounter(context), "Reset-Print-Counter"); });
        if (!sent) NoteFailedSend(context);
    };
    // touched is captured by reference. It outlives the lambda, because the panel that holds the
    // hooks is declared later and destroyed first.
    bool touched = false;
    hooks.apply = [&touched](const MeterPrinterSettings& edited) {
        // SendEditedGroup copies the edit into App().config.printer only when the whole send
        // reached the meter. It sets touched when a failed send may have changed the meter in
        // part.
        return SendEditedGroup(App().config.printer, edited, SendMeterPrinterSettings, &touched);
    };
    MeterPrinterPanel panel(App().config.printer, App().interface.interfaceKind == INTERFACE_RS232,
                            std::move(hooks), parent);
    // A successful OK accepts, so touched matters only when the user cancels after one or more
    // failed OKs. Cancelling without one sends nothing.
    if (panel.exec() != QDialog::Accepted) {
        if (touched) SendModelBack(App().config.printer, SendMeterPrinterSettings);
        return -1;
    }
    Session().announceModelReplaced();  // an open interactive panel shows the printer switch
    return 0;
}

}  // namespace dlv
