#pragma once
// The command line of dlv7418-cli, taken strictly: each command accepts its
// own options and a fixed number of arguments, and every value is checked
// before anything connects. A problem is a usage error (exit code 2).
#include <QCommandLineParser>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace cli {

// The process arguments with every byte kept (platform/file_names.h), so a
// file name that is not valid in the system's encoding survives parsing.
QStringList rawArguments(int argc, char* argv[]);
// The exact bytes of an argument or option value (file names, paths).
std::string argBytes(const QString& argument);

// What one command takes besides the connection options.
struct CommandRule {
    const char* name;
    int arguments;  // exactly this many, none of them empty
    const char* usage;
    std::vector<const char*> options;
    std::vector<const char*> required;
    std::vector<std::pair<const char*, const char*>> needs;  // first only with second
};

// Declares every option of every command on the parser.
void addAllOptions(QCommandLineParser& parser);
// Empty when the options and arguments given suit the command; else what is
// wrong, for the usage message.
std::string checkCommandLine(const QCommandLineParser& parser, const CommandRule& rule,
                             const QStringList& args);

}  // namespace cli
