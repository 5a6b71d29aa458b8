/*
 * Implements the console platform. Questions, prompts and file choices are printed to the output
 * stream and answered from the input stream; when no line can be read, the cancelling answer is
 * taken. Two sets of signal handlers set file-level flags. The cancel handler takes SIGINT only
 * between progressShow and progressHide. The stop handler serves a whole command and takes SIGINT,
 * SIGTERM and, off Windows, SIGHUP. progressCancelRequested reads both flags, so a transfer loop
 * polls one method for either request.
 */
#include "platform/console_platform.h"

#include <signal.h>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>

#include <QCoreApplication>

#include "platform/deadline_sleep.h"

namespace dlv {

namespace {

// Set by the SIGINT handler; read and cleared by the transfer's thread.
volatile std::sig_atomic_t cancelSignalled = 0;
// True only after a successful install; uninstall puts previousSigint back only then.
bool handlerInstalled = false;
#if defined(_WIN32)
void (*previousSigint)(int) = SIG_DFL;
#else
struct sigaction previousSigint {};
#endif

// Only writes a volatile sig_atomic_t, which a signal handler may do.
extern "C" void OnSigint(int) {
    cancelSignalled = 1;
#if defined(_WIN32)
    std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program
#endif
}

// The stop of a whole command: the first signal's number, kept.
volatile std::sig_atomic_t stopSignalled = 0;
bool stopInstalled = false;
#if defined(_WIN32)
const int STOP_SIGNALS[] = {SIGINT, SIGTERM};
void (*previousStop[2])(int) = {SIG_DFL, SIG_DFL};
#else
const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousStop[3]{};
#endif

// Keeps the first number only: a SIGTERM after a SIGINT leaves SIGINT's number for stopSignal to
// report.
extern "C" void OnStopSignal(int number) {
    if (stopSignalled == 0) stopSignalled = number;
#if defined(_WIN32)
    std::signal(number, SIG_DFL);  // a second one ends the program
#endif
}

}  // namespace

// Every call clears an earlier request. A repeated install returns before the loop, so
// previousStop keeps the handlers that were there first.
void ConsolePlatform::installStopHandler() {
    stopSignalled = 0;
    if (stopInstalled) return;
    stopInstalled = true;
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
#if defined(_WIN32)
        previousStop[i] = std::signal(STOP_SIGNALS[i], OnStopSignal);
#else
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        // As for Ctrl-C during a transfer: blocking reads go on, and a second
        // signal of the same kind ends the program.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction(STOP_SIGNALS[i], &action, &previousStop[i]);
#endif
    }
}

// The request is cleared even when nothing was installed, so stopSignal returns 0 afterwards.
void ConsolePlatform::uninstallStopHandler() {
    if (stopInstalled) {
        for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
#if defined(_WIN32)
            std::signal(STOP_SIGNALS[i], previousStop[i]);
#else
            sigaction(STOP_SIGNALS[i], &previousStop[i], nullptr);
#endif
        }
    }
    stopInstalled = false;
    stopSignalled = 0;
}

int ConsolePlatform::stopSignal() {
    return stopSignalled;
}

void ConsolePlatform::installCancelHandler() {
    // Cleared first, so a Ctrl-C from an earlier progress line does not cancel this one.
    cancelSignalled = 0;
    // The whole command's stop handling takes Ctrl-C already.
    if (handlerInstalled || stopInstalled) return;
#if defined(_WIN32)
    previousSigint = std::signal(SIGINT, OnSigint);
    // When std::signal fails it returns SIG_ERR, and uninstall must not put that back.
    handlerInstalled = previousSigint != SIG_ERR;
#else
    struct sigaction action {};
    action.sa_handler = OnSigint;
    sigemptyset(&action.sa_mask);
    // Blocking reads go on after the signal; the handler falls back to the
    // default after the first Ctrl-C, so a second one ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    // previousSigint gets the old action for uninstallCancelHandler; a failed sigaction leaves
    // handlerInstalled false.
    handlerInstalled = sigaction(SIGINT, &action, &previousSigint) == 0;
#endif
}

void ConsolePlatform::uninstallCancelHandler() {
    if (handlerInstalled) {
#if defined(_WIN32)
        std::signal(SIGINT, previousSigint);
#else
        sigaction(SIGINT, &previousSigint, nullptr);
#endif
    }
    handlerInstalled = false;
    cancelSignalled = 0;
}

ConsolePlatform::ConsolePlatform(std::istream& in, std::ostream& out, bool interactive)
    : in_(in), out_(out), interactive_(interactive) {}

ConsolePlatform::~ConsolePlatform() {
    // Without this, a platform destroyed with its progress line up would leave Ctrl-C only setting
    // the flag.
    if (progressVisible_) uninstallCancelHandler();
}

// Non-interactive runs read nothing, so callers take their cancelling answer. The flush shows the
// question before the read blocks, and a carriage return from a CRLF line is dropped.
bool ConsolePlatform::readLine(std::string& line) {
    if (!interactive_) return false;
    out_.flush();
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void ConsolePlatform::message(const std::string& title, const std::string& text) {
    // Ends the progress line first, so the message does not overwrite it after its '\r'.
    if (progressVisible_) out_ << '\n';
    out_ << title << ' ' << text << '\n';
    out_.flush();
}

bool ConsolePlatform::confirm(const std::string& title, const std::string& text) {
    return AskYesNo(*this, title, text) == 1;
}

int ConsolePlatform::buttons(const std::string& title, const std::string& text,
                             const std::vector<std::string>& labels, int activeButton,
                             int enterButton, int escapeButton) {
    (void)activeButton;
    const int count = static_cast<int>(labels.size());
    out_ << title << ' ' << text << '\n';
    // Each question takes one preset answer. An out-of-range one is dropped, and the question is
    // then asked normally.
    if (!presetButtons.empty()) {
        const int answer = presetButtons.front();
        presetButtons.pop_front();
        if (answer >= 1 && answer <= count) {
            out_ << "  -> " << labels[static_cast<std::size_t>(answer - 1)] << '\n';
            return answer;
        }
    }
    // Repeats until an answer matches; only end of input leaves without one.
    for (;;) {
        for (int i = 0; i < count; ++i) {
            out_ << "  " << (i + 1) << ") " << labels[static_cast<std::size_t>(i)]
                 << (i + 1 == enterButton ? "  [Enter]" : "") << '\n';
        }
        out_ << "Choice: ";
        std::string line;
        // End of input gives the Esc button, for example 2 (No) for AskYesNo.
        if (!readLine(line)) {
            out_ << '\n' << "  -> " << labels[static_cast<std::size_t>(escapeButton - 1)] << '\n';
            return escapeButton;
        }
        if (line.empty()) return enterButton;
        // With three labels, "3" gives 3, while "4" or "12" fall through to the letter match.
        if (line.size() == 1 && line[0] >= '1' && line[0] < '1' + count) return line[0] - '0';
        // A label's first letter answers too ("y" for "Yes").
        for (int i = 0; i < count; ++i) {
            const std::string& label = labels[static_cast<std::size_t>(i)];
            if (!label.empty() && std::tolower(static_cast<unsigned char>(label[0])) ==
                                      std::tolower(static_cast<unsigned char>(line[0]))) {
                // The first label with that letter wins; an answer matching no label prints the
                // list again.
                return i + 1;
            }
        }
    }
}

std::string ConsolePlatform::prompt(const std::string& title, const std::string& text,
                                    int maxLength) {
    out_ << title << ' ' << text << ' ';
    std::string line;
    if (!readLine(line)) {
        out_ << '\n';
        return {};
    }
    // A negative maxLength means no limit; with 3, "hello" becomes "hel".
    if (maxLength >= 0 && line.size() > static_cast<std::size_t>(maxLength)) {
        line.resize(static_cast<std::size_t>(maxLength));
    }
    return line;
}

std::string ConsolePlatform::selectFile(const std::string& startFolder, const std::string& filter,
                                        const std::string& title, FileDialogMode mode) {
    out_ << title << " (" << (mode == FileDialogMode::Load ? "load" : "save") << ", " << filter
         << ", in " << startFolder << "): ";
    std::string line;
    // An empty line counts as no choice, like end of input.
    if (!readLine(line) || line.empty()) {
        out_ << '\n';
        return {};
    }
    std::filesystem::path path(line);
    // "a.txt" under "/data" gives "/data/a.txt"; an absolute answer is kept as typed.
    if (path.is_relative() && !startFolder.empty())
        path = std::filesystem::path(startFolder) / path;
    return path.string();
}

std::string ConsolePlatform::selectFolder(const std::string& title,
                                          const std::string& startFolder) {
    out_ << title << " (in " << startFolder << "): ";
    std::string line;
    if (!readLine(line) || line.empty()) {
        out_ << '\n';
        return {};
    }
    std::filesystem::path path(line);
    if (path.is_relative() && !startFolder.empty())
        path = std::filesystem::path(startFolder) / path;
    std::error_code ignored;
    // Creates the folder and its parents; a failure is ignored and the path is returned anyway.
    std::filesystem::create_directories(path, ignored);
    return path.string();
}

void ConsolePlatform::redraw() {
    out_.flush();
}

void ConsolePlatform::pause(double seconds) {
    // Sleeps to an absolute deadline, so an interrupted sleep still ends on time; zero or negative
    // seconds return at once.
    if (seconds > 0) SleepUntilMonotonicNs(MonotonicNs() + SecondsToNs(seconds));
}

void ConsolePlatform::drawProgress() {
    constexpr int width = 30;
    // Value 5 of maximum 20 fills 5*30/20 = 7 cells; a maximum of 0 draws an empty bar instead of
    // dividing by zero.
    const int filled = progressMaximum_ > 0 ? progressValue_ * width / progressMaximum_ : 0;
    // '\r' returns to the line's start, so each redraw overwrites the last one.
    out_ << '\r' << progressText_ << " [" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(width - filled), ' ') << "] " << progressValue_
         << '/' << progressMaximum_;
    out_.flush();
}

void ConsolePlatform::progressShow(const std::string& label, int maximum) {
    // A second show while the line is up starts a new line and keeps the handler; only the first
    // show installs it.
    if (progressVisible_) {
        out_ << '\n';
    } else {
        installCancelHandler();
    }
    progressVisible_ = true;
    progressText_ = label;
    progressMaximum_ = maximum;
    progressValue_ = 0;
    drawProgress();
}

void ConsolePlatform::progressLabel(const std::string& label) {
    progressText_ = label;
    if (progressVisible_) drawProgress();
}

void ConsolePlatform::progressAdvance() {
    // Capped at the maximum, so the bar never grows past its width.
    if (progressValue_ < progressMaximum_) ++progressValue_;
    if (progressVisible_) drawProgress();
}

void ConsolePlatform::progressHide() {
    // A hide without a show prints nothing and leaves SIGINT alone.
    if (progressVisible_) {
        out_ << '\n';
        uninstallCancelHandler();
    }
    progressVisible_ = false;
    out_.flush();
}

bool ConsolePlatform::progressCancelRequested() {
    // A stop request counts at any time, a Ctrl-C only while the progress line is up.
    return stopSignalled != 0 || (progressVisible_ && cancelSignalled != 0);
}

std::string ConsolePlatform::programDirectory() {
    // Without a Qt application, the folder of the executable that /proc/self/exe links to; when
    // that link cannot be read, ".".
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath().toStdString();
    }
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

bool ConsolePlatform::printWidget(QWidget*) {
    message(TITLE_ERROR, "Printing is not available from the command line.");
    return false;
}

}  // namespace dlv
