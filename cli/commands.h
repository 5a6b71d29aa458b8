#pragma once
// The commands of dlv7418-cli. Each takes the parsed options and its own
// positional arguments and returns the process exit code.
#include <QCommandLineParser>
#include <QStringList>

#include <string>

#include "connection.h"

namespace dlv {
class Platform;
}

namespace cli {

int usageError(const char* text);

int cmdIdentify(const QCommandLineParser& parser, const QStringList& args);
int cmdQuery(const QCommandLineParser& parser, const QStringList& args);
int cmdSend(const QCommandLineParser& parser, const QStringList& args);
int cmdFetch(const QCommandLineParser& parser, const QStringList& args);
int cmdReadConfig(const QCommandLineParser& parser, const QStringList& args);
int cmdWriteConfig(const QCommandLineParser& parser, const QStringList& args);
int cmdBackup(const QCommandLineParser& parser, const QStringList& args);
int cmdRestore(const QCommandLineParser& parser, const QStringList& args);
int cmdMeasure(const QCommandLineParser& parser, const QStringList& args);
// --block, --from, --to, --values-only, --statistics of logger-readout.
void addLoggerOptions(QCommandLineParser& parser);
// --record of measure, --format and --remark of measure and logger-readout.
void addExportOptions(QCommandLineParser& parser);
// The format file --format names, else the first entry of "export.exp" in the
// program's format folder; empty (with a message) when there is none.
std::string exportFormatFile(const QCommandLineParser& parser, dlv::Platform& platform);
int cmdLoggerReadout(const QCommandLineParser& parser, const QStringList& args);
// ports: the COM mapping and the detected serial ports; find: the meter search.
int cmdPorts(const QCommandLineParser& parser, const QStringList& args);
int cmdFind(const QCommandLineParser& parser, const QStringList& args);
// doctor: the check of this PC for a meter on a serial port (exit 1 when
// something stands in the way).
int cmdDoctor(const QCommandLineParser& parser, const QStringList& args);

}  // namespace cli
