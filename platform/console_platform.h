#pragma once
// The platform of the command-line tool: messages and questions on a text
// stream, answers read from another. A run without a terminal (interactive =
// false) never waits for input: every question takes its cancelling answer
// (the Esc button, No, empty text, no file) unless an answer was preset.
// Progress is drawn as one line on the output stream; pauses really sleep.
//
// While the progress line is up, Ctrl-C (SIGINT) does not end the program: it
// asks the running transfer to stop between two commands
// (progressCancelRequested). A second Ctrl-C ends the program as usual.
// Hiding the progress puts the previous SIGINT handling back.

#include <deque>
#include <iosfwd>
#include <string>

#include "platform/platform.h"

namespace dlv {

class ConsolePlatform final : public Platform {
  public:
    ConsolePlatform(std::istream& in, std::ostream& out, bool interactive);
    ~ConsolePlatform() override;
    ConsolePlatform(const ConsolePlatform&) = delete;
    ConsolePlatform& operator=(const ConsolePlatform&) = delete;

    // Answers given before the question comes (e.g. from command-line
    // options): buttons pop-ups, AskYesNo (1 Yes, 2 No) and confirm (1 Yes).
    std::deque<int> presetButtons;

    void message(const std::string& title, const std::string& text) override;
    bool confirm(const std::string& title, const std::string& text) override;
    int buttons(const std::string& title, const std::string& text,
                const std::vector<std::string>& labels, int activeButton, int enterButton,
                int escapeButton) override;
    std::string prompt(const std::string& title, const std::string& text, int maxLength) override;
    std::string selectFile(const std::string& startFolder, const std::string& filter,
                           const std::string& title, FileDialogMode mode) override;
    std::string selectFolder(const std::string& title, const std::string& startFolder) override;
    void setBusyCursor(bool) override {}
    void redraw() override;
    void pause(double seconds) override;
    void progressShow(const std::string& label, int maximum) override;
    void progressLabel(const std::string& label) override;
    void progressAdvance() override;
    void progressHide() override;
    bool progressCancelRequested() override;
    std::string programDirectory() override;
    void setPrintSettings(const PrintSettings&) override {}
    // A terminal cannot print pictures.
    bool printWidget(QWidget*) override;

    // SIGINT asks for the cancel from here until uninstallCancelHandler (the
    // progress panel calls these; public for tests).
    static void installCancelHandler();
    static void uninstallCancelHandler();

    // For a whole long command of dlv7418-cli: from installStopHandler until
    // uninstallStopHandler, SIGINT, SIGTERM and SIGHUP ask the run to stop.
    // The request stays (it is not forgotten when a progress line ends or
    // begins), progressCancelRequested() reports it whether a progress line
    // is up or not, and stopSignal() names the first signal. A second signal
    // of the same kind ends the program as usual.
    static void installStopHandler();
    static void uninstallStopHandler();
    // The first stop signal since installStopHandler, else 0.
    static int stopSignal();

  private:
    bool readLine(std::string& line);
    void drawProgress();

    std::istream& in_;
    std::ostream& out_;
    bool interactive_;
    std::string progressText_;
    int progressMaximum_ = 0;
    int progressValue_ = 0;
    bool progressVisible_ = false;
};

}  // namespace dlv
