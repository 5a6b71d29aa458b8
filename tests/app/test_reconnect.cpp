// Getting the meter back after the link failed, without widgets: the
// measurement loop against the simulated meter in process (virtual clock),
// the cable pulled and plugged in again on either link, while recording.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "app/core/app_state.h"
#include "app/core/identification.h"
#include "app/core/link_recovery.h"
#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "app/core/recording.h"
#include "config/transfer.h"
#include "hv7418/session.h"
#include "metersim/link_faults.h"
#include "scripted_platform.h"
#include "simulated_meter.h"

using namespace dlv;
using dlvtest::SimLink;

namespace {

class Reconnect : public ::testing::TestWithParam<SimLink> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        hv7418::Meter_ResetForTests();
        ResetAppForTests();
        platform.programDir = dir.path().toStdString();
        App().platform = &platform;
        QDir(dir.path()).mkpath("format.for");
        QFile format(dir.filePath("format.for/semi.for"));
        ASSERT_TRUE(format.open(QIODevice::WriteOnly));
        format.write("500 max lines\r\n.csv extension\r\n. decimal\r\n; column\r\n");
    }
    void TearDown() override {
        StopRecording();
        Loop().reset();
        if (sim) sim->uninstall();
        sim.reset();
        ResetAppForTests();
        hv7418::Meter_ResetForTests();
    }

    // The meter measuring continuously in the 2 ohm range, its state in the
    // model as after start-up; the stored interface is the one opened.
    void connect(SimLink link) {
        sim = std::make_unique<dlvtest::SimulatedMeter>();
        sim->install();
        App().interface.interfaceKind = link == SimLink::Gpib ? INTERFACE_GPIB : INTERFACE_RS232;
        App().interface.gpibAddress = 5;
        App().interface.comPort = 1;
        App().interface.baudRate = 9600;
        std::string identification;
        ASSERT_EQ(sim->open(link, App().session, &identification), 0);
        SplitIdentification(identification, App().config.identity);
        for (const char* command :
             {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM"}) {
            ASSERT_TRUE(sim->meter().execute(command)) << command;
        }
        TransferContext context{platform, App().session, App().config, App().queryTimeEstimate};
        ReadDeviceState(context, 0);
        platform.shown.clear();
    }
    metersim::LinkFaults& faults() {
        return GetParam() == SimLink::Gpib ? sim->gpib().faults() : sim->rs232().faults();
    }
    // The cable: out (the meter falls silent) or in again.
    void cable(bool in) { faults().dropped = !in; }

    // One tick of the panel's timer; counts the values delivered.
    TickResult tick() {
        sim->clock().advance(MEAS_TICK_MS);
        TickResult r = Loop().CB_TimerInterrupt();
        if (r.delivered && r.status == 0) ++values;
        return r;
    }
    void tickUntilValues(int count) {
        for (int i = 0; i < 100 && values < count; ++i) tick();
        ASSERT_EQ(values, count);
    }
    std::vector<std::string> wire() const {
        return GetParam() == SimLink::Gpib ? sim->gpibLines() : sim->serialLines();
    }
    QStringList recordLines() const {
        QFile file(dir.filePath("run.csv"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromLatin1(file.readAll()).split("\r\n");
    }

    QTemporaryDir dir;
    ScriptedPlatform platform;
    std::unique_ptr<dlvtest::SimulatedMeter> sim;
    int values = 0;
};

TEST_P(Reconnect, PulledCableIsRetriedQuietlyAndRecordingGoesOnAfterOneGapLine) {
    connect(GetParam());
    ASSERT_EQ(StartRecordingTo(platform, "semi.for", dir.filePath("run.csv").toStdString(), "",
                               App().config.limits),
              1);
    Loop().CB_STARTorSTOP(true, false);
    tickUntilValues(3);

    // Pulled: the link counts as lost after a few failed fetches in a row.
    cable(false);
    int failed = 0;
    for (int i = 0; i < 20 && !Session().linkLost(); ++i) failed += tick().status != 0 ? 1 : 0;
    EXPECT_EQ(failed, LINK_FAILURES_TO_LOSE);
    ASSERT_TRUE(Session().linkLost());
    EXPECT_TRUE(Loop().measuring());
    EXPECT_EQ(Reconnector().lostStatus(), GetParam() == SimLink::Gpib ? 303 : 231);

    // The first tick after the loss tries at once, then every
    // RECONNECT_EVERY_TICKS-th tick; a failed try shows nothing.
    EXPECT_FALSE(tick().ran);
    EXPECT_EQ(Reconnector().attempts(), 1);
    for (int i = 1; i < RECONNECT_EVERY_TICKS; ++i) EXPECT_FALSE(tick().ran);
    EXPECT_EQ(Reconnector().attempts(), 1);
    tick();
    EXPECT_EQ(Reconnector().attempts(), 2);
    EXPECT_TRUE(Session().linkLost());
    EXPECT_TRUE(platform.shown.empty());
    EXPECT_EQ(values, 3);

    cable(true);
    sim->clearLog();
    for (int i = 0; i < RECONNECT_EVERY_TICKS; ++i) tick();
    EXPECT_FALSE(Session().linkLost());
    EXPECT_EQ(Reconnector().attempts(), 3);
    EXPECT_TRUE(platform.shown.empty());  // the same meter: nothing to announce
    // Identified again, then the measurement resumes.
    const auto lines = wire();
    const auto idn = std::find(lines.begin(), lines.end(), "*IDN?");
    ASSERT_NE(idn, lines.end());
    EXPECT_NE(std::find(idn, lines.end(), "IN"), lines.end());

    tickUntilValues(6);
    Loop().StopMeasurement();
    StopRecording();

    // Header of four lines, three values, the gap once, three values, "".
    const QStringList lines2 = recordLines();
    ASSERT_EQ(lines2.size(), 4 + 3 + 1 + 3 + 1) << lines2.join("|").toStdString();
    const QRegularExpression value(R"(^\d\d:\d\d:\d\d ; 1\.23\d\d ; Ohm ;  ;$)");
    const QRegularExpression gap(R"(^# link lost (\d\d:\d\d:\d\d) - (\d\d:\d\d:\d\d) ;  ;  ;  ;$)");
    for (int i : {4, 5, 6, 8, 9, 10}) {
        EXPECT_TRUE(value.match(lines2[i]).hasMatch()) << lines2[i].toStdString();
    }
    const auto marked = gap.match(lines2[7]);
    ASSERT_TRUE(marked.hasMatch()) << lines2[7].toStdString();
    EXPECT_LE(marked.captured(1), marked.captured(2));
    EXPECT_EQ(lines2.filter(QRegularExpression("^# link lost")).size(), 1);
}

TEST_P(Reconnect, StoppingWhileTheLinkIsLostSendsNothingAndTheRetriesGoOn) {
    connect(GetParam());
    Loop().CB_STARTorSTOP(true, false);
    tickUntilValues(1);
    cable(false);
    for (int i = 0; i < 10 && !Session().linkLost(); ++i) tick();
    ASSERT_TRUE(Session().linkLost());

    sim->clearLog();
    Loop().StopMeasurement();
    EXPECT_FALSE(Session().measuring());
    EXPECT_TRUE(wire().empty());
    EXPECT_TRUE(platform.shown.empty());

    cable(true);
    for (int i = 0; i < RECONNECT_EVERY_TICKS; ++i) tick();
    EXPECT_FALSE(Session().linkLost());
    const auto lines = wire();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*IDN?"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "IN"), lines.end());  // nothing to resume
}

// A recording that ends while the link is still lost (the run's end, a stop
// by a signal, the switch) marks that outage too, from the loss to the end,
// as the recovery marks one that ended.
TEST_P(Reconnect, RecordingEndedWhileTheLinkIsLostMarksTheOutage) {
    connect(GetParam());
    ASSERT_EQ(StartRecordingTo(platform, "semi.for", dir.filePath("run.csv").toStdString(), "",
                               App().config.limits),
              1);
    Loop().CB_STARTorSTOP(true, false);
    tickUntilValues(2);
    cable(false);
    for (int i = 0; i < 10 && !Session().linkLost(); ++i) tick();
    ASSERT_TRUE(Session().linkLost());
    const std::string lostAt = TimeStamp(Reconnector().lostAt());
    Loop().StopMeasurement();
    StopRecording();

    const QStringList lines = recordLines();
    ASSERT_EQ(lines.size(), 4 + 2 + 1 + 1) << lines.join("|").toStdString();
    const QRegularExpression gap(R"(^# link lost (\d\d:\d\d:\d\d) - (\d\d:\d\d:\d\d) ;  ;  ;  ;$)");
    const auto marked = gap.match(lines[6]);
    ASSERT_TRUE(marked.hasMatch()) << lines[6].toStdString();
    EXPECT_EQ(marked.captured(1).toStdString(), lostAt);
    EXPECT_LE(marked.captured(1), marked.captured(2));
    EXPECT_EQ(lines[7], "");
    EXPECT_TRUE(platform.shown.empty());
    StopRecording();  // once ended, nothing more is written
    EXPECT_EQ(recordLines(), lines);
}

// The Reconnect entry: while the meter stays silent it says so; when it
// answers, the identification decides whether the model is read afresh.
TEST_P(Reconnect, TheSameMeterGoesOnAndAnotherIsAnnouncedAndReadAfresh) {
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another meter" : "the same meter");
        if (sim) sim->uninstall();
        hv7418::Meter_ResetForTests();
        ResetAppForTests();
        App().platform = &platform;
        connect(GetParam());
        int replaced = 0;
        QObject::connect(&Session(), &MeasurementSession::modelReplaced, [&] { ++replaced; });
        ASSERT_EQ(App().config.measurement.range, 2);
        const MeterIdentity before = App().config.identity;
        if (another) App().config.identity.idn3 = "741899999";  // the one it had

        cable(false);
        for (int i = 0; i < LINK_FAILURES_TO_LOSE; ++i) Reconnector().noteResult(231);
        ASSERT_TRUE(Session().linkLost());
        EXPECT_FALSE(ReconnectNow());
        ASSERT_EQ(platform.shown.size(), 1u);
        EXPECT_EQ(platform.shown[0].title, TITLE_ERROR);
        EXPECT_TRUE(Session().linkLost());

        ASSERT_TRUE(sim->meter().execute(":SENSE:FRES:RANG:MAN 20OHM"));
        cable(true);
        platform.shown.clear();
        EXPECT_TRUE(ReconnectNow());
        EXPECT_FALSE(Session().linkLost());
        EXPECT_EQ(App().config.identity.idn3.str(), before.idn3.str());
        if (another) {
            ASSERT_EQ(platform.shown.size(), 1u);
            EXPECT_EQ(platform.shown[0].title, TITLE_MESSAGE);
            EXPECT_EQ(platform.shown[0].text.rfind(ANOTHER_METER_TEXT, 0), 0u);
            EXPECT_EQ(App().config.measurement.range, 3);
            EXPECT_EQ(replaced, 1);
        } else {
            EXPECT_TRUE(platform.shown.empty());
            EXPECT_EQ(App().config.measurement.range, 2);
            EXPECT_EQ(replaced, 0);
        }
        platform.shown.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, Reconnect, ::testing::Values(SimLink::Gpib, SimLink::Rs232),
                         [](const ::testing::TestParamInfo<SimLink>& link) {
                             return link.param == SimLink::Gpib ? std::string("Gpib")
                                                                : std::string("Rs232");
                         });

}  // namespace
