#pragma once
// Platform services: every pop-up, the busy cursor, redraw, the progress
// panel, printing and every pause go through this one interface. Three
// implementations: Qt widgets (the program, app/ui), console (dlv7418-cli)
// and scripted (tests: queued answers, a log of what was shown, pauses
// recorded instead of slept).
//
// Logic calls these, never QMessageBox or QThread::sleep directly.

#include <string>
#include <vector>

class QWidget;

namespace dlv {

// Fixed message titles.
inline constexpr const char* TITLE_ERROR = "Error-Message :";
inline constexpr const char* TITLE_QUESTION = "Question :";
inline constexpr const char* TITLE_MESSAGE = "Message :";

enum class FileDialogMode { Load, Save };

// The print job set-up applied right before a chart or graph is printed.
// printAreaWidth -1 with printAreaHeight 0 means: fit the picture to the page
// and keep its proportions (the only pair the program uses).
// colourMode: 0 black and white, 1 grey scale, 2 colour.
// orientation: 0 portrait, 1 landscape, 2 the printer's default.
struct PrintSettings {
    int printAreaWidth = -1;
    int printAreaHeight = 0;
    int horizontalDpi = 300;
    int verticalDpi = 300;
    int colourMode = 0;
    int orientation = 2;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // A modal message with an OK button; returns when dismissed.
    virtual void message(const std::string& title, const std::string& text) = 0;
    // Yes/No question: Yes has the focus and answers Enter, No answers Esc.
    // Returns true for Yes.
    virtual bool confirm(const std::string& title, const std::string& text) = 0;
    // Two or three buttons (labels non-empty from the first); activeButton,
    // enterButton and escapeButton are 1-based. Returns 1..3, the button pressed.
    virtual int buttons(const std::string& title, const std::string& text,
                        const std::vector<std::string>& labels, int activeButton, int enterButton,
                        int escapeButton) = 0;
    // A text prompt; the answer is at most maxLength characters; empty after Esc.
    virtual std::string prompt(const std::string& title, const std::string& text,
                               int maxLength) = 0;
    // File selection in startFolder with an extension filter such as "*.cfg".
    // Returns the full path, or empty when cancelled. Folders may be created.
    virtual std::string selectFile(const std::string& startFolder, const std::string& filter,
                                   const std::string& title, FileDialogMode mode) = 0;
    // Folder selection; full path, or empty when cancelled. Folders may be created.
    virtual std::string selectFolder(const std::string& title, const std::string& startFolder) = 0;

    virtual void setBusyCursor(bool on) = 0;
    // Pending repaints done (keeps the window painted during long work).
    virtual void redraw() = 0;
    // Blocks the thread for the given seconds.
    virtual void pause(double seconds) = 0;

    // The progress panel PANEL_PROGRESS with its gauge PROGRESS_GAUGE.
    virtual void progressShow(const std::string& label, int maximum) = 0;
    virtual void progressLabel(const std::string& label) = 0;
    // Advances the gauge by one; never beyond its maximum.
    virtual void progressAdvance() = 0;
    virtual void progressHide() = 0;
    // Whether the user has asked to stop the transfer that the progress panel
    // shows (the panel's Cancel button or Esc; Ctrl-C on the console). Long
    // transfers ask between two commands. The request is forgotten when the
    // panel is hidden and when it is shown again after being hidden, so it
    // spans a store loop whose panel stays up from the first store to the last.
    virtual bool progressCancelRequested() = 0;

    // The folder of the program file.
    virtual std::string programDirectory() = 0;
    // Whether this user may write in that folder (a build tree, a copy of
    // the program of the user's own). By default the file system's answer.
    virtual bool programDirectoryWritable();

    // Printing: the set-up for the next print (see ApplyPrintSettings), then
    // the picture of a chart or graph widget after the print dialog. Returns
    // true when it was printed, false when cancelled or impossible.
    virtual void setPrintSettings(const PrintSettings& settings) = 0;
    virtual bool printWidget(QWidget* picture) = 0;
};

// Shared Yes/No question with the fixed title: 1 for Yes, 2 for No.
int AskYesNo(Platform& platform, const std::string& text);
// The same with a title of the caller's choice: buttons "Yes" and "No" only,
// "Yes" active and answering Enter, "No" answering Esc. 1 for Yes, 2 for No.
int AskYesNo(Platform& platform, const std::string& title, const std::string& text);

}  // namespace dlv
