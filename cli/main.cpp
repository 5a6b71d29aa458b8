// dlv7418-cli: talk to the meter from a terminal or a script.
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "arguments.h"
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

namespace {

struct Command {
    std::function<int(const QCommandLineParser&, const QStringList&)> run;
    const char* description;
    cli::CommandRule rule;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("dlv7418-cli");
    QCoreApplication::setApplicationVersion(dlv::ProgramVersion());

    const std::map<QString, Command> commands = {
        {"identify",
         {cli::cmdIdentify,
          "connect and print the meter's identification",
          {"identify", 0, "", {}, {}, {}}}},
        {"query",
         {cli::cmdQuery,
          "query TEXT: send a query and print the reply",
          {"query", 1, "TEXT", {}, {}, {}}}},
        {"ports",
         {cli::cmdPorts,
          "print COM1..16 with device, source and presence, then the serial ports the system "
          "reports (device, by-id name, description, maker, serial number); tab-separated",
          {"ports", 0, "", {}, {}, {}}}},
        {"find",
         {cli::cmdFind,
          "try every present serial port no program holds at each baud rate, highest first; "
          "one line per meter found: COM number, device, baud, identification (--timeout: per "
          "attempt, default 0.3 s)",
          {"find", 0, "", {}, {}, {}}}},
        {"send", {cli::cmdSend, "send TEXT: send a command", {"send", 1, "TEXT", {}, {}, {}}}},
        {"fetch",
         {cli::cmdFetch,
          "start a measurement, fetch one value and print it",
          {"fetch", 0, "", {}, {}, {}}}},
        {"read-config",
         {cli::cmdReadConfig,
          "read-config FILE.cfg|-: read the whole meter into a file (-: standard output)",
          {"read-config", 1, "FILE.cfg|-", {}, {}, {}}}},
        {"write-config",
         {cli::cmdWriteConfig,
          "write-config FILE.cfg: send a file to the meter",
          {"write-config", 1, "FILE.cfg [--logger yes|no]", {"logger"}, {}, {}}}},
        {"backup",
         {cli::cmdBackup,
          "backup FILE.bak|-: save the 32 stored setups (-: standard output)",
          {"backup", 1, "FILE.bak|-", {}, {}, {}}}},
        {"restore",
         {cli::cmdRestore,
          "restore FILE.bak: write the 32 stored setups back",
          {"restore", 1, "FILE.bak [--logger yes|no]", {"logger"}, {}, {}}}},
        {"measure",
         {cli::cmdMeasure,
          "measure with the meter's settings; one line per value: time, "
          "display text, ohms (tab-separated); --record FILE also "
          "writes the export file",
          {"measure",
           0,
           "[--count N] [--duration SECONDS] [--reconnect] [--record FILE [--format FILE.for] "
           "[--remark TEXT]]",
           {"count", "duration", "reconnect", "record", "format", "remark"},
           {},
           {{"format", "record"}, {"remark", "record"}}}}},
        {"logger-readout",
         {cli::cmdLoggerReadout,
          "logger-readout OUT: read a logger block out into an export file",
          {"logger-readout",
           1,
           "--block N [--from A --to B] [--values-only] [--statistics] [--format FILE.for] "
           "[--remark TEXT] OUT|-",
           {"block", "from", "to", "values-only", "statistics", "format", "remark"},
           {"block"},
           {{"from", "to"}, {"to", "from"}}}}},
    };

    QCommandLineParser parser;
    QString description =
        "Operates a Delvametra 7418 resistance meter over RS-232 or GPIB.\n\n"
        "Commands:\n";
    for (const auto& [name, entry] : commands)
        description += QStringLiteral("  %1  %2\n").arg(name, -13).arg(entry.description);
    description +=
        "\nEvery command takes the connection options; an option that the command does not "
        "take, a missing or malformed value or a wrong number of arguments is a usage "
        "error.\nOn failure the status code and its meaning go to stderr and the exit "
        "code is 1 (2 for a usage error).";
    parser.setApplicationDescription(description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument("command", "The command to run.");
    parser.addPositionalArgument("args", "Its arguments.", "[args...]");
    cli::addAllOptions(parser);
    // File names keep their exact bytes through parsing (cli::argBytes).
    if (!parser.parse(cli::rawArguments(argc, argv))) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return cli::usageError("dlv7418-cli COMMAND [ARGS] [OPTIONS]");
    }
    if (parser.isSet(help)) parser.showHelp(0);
    if (parser.isSet(version)) parser.showVersion();
    hv7418::ports::setPortsFileFolder(dlv::ProgramDataFolder());

    QStringList args = parser.positionalArguments();
    if (args.isEmpty()) return cli::usageError("dlv7418-cli COMMAND [ARGS] [OPTIONS]");
    const QString name = args.takeFirst();
    auto it = commands.find(name);
    if (it == commands.end()) {
        std::fprintf(stderr, "unknown command \"%s\"\n", qPrintable(name));
        return 2;
    }
    const cli::CommandRule& rule = it->second.rule;
    const std::string problem = cli::checkCommandLine(parser, rule, args);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        const std::string usage = std::string("dlv7418-cli ") + rule.name +
                                  (*rule.usage != '\0' ? " " : "") + rule.usage + " [OPTIONS]";
        return cli::usageError(usage.c_str());
    }
    return it->second.run(parser, args);
}
