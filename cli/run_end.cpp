/*
 * Reports how a command ends on stderr: it names the stop signal that came, and it says when a
 * write to standard output failed. A file-wide flag lets sayOutputFailure print only the first
 * failure of the run, so writeStandardOutput during a command and closeStandardOutput at the end
 * never both say one. StopSignals holds the platform's stop handler for its lifetime.
 */
#include "run_end.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/console_platform.h"

namespace cli {

namespace {

// A failed write to standard output was said already.
bool outputFailureSaid = false;

}  // namespace

void sayOutputFailure(const char* what, int error) {
    sayOutputFailure(what, std::string(std::strerror(error)));
}

void sayOutputFailure(const char* what, const std::string& reason) {
    if (outputFailureSaid) return;
    std::fprintf(stderr, "%s: cannot write to standard output (%s)\n", what, reason.c_str());
    outputFailureSaid = true;
}

StopSignals::StopSignals() {
    dlv::ConsolePlatform::installStopHandler();
}

StopSignals::~StopSignals() {
    dlv::ConsolePlatform::uninstallStopHandler();
}

bool saidStopped(const char* what) {
    const int number = dlv::ConsolePlatform::stopSignal();
    // A signal number of 0 means no stop signal came.
    if (number == 0) return false;
    std::fprintf(stderr, "%s: stopped by %s\n", what, signalName(number));
    return true;
}

const char* signalName(int number) {
    switch (number) {
        case SIGINT:
            return "SIGINT (Ctrl-C)";
        case SIGTERM:
            return "SIGTERM";
#ifdef SIGHUP
        case SIGHUP:
            return "SIGHUP";
#endif
        default:
            return "a signal";
    }
}

bool writeStandardOutput(const char* what, const char* data, std::size_t size) {
    // Cleared first, so a failed write that sets no errno is said as EIO.
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0) return true;
    sayOutputFailure(what, errno != 0 ? errno : EIO);
    return false;
}

int closeStandardOutput(int exitCode) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    int error = errno;
    bool closed = std::fclose(stdout) == 0;
    // The flush's errno wins; the close's errno is taken only when the flush went through.
    if (flushed) error = errno;
    // A standard output that was never open is no failure when nothing was
    // to be written to it.
    if (flushed && !closed && error == EBADF) closed = true;
    if (flushed && closed) return exitCode;
    sayOutputFailure("dlv7418-cli", error != 0 ? error : EIO);
    // A failure keeps a nonzero exit code (3 stays 3) and turns 0 into 1.
    return exitCode == 0 ? 1 : exitCode;
}

}  // namespace cli
