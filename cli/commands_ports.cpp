// ports: the COM mapping and the serial ports the system reports; find: the
// search for the meter on every free port.
#include <cstdio>
#include <string>

#include "arguments.h"
#include "commands.h"
#include "hv7418/link_constants.h"
#include "hv7418/port_search.h"
#include "hv7418/transport/port_info.h"

namespace cli {

namespace {

// Turns an empty text into "-" so that each tab-separated line keeps its column count; the
// returned pointer stays valid only while text lives.
const char* orDash(const std::string& text) {
    return text.empty() ? "-" : text.c_str();
}

// --serial maps the --com number to a path, as for every other command.
void applySerialOption(const QCommandLineParser& parser) {
    const int port = parser.value("com").toInt();
    // Only ports 1 to 16 are mapped; --com 3 --serial /dev/pts/5 sets DLV7418_COM3 to that path,
    // and both commands call this before reading any port list.
    if (parser.isSet("serial") && port >= 1 && port <= 16) {
        qputenv(QStringLiteral("DLV7418_COM%1").arg(port).toLatin1().constData(),
                QByteArray::fromStdString(argBytes(parser.value("serial"))));
    }
}

// Port numbers of 0 or below print as "-"; 4 prints as "COM4".
std::string comName(int number) {
    return number > 0 ? "COM" + std::to_string(number) : std::string("-");
}

}  // namespace

int cmdPorts(const QCommandLineParser& parser, const QStringList&) {
    applySerialOption(parser);
    for (const hv7418::ports::ComMapping& mapping : hv7418::ports::comMappings()) {
        // phantom is tested before present, so a phantom mapping reads "phantom" whatever present
        // holds.
        const char* state = mapping.phantom ? "phantom" : mapping.present ? "present" : "missing";
        std::printf("%s\t%s\t%s\t%s\n", comName(mapping.number).c_str(), orDash(mapping.device),
                    mapping.sourceText(), state);
    }
    // The leading "detected" column tells these six-column lines apart from the four-column
    // mapping lines above.
    for (const hv7418::ports::DetectedPort& port : hv7418::ports::portInfo().detectedPorts()) {
        std::printf("detected\t%s\t%s\t%s\t%s\t%s\n", orDash(port.device), orDash(port.byId),
                    orDash(port.description), orDash(port.manufacturer), orDash(port.serialNumber));
    }
    // Flushing stdout first makes the listing appear before the skipped-ports note when both
    // streams reach one terminal.
    std::fflush(stdout);
    const std::string skipped = hv7418::ports::skippedPortsText();
    if (!skipped.empty()) std::fprintf(stderr, "ports: %s\n", skipped.c_str());
    return 0;
}

int cmdFind(const QCommandLineParser& parser, const QStringList&) {
    applySerialOption(parser);
    // isSet is false for a default value, so unless --timeout is typed the search default applies,
    // not the connection option's default.
    const double timeout = parser.isSet("timeout") ? parser.value("timeout").toDouble()
                                                   : hv7418::SEARCH_TIMEOUT_SECONDS;
    const auto candidates = hv7418::SearchCandidates();
    const std::string skipped = hv7418::ports::skippedPortsText();
    if (!skipped.empty()) std::fprintf(stderr, "find: %s\n", skipped.c_str());
    // With no candidate port at all, the command exits 1 before any search.
    if (candidates.empty()) {
        std::fprintf(stderr, "find: no serial port is present\n");
        return 1;
    }
    const auto outcomes = hv7418::SearchForMeter(
        candidates, timeout, [](const hv7418::SearchCandidate& candidate, int baud) {
            std::fprintf(stderr, "find: trying %s at %d baud\n", candidate.device.c_str(), baud);
            return true;
        });
    int found = 0;
    for (const hv7418::SearchOutcome& outcome : outcomes) {
        // Meters found go to stdout as COM name, device, baud and identification; failures go only
        // to stderr.
        if (outcome.found) {
            ++found;
            std::printf("%s\t%s\t%d\t%s\n", comName(outcome.comNumber).c_str(),
                        outcome.device.c_str(), outcome.baud, outcome.identification.c_str());
        } else {
            // The texts of a port that cannot be opened name the device themselves.
            if (outcome.problem.find(outcome.device) != std::string::npos) {
                std::fprintf(stderr, "find: %s\n", outcome.problem.c_str());
            } else {
                std::fprintf(stderr, "find: %s: %s\n", outcome.device.c_str(),
                             outcome.problem.c_str());
            }
        }
    }
    std::fflush(stdout);
    if (found == 0) std::fprintf(stderr, "find: no meter answered\n");
    // The exit status is 0 when at least one meter answered, however many ports failed.
    return found > 0 ? 0 : 1;
}

}  // namespace cli
