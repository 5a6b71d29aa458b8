#pragma once
// How a command of dlv7418-cli ends: stopped by a signal, and what it wrote
// to standard output reached it.

#include <cstddef>
#include <string>

namespace cli {

// For the whole run of a long command (the configuration commands and the
// read-out): SIGINT, SIGTERM and SIGHUP ask it to stop between two commands
// with the meter (platform/console_platform.h); a second signal of the same
// kind ends the tool at once.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
};

// When a stop signal came: "<what>: stopped by SIGTERM" on stderr, true.
bool saidStopped(const char* what);

// "SIGINT (Ctrl-C)", "SIGTERM", "SIGHUP", else "a signal".
const char* signalName(int number);

// Writes bytes to standard output and hands them on; on failure
// "<what>: cannot write to standard output (<reason>)" on stderr, false.
bool writeStandardOutput(const char* what, const char* data, std::size_t size);

// "<what>: cannot write to standard output (<reason of error>)" on stderr,
// once for the run.
void sayOutputFailure(const char* what, int error);
// The same with the reason in words.
void sayOutputFailure(const char* what, const std::string& reason);

// At the end of the tool: what is left in standard output's buffer goes out
// and it is closed; a failure that no command has said yet is said on stderr
// and turns an exit code of 0 into 1.
int closeStandardOutput(int exitCode);

}  // namespace cli
