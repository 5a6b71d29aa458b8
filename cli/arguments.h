#pragma once
// The command line of dlv7418-cli, taken strictly: each command accepts its
// own options and a fixed number of arguments, and every value is checked
// before anything connects. A problem is a usage error (exit code 2).
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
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

// A command: what runs it, its line in --help and what it takes.
struct Command {
    std::function<int(const QCommandLineParser&, const QStringList&)> run;
    const char* description;
    CommandRule rule;
};

// The commands by name.
const std::map<QString, Command>& commands();

// Declares every option of every command on the parser.
void addAllOptions(QCommandLineParser& parser);
// Empty when the options and arguments given suit the command; else what is
// wrong, for the usage message.
std::string checkCommandLine(const QCommandLineParser& parser, const CommandRule& rule,
                             const QStringList& args);

// A command line taken apart and checked. A usage error carries what goes to
// stderr (whole lines); help and version are shown by the parser.
struct ParsedCommandLine {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::UsageError;
    std::string message;
    const Command* command = nullptr;  // Run: the command
    QStringList args;                  // Run: its own arguments
};

// Declares the program's description, help, version and every option on
// parser, parses the arguments (the program's name first) and checks them
// against the command's rule. The parser then holds the options for the run.
ParsedCommandLine parseCommandLine(QCommandLineParser& parser, const QStringList& arguments);

// "usage: TEXT (see --help)" and a line end.
std::string usageMessage(const std::string& text);

}  // namespace cli
