// The command line of dlv7418-cli taken apart in process: every usage error
// with the exact text stderr gets (exit code 2), and the options and
// arguments a well-formed line hands to its command.
#include <QCommandLineParser>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cli/arguments.h"

namespace {

using Outcome = cli::ParsedCommandLine::Outcome;

// Puts the program name in front of the arguments, as the first word of a real command line.
cli::ParsedCommandLine Parse(QCommandLineParser& parser, const QStringList& row) {
    return cli::parseCommandLine(parser, QStringList{"dlv7418-cli"} + row);
}

// Builds the usage line that follows a command's own error message, for example "usage:
// dlv7418-cli send TEXT [OPTIONS] (see --help)\n".
std::string Usage(const std::string& text) {
    return "usage: dlv7418-cli " + text + " [OPTIONS] (see --help)\n";
}

// The general usage line. In the rows below it follows an unknown option, a missing option value
// or an empty command line, instead of a command's own usage.
const std::string PROGRAM = "usage: dlv7418-cli COMMAND [ARGS] [OPTIONS] (see --help)\n";
const std::string IDENTIFY = Usage("identify");
const std::string QUERY = Usage("query TEXT");
const std::string SEND = Usage("send TEXT");
const std::string FETCH = Usage("fetch");
const std::string READ_CONFIG = Usage("read-config FILE.cfg|-");
const std::string WRITE_CONFIG = Usage("write-config FILE.cfg [--logger yes|no]");
const std::string BACKUP = Usage("backup FILE.bak|-");
const std::string RESTORE = Usage("restore FILE.bak [--logger yes|no]");
const std::string MEASURE = Usage(
    "measure [--count N] [--duration SECONDS] [--reconnect] [--record FILE [--format FILE.for] "
    "[--remark TEXT]]");
const std::string LOGGER_READOUT = Usage(
    "logger-readout --block N [--from A --to B] [--values-only] [--statistics] [--partial] "
    "[--format FILE.for] [--remark TEXT] OUT|-");
// A refused remark gets this one text for both commands tested. In the rows, that covers a line
// end, a tab and lengths of 101 and 300 characters.
const std::string REMARK_REFUSED =
    "--remark: The remark takes at most 100 characters and no control characters (tab, line "
    "end).\n";
const std::string BACKEND_TAKES = "--gpib-backend takes ni488 or prologix://HOST[:PORT]\n";

// Every command takes its own options and arguments strictly: an option it
// does not take, a missing, malformed or out-of-range value, an option given
// twice or a wrong number of arguments is a usage error before anything
// connects, named on the first line, the usage on the second.
TEST(CliArguments, EveryCommandRefusesBadOptionsAndArguments) {
    // A row pairs the arguments after the program name with the whole text that should reach
    // stderr. Among the rows, "--com=0" is refused like "--com 0", a leading space makes " 2"
    // malformed, and an empty --gpib value gets the number message while an empty --serial value
    // is reported as needing a value. An empty command name and an unknown command carry no usage
    // line.
    struct Row {
        QStringList args;
        std::string message;
    };
    // clang-format off
    const Row rows[] = {
        {{"identify", "extra"}, "identify takes no arguments\n" + IDENTIFY},
        {{"identify", "--frobnicate"}, "Unknown option 'frobnicate'.\n" + PROGRAM},
        {{"identify", "--count", "3"}, "identify does not take --count\n" + IDENTIFY},
        {{"identify", "--gpib", "abc"}, "--gpib takes a whole number 0..30\n" + IDENTIFY},
        {{"identify", "--gpib", "31"}, "--gpib takes a whole number 0..30\n" + IDENTIFY},
        {{"identify", "--gpib", "-1"}, "--gpib takes a whole number 0..30\n" + IDENTIFY},
        {{"identify", "--gpib", ""}, "--gpib takes a whole number 0..30\n" + IDENTIFY},
        {{"identify", "--serial", ""}, "--serial needs a value\n" + IDENTIFY},
        {{"identify", "--com", "0"}, "--com takes a whole number 1..16\n" + IDENTIFY},
        {{"identify", "--com=0"}, "--com takes a whole number 1..16\n" + IDENTIFY},
        {{"identify", "--com", "17"}, "--com takes a whole number 1..16\n" + IDENTIFY},
        {{"identify", "--com", "1x"}, "--com takes a whole number 1..16\n" + IDENTIFY},
        {{"identify", "--com", " 2"}, "--com takes a whole number 1..16\n" + IDENTIFY},
        {{"identify", "--com", "2", "--com", "3"}, "--com given twice\n" + IDENTIFY},
        {{"identify", "--reset", "--reset"}, "--reset given twice\n" + IDENTIFY},
        {{"identify", "--baud", "9600.5"}, "--baud takes a whole number 1200..38400\n" + IDENTIFY},
        {{"identify", "--baud", "600"}, "--baud takes a whole number 1200..38400\n" + IDENTIFY},
        {{"identify", "--timeout"}, "Missing value after '--timeout'.\n" + PROGRAM},
        {{"identify", "--timeout", "0"}, "--timeout takes a number above 0 up to 72000\n" + IDENTIFY},
        {{"identify", "--timeout", "-1"}, "--timeout takes a number above 0 up to 72000\n" + IDENTIFY},
        {{"identify", "--timeout", "abc"}, "--timeout takes a number above 0 up to 72000\n" + IDENTIFY},
        {{"identify", "--timeout", "nan"}, "--timeout takes a number above 0 up to 72000\n" + IDENTIFY},
        {{"identify", "--timeout", "inf"}, "--timeout takes a number above 0 up to 72000\n" + IDENTIFY},
        {{"identify", "--timeout", "1e400"}, "--timeout takes a number above 0 up to 72000\n" + IDENTIFY},
        {{"identify", "--gpib", "5", "--serial", "/dev/null"}, "--gpib and --serial exclude each other\n" + IDENTIFY},
        {{"identify", "--gpib", "5", "--com", "2"}, "--gpib and --com exclude each other\n" + IDENTIFY},
        {{"identify", "--gpib-backend", "ni488"}, "--gpib-backend needs --gpib\n" + IDENTIFY},
        {{"query"}, "query takes 1 argument\n" + QUERY},
        {{"query", "a?", "b?"}, "query takes 1 argument\n" + QUERY},
        {{"query", ""}, "query: an argument is empty\n" + QUERY},
        {{"send"}, "send takes 1 argument\n" + SEND},
        {{"send", "a", "b"}, "send takes 1 argument\n" + SEND},
        {{"fetch", "x"}, "fetch takes no arguments\n" + FETCH},
        {{"read-config"}, "read-config takes 1 argument\n" + READ_CONFIG},
        {{"read-config", "a.cfg", "b.cfg"}, "read-config takes 1 argument\n" + READ_CONFIG},
        {{"read-config", ""}, "read-config: an argument is empty\n" + READ_CONFIG},
        {{"read-config", "a.cfg", "--logger", "yes"}, "read-config does not take --logger\n" + READ_CONFIG},
        {{"write-config", "a.cfg", "--logger", "maybe"}, "--logger takes yes|no\n" + WRITE_CONFIG},
        {{"write-config", "a.cfg", "--logger", ""}, "--logger takes yes|no\n" + WRITE_CONFIG},
        {{"write-config", "a.cfg", "--block", "3"}, "write-config does not take --block\n" + WRITE_CONFIG},
        {{"backup", "s.bak", "--logger", "no"}, "backup does not take --logger\n" + BACKUP},
        {{"backup"}, "backup takes 1 argument\n" + BACKUP},
        {{"restore", "s.bak", "extra"}, "restore takes 1 argument\n" + RESTORE},
        {{"measure", "extra"}, "measure takes no arguments\n" + MEASURE},
        {{"measure", "--count", "0"}, "--count takes a whole number 1..2147483647\n" + MEASURE},
        {{"measure", "--count", "1.5"}, "--count takes a whole number 1..2147483647\n" + MEASURE},
        {{"measure", "--count", "-3"}, "--count takes a whole number 1..2147483647\n" + MEASURE},
        {{"measure", "--count", "zero"}, "--count takes a whole number 1..2147483647\n" + MEASURE},
        {{"measure", "--count", "99999999999"}, "--count takes a whole number 1..2147483647\n" + MEASURE},
        {{"measure", "--duration", "0"}, "--duration takes a number above 0 up to 1e+09\n" + MEASURE},
        {{"measure", "--duration", "soon"}, "--duration takes a number above 0 up to 1e+09\n" + MEASURE},
        {{"measure", "--format", "csv_semi.for"}, "--format needs --record\n" + MEASURE},
        {{"measure", "--remark", "x"}, "--remark needs --record\n" + MEASURE},
        {{"measure", "--record", ""}, "--record needs a value\n" + MEASURE},
        {{"measure", "--values-only"}, "measure does not take --values-only\n" + MEASURE},
        {{"logger-readout", "-"}, "logger-readout needs --block\n" + LOGGER_READOUT},
        {{"logger-readout", "--block", "32", "-"}, "--block takes a whole number 0..31\n" + LOGGER_READOUT},
        {{"logger-readout", "--block", "x", "-"}, "--block takes a whole number 0..31\n" + LOGGER_READOUT},
        {{"logger-readout", "--block", "3"}, "logger-readout takes 1 argument\n" + LOGGER_READOUT},
        {{"logger-readout", "--block", "3", "a", "b"}, "logger-readout takes 1 argument\n" + LOGGER_READOUT},
        {{"logger-readout", "--block", "3", "--from", "5", "-"}, "--from needs --to\n" + LOGGER_READOUT},
        {{"logger-readout", "--block", "3", "--to", "5", "-"}, "--to needs --from\n" + LOGGER_READOUT},
        {{"logger-readout", "--block", "3", "--from", "0", "--to", "5", "-"}, "--from takes a whole number 1..20000\n" + LOGGER_READOUT},
        {{"logger-readout", "--block", "3", "--from", "1", "--to", "20001", "-"}, "--to takes a whole number 1..20000\n" + LOGGER_READOUT},
        {{"logger-readout", "--block", "3", "--count", "2", "-"}, "logger-readout does not take --count\n" + LOGGER_READOUT},
        {{"logger-readout", "--block", "3", "--statistics", "--statistics", "-"}, "--statistics given twice\n" + LOGGER_READOUT},
        // One rule for the remark of every file header: no control character, at most 100.
        {{"logger-readout", "--block", "3", "--remark", "Lot\n7", "-"}, REMARK_REFUSED + LOGGER_READOUT},
        {{"logger-readout", "--block", "3", "--remark", "Lot\t7", "-"}, REMARK_REFUSED + LOGGER_READOUT},
        {{"logger-readout", "--block", "3", "--remark", QString(300, 'x'), "-"}, REMARK_REFUSED + LOGGER_READOUT},
        {{"measure", "--record", "m.txt", "--remark", QString(101, 'x')}, REMARK_REFUSED + MEASURE},
        {{"measure", "--partial"}, "measure does not take --partial\n" + MEASURE},
        // A GPIB back end the tool cannot use is named before anything connects.
        {{"identify", "--gpib", "5", "--gpib-backend", "prologix://127.0.0.1:99999"}, "--gpib-backend: the port \"99999\" is no TCP port (1..65535)\n" + IDENTIFY},
        {{"identify", "--gpib", "5", "--gpib-backend", "prologix://127.0.0.1:0"}, "--gpib-backend: the port \"0\" is no TCP port (1..65535)\n" + IDENTIFY},
        {{"identify", "--gpib", "5", "--gpib-backend", "prologix://host:port"}, "--gpib-backend: the port \"port\" is no TCP port (1..65535)\n" + IDENTIFY},
        {{"identify", "--gpib", "5", "--gpib-backend", "prologix://"}, BACKEND_TAKES + IDENTIFY},
        {{"identify", "--gpib", "5", "--gpib-backend", "inproc"}, BACKEND_TAKES + IDENTIFY},
        {{"identify", "--gpib", "5", "--gpib-backend", "tcp://127.0.0.1:1234"}, BACKEND_TAKES + IDENTIFY},
        {{}, PROGRAM},
        {{"--frob"}, "Unknown option 'frob'.\n" + PROGRAM},
        {{""}, "unknown command \"\"\n"},
        {{"frobnicate"}, "unknown command \"frobnicate\"\n"},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Names the failing row by its arguments in any failure message.
        SCOPED_TRACE(row.args.join(' ').toStdString());
        // A fresh parser for each row, so no option or value from an earlier row is left behind.
        QCommandLineParser parser;
        const cli::ParsedCommandLine line = Parse(parser, row.args);
        EXPECT_EQ(line.outcome, Outcome::UsageError);
        EXPECT_EQ(line.message, row.message);
        // A usage error hands out no command to run.
        EXPECT_EQ(line.command, nullptr);
    }
}

// "-" is standard output only for the commands that write a file: the two
// that read one refuse it themselves, before they connect.
TEST(CliArguments, CommandsThatReadAFileRefuseStandardInput) {
    struct Row {
        QStringList args;
        std::string message;
    };
    // For these two commands parsing succeeds, and "-" is refused only when the command runs. The
    // usage text then ends with a note that "-" is no file here.
    const Row rows[] = {
        {{"write-config", "-"},
         "usage: write-config FILE.cfg [--logger yes|no] (\"-\" is no file here) (see --help)\n"},
        {{"restore", "-", "--logger", "yes"},
         "usage: restore FILE.bak [--logger yes|no] (\"-\" is no file here) (see --help)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        QCommandLineParser parser;
        const cli::ParsedCommandLine line = Parse(parser, row.args);
        ASSERT_EQ(line.outcome, Outcome::Run) << line.message;
        // Stderr is captured around run(), so the command's own message can be compared exactly.
        testing::internal::CaptureStderr();
        const int exitCode = line.command->run(parser, line.args);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.message);
        // The exit code is 2, the same as for the usage errors found while parsing.
        EXPECT_EQ(exitCode, 2);
    }
}

// Everything a command takes, well formed, reaches the command: its own
// arguments and exactly the options given, with their values as written.
TEST(CliArguments, WellFormedLinesHandTheirOptionsToTheCommand) {
    // A row gives the arguments, the command they should select, its plain arguments, and every
    // option expected to be set. A flag is expected with the value "".
    struct Row {
        QStringList args;
        const char* command;
        QStringList arguments;
        std::map<QString, QString> options;  // a flag has the value ""
    };
    // clang-format off
    const Row rows[] = {
        {{"identify", "--com", "16", "--serial", "/dev/nowhere", "--baud", "19200", "--timeout", "0.2", "--reset"}, "identify", {}, {{"com", "16"}, {"serial", "/dev/nowhere"}, {"baud", "19200"}, {"timeout", "0.2"}, {"reset", ""}}},
        {{"query", "*IDN?", "--serial", "/dev/nowhere", "--timeout", ".2"}, "query", {"*IDN?"}, {{"serial", "/dev/nowhere"}, {"timeout", ".2"}}},
        {{"send", "init:cont on", "--gpib", "0", "--gpib-backend", "prologix://127.0.0.1:1234"}, "send", {"init:cont on"}, {{"gpib", "0"}, {"gpib-backend", "prologix://127.0.0.1:1234"}}},
        {{"fetch", "--timeout", "2e-1"}, "fetch", {}, {{"timeout", "2e-1"}}},
        {{"read-config", "-", "--com=3"}, "read-config", {"-"}, {{"com", "3"}}},
        {{"write-config", "a.cfg", "--logger", "YES"}, "write-config", {"a.cfg"}, {{"logger", "YES"}}},
        {{"backup", "b.bak"}, "backup", {"b.bak"}, {}},
        {{"restore", "b.bak", "--logger", "no", "--timeout", "72000"}, "restore", {"b.bak"}, {{"logger", "no"}, {"timeout", "72000"}}},
        {{"measure", "--count", "3", "--duration", "1.5", "--reconnect", "--record", "m.txt", "--format", "csv_semi.for", "--remark", ""}, "measure", {}, {{"count", "3"}, {"duration", "1.5"}, {"reconnect", ""}, {"record", "m.txt"}, {"format", "csv_semi.for"}, {"remark", ""}}},
        {{"measure", "--count", "2147483647"}, "measure", {}, {{"count", "2147483647"}}},
        {{"logger-readout", "--block", "31", "--from", "1", "--to", "20000", "--values-only", "--statistics", "--format", "csv_semi.for", "--remark", "r", "-"}, "logger-readout", {"-"}, {{"block", "31"}, {"from", "1"}, {"to", "20000"}, {"values-only", ""}, {"statistics", ""}, {"format", "csv_semi.for"}, {"remark", "r"}}},
        {{"logger-readout", "--block", "0", "--from", "5", "--to", "4", "out.txt"}, "logger-readout", {"out.txt"}, {{"block", "0"}, {"from", "5"}, {"to", "4"}}},
        {{"logger-readout", "--block", "2", "--partial", "--remark", QString(100, 'x'), "out.txt"}, "logger-readout", {"out.txt"}, {{"block", "2"}, {"partial", ""}, {"remark", QString(100, 'x')}}},
        {{"identify", "--gpib", "5", "--gpib-backend", "NI488"}, "identify", {}, {{"gpib", "5"}, {"gpib-backend", "NI488"}}},
        {{"identify", "--gpib", "5", "--gpib-backend", "prologix://meter-gw"}, "identify", {}, {{"gpib", "5"}, {"gpib-backend", "prologix://meter-gw"}}},
        {{"identify", "--gpib", "5", "--gpib-backend", "prologix://[::1]:65535"}, "identify", {}, {{"gpib", "5"}, {"gpib-backend", "prologix://[::1]:65535"}}},
        {{"ports"}, "ports", {}, {}},
        {{"find", "--timeout", "0.5"}, "find", {}, {{"timeout", "0.5"}}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        QCommandLineParser parser;
        const cli::ParsedCommandLine line = Parse(parser, row.args);
        ASSERT_EQ(line.outcome, Outcome::Run) << line.message;
        EXPECT_EQ(line.message, "");
        // Compares the selected command's rule name with the expected command.
        EXPECT_STREQ(line.command->rule.name, row.command);
        EXPECT_EQ(line.args, row.arguments);
        QStringList given;
        // Checks the value of each expected option, and collects the option names for the set
        // comparison below.
        for (const auto& [name, value] : row.options) {
            given << name;
            EXPECT_EQ(parser.value(name), value) << name.toStdString();
        }
        QStringList names = parser.optionNames();
        names.sort();
        given.sort();
        // The sorted option names the parser reports must equal the expected names exactly. No
        // unexpected option may count as set.
        EXPECT_EQ(names, given);
    }
}

TEST(CliArguments, HelpAndVersionComeBeforeTheCommand) {
    // Help or version anywhere in the line wins over the command, even when the command is
    // unknown, as in "frobnicate --help".
    const QStringList rows[] = {
        {"--help"}, {"-h"}, {"identify", "--help"}, {"frobnicate", "--help"}, {"--version"}, {"-v"},
    };
    for (const QStringList& row : rows) {
        SCOPED_TRACE(row.join(' ').toStdString());
        QCommandLineParser parser;
        const cli::ParsedCommandLine line = Parse(parser, row);
        // A row containing "--version" or "-v" gives Version, and every other row gives Help.
        // Neither outcome hands out a command.
        EXPECT_EQ(line.outcome, row.contains("--version") || row.contains("-v") ? Outcome::Version
                                                                                : Outcome::Help);
        EXPECT_EQ(line.command, nullptr);
    }
}

}  // namespace
