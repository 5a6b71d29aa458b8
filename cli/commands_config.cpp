// read-config, write-config, backup, restore: the program's own transfer and
// file logic through the console platform, progress on stderr.
#include <QByteArray>
#include <QStringList>

#include <cstdio>
#include <iostream>

#include "app/core/identification.h"
#include "arguments.h"
#include "commands.h"
#include "config/config_files.h"
#include "config/config_record.h"
#include "config/device_config.h"
#include "config/transfer.h"
#include "platform/console_platform.h"
#include "platform/file_names.h"
#include "platform/platform.h"
#include "run_end.h"

namespace cli {

namespace {

// One connected run of a configuration command.
struct ConfigRun {
    dlv::ConsolePlatform platform{std::cin, std::cerr, false};
    dlv::DeviceConfig config;
    double queryTimeEstimate = 0.0;
    Connection connection;

    // Connects and takes the identification into the model, as start-up does.
    bool connect(const QCommandLineParser& parser) {
        if (openConnection(parser, connection) != 0) return false;
        dlv::SplitIdentification(connection.identification, config.identity);
        dlv::UpdateExtendedFirmware(config.identity);
        return true;
    }
    dlv::TransferContext context() {
        return dlv::TransferContext{platform, connection.handle, config, queryTimeEstimate};
    }
};

// --logger yes|no answers the question whether to send the logger blocks and
// store names (which clears the meter's data logger). Without it: no.
bool presetLoggerAnswer(const QCommandLineParser& parser, dlv::ConsolePlatform& platform) {
    const QString answer = parser.value("logger").toLower();
    if (answer.isEmpty() || answer == "no") {
        platform.presetButtons.push_back(2);
        return true;
    }
    if (answer == "yes") {
        platform.presetButtons.push_back(1);
        return true;
    }
    return false;
}

// 0 when the command did its work, else 1. A transfer that stopped (Ctrl-C,
// or the meter stopped answering) has said so on stderr and written no file;
// a transport failure also prints its status code. So is a transfer in which
// commands were refused or not acknowledged, or replies could not be read:
// it has named the first few on stderr (and a read wrote no file).
int done(ConfigRun& run, bool ok, const dlv::TransferContext& context, const char* what) {
    if (context.transportFailure != 0) {
        printStatus(what, context.transportFailure);
        ok = false;
    }
    if (context.cancelled || dlv::HasTroubles(context)) ok = false;
    // SIGINT, SIGTERM or SIGHUP stopped it (the transfer said where); one
    // that came once the work was done stopped nothing.
    if (!ok) saidStopped(what);
    closeConnection(run.connection);
    return ok ? 0 : 1;
}

// A whole file image to standard output ("-").
bool writeStdout(const QByteArray& bytes, const char* what) {
    return writeStandardOutput(what, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

int cmdReadConfig(const QCommandLineParser& parser, const QStringList& args) {
    if (args.size() != 1) return usageError("read-config FILE.cfg|-");
    const StopSignals stop;
    ConfigRun run;
    const std::string path = argBytes(args[0]);
    // A target that cannot be written, or a file system without room for it,
    // is found before the transfer.
    if (path != "-" && !dlv::CheckSaveTarget(run.platform, path, dlv::CONFIG_RECORD_SIZE)) return 1;
    if (!run.connect(parser)) return 1;
    dlv::TransferContext context = run.context();
    // A stopped read-all, or one with replies that could not be read, must
    // not yield a file of stale settings; nor a run asked to stop.
    if (dlv::ReadDeviceState(context, 1) != dlv::TRANSFER_DONE || dlv::HasTroubles(context) ||
        dlv::ConsolePlatform::stopSignal() != 0)
        return done(run, false, context, "read-config");
    bool saved = false;
    if (path == "-") {
        const dlv::ConfigRecord image = dlv::EncodeConfigRecord(run.config);
        saved = writeStdout(QByteArray(reinterpret_cast<const char*>(image.data()),
                                       static_cast<qsizetype>(image.size())),
                            "read-config");
    } else {
        saved = dlv::SaveConfigFileTo(run.platform, run.config, path) == 1;
    }
    return done(run, saved, context, "read-config");
}

int cmdWriteConfig(const QCommandLineParser& parser, const QStringList& args) {
    if (args.size() != 1 || args[0] == "-")
        return usageError("write-config FILE.cfg [--logger yes|no] (\"-\" is no file here)");
    const StopSignals stop;
    ConfigRun run;
    if (!presetLoggerAnswer(parser, run.platform)) return usageError("--logger yes|no");
    // Load first: a file that cannot be loaded, or with a field the meter
    // would refuse, sends nothing.
    dlv::DeviceConfig loaded;
    if (dlv::LoadConfigFileToSend(run.platform, loaded, argBytes(args[0])) != 1) return 1;
    if (!run.connect(parser)) return 1;
    run.config = loaded;
    dlv::TransferContext context = run.context();
    const bool ok = dlv::WriteDeviceState(context) == dlv::TRANSFER_DONE;
    return done(run, ok, context, "write-config");
}

int cmdBackup(const QCommandLineParser& parser, const QStringList& args) {
    if (args.size() != 1) return usageError("backup FILE.bak|-");
    const StopSignals stop;
    ConfigRun run;
    const std::string path = argBytes(args[0]);
    if (!run.connect(parser)) return 1;
    dlv::TransferContext context = run.context();
    if (path != "-") {
        const bool ok = dlv::CreateBackupFileAt(context, path) == 1;
        return done(run, ok, context, "backup");
    }
    QByteArray image;
    const bool ok = dlv::CreateBackupImage(context, image) == 1 &&
                    dlv::ConsolePlatform::stopSignal() == 0 && writeStdout(image, "backup");
    return done(run, ok, context, "backup");
}

int cmdRestore(const QCommandLineParser& parser, const QStringList& args) {
    if (args.size() != 1 || args[0] == "-")
        return usageError("restore FILE.bak [--logger yes|no] (\"-\" is no file here)");
    const StopSignals stop;
    ConfigRun run;
    if (!presetLoggerAnswer(parser, run.platform)) return usageError("--logger yes|no");
    if (!run.connect(parser)) return 1;
    dlv::TransferContext context = run.context();
    const bool ok = dlv::LoadBackupFileFrom(context, argBytes(args[0])) == 1;
    return done(run, ok, context, "restore");
}

}  // namespace cli
