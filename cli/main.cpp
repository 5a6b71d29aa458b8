// dlv7418-cli: talk to the meter from a terminal or a script.
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>

#include "commands.h"
#include "hv7418/transport/port_map.h"
#include "platform/program_data.h"
#include "platform/program_version.h"

namespace cli {

int usageError(const char* text) {
    std::fprintf(stderr, "usage: %s (see --help)\n", text);
    return 2;
}

}  // namespace cli

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("dlv7418-cli");
    QCoreApplication::setApplicationVersion(dlv::ProgramVersion());

    using Command = std::function<int(const QCommandLineParser&, const QStringList&)>;
    const std::map<QString, std::pair<Command, const char*>> commands = {
        {"identify", {cli::cmdIdentify, "connect and print the meter's identification"}},
        {"query", {cli::cmdQuery, "query TEXT: send a query and print the reply"}},
        {"send", {cli::cmdSend, "send TEXT: send a command"}},
        {"fetch", {cli::cmdFetch, "start a measurement, fetch one value and print it"}},
        {"read-config",
         {cli::cmdReadConfig, "read-config FILE.cfg: read the whole meter into a file"}},
        {"write-config", {cli::cmdWriteConfig, "write-config FILE.cfg: send a file to the meter"}},
        {"backup", {cli::cmdBackup, "backup FILE.bak: save the 32 stored setups"}},
        {"restore", {cli::cmdRestore, "restore FILE.bak: write the 32 stored setups back"}},
        {"measure",
         {cli::cmdMeasure,
          "measure with the meter's settings; one line per value: time, "
          "display text, ohms (tab-separated); --record FILE also "
          "writes the export file"}},
        {"logger-readout",
         {cli::cmdLoggerReadout,
          "logger-readout OUT: read a logger block out into an export file"}},
    };

    QCommandLineParser parser;
    QString description =
        "Operates a Delvametra 7418 resistance meter over RS-232 or GPIB.\n\n"
        "Commands:\n";
    for (const auto& [name, entry] : commands)
        description += QStringLiteral("  %1  %2\n").arg(name, -13).arg(entry.second);
    description +=
        "\nOn failure the status code and its meaning go to stderr and the exit "
        "code is 1 (2 for a usage error).";
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("command", "The command to run.");
    parser.addPositionalArgument("args", "Its arguments.", "[args...]");
    cli::addConnectionOptions(parser);
    parser.addOption({"logger",
                      "write-config, restore: also send the data-logger blocks and store names "
                      "(yes clears the meter's data logger; default no).",
                      "yes|no"});
    parser.addOption({"count", "measure: stop after N values.", "N"});
    parser.addOption({"duration", "measure: stop after SECONDS.", "SECONDS"});
    parser.addOption({"reconnect",
                      "measure: when the link to the meter is lost, open it again every 3 s "
                      "until the meter answers (or Ctrl-C), then go on measuring; with --record "
                      "one line in the file marks the gap."});
    cli::addLoggerOptions(parser);
    cli::addExportOptions(parser);
    parser.process(app);
    hv7418::ports::setPortsFileFolder(dlv::ProgramDataFolder());

    QStringList args = parser.positionalArguments();
    if (args.isEmpty()) return cli::usageError("dlv7418-cli COMMAND [ARGS] [OPTIONS]");
    const QString name = args.takeFirst();
    auto it = commands.find(name);
    if (it == commands.end()) {
        std::fprintf(stderr, "unknown command \"%s\"\n", qPrintable(name));
        return 2;
    }
    return it->second.first(parser, args);
}
