#pragma once
// Connection options shared by every command of the CLI, and opening the one
// session they describe.
#include <QCommandLineParser>

#include <string>

#include "hv7418/status.h"

namespace cli {

void addConnectionOptions(QCommandLineParser& parser);

struct Connection {
    hv7418::MeterHandle handle = 0;
    std::string identification;
    bool gpib = false;
    double timeoutSeconds = 0;  // --timeout

    // The session's timeout in milliseconds: over GPIB that of its timeout code.
    double sessionTimeoutMs() const;
};

// Opens the session; on failure prints the status and its meaning on stderr
// and returns the status.
hv7418::MeterStatus openConnection(const QCommandLineParser& parser, Connection& connection);
void closeConnection(Connection& connection);

// "error 231: read from the meter failed or timed out" on stderr; over GPIB a
// link failure the back end can name says that instead ("error 230: the
// GPIB-Ethernet controller at 127.0.0.1:1234 closed the connection").
void printStatus(const char* what, hv7418::MeterStatus status);

}  // namespace cli
