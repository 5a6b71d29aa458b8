// Read-all with the logger part (ReadDeviceState(1)) over RS-232 against
// meter-sim paced at a baud rate, through the program's own transfer code
// with real pauses. Per rate it prints the measured time, the bound (the
// pauses the transfer takes plus the wire time of the bytes actually
// exchanged, 10 bits per byte, counted from meter-sim's wire log) and their
// ratio. Pauses sleep to their deadline as the program's do.
//
// With --latency-ms N meter-sim holds each answer back as a USB-serial
// adapter's latency timer of N ms would (meter-sim --latency-ms); the bound
// then adds N ms for each answer the meter sent (a query's ACK, reply and
// closing byte, a command's ACK), the most such an adapter adds.
//
//   bench_config_read_all [--latency-ms N] [baud ...]   (default: 9600 38400)
//
// meter-sim is taken from the folder of this program.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "config/device_config.h"
#include "config/transfer.h"
#include "hv7418/session.h"
#include "platform/deadline_sleep.h"
#include "platform/platform.h"
#include "platform/quiet_platform.h"
#include "wire_log_bytes.h"

namespace {

// Pauses really wait and are summed; the read-all shows no pop-up.
class BenchPlatform final : public dlv::QuietPlatform {
  public:
    double pausedSeconds = 0.0;
    int popUps = 0;

    void message(const std::string&, const std::string&) override { ++popUps; }
    bool confirm(const std::string&, const std::string&) override { return ++popUps, false; }
    int buttons(const std::string&, const std::string&, const std::vector<std::string>&, int, int,
                int escapeButton) override {
        ++popUps;
        return escapeButton;
    }
    void pause(double seconds) override {
        pausedSeconds += seconds;
        if (seconds > 0) dlv::SleepUntilMonotonicNs(dlv::MonotonicNs() + dlv::SecondsToNs(seconds));
    }
};

bool RunAt(int baud, int latencyMs, const QString& simPath) {
    QTemporaryDir dir;
    const QString log = dir.path() + "/wire.log";
    QProcess sim;
    sim.setProgram(simPath);
    sim.setArguments({"--baud", QString::number(baud), "--log", log, "--latency-ms",
                      QString::number(latencyMs)});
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
    qputenv("DLV7418_COM1", first.mid(5).toLocal8Bit());

    std::string identification;
    hv7418::MeterHandle handle = 0;
    const hv7418::MeterStatus opened =
        hv7418::Meter_InitSerial(1, baud, 5.0, identification, 0, handle);
    if (opened != 0) {
        std::fprintf(stderr, "open at %d baud failed: %d\n", baud, opened);
        return false;
    }
    const long bytesBefore = dlvbench::WireBytes(log.toStdString());
    const long framesBefore = dlvbench::PcFrames(log.toStdString());
    const long answersBefore = dlvbench::MeterAnswers(log.toStdString());

    BenchPlatform platform;
    dlv::DeviceConfig config;
    config.identity.extendedFirmware = 1;  // meter-sim's default firmware
    double estimate = 0.0;
    dlv::TransferContext context{platform, handle, config, estimate};
    const auto start = std::chrono::steady_clock::now();
    dlv::ReadDeviceState(context, 1);
    const double measured =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    hv7418::Meter_Close(handle);

    const long bytes = dlvbench::WireBytes(log.toStdString()) - bytesBefore;
    const long exchanges = dlvbench::PcFrames(log.toStdString()) - framesBefore;
    const long answers = dlvbench::MeterAnswers(log.toStdString()) - answersBefore;
    const double wire = static_cast<double>(bytes) * 10.0 / baud;
    const double held = latencyMs / 1000.0 * static_cast<double>(answers);
    const double bound = platform.pausedSeconds + wire + held;
    std::printf(
        "%6d baud, latency %d ms: measured %.2f s, bound %.2f s (pauses %.2f s + wire %.2f s "
        "for %ld bytes + held %.2f s for %ld answers in %ld exchanges), ratio %.3f, query time "
        "estimate %.5f s%s\n",
        baud, latencyMs, measured, bound, platform.pausedSeconds, wire, bytes, held, answers,
        exchanges, measured / bound, estimate,
        context.transportFailure ? " (transport failures!)" : "");
    sim.terminate();
    sim.waitForFinished(3000);
    return context.transportFailure == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> rates;
    int latencyMs = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--latency-ms" && i + 1 < argc) {
            latencyMs = std::atoi(argv[++i]);
        } else {
            rates.push_back(std::atoi(argv[i]));
        }
    }
    if (rates.empty()) rates = {9600, 38400};
    const QString simPath = QCoreApplication::applicationDirPath() + "/meter-sim";
    bool ok = true;
    for (int baud : rates) ok = RunAt(baud, latencyMs, simPath) && ok;
    return ok ? 0 : 1;
}
