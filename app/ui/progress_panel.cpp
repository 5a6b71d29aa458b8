/*
 * Shows a modal progress dialog for transfers that run on the user-interface thread, and keeps the
 * application responsive only through it. start, setLabel and advance update the label and gauge,
 * and each ends with pumpEvents. pumpEvents dispatches pending events with a TransferGate
 * installed on the application, so only the panel receives user input, while timers outside it and
 * input to other windows are dropped. Cancel, Esc and the close button all go to requestCancel,
 * which only sets a flag; the transfer polls it and calls finish, which hides the panel and clears
 * the flag.
 */
#include "app/ui/progress_panel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace dlv {

namespace {

constexpr const char* CANCEL_TEXT = "Cancel";
constexpr const char* CANCELLING_TEXT = "Cancelling...";

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        // Close counts as input, so no other window can be closed while a transfer is pumping
        // events.
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// Installed on the application while the panel dispatches events: swallows
// user input meant for anything but the panel, and the ticks of timers
// outside it (a swallowed tick comes again at the timer's next interval).
class TransferGate final : public QObject {
  public:
    explicit TransferGate(QWidget* panel) : panel_(panel) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Input aimed at anything outside the panel is swallowed (the filter returns true). Input
        // inside the panel passes.
        if (IsUserInput(type)) return !inPanel(watched);
        if (type == QEvent::Timer)
            return qobject_cast<QTimer*>(watched) != nullptr && !inPanel(watched);
        return false;
    }

  private:
    bool inPanel(QObject* object) const {
        // Input reaches the QWindow before any widget. A window counts only if it is the panel's
        // own native window.
        if (auto* window = qobject_cast<QWindow*>(object)) return window == panel_->windowHandle();
        // A widget belongs to the panel if the panel is anywhere in its parent chain.
        for (; object != nullptr; object = object->parent())
            if (object == panel_) return true;
        return false;
    }

    QWidget* panel_;
};

}  // namespace

ProgressPanel::ProgressPanel(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_PROGRESS");
    setWindowTitle("Progress");
    // Application-modal, so other windows refuse input even outside the times the gate is
    // installed.
    setWindowModality(Qt::ApplicationModal);
    label_ = new QLabel(this);
    label_->setObjectName("PROGRESS_LABEL");
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName("PROGRESS_GAUGE");
    // A range of 0..1 at 0 until start sets the real maximum.
    gauge_->setRange(0, 1);
    gauge_->setValue(0);
    gauge_->setMinimumWidth(360);
    cancel_ = new QPushButton(CANCEL_TEXT, this);
    cancel_->setObjectName("PROGRESS_CANCEL");
    // Without auto-default, Enter does not press Cancel.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { requestCancel(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(gauge_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
}

void ProgressPanel::pumpEvents() {
    // Only while a transfer shows the panel, and never from inside the
    // panel's own event handling.
    if (!isVisible() || pumping_) return;
    // The guard stops a nested pumpEvents from inside an event handled here. The filter is a stack
    // object and is always removed before it goes out of scope.
    pumping_ = true;
    TransferGate gate(this);
    QCoreApplication::instance()->installEventFilter(&gate);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&gate);
    pumping_ = false;
}

void ProgressPanel::resetCancel() {
    cancelRequested_ = false;
    cancel_->setEnabled(true);
    cancel_->setText(CANCEL_TEXT);
}

void ProgressPanel::requestCancel() {
    // A second click or Esc, or one while hidden, changes nothing. The flag stays set until
    // resetCancel.
    if (!isVisible() || cancelRequested_) return;
    cancelRequested_ = true;
    // The transfer stops at the next command boundary.
    cancel_->setEnabled(false);
    cancel_->setText(CANCELLING_TEXT);
}

void ProgressPanel::reject() {
    // Esc asks for a cancel but does not close the dialog.
    requestCancel();
}

void ProgressPanel::closeEvent(QCloseEvent* event) {
    if (!isVisible()) {
        QDialog::closeEvent(event);
        return;
    }
    // While visible, closing only asks for a cancel. The panel goes away when the transfer calls
    // finish.
    event->ignore();  // the transfer hides the panel when it has stopped
    requestCancel();
}

void ProgressPanel::start(const QString& label, int maximum) {
    // A panel that is already up keeps a cancel already asked for, so a transfer that restarts the
    // gauge still sees it.
    if (!isVisible()) resetCancel();
    label_->setText(label);
    // A maximum of 0 or less gives the range 0..1. For example, start("x", 0) shows an empty gauge
    // out of 1.
    gauge_->setRange(0, maximum > 0 ? maximum : 1);
    gauge_->setValue(0);
    show();
    raise();
    activateWindow();
    pumpEvents();
}

void ProgressPanel::setLabel(const QString& label) {
    label_->setText(label);
    pumpEvents();
}

void ProgressPanel::advance() {
    // At the maximum the gauge stays put. Events are pumped anyway.
    if (gauge_->value() < gauge_->maximum()) gauge_->setValue(gauge_->value() + 1);
    pumpEvents();
}

void ProgressPanel::finish() {
    hide();
    resetCancel();
}

int ProgressPanel::value() const {
    return gauge_->value();
}
int ProgressPanel::maximum() const {
    return gauge_->maximum();
}
QString ProgressPanel::label() const {
    return label_->text();
}

}  // namespace dlv
