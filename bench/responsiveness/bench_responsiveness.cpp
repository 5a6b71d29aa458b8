// How long the window's event loop stands still while a job talks to a
// meter that falls silent, and how long Stop or Cancel takes to bring the
// program back to idle.
//
// The window (offscreen) with the link on its own thread, against the
// simulated meter in process over RS-232. A silent read waits for real
// (SILENT_READ_MS, a shortened session timeout) on the link's thread. Each
// job runs once on a meter that answers (to count its frames), once with the
// meter silent from the start and once with the meter falling silent after
// half of those frames. A 10 ms timer on the window measures its own
// lateness: the longest stall is the largest gap between two of its events
// less 10 ms.
//
//   bench_responsiveness [--unthreaded]
//
// --unthreaded runs every job on the window's thread, as the program did
// before the link had a thread of its own (the figure to compare with).

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/file_menu.h"
#include "app/core/identification.h"
#include "app/core/link.h"
#include "app/core/link_recovery.h"
#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/qt_shell_view.h"
#include "config/send_comparator.h"
#include "files/file_paths.h"
#include "forwarding_platform.h"
#include "hv7418/session.h"
#include "logger/readout.h"
#include "metersim/link_faults.h"
#include "scripted_platform.h"
#include "simulated_meter.h"

using namespace dlv;

namespace {

constexpr int SILENT_READ_MS = 300;

// The scripted platform, with Cancel pressed when the link is asked to cancel.
class BenchPlatform final : public dlvtest::ForwardingPlatform {
  public:
    explicit BenchPlatform(ScriptedPlatform& inner) : ForwardingPlatform(inner) {}
    bool progressCancelRequested() override {
        return Link().cancelRequested() || ForwardingPlatform::progressCancelRequested();
    }
};

// The window's own lateness: a 10 ms timer that notes the largest gap.
class Watchdog {
  public:
    Watchdog() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            worstNs_ = std::max(worstNs_, now - lastNs_);
            lastNs_ = now;
        });
    }
    void start() {
        clock_.start();
        lastNs_ = 0;
        worstNs_ = 0;
        timer_.start();
    }
    double stopAndWorstStallMs() {
        timer_.stop();
        const qint64 now = clock_.nsecsElapsed();
        worstNs_ = std::max(worstNs_, now - lastNs_);
        return std::max(0.0, static_cast<double>(worstNs_) / 1e6 - 10.0);
    }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 worstNs_ = 0;
};

struct Job {
    const char* name;
    std::function<void()> run;
};

}  // namespace

int main(int argc, char** argv) {
    const bool unthreaded = argc > 1 && std::strcmp(argv[1], "--unthreaded") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / "dlv7418-bench-responsiveness";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "data");
    qputenv("DLV7418_DATA_DIR", QByteArray::fromStdString((work / "data").string()));

    ScriptedPlatform scripted;
    scripted.programDir = work.string();
    BenchPlatform platform(scripted);
    QtShellView view(nullptr);
    App().platform = &platform;
    App().view = &view;
    LoadFilePaths(platform);
    view.showMainPanels();
    if (!unthreaded) Link().setThreaded(true);

    metersim::MeterOptions options;
    options.measurementTimeMs = 100;
    dlvtest::SimulatedMeter sim(options);
    sim.install();
    App().interface.setPrintDefaults();
    App().interface.interfaceKind = INTERFACE_RS232;
    App().interface.comPort = 1;
    App().interface.baudRate = 9600;
    auto cable = [&](bool in) {
        sim.rs232().faults().reset();
        sim.rs232().faults().dropped = !in;
    };
    std::atomic<int> silentReads{0};
    sim.beforeSilentRead = [&] {
        ++silentReads;
        std::this_thread::sleep_for(std::chrono::milliseconds(SILENT_READ_MS));
    };
    auto connect = [&] {
        cable(true);
        Link().run([&] {
            hv7418::Meter_Close(App().session);
            std::string identification;
            sim.open(dlvtest::SimLink::Rs232, App().session, &identification);
            SplitIdentification(identification, App().config.identity);
        });
        Reconnector().reset();
        Session().setLinkLost(false);
    };
    connect();
    Link().run([] { ReadWholeDeviceState(); });
    sim.recordValues(3, 200);

    const std::string backup = (work / "b.bak").string();
    const Job jobs[] = {
        {"read-all", [] { Link().run([] { ReadWholeDeviceState(); }, MeterLink::Job::Long); }},
        {"settings send (comparator OK)",
         [] {
             LimitSettings edited = App().config.limits;
             edited.highLimit = 1.24;
             SendEditedGroup(App().config.limits, edited, SendComparatorSettings);
         }},
        {"backup",
         [&] {
             scripted.fileAnswers = {backup};
             scripted.buttonAnswers = {1, 2};  // go on; keep store 0's settings
             Link().run(MenuCreateBackup, MeterLink::Job::Long);
         }},
        {"read-out (200 values)",
         [] {
             TransferContext context = ProgramTransferContext();
             ReadoutBuffer buffer;
             Link().run(
                 [&] {
                     RunReadout(context, ReadoutRequest{3, 1, 200, false, false}, buffer);
                 },
                 MeterLink::Job::Long);
         }},
        {"measuring (start, 30 ticks)",
         [] {
             Link().run([] { Loop().CB_STARTorSTOP(true, false); });
             for (int i = 0; i < 30; ++i) Link().tryRun([] { Loop().CB_TimerInterrupt(); });
             Link().run([] { Loop().StopMeasurement(); });
         }},
        {"reconnect",
         [] {
             Reconnector().markLost(hv7418::METER_ERR_READ);
             Link().run(ReconnectNow, MeterLink::Job::Long);
         }},
    };

    std::printf("bench_responsiveness: %s, silent read %d ms\n",
                unthreaded ? "jobs on the window's thread" : "jobs on the link's thread",
                SILENT_READ_MS);
    std::printf("%-32s %-14s %12s %10s %12s\n", "job", "cable", "stall (ms)", "silent", "job (ms)");
    Watchdog watchdog;
    for (const Job& job : jobs) {
        // Its frames on a meter that answers.
        connect();
        sim.clearLog();
        job.run();
        const int frames = static_cast<int>(sim.serialLines().size());
        Link().run([] { Loop().reset(); });
        for (const bool fromStart : {true, false}) {
            connect();
            silentReads = 0;
            if (fromStart) cable(false);
            if (!fromStart) sim.rs232().faults().dropAfter = frames / 2;
            QElapsedTimer took;
            took.start();
            watchdog.start();
            job.run();
            const double stall = watchdog.stopAndWorstStallMs();
            std::printf("%-32s %-14s %12.1f %10d %12lld\n", job.name,
                        fromStart ? "silent" : "silent midway", stall, silentReads.load(),
                        static_cast<long long>(took.elapsed()));
            std::fflush(stdout);
            Link().run([] { Loop().reset(); });
        }
    }

    // Stop while an exchange waits on the silent meter: the time from the
    // request to idle.
    auto toIdle = [&](const char* what, const std::function<void()>& start,
                      const std::function<void()>& request) {
        connect();
        cable(false);
        QElapsedTimer sinceRequest;
        QTimer ask;
        ask.setSingleShot(true);
        QObject::connect(&ask, &QTimer::timeout, [&] {
            sinceRequest.start();
            request();
        });
        ask.start(SILENT_READ_MS / 2);
        start();
        Link().waitIdle();
        std::printf("%-32s %8lld ms to idle (one exchange: %d ms)\n", what,
                    static_cast<long long>(sinceRequest.elapsed()), SILENT_READ_MS);
    };
    if (!unthreaded) {
        toIdle(
            "Stop while measuring",
            [] {
                Link().run([] { Loop().CB_STARTorSTOP(true, false); });
                for (int i = 0; i < 100 && Loop().measuring(); ++i)
                    Link().tryRun([] { Loop().CB_TimerInterrupt(); });
            },
            [] { Link().run([] { Loop().CB_STARTorSTOP(false, false); }); });
    }

    Link().run([] {
        Loop().reset();
        hv7418::Meter_Close(App().session);
        App().session = 0;
    });
    Link().setThreaded(false);
    sim.beforeSilentRead = nullptr;
    sim.uninstall();
    view.destroyMainPanels();
    App().view = nullptr;
    App().platform = nullptr;
    std::filesystem::remove_all(work);
    return 0;
}
