// The data-logger read-out of a full block over RS-232 against meter-sim
// paced at a baud rate, through the program's own read-out (RunReadout) on
// the console platform with real pauses, once with date and time and once
// values only. The block is filled in process and handed to meter-sim as its
// state file. Per run it prints the measured wall and CPU time, the bound
// (the wire time of the bytes actually exchanged, 10 bits per byte, counted
// from meter-sim's wire log, plus the pauses the read-out took, counted as
// they were asked for) and the ratio measured / bound. Then the plain Python
// client of the framing (framing_client.py) does the same read-out over the
// same simulator, for its wall and CPU time beside ours.
//
//   bench_logger_readout [--values N] [--baud 9600,38400] [--modes dated,values]
//                        [--python FILE | --no-python] [--write-state FILE]
//
// meter-sim is taken from the folder of this program.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/device_config.h"
#include "config/readout_buffer.h"
#include "config/transfer.h"
#include "forwarding_platform.h"
#include "hv7418/session.h"
#include "logger/readout.h"
#include "metersim/clock.h"
#include "metersim/meter.h"
#include "platform/console_platform.h"
#include "platform/platform.h"
#include "wire_log_bytes.h"

namespace {

// The console platform of dlv7418-cli (its pauses, its progress line into a
// discarded stream), with every pause counted as it is asked for.
class CountingPlatform final : public dlvtest::ForwardingPlatform {
  public:
    // Every call not overridden here goes on to the console platform held in console_.
    CountingPlatform() : ForwardingPlatform(console_) {}

    // These count over one read-out, since DriverRun makes a fresh platform for each run.
    int pauses = 0;
    double pausedSeconds = 0.0;
    int messages = 0;

    // Messages go to stderr rather than through the console, whose output is discarded, so they
    // stay visible.
    void message(const std::string& title, const std::string& text) override {
        ++messages;
        std::fprintf(stderr, "%s %s\n", title.c_str(), text.c_str());
    }
    // Each pause is counted at the length asked for before the console platform waits it out, so
    // the bound holds the requested pause time, not the time actually slept.
    void pause(double seconds) override {
        ++pauses;
        pausedSeconds += seconds;
        ForwardingPlatform::pause(seconds);
    }

  private:
    // Takes the console platform's output, its progress line among it, so none of it reaches the
    // terminal.
    std::ostringstream sink_;
    dlv::ConsolePlatform console_{std::cin, sink_, false};
};

// Defaults: 20000 values, both rates, dated then values only; an empty python path means no Python
// runs.
struct Options {
    int values = 20000;
    std::vector<int> rates{9600, 38400};
    std::vector<bool> valuesOnly{false, true};
    QString python = QStringLiteral(FRAMING_CLIENT_PATH);
    QString writeState;
};

// One read-out of block 0, 1..values.
struct Run {
    // One row of the results, for the program's read-out or the Python client's; a failed Python
    // run keeps the zero defaults and ok false.
    std::string client;
    int baud = 0;
    bool valuesOnly = false;
    int queries = 0;
    int pauses = 0;
    double pausedSeconds = 0.0;
    long bytes = 0;
    double wall = 0.0;
    double cpu = 0.0;
    int read = 0;
    bool ok = false;

    // Ten bits per byte on the wire: 48000 bytes at 9600 baud take 50 s.
    double wire() const { return static_cast<double>(bytes) * 10.0 / baud; }
    // The least time the read-out can take: the wire time plus the pauses as asked for.
    double bound() const { return wire() + pausedSeconds; }
};

// User plus system CPU time of this process, so it covers the driver's work but not meter-sim's,
// which runs as its own process.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Block 0 holds `values` measured values, every other block is empty; the
// meter's state as meter-sim reads it with --state.
std::string FilledState(int values) {
    // The block is filled in an unpaced meter on a virtual clock, so building 20000 values costs
    // no real time.
    auto clock = std::make_shared<metersim::VirtualClock>();
    metersim::MeterOptions o;
    o.clock = clock;
    o.measurementTimeMs = 10;
    o.resistance.noiseOhms = 0.0002;
    o.start = metersim::DateTime{2026, 12, 13, 9, 30, 0};
    metersim::Meter meter(o);
    // Blocks 1 to 31 are sized 0 and block 0 to the value count, so only block 0 holds values.
    for (int b = 1; b < 32; ++b) meter.execute("DAT:SIZE " + std::to_string(b) + ",0");
    meter.execute("DAT:SIZE 0," + std::to_string(values));
    meter.execute("DAT:STAT 1");
    meter.execute("init:cont on");
    meter.execute("IN");
    // One 10 ms measurement more than the block needs: 20000 values advance the clock 200010 ms
    // before update() runs.
    clock->advance(static_cast<std::int64_t>(values) * 10 + 10);
    meter.update();
    meter.execute("AB");
    // A block holding other than the value count makes this return an empty string, on which main
    // stops with status 1.
    meter.execute("DAT:COUNT? 0");
    const std::string count = meter.takeReply();
    if (std::atoi(count.c_str()) != values) {
        std::fprintf(stderr, "the block holds %s values, not %d\n", count.c_str(), values);
        return {};
    }
    return meter.saveState();
}

// Reads block 0 from 1 to values through RunReadout on the open session; the wire bytes are the
// growth of meter-sim's log during this run, since one log serves every run at a rate.
Run DriverRun(hv7418::MeterHandle handle, int baud, bool valuesOnly, int values,
              const std::string& log) {
    Run run;
    run.client = "program";
    run.baud = baud;
    run.valuesOnly = valuesOnly;
    CountingPlatform platform;
    dlv::DeviceConfig config;
    config.identity.extendedFirmware = 1;  // meter-sim's default firmware
    double estimate = 0.0;
    dlv::TransferContext context{platform, handle, config, estimate};
    dlv::ReadoutRequest request;
    request.block = 0;
    request.from = 1;
    request.to = values;
    request.valuesOnly = valuesOnly;
    dlv::ReadoutBuffer buffer;
    // The query count comes from the read-out plan, not from the wire.
    run.queries = static_cast<int>(dlv::PlanReadout(1, values, valuesOnly).size());

    const long bytesBefore = dlvbench::WireBytes(log);
    const double cpu0 = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const dlv::ReadoutOutcome outcome = dlv::RunReadout(context, request, buffer);
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = CpuSeconds() - cpu0;
    run.bytes = dlvbench::WireBytes(log) - bytesBefore;
    run.pauses = platform.pauses;
    run.pausedSeconds = platform.pausedSeconds;
    // read counts the values that arrived; ok also needs the result Done and nothing unread.
    run.read = outcome.total - outcome.unread;
    run.ok = outcome.result == dlv::ReadoutOutcome::Result::Done && outcome.unread == 0;
    return run;
}

// The Python client's result line: "result: key=value ...".
double Field(const QString& line, const QString& key) {
    // Finds key=value among the space-separated parts: for "result: wall=12.5 cpu=0.8" the key cpu
    // gives 0.8; a missing key gives -1.
    for (const QString& part : line.split(' ', Qt::SkipEmptyParts)) {
        if (part.startsWith(key + "=")) return part.mid(key.size() + 1).toDouble();
    }
    return -1.0;
}

// Runs the Python client on the same pty with the same block and range and takes its wall, CPU and
// pause figures from its result line; only the wire bytes are counted here.
Run PythonRun(const QString& script, const QString& pty, int baud, bool valuesOnly, int values,
              const std::string& log) {
    Run run;
    run.client = "python";
    run.baud = baud;
    run.valuesOnly = valuesOnly;
    QStringList args{script, pty, "--block", "0", "--from", "1", "--to", QString::number(values)};
    if (valuesOnly) args << "--values-only";
    const long bytesBefore = dlvbench::WireBytes(log);
    QProcess python;
    // The client's stderr shows on ours; only stdout is read, for the result line.
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start("python3", args);
    // waitForFinished(-1) waits however long the read-out takes.
    if (!python.waitForStarted(5000) || !python.waitForFinished(-1)) {
        std::fprintf(stderr, "python3 %s did not run\n", qPrintable(script));
        return run;
    }
    run.bytes = dlvbench::WireBytes(log) - bytesBefore;
    QString result;
    // When there are several result lines, the last one wins.
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        if (line.startsWith("result: ")) result = QString::fromLocal8Bit(line);
    }
    if (result.isEmpty() || python.exitCode() != 0) {
        std::fprintf(stderr, "python client failed (exit %d)\n", python.exitCode());
        return run;
    }
    run.wall = Field(result, "wall");
    run.cpu = Field(result, "cpu");
    run.queries = static_cast<int>(Field(result, "queries"));
    run.pauses = static_cast<int>(Field(result, "pauses"));
    run.pausedSeconds = Field(result, "paused");
    run.read = static_cast<int>(Field(result, "read"));
    // Ok only when the client reports every value read.
    run.ok = run.read == values;
    return run;
}

void Print(const Run& r, int values) {
    std::printf(
        "%-7s %6d baud %-14s %5d values: measured %8.2f s (CPU %6.2f s), bound %8.2f s "
        "(wire %8.2f s for %7ld bytes in %4d queries + %4d pauses %6.2f s), ratio %.3f%s\n",
        r.client.c_str(), r.baud, r.valuesOnly ? "values only" : "date and time", values, r.wall,
        r.cpu, r.bound(), r.wire(), r.bytes, r.queries, r.pauses, r.pausedSeconds,
        r.wall / r.bound(), r.ok ? "" : "  (NOT ALL VALUES READ)");
    // Flushed so each line shows as its run ends, even when stdout goes to a file or pipe.
    std::fflush(stdout);
}

// One meter-sim per rate, started from the same state file, so every rate reads the same full
// block; its first line names the pty as "pty: <path>".
bool RunAt(int baud, const Options& o, const QString& simPath, const QString& state,
           std::vector<Run>& runs) {
    QTemporaryDir dir;
    const QString log = dir.path() + "/wire.log";
    QProcess sim;
    sim.setProgram(simPath);
    sim.setArguments({"--baud", QString::number(baud), "--log", log, "--state", state});
    sim.start();
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "meter-sim did not start\n");
        return false;
    }
    const QString first = QString::fromLocal8Bit(sim.readLine()).trimmed();
    if (!first.startsWith("pty: ")) {
        std::fprintf(stderr, "unexpected meter-sim output: %s\n", qPrintable(first));
        return false;
    }
    const QString pty = first.mid(5);
    qputenv("DLV7418_COM1", pty.toLocal8Bit());

    bool ok = true;
    std::string identification;
    hv7418::MeterHandle handle = 0;
    const hv7418::MeterStatus opened =
        hv7418::Meter_InitSerial(1, baud, 5.0, identification, 0, handle);
    if (opened != 0) {
        std::fprintf(stderr, "open at %d baud failed: %d\n", baud, opened);
        return false;
    }
    // Every mode runs on one open session; a failed run still lets the others run, since its ok is
    // only and-ed in afterwards.
    for (bool valuesOnly : o.valuesOnly) {
        runs.push_back(DriverRun(handle, baud, valuesOnly, o.values, log.toStdString()));
        Print(runs.back(), o.values);
        ok = ok && runs.back().ok;
    }
    hv7418::Meter_Close(handle);  // the port is free for the Python client
    if (!o.python.isEmpty()) {
        for (bool valuesOnly : o.valuesOnly) {
            runs.push_back(PythonRun(o.python, pty, baud, valuesOnly, o.values, log.toStdString()));
            Print(runs.back(), o.values);
            ok = ok && runs.back().ok;
        }
    }
    // The simulator is stopped only after the Python runs, which use the same pty.
    sim.terminate();
    sim.waitForFinished(3000);
    return ok;
}

// Comma-separated integers; a part that is not a number becomes 0.
std::vector<int> IntList(const QString& text) {
    std::vector<int> out;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) out.push_back(part.toInt());
    return out;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: bench_logger_readout [--values N] [--baud 9600,38400] "
                 "[--modes dated,values] [--python FILE | --no-python] [--write-state FILE]\n");
}

}  // namespace

// A flag without its value, or any unknown argument, prints the usage and exits with 2; --modes
// replaces the default list, and of --python and --no-python the later one wins.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--values" && hasValue) {
            o.values = args[++i].toInt();
        } else if (a == "--baud" && hasValue) {
            o.rates = IntList(args[++i]);
        } else if (a == "--modes" && hasValue) {
            o.valuesOnly.clear();
            for (const QString& m : args[++i].split(',', Qt::SkipEmptyParts)) {
                if (m != "dated" && m != "values") {
                    Usage();
                    return 2;
                }
                o.valuesOnly.push_back(m == "values");
            }
        } else if (a == "--python" && hasValue) {
            o.python = args[++i];
        } else if (a == "--no-python") {
            o.python.clear();
        } else if (a == "--write-state" && hasValue) {
            o.writeState = args[++i];
        } else {
            Usage();
            return 2;
        }
    }
    // Values must lie from 1 to dlv::MEMORY_NUMBER_MAX, and at least one rate and one mode are
    // needed.
    if (o.values < 1 || o.values > dlv::MEMORY_NUMBER_MAX || o.rates.empty() ||
        o.valuesOnly.empty()) {
        Usage();
        return 2;
    }

    // The state is built once and written to a file that every meter-sim reads; with --write-state
    // it goes to the named file and the program stops there without running anything.
    const std::string state = FilledState(o.values);
    if (state.empty()) return 1;
    QTemporaryDir dir;
    const QString statePath = o.writeState.isEmpty() ? dir.path() + "/state.json" : o.writeState;
    {
        std::FILE* f = std::fopen(qPrintable(statePath), "w");
        if (f == nullptr || std::fwrite(state.data(), 1, state.size(), f) != state.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(statePath));
            return 1;
        }
        std::fclose(f);
    }
    if (!o.writeState.isEmpty()) {
        std::printf("state with %d values in block 0 written to %s\n", o.values,
                    qPrintable(statePath));
        return 0;
    }

    const QString simPath = QCoreApplication::applicationDirPath() + "/meter-sim";
    std::vector<Run> runs;
    bool ok = true;
    // RunAt is called before && ok so that a failed rate does not skip the rest.
    for (int baud : o.rates) ok = RunAt(baud, o, simPath, statePath, runs) && ok;

    // A Markdown table of every run follows the per-run lines.
    std::printf("\n| Client | Baud | Read-out | Measured | CPU | Bound | Ratio |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Run& r : runs) {
        std::printf("| %s | %d | %s | %.2f s | %.2f s | %.2f s | %.3f |\n", r.client.c_str(),
                    r.baud, r.valuesOnly ? "values only" : "date and time", r.wall, r.cpu,
                    r.bound(), r.wall / r.bound());
    }
    // The exit status depends only on whether every value was read, not on the ratio against this
    // goal.
    std::printf("goal: ratio at most 1.05 for the program's read-out\n");
    return ok ? 0 : 1;
}
