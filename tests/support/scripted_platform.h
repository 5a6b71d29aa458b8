#pragma once
// The platform for tests: every pop-up is logged with its kind, title, text
// and button labels and answered from a queue; pauses are recorded, never
// slept; the busy cursor and the progress panel are tracked as state.
// A test asks for a transfer's cancel at a chosen gauge advance or pause,
// as the user would press Cancel while the panel is up.
//
// A pop-up that finds its queue empty takes the cancelling answer (the Esc
// button, No, empty text, no file) and counts in `unanswered`, so a test can
// tell a question it did not expect.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dlv {

struct ShownPopUp {
    std::string kind;  // "message", "confirm", "buttons", "prompt", "file", "folder"
    std::string title;
    std::string text;
    std::vector<std::string> labels;  // buttons: the labels; file: the filter
    int activeButton = 0;
    int enterButton = 0;
    int escapeButton = 0;
    std::string startFolder;  // file and folder selection
    int answer = 0;           // buttons: the button given
};

class ScriptedPlatform final : public Platform {
  public:
    // Answers, taken from the front.
    std::deque<int> buttonAnswers;  // buttons pop-ups and AskYesNo (1 Yes, 2 No)
    std::deque<bool> confirmAnswers;
    std::deque<std::string> promptAnswers;
    std::deque<std::string> fileAnswers;    // "" = cancelled
    std::deque<std::string> folderAnswers;  // "" = cancelled
    // Called after a pop-up is logged, before it answers (a test may act at
    // that moment, e.g. look at the state while a question is open).
    std::function<void(const ShownPopUp&)> onPopUp;

    // What happened.
    std::vector<ShownPopUp> shown;
    std::vector<double> pauses;
    std::vector<bool> busyChanges;  // each setBusyCursor call in order
    bool busy = false;
    int redraws = 0;
    int unanswered = 0;

    // The progress panel.
    bool progressVisible = false;
    std::string progressText;
    int progressMaximum = 0;
    int progressValue = 0;
    std::vector<std::string> progressLabels;  // every label shown, in order

    // Cancel. The Nth progressAdvance or pause call (counted from 1 over the
    // platform's life, 0 = never) sets cancelRequested and calls onCancel;
    // a test may also set cancelRequested while the panel is up. As on the
    // real panel, the request is forgotten when the panel is hidden or shown
    // again after being hidden.
    int cancelAtAdvance = 0;
    int cancelAtPause = 0;
    std::function<void()> onCancel;
    bool cancelRequested = false;
    int advanceCalls = 0;

    // Printing.
    std::vector<PrintSettings> printSetups;
    std::vector<QWidget*> printed;
    bool printAnswer = true;

    std::string programDir;
    // What the platform says of writing in programDir (a test stands for an
    // installed program's folder with false, whoever runs it).
    bool programDirWritable = true;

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
    void redraw() override { ++redraws; }
    void pause(double seconds) override;
    void progressShow(const std::string& label, int maximum) override;
    void progressLabel(const std::string& label) override;
    void progressAdvance() override;
    void progressHide() override;
    bool progressCancelRequested() override;
    std::string programDirectory() override { return programDir; }
    bool programDirectoryWritable() override { return programDirWritable; }
    void setPrintSettings(const PrintSettings& settings) override;
    bool printWidget(QWidget* picture) override;

    // Helpers for assertions.
    std::vector<std::string> titles() const;
    // The pop-ups of one kind.
    std::vector<ShownPopUp> ofKind(const std::string& kind) const;
    double pausedSeconds() const;

  private:
    void log(ShownPopUp popUp);
    void requestCancel();
};

}  // namespace dlv
