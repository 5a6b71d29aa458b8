// The link on its own thread: whatever the meter does, the window's event
// loop goes on. The simulated meter (in process, RS-232) holds every read
// that finds the line silent until the window's loop has turned a few times
// more, so a job that held the window would never get past its first silent
// read (the hold gives up after a few seconds and counts a stall).

#include <QLabel>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "app/core/connection.h"
#include "app/core/file_menu.h"
#include "app/core/identification.h"
#include "app/core/link.h"
#include "app/core/link_recovery.h"
#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "app/ui/main_window.h"
#include "app/ui/panels/panel_parts.h"
#include "config/send_comparator.h"
#include "config/transfer.h"
#include "files/file_paths.h"
#include "logger/readout.h"
#include "metersim/link_faults.h"
#include "metersim/options.h"
#include "shell_fixture.h"
#include "simulated_meter.h"

using namespace dlv;

namespace {

// Counts the turns of the window's event loop (a 1 ms timer) and lets the
// link's thread wait for a number of them.
class WindowTurns {
  public:
    WindowTurns() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                ++turns_;
            }
            changed_.notify_all();
            // The action runs in an event of its own: a job it hands over
            // waits there while this timer goes on counting.
            if (onTurn)
                QTimer::singleShot(0, &timer_, [this] {
                    if (onTurn) onTurn(turns());
                });
        });
        timer_.start();
    }
    int turns() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return turns_;
    }
    // On the link's thread: true when the window turned `more` times within
    // a few seconds.
    bool waitFor(int more) {
        std::unique_lock<std::mutex> lock(mutex_);
        const int until = turns_ + more;
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return turns_ >= until; });
    }
    std::function<void(int)> onTurn;

  private:
    QTimer timer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int turns_ = 0;
};

class LinkThreadTest : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        turnsOwner = std::make_unique<WindowTurns>();
        LoadFilePaths(platform);
        view->showMainPanels();
        Link().setThreaded(true);
        metersim::MeterOptions options;
        options.measurementTimeMs = 100;  // values can be recorded into the logger
        sim = std::make_unique<dlvtest::SimulatedMeter>(options);
        sim->install();
        App().interface = rs232At(1, 9600);
        std::string identification;
        hv7418::MeterStatus opened = -1;
        Link().run(
            [&] { opened = sim->open(dlvtest::SimLink::Rs232, App().session, &identification); });
        ASSERT_EQ(opened, 0);
        SplitIdentification(identification, App().config.identity);
        UpdateExtendedFirmware(App().config.identity);
        sim->beforeSilentRead = [this] {
            ++silentReads;
            waitingOnTheLine = true;
            if (!turnsOwner->waitFor(3)) ++stalls;
            waitingOnTheLine = false;
        };
    }
    void TearDown() override {
        sim->beforeSilentRead = nullptr;
        Link().run([] {
            Loop().reset();
            hv7418::Meter_Close(App().session);
            App().session = 0;
        });
        Link().setThreaded(false);
        sim->uninstall();
        sim.reset();
        turnsOwner.reset();
        Reconnector().reset();
        ShellFixture::TearDown();
    }
    void cable(bool in) { sim->rs232().faults().dropped = !in; }
    QString statusLine() const {
        return mainWindow()->findChild<QLabel*>("MAIN_CONNECTION")->text();
    }

    // Started once the application exists.
    std::unique_ptr<WindowTurns> turnsOwner;
    std::unique_ptr<dlvtest::SimulatedMeter> sim;
    std::atomic<int> silentReads{0};
    std::atomic<int> stalls{0};
    // A read of the link's thread waits on the silent line now.
    std::atomic<bool> waitingOnTheLine{false};
};

TEST_F(LinkThreadTest, EveryJobOnASilentMeterLeavesTheWindowRunningAndSaysTheLinkIsLost) {
    const std::string backup = (data.parent_path() / "b.bak").string();
    struct Job {
        const char* name;
        std::function<void()> run;
    };
    const Job jobs[] = {
        {"read-all", [] { Link().run([] { ReadWholeDeviceState(); }); }},
        {"settings send",
         [] {
             LimitSettings edited = App().config.limits;
             edited.highLimit = 1.24;
             SendEditedGroup(App().config.limits, edited, SendComparatorSettings);
         }},
        {"backup",
         [&] {
             platform.buttonAnswers = {1, 2};  // go on; then keep store 0's settings
             platform.fileAnswers = {backup};
             Link().run(MenuCreateBackup, MeterLink::Job::Long);
         }},
        {"read-out",
         [] {
             TransferContext context = ProgramTransferContext();
             ReadoutBuffer buffer;
             Link().run(
                 [&] {
                     RunReadout(context, ReadoutRequest{0, 1, 20, true, false}, buffer);
                 },
                 MeterLink::Job::Long);
         }},
        {"measurement start and tick",
         [] {
             Link().run([] { Loop().CB_STARTorSTOP(true, false); });
             Link().tryRun([] { Loop().CB_TimerInterrupt(); });
             Link().run([] { Loop().StopMeasurement(); });
         }},
        {"reconnect",
         [] {
             Reconnector().markLost(hv7418::METER_ERR_READ);
             Link().run(ReconnectNow, MeterLink::Job::Long);
         }},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        Reconnector().reset();
        Session().setLinkLost(false);
        silentReads = 0;
        stalls = 0;
        platform.shown.clear();
        cable(false);
        job.run();
        cable(true);
        EXPECT_GT(silentReads.load(), 0);
        EXPECT_EQ(stalls.load(), 0);
        EXPECT_FALSE(Link().busy());
        EXPECT_TRUE(Session().linkLost());
        mainWindow()->refreshConnectionText();
        EXPECT_TRUE(statusLine().startsWith("Link to the meter lost"))
            << statusLine().toStdString();
    }
}

TEST_F(LinkThreadTest, AFailedSendSaysTheLinkIsLostBeforeItsMessageAndNamesTheFailureInWords) {
    cable(false);
    bool lostWhileShown = false;
    platform.onPopUp = [&](const ShownPopUp&) { lostWhileShown = Session().linkLost(); };
    LimitSettings edited = App().config.limits;
    edited.highLimit = 1.24;
    EXPECT_FALSE(SendEditedGroup(App().config.limits, edited, SendComparatorSettings));
    ASSERT_EQ(platform.ofKind("message").size(), 1u);
    EXPECT_EQ(platform.ofKind("message")[0].text,
              "7418-Error: Config-Limit-Check 231 - the meter did not answer in time");
    EXPECT_TRUE(lostWhileShown);
    EXPECT_EQ(stalls.load(), 0);
}

TEST_F(LinkThreadTest, JobsNeverOverlapATickIsSkippedAndAWindowJobWaitsItsTurn) {
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    auto counted = [&](const std::function<void()>& body) {
        return [&, body] {
            const int now = ++running;
            if (now > mostAtOnce) mostAtOnce = now;
            body();
            --running;
        };
    };
    bool tickSkipped = false;
    bool handedOver = false;
    std::atomic<bool> firstDone{false};
    std::atomic<bool> secondRan{false};
    std::atomic<bool> secondRanEarly{false};
    // While the first job waits on the silent meter, the window tries a
    // tick and hands over a second job.
    turnsOwner->onTurn = [&](int) {
        if (handedOver || !Link().busy()) return;
        handedOver = true;
        tickSkipped = !Link().tryRun([] {});
        Link().run(counted([&] {
            secondRanEarly = !firstDone;
            secondRan = true;
        }));
    };
    cable(false);
    Link().run(counted([&] {
        std::string reply;
        hv7418::Meter_Query(App().session, "*IDN?", reply);
        firstDone = true;
    }));
    turnsOwner->onTurn = nullptr;
    EXPECT_TRUE(tickSkipped);
    EXPECT_TRUE(secondRan);
    EXPECT_FALSE(secondRanEarly);
    EXPECT_EQ(mostAtOnce.load(), 1);
    EXPECT_EQ(stalls.load(), 0);
}

TEST_F(LinkThreadTest, StopDuringAnExchangeThatNeverGetsAnAnswerEndsTheRunWithThatExchange) {
    sim->meterDoes("init:cont on");
    Link().run([] { Loop().CB_STARTorSTOP(true, false); });
    ASSERT_TRUE(Loop().measuring());
    cable(false);
    // The tick's fetch meets the silent line; the window asks to stop while
    // it waits.
    bool stopAsked = false;
    std::size_t linesAtStop = 0;
    turnsOwner->onTurn = [&](int) {
        if (stopAsked || !waitingOnTheLine) return;
        stopAsked = true;
        linesAtStop = sim->serialLines().size();
        Link().run([] { Loop().CB_STARTorSTOP(false, false); });
    };
    Link().tryRun([] { Loop().CB_TimerInterrupt(); });
    turnsOwner->onTurn = nullptr;
    ASSERT_TRUE(stopAsked);
    EXPECT_FALSE(Loop().measuring());
    EXPECT_EQ(Loop().phase(), LoopPhase::Idle);
    // Nothing more went out after the exchange that was waiting (the link is
    // lost: the stop sends nothing).
    EXPECT_EQ(sim->serialLines().size(), linesAtStop);
    EXPECT_EQ(stalls.load(), 0);
}

// A long job outlasts a pulled cable: the meter falls silent half way
// through, answers again a few attempts later, and the job's result is that
// of a run without the fault.
TEST_F(LinkThreadTest, ALongJobWaitsForTheMeterAndEndsAsWithoutTheFault) {
    sim->recordValues(3, 40);
    auto readOut = [] {
        TransferContext context = ProgramTransferContext();
        OutlastLinkFailures(context);
        ReadoutBuffer buffer;
        Link().run(
            [&] {
                RunReadout(context, ReadoutRequest{3, 1, 40, false, true}, buffer);
            },
            MeterLink::Job::Long);
        std::vector<std::string> rows;
        for (const ReadoutRecord& r : buffer.records)
            rows.push_back(r.read ? r.value.str() + " " + r.date.str() + " " + r.time.str() : "-");
        rows.push_back(buffer.statistics.average.str());
        return rows;
    };
    auto readAll = [] {
        Link().run(
            [] {
                const OutlastingJob outlasting;
                TransferContext context = ProgramTransferContext();
                ReadDeviceState(context, 1);
            },
            MeterLink::Job::Long);
        return std::vector<std::string>{App().config.identity.idn3.str(),
                                        std::to_string(App().config.logger.blockSize[3]),
                                        App().config.limits.highLimitText.str(),
                                        std::to_string(App().config.measurement.range)};
    };
    struct Job {
        const char* name;
        std::function<std::vector<std::string>()> run;
    };
    for (const Job& job : {Job{"read-out", readOut}, Job{"read-all", readAll}}) {
        SCOPED_TRACE(job.name);
        sim->clearLog();
        platform.shown.clear();
        const std::vector<std::string> clean = job.run();
        const int frames = static_cast<int>(sim->serialLines().size());
        ASSERT_GT(frames, 4);

        // Silent after half the frames; the cable goes in again after the
        // fourth silent read (two attempts to reopen that meet silence).
        sim->rs232().faults().dropAfter = frames / 2;
        silentReads = 0;
        auto waitedOn = sim->beforeSilentRead;
        sim->beforeSilentRead = [&, waitedOn] {
            waitedOn();
            if (silentReads < 4) return;
            sim->rs232().faults().reset();  // the cable in again
            cable(true);
        };
        platform.progressLabels.clear();
        const std::vector<std::string> outlasted = job.run();
        sim->beforeSilentRead = waitedOn;

        EXPECT_GE(silentReads.load(), 4);
        EXPECT_EQ(outlasted, clean);
        EXPECT_TRUE(platform.ofKind("message").empty()) << platform.ofKind("message").front().text;
        EXPECT_FALSE(Session().linkLost());
        EXPECT_NE(std::find(platform.progressLabels.begin(), platform.progressLabels.end(),
                            WAITING_FOR_METER_TEXT),
                  platform.progressLabels.end());
        EXPECT_EQ(stalls.load(), 0);
    }
}

}  // namespace
