/*
 * Implements the platform calls of the core on Qt: message boxes, button choices, text prompts,
 * file and folder dialogs, the busy cursor, pauses, the progress panel and printing. Every call
 * that touches widgets first checks OnWindowThread. From another thread it reruns itself through
 * OnWindow or OnWindowValue, so the dialog opens on the window thread and the result goes back to
 * the caller. The progress panel is created once, on first use or by createProgressPanel, and is
 * shared by the progress calls and pause. During a transfer, pause dispatches the panel's events
 * between short sleeps.
 */
#include "app/ui/qt_platform.h"

#include "app/core/ascii_export.h"
#include "app/core/link.h"
#include "app/ui/panels/panel_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

namespace dlv {

namespace {
// Texts of messages, prompts and titles: model texts read as in the panels.
QString qs(const std::string& text) {
    return FromPlatformText(text);
}
// File names and folders: the local 8-bit form of the file system.
QString qPath(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}
}  // namespace

void QtPlatform::createProgressPanel(QWidget* parent) {
    if (progress_ == nullptr) progress_ = new ProgressPanel(parent);
}

ProgressPanel* QtPlatform::ensureProgressPanel() {
    if (progress_ == nullptr) progress_ = new ProgressPanel(parent_);
    return progress_;
}

void QtPlatform::message(const std::string& title, const std::string& text) {
    // A job on the link's thread asks the window and waits for the answer.
    if (!OnWindowThread()) return OnWindow([&] { message(title, text); });
    // An error title gets the Critical icon; every other title gets Information.
    QMessageBox box(title == TITLE_ERROR ? QMessageBox::Critical : QMessageBox::Information,
                    qs(title), qs(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool QtPlatform::confirm(const std::string& title, const std::string& text) {
    // Yes is counted as answer 1.
    return AskYesNo(*this, title, text) == 1;
}

int QtPlatform::buttons(const std::string& title, const std::string& text,
                        const std::vector<std::string>& labels, int activeButton, int enterButton,
                        int escapeButton) {
    if (!OnWindowThread()) {
        return OnWindowValue<int>(
            [&] { return buttons(title, text, labels, activeButton, enterButton, escapeButton); });
    }
    QMessageBox box(QMessageBox::Question, qs(title), qs(text), QMessageBox::NoButton, parent_);
    std::vector<QPushButton*> pushButtons;
    for (const auto& label : labels) {
        // The labels end at the first empty one. For example, {"Save", "Discard", ""} makes two
        // buttons.
        if (label.empty()) break;
        pushButtons.push_back(box.addButton(qs(label), QMessageBox::ActionRole));
    }
    const int count = static_cast<int>(pushButtons.size());
    // Button numbers start at 1. A number of 0 or past the count gives no button, and the matching
    // setting below is left out.
    auto buttonAt = [&](int number) -> QPushButton* {
        return number >= 1 && number <= count ? pushButtons[static_cast<std::size_t>(number - 1)]
                                              : nullptr;
    };
    if (QPushButton* enter = buttonAt(enterButton)) box.setDefaultButton(enter);
    if (QPushButton* escape = buttonAt(escapeButton)) box.setEscapeButton(escape);
    if (QPushButton* active = buttonAt(activeButton)) {
        // Focus is set once exec has shown the box, after the box has set its own focus.
        QTimer::singleShot(0, active, [active] { active->setFocus(); });
    }
    box.exec();
    for (int i = 0; i < count; ++i) {
        if (box.clickedButton() == pushButtons[static_cast<std::size_t>(i)]) return i + 1;
    }
    // If no button was clicked, the answer is the escape button when it is a valid number, else
    // the last button. With 2 buttons and escape 0, that is 2.
    return escapeButton >= 1 && escapeButton <= count ? escapeButton : count;
}

std::string QtPlatform::prompt(const std::string& title, const std::string& text, int maxLength) {
    if (!OnWindowThread()) {
        return OnWindowValue<std::string>([&] { return prompt(title, text, maxLength); });
    }
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(qs(title));
    dialog.setLabelText(qs(text));
    dialog.setInputMode(QInputDialog::TextInput);
    // The answer is a model text. One the meter cannot take (too long, or a
    // character without its 8-bit form) is refused with a message saying why
    // and the limit, and the prompt comes back with the answer as typed:
    // nothing is cut or replaced.
    const int limit = maxLength >= 0 ? maxLength : std::numeric_limits<int>::max();
    for (;;) {
        // Cancel returns an empty string, the same as an empty answer.
        if (dialog.exec() != QDialog::Accepted) return {};
        const QString answer = dialog.textValue();
        // Remark prompts use their own rules; every other prompt is checked as a meter text.
        const QString problem = title == REMARK_TITLE
                                    ? RemarkTextProblem(answer, limit)
                                    : MeterTextProblem(answer, limit, "The answer");
        if (problem.isEmpty()) return stdText(answer);
        // The dialog keeps its text, so the next exec shows the answer as typed.
        message(TITLE_ERROR, PlatformText(problem));
    }
}

std::string QtPlatform::selectFile(const std::string& startFolder, const std::string& filter,
                                   const std::string& title, FileDialogMode mode) {
    if (!OnWindowThread()) {
        return OnWindowValue<std::string>(
            [&] { return selectFile(startFolder, filter, title, mode); });
    }
    QFileDialog dialog(parent_, qs(title), qPath(startFolder), qs(filter));
    dialog.setAcceptMode(mode == FileDialogMode::Load ? QFileDialog::AcceptOpen
                                                      : QFileDialog::AcceptSave);
    // Load accepts only an existing file; otherwise any name may be typed for saving.
    dialog.setFileMode(mode == FileDialogMode::Load ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toLocal8Bit().toStdString();
}

std::string QtPlatform::selectFolder(const std::string& title, const std::string& startFolder) {
    if (!OnWindowThread()) {
        return OnWindowValue<std::string>([&] { return selectFolder(title, startFolder); });
    }
    const QString chosen =
        QFileDialog::getExistingDirectory(parent_, qs(title), qPath(startFolder));
    // A cancelled dialog returns an empty string.
    return chosen.toLocal8Bit().toStdString();
}

void QtPlatform::setBusyCursor(bool on) {
    if (!OnWindowThread()) return OnWindow([&] { setBusyCursor(on); });
    // busy_ keeps the override cursor pushed at most once, so one false always restores what one
    // true set.
    if (on == busy_) return;
    busy_ = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void QtPlatform::redraw() {
    // The window paints by itself while a job runs on the link's thread.
    if (!OnWindowThread()) return;
    // Pending repaints only; user input and timers wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void QtPlatform::pause(double seconds) {
    if (seconds <= 0) return;
    const std::int64_t start = monotonicNs();
    const std::int64_t length = SecondsToNs(seconds);
    // On the link's thread the window goes on by itself: the pause only sleeps.
    if (!OnWindowThread() || progress_ == nullptr || !progress_->isVisible()) {
        sleepUntilNs(start + length);
        return;
    }
    // During a transfer the wait is cut into slices of at most 10 ms with the
    // pending events dispatched between them: the window stays painted and a
    // click on Cancel is seen. Each slice ends at its own deadline from the
    // start, so the time the events take is not added to the pause.
    const int slices = std::max(1, static_cast<int>(std::ceil(seconds / 0.01 - 1e-9)));
    for (int i = 1; i <= slices; ++i) {
        progress_->pumpEvents();
        // Slice i ends at start + length·i/slices. With 0.25 s the deadlines are 10 ms, 20 ms and
        // so on up to 250 ms, so time spent dispatching events is absorbed, not added.
        sleepUntilNs(start + length * i / slices);
    }
    // A last dispatch, so a Cancel pressed during the final slice is seen.
    progress_->pumpEvents();
}

void QtPlatform::progressShow(const std::string& label, int maximum) {
    if (!OnWindowThread()) return OnWindow([&] { progressShow(label, maximum); });
    ensureProgressPanel()->start(qs(label), maximum);
}

void QtPlatform::progressLabel(const std::string& label) {
    if (!OnWindowThread()) return OnWindow([&] { progressLabel(label); });
    ensureProgressPanel()->setLabel(qs(label));
}

void QtPlatform::progressAdvance() {
    if (!OnWindowThread()) return OnWindow([this] { progressAdvance(); });
    ensureProgressPanel()->advance();
}

void QtPlatform::progressHide() {
    if (!OnWindowThread()) return OnWindow([this] { progressHide(); });
    if (progress_ != nullptr) progress_->finish();
}

bool QtPlatform::progressCancelRequested() {
    // A cancel on the link is checked before any thread switch, so it is seen from any thread.
    if (Link().cancelRequested()) return true;
    if (!OnWindowThread()) return OnWindowValue<bool>([this] { return progressCancelRequested(); });
    // The panel's flag counts only while the panel is up.
    return progress_ != nullptr && progress_->isVisible() && progress_->cancelRequested();
}

std::string QtPlatform::programDirectory() {
    if (!OnWindowThread()) return OnWindowValue<std::string>([this] { return programDirectory(); });
    return QCoreApplication::applicationDirPath().toLocal8Bit().toStdString();
}

void ConfigurePrinter(QPrinter& printer, const PrintSettings& settings) {
    // A resolution of 0 or less keeps the printer's own.
    if (settings.horizontalDpi > 0) printer.setResolution(settings.horizontalDpi);
    // Colour mode 2 prints in colour; every other value prints in grey scale.
    printer.setColorMode(settings.colourMode == 2 ? QPrinter::Color : QPrinter::GrayScale);
    if (settings.orientation == 0) printer.setPageOrientation(QPageLayout::Portrait);
    // Orientations other than 0 and 1 keep the printer's default.
    if (settings.orientation == 1) printer.setPageOrientation(QPageLayout::Landscape);
}

bool RenderWidgetToPrinter(QWidget* picture, QPrinter& printer, const PrintSettings& settings) {
    if (picture == nullptr) return false;
    const QPixmap pixmap = picture->grab();
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect page = painter.viewport();
    QSize size = pixmap.size();
    // Width -1 with height 0 asks for the picture to fill the page. Otherwise the picture is only
    // shrunk when it is larger than the page, never enlarged.
    const bool fitPage = settings.printAreaWidth == -1 && settings.printAreaHeight == 0;
    if (fitPage || size.width() > page.width() || size.height() > page.height()) {
        size.scale(page.size(), Qt::KeepAspectRatio);
    }
    // Drawn at the page's top-left corner with the aspect ratio kept.
    painter.drawPixmap(QRect(page.topLeft(), size), pixmap);
    return painter.end();
}

bool QtPlatform::printWidget(QWidget* picture) {
    if (!OnWindowThread()) return OnWindowValue<bool>([&] { return printWidget(picture); });
    if (picture == nullptr) return false;
    QPrinter printer(QPrinter::HighResolution);
    ConfigurePrinter(printer, print_);
    QPrintDialog dialog(&printer, parent_);
    // A cancelled print dialog returns false without a message.
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!RenderWidgetToPrinter(picture, printer, print_)) {
        message(TITLE_ERROR, "The print could not be made.");
        return false;
    }
    return true;
}

}  // namespace dlv
