#pragma once
// The platform services of the program, on Qt Widgets: message boxes, the
// button pop-up, the prompt, file and folder dialogs, the busy cursor, the
// progress panel and printing through the print dialog (which offers
// printing to a PDF file where no printer exists).
//
// While PANEL_PROGRESS is up, every gauge step and every pause dispatches the
// pending events through the panel (ProgressPanel::pumpEvents): the windows
// stay painted and the panel's Cancel works, nothing else starts.

#include <cstdint>
#include <functional>

#include <QPointer>

#include "app/ui/progress_panel.h"
#include "platform/deadline_sleep.h"
#include "platform/platform.h"

class QPrinter;

namespace dlv {

class QtPlatform final : public Platform {
  public:
    QtPlatform() = default;

    // The parent of every pop-up (PANEL_MAIN once it exists).
    void setDialogParent(QWidget* parent) { parent_ = parent; }
    // Creates PANEL_PROGRESS as a child of the given panel (start-up).
    void createProgressPanel(QWidget* parent);
    ProgressPanel* progressPanel() const { return progress_; }

    // The clock and the sleep behind pause(): a pause sleeps to the
    // monotonic deadline computed at its start (its slices to theirs). A test
    // replaces both so that nothing waits.
    std::function<std::int64_t()> monotonicNs = MonotonicNs;
    std::function<void(std::int64_t)> sleepUntilNs = SleepUntilMonotonicNs;

    void message(const std::string& title, const std::string& text) override;
    bool confirm(const std::string& title, const std::string& text) override;
    int buttons(const std::string& title, const std::string& text,
                const std::vector<std::string>& labels, int activeButton, int enterButton,
                int escapeButton) override;
    std::string prompt(const std::string& title, const std::string& text, int maxLength) override;
    std::string selectFile(const std::string& startFolder, const std::string& filter,
                           const std::string& title, FileDialogMode mode) override;
    std::string selectFolder(const std::string& title, const std::string& startFolder) override;
    void setBusyCursor(bool on) override;
    void redraw() override;
    void pause(double seconds) override;
    void progressShow(const std::string& label, int maximum) override;
    void progressLabel(const std::string& label) override;
    void progressAdvance() override;
    void progressHide() override;
    bool progressCancelRequested() override;
    std::string programDirectory() override;
    void setPrintSettings(const PrintSettings& settings) override { print_ = settings; }
    bool printWidget(QWidget* picture) override;

  private:
    ProgressPanel* ensureProgressPanel();

    QPointer<QWidget> parent_;
    QPointer<ProgressPanel> progress_;
    PrintSettings print_;
    bool busy_ = false;
};

// Applies the print set-up to a printer (resolution, colour mode, orientation).
void ConfigurePrinter(QPrinter& printer, const PrintSettings& settings);
// Paints the widget's picture on the printer's page; with the print-area pair
// -1/0 it is scaled to fit the page with its proportions kept. False when the
// printer could not be painted on.
bool RenderWidgetToPrinter(QWidget* picture, QPrinter& printer, const PrintSettings& settings);

}  // namespace dlv
