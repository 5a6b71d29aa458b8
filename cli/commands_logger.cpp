// logger-readout: the program's data-logger read-out (logger/readout.h)
// through the console platform, progress on stderr.
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <iostream>

#include "app/core/identification.h"
#include "commands.h"
#include "config/device_config.h"
#include "config/readout_buffer.h"
#include "config/transfer.h"
#include "hv7418/limits_logger.h"
#include "logger/readout.h"
#include "platform/console_platform.h"

namespace cli {

namespace {

const char* const USAGE =
    "logger-readout --block N [--from A --to B] [--values-only] [--statistics] OUT|-";

// Reads a whole decimal option value; false when absent or not a number.
bool intOption(const QCommandLineParser& parser, const char* name, int& value) {
    if (!parser.isSet(name)) return false;
    bool ok = false;
    value = parser.value(name).toInt(&ok);
    return ok;
}

// The records as plain tab-separated lines: memory number, date, time,
// value (the statistics first, as "Minimum" and so on in the first column).
// A record not read has its number only.
QByteArray plainRecords(const dlv::ReadoutBuffer& buffer) {
    QByteArray out;
    if (buffer.withStatistics) {
        const dlv::BlockStatistics& s = buffer.statistics;
        const std::pair<const char*, const dlv::FixedText<30>*> lines[] = {
            {"Minimum", &s.minimum},
            {"Maximum", &s.maximum},
            {"Average", &s.average},
            {"Deviation", &s.deviation}};
        for (const auto& [word, text] : lines) {
            out += word;
            out += "\t\t\t";
            out += text->c_str();
            out += "\r\n";
        }
    }
    for (std::size_t i = 0; i < buffer.records.size(); ++i) {
        const dlv::ReadoutRecord& r = buffer.records[i];
        out += QByteArray::number(buffer.fromMemory + static_cast<int>(i));
        out += '\t';
        out += r.date.c_str();
        out += '\t';
        out += r.time.c_str();
        out += '\t';
        out += r.value.c_str();
        out += "\r\n";
    }
    return out;
}

// The read-out to OUT, or to standard output for "-".
bool writeRecords(const dlv::ReadoutBuffer& buffer, const QString& out) {
    const QByteArray bytes = plainRecords(buffer);
    if (out == "-") {
        return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
                   static_cast<std::size_t>(bytes.size()) &&
               std::fflush(stdout) == 0;
    }
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "logger-readout: cannot write %s\n", qPrintable(out));
        return false;
    }
    return true;
}

}  // namespace

void addLoggerOptions(QCommandLineParser& parser) {
    parser.addOption({"block", "logger-readout: the data-logger block 0..31.", "N"});
    parser.addOption({"from", "logger-readout: the first memory number (with --to).", "A"});
    parser.addOption({"to", "logger-readout: the last memory number (with --from).", "B"});
    parser.addOption({"values-only", "logger-readout: the values without date and time."});
    parser.addOption({"statistics", "logger-readout: also the block statistics."});
}

int cmdLoggerReadout(const QCommandLineParser& parser, const QStringList& args) {
    if (args.size() != 1) return usageError(USAGE);
    int block = 0;
    if (!intOption(parser, "block", block) || block < 0 || block > 31) return usageError(USAGE);
    int from = 0;
    int to = 0;
    const bool range = parser.isSet("from") || parser.isSet("to");
    if (range) {
        if (!intOption(parser, "from", from) || !intOption(parser, "to", to) || from < 1 ||
            to > dlv::MEMORY_NUMBER_MAX) {
            return usageError(USAGE);
        }
        if (from > to) {
            std::fprintf(stderr, "%s %s\n", dlv::TITLE_ERROR, dlv::TEXT_RANGE_INADMISSIBLE);
            return 2;
        }
    }

    dlv::ConsolePlatform platform{std::cin, std::cerr, false};
    dlv::DeviceConfig config;
    double queryTimeEstimate = 0.0;
    Connection connection;
    if (openConnection(parser, connection) != 0) return 1;
    dlv::SplitIdentification(connection.identification, config.identity);
    dlv::UpdateExtendedFirmware(config.identity);
    auto finish = [&](int code) {
        closeConnection(connection);
        return code;
    };

    if (!range) {
        int count = 0;
        const hv7418::MeterStatus status =
            hv7418::Meter_GetLoggerCount(connection.handle, block, count);
        if (status != 0) {
            printStatus("logger-readout", status);
            return finish(1);
        }
        if (count == 0) {
            std::fprintf(stderr, "block %d holds no values\n", block);
            return finish(writeRecords(dlv::ReadoutBuffer{}, args[0]) ? 0 : 1);
        }
        from = 1;
        to = count;
    }

    dlv::TransferContext context{platform, connection.handle, config, queryTimeEstimate};
    dlv::ReadoutRequest request;
    request.block = block;
    request.from = from;
    request.to = to;
    request.valuesOnly = parser.isSet("values-only");
    request.statistics = parser.isSet("statistics");
    dlv::ReadoutBuffer buffer;
    const dlv::ReadoutOutcome outcome = dlv::RunReadout(context, request, buffer);
    if (outcome.result != dlv::ReadoutOutcome::Result::Done &&
        outcome.result != dlv::ReadoutOutcome::Result::Cancelled) {
        return finish(1);
    }
    // The read-out has said on stderr how many values it could not read.
    if (!writeRecords(buffer, args[0])) return finish(1);
    return finish(outcome.unread == 0 ? 0 : 1);
}

}  // namespace cli
