/*
 * Turns the shared command-line options into one meter session: openConnection reads --timeout,
 * chooses GPIB when --gpib is given and serial otherwise, and fills a Connection with the timeout,
 * the interface, the identification and the handle. sessionTimeoutMs and closeConnection later
 * read that same Connection, and closeConnection sets the handle to 0, so a second close does
 * nothing. printStatus and openConnection both report through printProblem, which prints a text
 * from the link layer in place of the status text when one is given.
 */
#include "connection.h"

#include <cstdio>
#include <string>

#include "app/core/connection.h"
#include "arguments.h"
#include "hv7418/link_constants.h"
#include "hv7418/session.h"
#include "hv7418/status.h"
#include "hv7418/transport/gpib.h"

namespace cli {

void addConnectionOptions(QCommandLineParser& parser) {
    // The fourth field is a default, so parser.value("com") gives "1" even when the option is
    // absent, while isSet("com") stays false.
    parser.addOption({"com", "Serial port number 1..16 (default 1).", "N", "1"});
    parser.addOption({"serial",
                      "Device path for the serial port (a pseudo-terminal, say); "
                      "maps the --com number to it.",
                      "PATH"});
    parser.addOption({"baud",
                      QString("Baud rate %1..%2 (default %3).")
                          .arg(hv7418::LOWEST_BAUD_RATE)
                          .arg(hv7418::HIGHEST_BAUD_RATE)
                          .arg(hv7418::DEFAULT_BAUD_RATE),
                      "RATE", QString::number(hv7418::DEFAULT_BAUD_RATE)});
    // No default here: the option's presence alone selects GPIB in openConnection.
    parser.addOption({"gpib", "Use GPIB at this primary address 0..30 instead of RS-232.", "ADDR"});
    parser.addOption({"gpib-backend",
                      "GPIB back end: ni488 or prologix://HOST:PORT (default: DLV7418_GPIB or "
                      "the ports.ini entry, else ni488).",
                      "URL"});
    parser.addOption({"timeout",
                      QString("Timeout in seconds (default %1).").arg(hv7418::CLI_TIMEOUT_SECONDS),
                      "SECONDS", QString::number(hv7418::CLI_TIMEOUT_SECONDS)});
    parser.addOption({"reset", "Reset the meter (*RST) when connecting."});
}

namespace {

// An empty problem falls back to the status text, giving for example "connect: error 231: "
// followed by Meter_StatusText(231).
void printProblem(const char* what, hv7418::MeterStatus status, const std::string& problem) {
    std::fprintf(stderr, "%s: error %d: %s\n", what, status,
                 problem.empty() ? hv7418::Meter_StatusText(status) : problem.c_str());
}

}  // namespace

void printStatus(const char* what, hv7418::MeterStatus status) {
    // A GPIB back end that lost its bus says why in its own words (a
    // GPIB-Ethernet controller that closed the connection and stayed away).
    const bool overGpib = hv7418::Meter_InterfaceKind() == hv7418::InterfaceKind::Gpib;
    // Only a link failure over GPIB passes the back end's own text; every other status passes an
    // empty string and prints the plain status text.
    printProblem(what, status,
                 overGpib && hv7418::Meter_IsLinkFailure(status) ? dlv::LinkProblemText(true)
                                                                 : std::string());
}

double Connection::sessionTimeoutMs() const {
    // Over GPIB the seconds are first rounded to a timeout code and converted back, so the result
    // can differ from timeoutSeconds × 1000; over serial 2.5 s gives exactly 2500 ms.
    return gpib ? hv7418::gpib::timeoutCodeToMs(hv7418::Meter_GpibTimeoutCode(timeoutSeconds))
                : timeoutSeconds * 1000.0;
}

hv7418::MeterStatus openConnection(const QCommandLineParser& parser, Connection& connection) {
    bool ok = true;
    const double timeout = parser.value("timeout").toDouble(&ok);
    // A bad --timeout returns -3 before anything is opened, leaving the handle untouched.
    if (!ok) {
        std::fprintf(stderr, "bad --timeout\n");
        return -3;
    }
    connection.timeoutSeconds = timeout;
    const int reset = parser.isSet("reset") ? 1 : 0;
    hv7418::MeterStatus status;
    if (parser.isSet("gpib")) {
        connection.gpib = true;
        // Without --gpib-backend, whichever back end is already set stays in use.
        if (parser.isSet("gpib-backend")) {
            std::string error;
            auto backend =
                hv7418::gpib::Gpib_CreateBackend(parser.value("gpib-backend").toStdString(), error);
            if (!backend) {
                std::fprintf(stderr, "GPIB back end: %s\n", error.c_str());
                // connection.gpib is already true at this point, so a caller that goes on to
                // sessionTimeoutMs uses the GPIB rule.
                return hv7418::METER_ERR_NO_SLOT;
            }
            hv7418::gpib::Gpib_SetBackend(backend);
        }
        status = hv7418::Meter_InitGpib(parser.value("gpib").toInt(),
                                        hv7418::Meter_GpibTimeoutCode(timeout), reset,
                                        connection.identification, connection.handle);
    } else {
        const int port = parser.value("com").toInt();
        // This is the same --serial mapping as in the ports commands: it sets DLV7418_COM<n> for
        // ports 1 to 16 only.
        if (parser.isSet("serial") && port >= 1 && port <= 16) {
            qputenv(QStringLiteral("DLV7418_COM%1").arg(port).toLatin1().constData(),
                    QByteArray::fromStdString(argBytes(parser.value("serial"))));
        }
        // Serial takes the timeout in seconds, while GPIB takes the code derived from it.
        status = hv7418::Meter_InitSerial(port, parser.value("baud").toInt(), timeout,
                                          connection.identification, reset, connection.handle);
    }
    if (status != hv7418::METER_SUCCESS) {
        // The link's layer says why when it knows, in place of the status
        // text: one cause, the one the system reported.
        printProblem("connect", status, dlv::LinkProblemText(connection.gpib));
    }
    return status;
}

void closeConnection(Connection& connection) {
    // Only a positive handle is passed to Meter_Close; the handle is reset to 0 in every case.
    if (connection.handle > 0) hv7418::Meter_Close(connection.handle);
    connection.handle = 0;
}

}  // namespace cli
