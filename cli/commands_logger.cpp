// logger-readout: the program's data-logger read-out (logger/readout.h)
// through the console platform, progress on stderr.
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <iostream>

#include "app/core/ascii_export.h"
#include "app/core/identification.h"
#include "arguments.h"
#include "commands.h"
#include "config/config_files.h"
#include "config/device_config.h"
#include "config/readout_buffer.h"
#include "config/transfer.h"
#include "files/export_format.h"
#include "files/export_writer.h"
#include "files/helpers.h"
#include "hv7418/limits_logger.h"
#include "logger/block_ops.h"
#include "logger/readout.h"
#include "platform/console_platform.h"
#include "platform/file_names.h"
#include "run_end.h"

namespace cli {

namespace {

const char* const USAGE =
    "logger-readout --block N [--from A --to B] [--values-only] [--statistics] [--partial] "
    "[--format FILE.for] [--remark TEXT] OUT|-";

// Bytes a line of the export takes at the least (number, value, unit and the
// separators): the room a read-out needs is checked before it starts.
constexpr std::size_t LEAST_LINE_BYTES = 20;

// Reads a whole decimal option value; false when absent or not a number.
bool intOption(const QCommandLineParser& parser, const char* name, int& value) {
    if (!parser.isSet(name)) return false;
    bool ok = false;
    value = parser.value(name).toInt(&ok);
    return ok;
}

// The read-out in the layout of the program's data-logger export to OUT,
// or to standard output for "-". A file is replaced only when complete.
bool writeExport(const dlv::ReadoutBuffer& buffer, const dlv::LoggerSettings& logger,
                 const dlv::ExportFormat& format, const std::string& remark,
                 const std::string& out) {
    dlv::BrokenDownTime now;
    dlv::ReadLocalTime(now);
    if (out == "-") {
        QFile stdoutFile;
        if (!stdoutFile.open(stdout, QIODevice::WriteOnly)) {
            sayOutputFailure("logger-readout", stdoutFile.errorString().toStdString());
            return false;
        }
        if (dlv::WriteDataLoggerExport(stdoutFile, format, buffer, logger, remark, now))
            return true;
        sayOutputFailure("logger-readout", dlv::LastExportWriteProblem());
        return false;
    }
    dlv::SavedFile file(out);
    if (!file.open(QIODevice::WriteOnly) ||
        !dlv::WriteDataLoggerExport(file, format, buffer, logger, remark, now) || !file.commit()) {
        std::fprintf(stderr, "logger-readout: cannot write %s (%s)\n", out.c_str(),
                     qPrintable(file.errorString()));
        file.cancelWriting();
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
    parser.addOption({"partial",
                      "logger-readout: a read-out stopped by Ctrl-C, SIGTERM or SIGHUP still "
                      "writes the values read so far (exit code 1); without it nothing is "
                      "written and an earlier OUT stays as it was."});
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

    const StopSignals stop;
    dlv::ConsolePlatform platform{std::cin, std::cerr, false};
    // The export format first: a missing format file connects to nothing.
    const std::string formatFile = exportFormatFile(parser, platform);
    dlv::ExportFormat format;
    if (formatFile.empty() || dlv::ReadFormatFile(platform, dlv::ProgramFormatFolders(platform),
                                                  formatFile, format) != 1) {
        return 1;
    }
    const std::string remark = argBytes(parser.value("remark"));
    const std::string out = argBytes(args[0]);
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

    // The block's count bounds the range: numbers past it name no values. A
    // count reply that does not read (noise, ",,,,") fails as a refused count
    // does: only a meter that says 0 has an empty block.
    int count = 0;
    std::string countReply;
    const hv7418::MeterStatus status =
        dlv::ReadBlockCount(connection.handle, block, count, countReply);
    if (hv7418::Meter_IsReplyUnreadable(status)) {
        std::fprintf(stderr, "logger-readout: the count of block %d does not read (\"%s\")\n",
                     block, countReply.c_str());
        return finish(1);
    }
    if (status != 0) {
        printStatus("logger-readout", status);
        return finish(1);
    }
    if (count == 0) {
        std::fprintf(stderr, "block %d holds no values\n", block);
        if (range) return finish(usageError(USAGE));
        dlv::ReadoutBuffer empty;
        empty.block = block;
        return finish(writeExport(empty, config.logger, format, remark, out) ? 0 : 1);
    }
    if (!range) {
        from = 1;
        to = count;
    } else if (to > count) {
        std::fprintf(stderr, "block %d holds %d values: --from and --to must lie in 1..%d\n", block,
                     count, count);
        return finish(usageError(USAGE));
    }

    // A target that cannot be written, or a file system without room for the
    // values, is found before the read-out.
    if (out != "-" &&
        !dlv::CheckSaveTarget(platform, out,
                              static_cast<std::size_t>(to - from + 1) * LEAST_LINE_BYTES)) {
        return finish(1);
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
    // A read-out the user stopped replaces nothing with a part of it, unless
    // asked to (--partial).
    const bool stopped = outcome.result == dlv::ReadoutOutcome::Result::Cancelled ||
                         dlv::ConsolePlatform::stopSignal() != 0;
    if (stopped) saidStopped("logger-readout");
    if (stopped && !parser.isSet("partial")) {
        std::fprintf(stderr, "logger-readout: nothing was written%s\n",
                     out == "-" ? "" : (" (" + out + " is as it was)").c_str());
        return finish(1);
    }
    // The block's name for the export's block line (left empty when the
    // meter does not tell it, and not asked of a meter that stopped answering).
    std::string name;
    if (outcome.stoppedAt == 0 &&
        hv7418::Meter_GetLoggerBlockName(connection.handle, block, name) == 0) {
        config.logger.blockName[static_cast<std::size_t>(block)] = name;
    }
    // The read-out has said on stderr how many values it could not read,
    // and that statistics asked for could not be read.
    if (!writeExport(buffer, config.logger, format, remark, out)) return finish(1);
    const bool complete =
        !stopped && outcome.unread == 0 && (!request.statistics || outcome.statisticsRead);
    return finish(complete ? 0 : 1);
}

}  // namespace cli
