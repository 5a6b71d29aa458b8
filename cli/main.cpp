// dlv7418-cli: talk to the meter from a terminal or a script.
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include "arguments.h"
#include "hv7418/transport/port_map.h"
#include "platform/program_data.h"
#include "platform/program_version.h"
#include "run_end.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("dlv7418-cli");
    QCoreApplication::setApplicationVersion(dlv::ProgramVersion());

    QCommandLineParser parser;
    // File names keep their exact bytes through parsing (cli::argBytes).
    const cli::ParsedCommandLine line =
        cli::parseCommandLine(parser, cli::rawArguments(argc, argv));
    switch (line.outcome) {
        case cli::ParsedCommandLine::Outcome::UsageError:
            std::fputs(line.message.c_str(), stderr);
            return 2;
        case cli::ParsedCommandLine::Outcome::Help:
            parser.showHelp(0);
        case cli::ParsedCommandLine::Outcome::Version:
            parser.showVersion();
        case cli::ParsedCommandLine::Outcome::Run:
            break;
    }
    hv7418::ports::setPortsFileFolder(dlv::ProgramDataFolder());
    // What the command printed must have reached its reader.
    return cli::closeStandardOutput(line.command->run(parser, line.args));
}
