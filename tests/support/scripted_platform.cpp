/*
 * Each pop-up method logs a ShownPopUp through log, then takes its answer from its queue with
 * take. When the queue is empty, it keeps a preset cancelling default and counts the pop-up in
 * unanswered. The progress methods keep the panel state. The cancel request is reached by a set
 * number of pauses or advances, and progressCancelRequested reports it only while the panel is
 * visible. The assertion helpers only read shown and pauses.
 */
#include "scripted_platform.h"

#include <numeric>

namespace dlv {

namespace {
// On an empty queue, out is left untouched, so the caller's preset default becomes the answer.
template <typename T>
bool take(std::deque<T>& queue, T& out) {
    if (queue.empty()) return false;
    out = queue.front();
    queue.pop_front();
    return true;
}
}  // namespace

void ScriptedPlatform::log(ShownPopUp popUp) {
    // The callback gets the entry already in shown. Its answer field is filled only afterwards, so
    // the callback sees 0 there.
    shown.push_back(std::move(popUp));
    if (onPopUp) onPopUp(shown.back());
}

void ScriptedPlatform::message(const std::string& title, const std::string& text) {
    log({"message", title, text, {}, 0, 0, 0, {}, 0});
}

bool ScriptedPlatform::confirm(const std::string& title, const std::string& text) {
    log({"confirm", title, text, {}, 0, 0, 0, {}, 0});
    bool answer = false;
    // The default is false, which means No.
    if (!take(confirmAnswers, answer)) ++unanswered;
    shown.back().answer = answer ? 1 : 0;
    return answer;
}

int ScriptedPlatform::buttons(const std::string& title, const std::string& text,
                              const std::vector<std::string>& labels, int activeButton,
                              int enterButton, int escapeButton) {
    log({"buttons", title, text, labels, activeButton, enterButton, escapeButton, {}, 0});
    // For example, with escapeButton 2 and no queued answer, 2 is returned and unanswered rises by
    // one.
    int answer = escapeButton;
    if (!take(buttonAnswers, answer)) ++unanswered;
    shown.back().answer = answer;
    return answer;
}

std::string ScriptedPlatform::prompt(const std::string& title, const std::string& text,
                                     int maxLength) {
    log({"prompt", title, text, {}, 0, 0, 0, {}, 0});
    std::string answer;
    if (!take(promptAnswers, answer)) ++unanswered;
    // A negative maxLength means no limit. With maxLength 3, a queued "abcdef" is returned as
    // "abc".
    if (maxLength >= 0 && answer.size() > static_cast<std::size_t>(maxLength)) {
        answer.resize(static_cast<std::size_t>(maxLength));
    }
    return answer;
}

std::string ScriptedPlatform::selectFile(const std::string& startFolder, const std::string& filter,
                                         const std::string& title, FileDialogMode mode) {
    // The kind names the mode, and the filter is stored as the only entry of labels.
    log({mode == FileDialogMode::Load ? "file-load" : "file-save",
         title,
         "",
         {filter},
         0,
         0,
         0,
         startFolder,
         0});
    std::string answer;
    if (!take(fileAnswers, answer)) ++unanswered;
    return answer;
}

std::string ScriptedPlatform::selectFolder(const std::string& title,
                                           const std::string& startFolder) {
    log({"folder", title, "", {}, 0, 0, 0, startFolder, 0});
    std::string answer;
    if (!take(folderAnswers, answer)) ++unanswered;
    return answer;
}

void ScriptedPlatform::setBusyCursor(bool on) {
    busy = on;
    busyChanges.push_back(on);
}

void ScriptedPlatform::requestCancel() {
    cancelRequested = true;
    if (onCancel) onCancel();
}

void ScriptedPlatform::pause(double seconds) {
    pauses.push_back(seconds);
    // Because the push comes first, pauses.size() is at least 1 and cancelAtPause 0 never fires.
    // With 3, the third pause ever made requests the cancel.
    if (cancelAtPause > 0 && static_cast<int>(pauses.size()) == cancelAtPause) requestCancel();
}

void ScriptedPlatform::progressShow(const std::string& label, int maximum) {
    // A pending cancel is cleared only when the panel was hidden. Showing it again while it is
    // visible keeps the request.
    if (!progressVisible) cancelRequested = false;
    progressVisible = true;
    progressText = label;
    progressMaximum = maximum;
    progressValue = 0;
    progressLabels.push_back(label);
}

void ScriptedPlatform::progressLabel(const std::string& label) {
    progressText = label;
    progressLabels.push_back(label);
}

void ScriptedPlatform::progressAdvance() {
    // The value stops at the maximum, but advanceCalls keeps counting every call.
    if (progressValue < progressMaximum) ++progressValue;
    // The pre-increment makes advanceCalls at least 1, so cancelAtAdvance 0 never matches.
    if (++advanceCalls == cancelAtAdvance) requestCancel();
}

void ScriptedPlatform::progressHide() {
    progressVisible = false;
    cancelRequested = false;
}

bool ScriptedPlatform::progressCancelRequested() {
    // A cancel set while the panel is hidden is reported as false.
    return progressVisible && cancelRequested;
}

void ScriptedPlatform::setPrintSettings(const PrintSettings& settings) {
    printSetups.push_back(settings);
}

bool ScriptedPlatform::printWidget(QWidget* picture) {
    printed.push_back(picture);
    return printAnswer;
}

std::vector<std::string> ScriptedPlatform::titles() const {
    std::vector<std::string> out;
    for (const auto& p : shown) out.push_back(p.title);
    return out;
}

std::vector<ShownPopUp> ScriptedPlatform::ofKind(const std::string& kind) const {
    std::vector<ShownPopUp> out;
    for (const auto& p : shown) {
        if (p.kind == kind) out.push_back(p);
    }
    return out;
}

double ScriptedPlatform::pausedSeconds() const {
    // The sum starts at 0.0 so that it is summed as a double.
    return std::accumulate(pauses.begin(), pauses.end(), 0.0);
}

}  // namespace dlv
