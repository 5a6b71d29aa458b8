/*
 * Checks the command line strictly before anything connects. parseCommandLine declares the help
 * text and every option, lets QCommandLineParser split the arguments, then picks the command from
 * the commands() table. checkCommandLine then holds each given option against that command's
 * CommandRule and against the value rule in OPTION_RULES. The first problem found becomes the
 * whole usage message. No problem yields a Run outcome pointing into the static table, and the
 * command later reads its option values from the same parser.
 */
#include "arguments.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/core/recording.h"
#include "commands.h"
#include "hv7418/link_constants.h"
#include "hv7418/settings.h"
#include "logger/readout.h"
#include "platform/file_names.h"

namespace cli {

namespace {

// Selects how valueProblem checks a value: Flag takes none, Choice looks in the rule's choices,
// and Remark and GpibBackend have checks of their own.
enum class Kind { Flag, Int, Real, Text, Choice, Remark, GpibBackend };

// The value rule of each option. Int: whole decimal numbers in [min, max];
// Real: decimal numbers greater than min, at most max; Text: not empty.
struct OptionRule {
    const char* name;
    Kind kind;
    // Bounds for Int (both inclusive) and Real (min exclusive); the other kinds ignore them.
    double min = 0;
    double max = 0;
    const char* choices = nullptr;  // Choice: "yes|no"
};

// The limits of a setting of the meter (hv7418/settings.h).
using hv7418::Setting;
// Reads the lowest or highest value from the meter setting's row, so the block and record-number
// ranges follow the meter's settings table.
double Limit(Setting id, bool highest) {
    const hv7418::MeterSetting& row = hv7418::Meter_Setting(id);
    return highest ? row.highest : row.lowest;
}

// Holds the value rule of each option the parser may report. checkCommandLine refuses any option
// missing here as one the command does not take, even if the command's rule lists it.
const OptionRule OPTION_RULES[] = {
    {"com", Kind::Int, 1, 16},
    {"serial", Kind::Text},
    {"baud", Kind::Int, hv7418::LOWEST_BAUD_RATE, hv7418::HIGHEST_BAUD_RATE},
    {"gpib", Kind::Int, 0, 30},
    {"gpib-backend", Kind::GpibBackend},
    {"timeout", Kind::Real, 0, hv7418::MAX_SERIAL_TIMEOUT_SECONDS},
    {"reset", Kind::Flag},
    {"logger", Kind::Choice, 0, 0, "yes|no"},
    {"count", Kind::Int, 1, INT_MAX},
    {"duration", Kind::Real, 0, 1e9},
    {"reconnect", Kind::Flag},
    {"record", Kind::Text},
    {"format", Kind::Text},
    {"remark", Kind::Remark},
    {"block", Kind::Int, Limit(Setting::LoggerBlock, false), Limit(Setting::LoggerBlock, true)},
    {"from", Kind::Int, Limit(Setting::RecordNumber, false), Limit(Setting::RecordNumber, true)},
    {"to", Kind::Int, Limit(Setting::RecordNumber, false), Limit(Setting::RecordNumber, true)},
    {"values-only", Kind::Flag},
    {"statistics", Kind::Flag},
    {"partial", Kind::Flag},
};

// Every command takes these.
const char* const CONNECTION_OPTIONS[] = {"com",          "serial",  "baud", "gpib",
                                          "gpib-backend", "timeout", "reset"};
// GPIB or RS-232: the options of the one exclude those of the other.
const std::pair<const char*, const char*> EXCLUSIVE[] = {
    {"gpib", "com"}, {"gpib", "serial"}, {"gpib", "baud"}};

// Searches linearly by exact name and returns nullptr for a name the table lacks.
const OptionRule* ruleOf(const QString& name) {
    for (const OptionRule& rule : OPTION_RULES)
        if (name == QLatin1String(rule.name)) return &rule;
    return nullptr;
}

// ni488, or prologix://HOST with an optional TCP port 1..65535; the
// in-process bus of the tests has no meter for the tool.
std::string gpibBackendProblem(const QString& value) {
    // Surrounding blanks are ignored, and both ni488 and the scheme match in any letter case.
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("ni488"), Qt::CaseInsensitive) == 0) return {};
    const std::string takes = "--gpib-backend takes ni488 or prologix://HOST[:PORT]";
    const QLatin1String scheme("prologix://");
    if (!text.startsWith(scheme, Qt::CaseInsensitive)) return takes;
    QString rest = text.mid(scheme.size());
    if (rest.endsWith('/')) rest.chop(1);
    QString host = rest;
    // A port comes only from a colon after the last closing bracket, and lastIndexOf gives -1 when
    // none is found. For [::1]:1234 the colon at index 5 follows the bracket at 4, giving port
    // 1234. For [::1] the last colon, at 2, lies inside the brackets, so the whole text is the
    // host. For host:80 the colon at 4 follows -1.
    const qsizetype colon = rest.lastIndexOf(':');
    if (colon > rest.lastIndexOf(']')) {
        host = rest.left(colon);
        const QString port = rest.mid(colon + 1);
        bool ok = false;
        const int number = port.toInt(&ok);
        // An empty port, as in host:, fails toInt and is refused like 0 or 70000.
        if (!ok || number < 1 || number > 65535) {
            return "--gpib-backend: the port \"" + port.toStdString() +
                   "\" is no TCP port (1..65535)";
        }
    }
    // An empty host, or one containing a path or user part, is refused with the general form text.
    if (host.isEmpty() || host.contains('/') || host.contains('@')) return takes;
    return {};
}

// Returns an empty string for an acceptable value, otherwise the message that becomes the usage
// error.
std::string valueProblem(const OptionRule& rule, const QString& value) {
    const std::string option = std::string("--") + rule.name;
    // At most 12 digits keeps toLongLong far from overflow, so the range comparison below is
    // exact.
    static const QRegularExpression integer(QStringLiteral("^-?[0-9]{1,12}$"));
    static const QRegularExpression real(
        QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]{1,3})?$"));
    switch (rule.kind) {
        case Kind::Flag:
            return {};
        case Kind::Text:
            return value.isEmpty() ? option + " needs a value" : std::string();
        case Kind::Remark:
            // One rule for every file header that carries it.
            return dlv::RemarkAcceptable(argBytes(value))
                       ? std::string()
                       : option + ": " + dlv::REMARK_REFUSED_TEXT;
        case Kind::GpibBackend:
            return gpibBackendProblem(value);
        case Kind::Choice:
            // The value is lowered before the lookup, so --logger YES is accepted; splitting on
            // '|' turns yes|no into two choices.
            return QString::fromLatin1(rule.choices).split('|').contains(value.toLower())
                       ? std::string()
                       : option + " takes " + rule.choices;
        case Kind::Int: {
            // The bounds are printed as whole numbers: --gpib 31 gives "--gpib takes a whole
            // number 0..30".
            const std::string range = option + " takes a whole number " +
                                      std::to_string(static_cast<long long>(rule.min)) + ".." +
                                      std::to_string(static_cast<long long>(rule.max));
            if (!integer.match(value).hasMatch()) return range;
            const long long number = value.toLongLong();
            // Both bounds are inclusive.
            return number < rule.min || number > rule.max ? range : std::string();
        }
        case Kind::Real: {
            const std::string range = option + " takes a number above " +
                                      QString::number(rule.min).toStdString() + " up to " +
                                      QString::number(rule.max).toStdString();
            bool ok = false;
            const double number = value.toDouble(&ok);
            // A value whose exponent is too large to fit a double, such as 1e999, fails ok or
            // isfinite and gets the range message.
            if (!real.match(value).hasMatch() || !ok || !std::isfinite(number)) return range;
            // The lower bound is exclusive, so --timeout 0 is refused while --timeout 0.001 passes
            // if within the maximum.
            return number <= rule.min || number > rule.max ? range : std::string();
        }
    }
    return {};
}

// True when name equals one of the listed option names exactly.
bool listed(const std::vector<const char*>& names, const QString& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* n) { return name == QLatin1String(n); });
}

}  // namespace

// Decodes every argv entry, the program's name included, so argBytes can later restore each
// value's bytes.
QStringList rawArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << dlv::DecodeFileName(argv[i]);
    return arguments;
}

std::string argBytes(const QString& argument) {
    return dlv::EncodeFileName(argument);
}

// The parser knows only the options declared here, so any other option makes parse fail in
// parseCommandLine before any command rule is consulted.
void addAllOptions(QCommandLineParser& parser) {
    addConnectionOptions(parser);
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
    addLoggerOptions(parser);
    addExportOptions(parser);
}

std::string checkCommandLine(const QCommandLineParser& parser, const CommandRule& rule,
                             const QStringList& args) {
    const std::string command = rule.name;
    QStringList seen;
    // optionNames lists options in the order given, once per occurrence. A repeat is therefore
    // caught by seen, and the reported problem is the first in command-line order.
    for (const QString& name : parser.optionNames()) {
        const OptionRule* option = ruleOf(name);
        const bool connection =
            std::any_of(std::begin(CONNECTION_OPTIONS), std::end(CONNECTION_OPTIONS),
                        [&](const char* n) { return name == QLatin1String(n); });
        // Connection options pass for every command; any other option needs a rule in OPTION_RULES
        // and a place in the command's options list.
        if (option == nullptr || (!connection && !listed(rule.options, name)))
            return command + " does not take --" + name.toStdString();
        if (seen.contains(name)) return "--" + name.toStdString() + " given twice";
        seen << name;
        // A flag yields an empty value, which the Flag rule accepts.
        const std::string problem = valueProblem(*option, parser.value(name));
        if (!problem.empty()) return problem;
    }
    // These cross checks run only after every single value passed, so a malformed value is
    // reported before a conflict.
    for (const auto& [one, other] : EXCLUSIVE) {
        if (parser.isSet(one) && parser.isSet(other))
            return std::string("--") + one + " and --" + other + " exclude each other";
    }
    // Naming a backend without a GPIB address is refused.
    if (parser.isSet("gpib-backend") && !parser.isSet("gpib")) return "--gpib-backend needs --gpib";
    for (const char* name : rule.required) {
        if (!parser.isSet(name)) return command + " needs --" + name;
    }
    // Each pair means the first needs the second: measure --remark X without --record gives
    // "--remark needs --record". logger-readout lists from and to both ways, so either one alone
    // fails.
    for (const auto& [one, other] : rule.needs) {
        if (parser.isSet(one) && !parser.isSet(other))
            return std::string("--") + one + " needs --" + other;
    }
    // For backup with no argument the text is "backup takes 1 argument"; the plural s appears only
    // from 2 up.
    if (args.size() != rule.arguments) {
        return command + (rule.arguments == 0 ? " takes no arguments"
                                              : " takes " + std::to_string(rule.arguments) +
                                                    " argument" + (rule.arguments > 1 ? "s" : ""));
    }
    for (const QString& arg : args) {
        // An empty argument counts toward the number above but is refused here.
        if (arg.isEmpty()) return command + ": an argument is empty";
    }
    return {};
}

const std::map<QString, Command>& commands() {
    // Built once, on the first call. std::map keeps the names sorted, so --help lists commands
    // alphabetically. Each key equals its rule's name, which the messages use.
    static const std::map<QString, Command> table = {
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
        {"doctor",
         {cli::cmdDoctor,
          "check this PC for what stands between a meter on a serial port and the program "
          "(the user's group, ModemManager, brltty, adapters' latency timers, phantom ports, "
          "ports other programs hold); one line per finding with its remedy, exit 1 when "
          "something stands in the way; changes nothing",
          {"doctor", 0, "", {}, {}, {}}}},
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
           "--block N [--from A --to B] [--values-only] [--statistics] [--partial] "
           "[--format FILE.for] [--remark TEXT] OUT|-",
           {"block", "from", "to", "values-only", "statistics", "partial", "format", "remark"},
           {"block"},
           {{"from", "to"}, {"to", "from"}}}}},
    };
    return table;
}

std::string usageMessage(const std::string& text) {
    return "usage: " + text + " (see --help)\n";
}

// Prints the usage line to stderr and returns 2, the exit code of a usage error.
int usageError(const char* text) {
    std::fputs(usageMessage(text).c_str(), stderr);
    return 2;
}

ParsedCommandLine parseCommandLine(QCommandLineParser& parser, const QStringList& arguments) {
    QString description =
        "Operates a Delvametra 7418 resistance meter over RS-232 or GPIB.\n\n"
        "Commands:\n";
    for (const auto& [name, entry] : commands())
        description += QStringLiteral("  %1  %2\n").arg(name, -13).arg(entry.description);
    description +=
        "\nEvery command takes the connection options; an option that the command does not "
        "take, a missing or malformed value or a wrong number of arguments is a usage "
        "error.\nOn failure the status code and its meaning go to stderr and the exit "
        "code is 1 (2 for a usage error).";
    parser.setApplicationDescription(description);
    // Help and version are added before parsing, so they are accepted with any command and
    // honoured before the command is checked.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument("command", "The command to run.");
    parser.addPositionalArgument("args", "Its arguments.", "[args...]");
    addAllOptions(parser);

    ParsedCommandLine line;
    const std::string programUsage = "dlv7418-cli COMMAND [ARGS] [OPTIONS]";
    // An unknown option or a missing option value ends here with Qt's error text and the program
    // usage; outcome stays UsageError, as on every early return below.
    if (!parser.parse(arguments)) {
        line.message =
            parser.errorText().toLocal8Bit().toStdString() + "\n" + usageMessage(programUsage);
        return line;
    }
    // Help is tested before version, so a line with both shows help.
    if (parser.isSet(help)) {
        line.outcome = ParsedCommandLine::Outcome::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.outcome = ParsedCommandLine::Outcome::Version;
        return line;
    }
    QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        line.message = usageMessage(programUsage);
        return line;
    }
    // The first positional argument names the command; the rest remain as its own arguments.
    const QString name = args.takeFirst();
    const auto it = commands().find(name);
    if (it == commands().end()) {
        // An unknown command gets only this line, with no usage line.
        line.message = "unknown command \"" + name.toLocal8Bit().toStdString() + "\"\n";
        return line;
    }
    const CommandRule& rule = it->second.rule;
    const std::string problem = checkCommandLine(parser, rule, args);
    if (!problem.empty()) {
        // The usage line names the command; an empty usage text adds no extra space, giving
        // "dlv7418-cli identify [OPTIONS]".
        line.message = problem + "\n" +
                       usageMessage(std::string("dlv7418-cli ") + rule.name +
                                    (*rule.usage != '\0' ? " " : "") + rule.usage + " [OPTIONS]");
        return line;
    }
    line.outcome = ParsedCommandLine::Outcome::Run;
    // Points into the static table of commands(), so it stays valid after this returns.
    line.command = &it->second;
    line.args = args;
    return line;
}

}  // namespace cli
