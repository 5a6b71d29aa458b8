// identify, query, send, fetch.
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

#include "app/core/identification.h"
#include "commands.h"
#include "hv7418/measure_status.h"
#include "hv7418/session.h"

namespace cli {

namespace {

// Prints the status only on failure and always closes the link; it maps success to exit code 0 and
// any failure to 1.
int finish(Connection& connection, hv7418::MeterStatus status, const char* what) {
    if (status != hv7418::METER_SUCCESS) printStatus(what, status);
    closeConnection(connection);
    return status == hv7418::METER_SUCCESS ? 0 : 1;
}

}  // namespace

int cmdIdentify(const QCommandLineParser& parser, const QStringList&) {
    Connection connection;
    if (openConnection(parser, connection) != 0) return 1;
    // An identification that does not read is no meter's answer.
    if (!dlv::IdentificationReads(connection.identification)) {
        // Shows the byte count and at most the first 40 bytes in hex, so the reply can be
        // inspected without printing raw control characters.
        std::fprintf(stderr, "identify: the reply to \"*IDN?\" is no identification (%zu bytes",
                     connection.identification.size());
        if (!connection.identification.empty()) {
            std::fprintf(stderr, ":");
            for (const unsigned char c : connection.identification.substr(0, 40))
                std::fprintf(stderr, " %02X", c);
        }
        std::fprintf(stderr, ")\n");
        closeConnection(connection);
        return 1;
    }
    std::printf("%s\n", connection.identification.c_str());
    return finish(connection, 0, "identify");
}

int cmdQuery(const QCommandLineParser& parser, const QStringList& args) {
    // Each command also checks its own argument count and returns exit code 2 through usageError.
    if (args.size() != 1) return usageError("query takes one command text");
    Connection connection;
    if (openConnection(parser, connection) != 0) return 1;
    std::string reply;
    const hv7418::MeterStatus status =
        hv7418::Meter_Query(connection.handle, args[0].toStdString(), reply);
    if (status == 0) std::printf("%s\n", reply.c_str());
    return finish(connection, status, "query");
}

int cmdSend(const QCommandLineParser& parser, const QStringList& args) {
    if (args.size() != 1) return usageError("send takes one command text");
    Connection connection;
    if (openConnection(parser, connection) != 0) return 1;
    const hv7418::MeterStatus status =
        hv7418::Meter_WriteCommand(connection.handle, args[0].toStdString());
    return finish(connection, status, "send");
}

int cmdFetch(const QCommandLineParser& parser, const QStringList& args) {
    if (!args.isEmpty()) return usageError("fetch takes no arguments");
    Connection connection;
    if (openConnection(parser, connection) != 0) return 1;
    hv7418::MeterStatus status = hv7418::Meter_Initiate(connection.handle);
    if (status != 0) return finish(connection, status, "initiate");
    // Poll until a value comes, as the measurement loop does, for at most the
    // session timeout plus the longest integration time.
    const qint64 limitMs = static_cast<qint64>(connection.timeoutSeconds * 1000) + 5000;
    QElapsedTimer timer;
    timer.start();
    std::string text;
    while (true) {
        text.clear();
        status = hv7418::Meter_FetchValueText(connection.handle, text);
        if (status == 0 && !text.empty()) break;
        // Only an EOT status or an empty successful reply means no value yet; any other status
        // ends the fetch with that status.
        const bool retry = status == hv7418::METER_ERR_EOT || (status == 0 && text.empty());
        if (!retry) return finish(connection, status, "fetch");
        // Running past the limit is reported as a read error.
        if (timer.elapsed() > limitMs) return finish(connection, hv7418::METER_ERR_READ, "fetch");
        // Waiting 10 ms between polls keeps the loop from spinning on the link.
        QThread::msleep(10);
    }
    std::printf("%s\n", text.c_str());
    return finish(connection, 0, "fetch");
}

}  // namespace cli
