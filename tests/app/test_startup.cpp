// Start-up, the first-run choice, the bounded idle wait, the quit question
// and shutdown, with the real main window and the scripted platform.

#include <QAction>
#include <QBuffer>
#include <QSpinBox>
#include <algorithm>
#include <filesystem>

#include "app/core/connection.h"
#include "app/core/measurement_session.h"
#include "app/core/startup.h"
#include "app/ui/main_window.h"
#include "command_meter.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;
using namespace dlv;
using dlvtest::CommandMeter;

namespace {

class StartupTest : public dlvtest::ShellFixture {
  protected:
    bool checked(const char* entry) const { return mainWindow()->entry(entry)->isChecked(); }
};

TEST_F(StartupTest, ExchangeOnTheWireWaitsWhileMeasuringThenReadsAndStopsThePrinter) {
    auto meter = CommandMeter::install(5);
    meter->operationStatus = {"16", "48", "0"};  // bit 4 set twice, then idle
    meter->otherReply = "0";
    writeComStp(gpibAt(5));
    App().config.printer.printing = 1;

    ASSERT_EQ(RunStartup({"messedemo"}), StartupResult::RunEventLoop);

    const std::vector<std::string> keyCommands = {"*IDN?", "AB", "STAT:OPER?", "HCOP:ABOR", "*RST"};
    EXPECT_EQ(meter->only(keyCommands),
              (std::vector<std::string>{"*IDN?", "AB", "STAT:OPER?", "STAT:OPER?", "STAT:OPER?",
                                        "HCOP:ABOR"}));
    // The device state is read after the last poll and before the printer stop.
    const auto& lines = meter->lines;
    const auto lastPoll = std::find(lines.rbegin(), lines.rend(), "STAT:OPER?").base();
    const auto printerStop = std::find(lines.begin(), lines.end(), "HCOP:ABOR");
    EXPECT_GT(std::distance(lastPoll, printerStop), 20) << "no read-all between poll and HCOP:ABOR";

    const AppState& app = App();
    EXPECT_NE(app.session, 0);
    EXPECT_TRUE(app.outputCycling);
    EXPECT_EQ(app.operationStatus, 0);
    EXPECT_EQ(app.config.identity.idn3.str(), "SN4711");
    EXPECT_EQ(app.config.identity.idn4.str(), "V0905");
    EXPECT_EQ(app.config.identity.extendedFirmware, 1);
    EXPECT_EQ(app.config.printer.printing, 0);
    EXPECT_TRUE(checked("MAINMENU_GPIB"));
    EXPECT_FALSE(checked("MAINMENU_RS232"));
    EXPECT_TRUE(mainWindow()->isVisible());
    EXPECT_FALSE(platform.busy);
    // Every query but the identification and the poll was answered "0", which
    // is no word of a keyword list nor a count of limits: one message at the
    // end of the read-all names the first few.
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    EXPECT_NE(platform.shown[0].text.find("replies of the meter could not be read; those "
                                          "settings keep their earlier values.\nFirst: "
                                          "\"DAT:FILT? 0\" answered \"0\"; "),
              std::string::npos)
        << platform.shown[0].text;
    // Pauses: 0.05 after the open and after the abort, 0.01 after each poll.
    ASSERT_GE(platform.pauses.size(), 5u);
    EXPECT_EQ(std::vector<double>(platform.pauses.begin(), platform.pauses.begin() + 5),
              (std::vector<double>{0.05, 0.05, 0.01, 0.01, 0.01}));
    EXPECT_EQ(platform.pauses.back(), 0.05);  // after HCOP:ABOR
    // The folders were loaded first.
    EXPECT_TRUE(fs::exists(data / "paths.stp"));
}

// A meter that answers the identification and the idle poll but nothing
// else: the read-all stops at its first query with one message, the model
// keeps what it held, the link shows lost, and start-up goes on without
// asking the silent meter to stop its printer.
TEST_F(StartupTest, ASilentMeterStopsTheReadAllAtItsFirstQuery) {
    auto meter = CommandMeter::install(5);
    meter->operationStatus = {"0"};
    writeComStp(gpibAt(5));
    App().config.measurement.averageCount = 8;

    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);

    const auto& lines = meter->lines;
    const auto poll = std::find(lines.begin(), lines.end(), "STAT:OPER?");
    ASSERT_NE(poll, lines.end());
    // The unanswered query is asked once more before the read-all stops.
    EXPECT_EQ(std::vector<std::string>(poll + 1, lines.end()),
              (std::vector<std::string>{"DAT:SIZE?", "DAT:SIZE?"}));
    EXPECT_TRUE(Session().linkLost());
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    EXPECT_EQ(platform.shown[0].text,
              "The meter does not answer (read from the meter failed or timed out) at "
              "\"DAT:SIZE?\".\nThe transfer was stopped. Nothing was changed.");
    EXPECT_EQ(App().config.measurement.averageCount, 8);
    EXPECT_EQ(App().config.identity.idn3.str(), "SN4711");  // taken at the connection
    EXPECT_FALSE(platform.progressVisible);
    EXPECT_FALSE(platform.busy);
}

TEST_F(StartupTest, AFailedOpenShowsTheConnectionMessageAndRunsUnconnected) {
    CommandMeter::install(5);
    writeComStp(gpibAt(9));  // nobody at 9

    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);

    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    EXPECT_EQ(platform.shown[0].text,
              "No connection to Delvametra Type 7418.\nPossible error at interface "
              "settings?\nData transmission cable  OK ?");
    EXPECT_EQ(App().session, 0);
    EXPECT_FALSE(checked("MAINMENU_GPIB"));
    EXPECT_FALSE(checked("MAINMENU_RS232"));
    EXPECT_FALSE(App().outputCycling);

    // Closing the window asks the quit question; No keeps the program running.
    platform.buttonAnswers = {2};
    mainWindow()->close();
    ASSERT_EQ(platform.shown.size(), 2u);
    const ShownPopUp& question = platform.shown[1];
    EXPECT_EQ(question.title, "Question :");
    EXPECT_EQ(question.text, "Do you want to quit the program?");
    EXPECT_EQ(question.labels, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(question.enterButton, 1);
    EXPECT_EQ(question.escapeButton, 2);
    EXPECT_EQ(view->endRequests(), 0);
    EXPECT_NE(mainWindow(), nullptr);

    platform.buttonAnswers = {1};
    mainWindow()->entry("MAINMENU_QUIT")->trigger();
    EXPECT_EQ(view->endRequests(), 1);

    Shutdown();
    EXPECT_EQ(mainWindow(), nullptr);
}

TEST_F(StartupTest, FirstRunAbortEndsAndStillCreatesExport) {
    ASSERT_EQ(RunStartup({}), StartupResult::End);  // no answer queued: Esc = Abort

    ASSERT_EQ(platform.ofKind("buttons").size(), 1u);
    const ShownPopUp choice = platform.ofKind("buttons")[0];
    EXPECT_EQ(choice.title, "Interface Setup");
    EXPECT_EQ(choice.text, "Please select the interface");
    EXPECT_EQ(choice.labels,
              (std::vector<std::string>{"Serial (RS232)", "GPIB   (488.2)", "Abort"}));
    EXPECT_EQ(choice.activeButton, 1);
    EXPECT_EQ(choice.escapeButton, 3);
    // Created with the user's files, never beside the executable.
    EXPECT_TRUE(fs::is_directory(data / "EXPORT"));
    EXPECT_FALSE(fs::exists(programDir / "EXPORT"));
    EXPECT_EQ(mainWindow(), nullptr);
    EXPECT_FALSE(fs::exists(data / "Com.stp"));
}

TEST_F(StartupTest, FirstRunKeepsAnExistingExportFolder) {
    fs::create_directories(data / "EXPORT");
    dlvtest::writeBytes(data / "EXPORT" / "old.txt", "kept");
    platform.buttonAnswers = {3};
    ASSERT_EQ(RunStartup({}), StartupResult::End);
    EXPECT_EQ(dlvtest::readBytes(data / "EXPORT" / "old.txt").size(), 4u);
}

TEST_F(StartupTest, FirstRunSerialThenCancelEntersTheLoopUnconnected) {
    platform.buttonAnswers = {1};
    bool dialogSeen = false;
    dlvtest::whenModal([&](QWidget* dialog) {
        dialogSeen = dialog->objectName() == "PANEL_RS232_SETUP";
        dlvtest::click(dialog, "RS232_SETUP_CANCEL");
    });

    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);

    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(App().session, 0);
    EXPECT_TRUE(fs::is_directory(data / "EXPORT"));
    EXPECT_FALSE(fs::exists(data / "Com.stp"));
    EXPECT_NE(mainWindow(), nullptr);
    EXPECT_FALSE(checked("MAINMENU_RS232"));
}

TEST_F(StartupTest, FirstRunGpibConnectsReadsAndComputesTheFirmware) {
    auto meter = CommandMeter::install(4);
    meter->identification = "HALVORN,Type 7418,SN1,V0497,CAL";
    meter->otherReply = "0";
    platform.buttonAnswers = {2};
    dlvtest::whenModal([&](QWidget* dialog) {
        ASSERT_EQ(dialog->objectName(), "PANEL_GPIB_SETUP");
        dlvtest::control<QSpinBox>(dialog, "GPIB_SETUP_ADDRESS")->setValue(4);
        dlvtest::click(dialog, "GPIB_SETUP_OK");
    });

    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);

    EXPECT_NE(App().session, 0);
    EXPECT_EQ(App().config.identity.extendedFirmware, 1);
    EXPECT_TRUE(checked("MAINMENU_GPIB"));
    const auto stored = dlvtest::readBytes(data / "Com.stp");
    ASSERT_EQ(stored.size(), 56u);
    EXPECT_EQ(stored[0], 0);  // GPIB
    EXPECT_EQ(stored[4], 4);  // address
    EXPECT_TRUE(fs::is_directory(data / "EXPORT"));
    // The first run neither aborts nor polls nor stops the printer.
    EXPECT_TRUE(meter->only({"AB", "STAT:OPER?", "HCOP:ABOR"}).empty());
    EXPECT_GT(meter->lines.size(), 20u);  // the device state was read
    EXPECT_FALSE(platform.busy);
}

// An empty "Com.stp" is no interface setting: the program asks for the
// interface instead of connecting to GPIB address 0 without a word.
TEST_F(StartupTest, EmptyComStpAsksForTheInterfaceLikeAFirstRun) {
    auto meter = CommandMeter::install(0);
    fs::create_directories(data);
    dlvtest::writeBytes(data / "Com.stp", "");

    ASSERT_EQ(RunStartup({}), StartupResult::End);  // no answer queued: Esc = Abort

    ASSERT_EQ(platform.ofKind("buttons").size(), 1u);
    EXPECT_EQ(platform.ofKind("buttons")[0].text, "Please select the interface");
    EXPECT_TRUE(meter->only({"*IDN?"}).empty());
    EXPECT_EQ(App().session, 0);
}

TEST_F(StartupTest, IdleWaitEndsAfterThreeFailedPollsWithAMessage) {
    auto meter = CommandMeter::install(5);
    meter->operationStatus = {"16"};  // measuring, then silent
    meter->otherReply = "0";          // but every other query is answered
    writeComStp(gpibAt(5));

    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);

    EXPECT_EQ(meter->only({"STAT:OPER?"}).size(), 4u);
    ASSERT_EQ(platform.shown.size(), 2u);  // then the read-all's report of the "0" replies
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    EXPECT_EQ(platform.shown[0].text, IDLE_POLL_SILENT_TEXT);
    EXPECT_EQ(meter->only({"HCOP:ABOR"}).size(), 1u);  // start-up went on
}

TEST_F(StartupTest, IdleWaitEndsAfterSixtySecondsOfPollsWithAMessage) {
    auto meter = CommandMeter::install(5);
    meter->operationStatus.assign(IDLE_POLL_MAX_BUSY_POLLS + 10, "16");
    meter->otherReply = "0";
    writeComStp(gpibAt(5));

    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);

    EXPECT_EQ(meter->only({"STAT:OPER?"}).size(),
              static_cast<std::size_t>(IDLE_POLL_MAX_BUSY_POLLS));
    ASSERT_EQ(platform.shown.size(), 2u);  // then the read-all's report of the "0" replies
    EXPECT_EQ(platform.shown[0].text, IDLE_POLL_BUSY_TEXT);
    const double polled =
        static_cast<double>(std::count(platform.pauses.begin(), platform.pauses.end(), 0.01));
    EXPECT_GE(polled * 0.01, 60.0 - 1e-9);
}

TEST_F(StartupTest, ShutdownClosesTheRecordFileAndTheSession) {
    CommandMeter::install(5);
    writeComStp(gpibAt(5));
    ASSERT_EQ(RunStartup({}), StartupResult::RunEventLoop);
    auto file = std::make_unique<QBuffer>();
    QBuffer* record = file.get();
    ASSERT_TRUE(record->open(QIODevice::WriteOnly));
    Session().beginRecording(std::move(file));
    std::vector<bool> recordingChanges;
    QObject context;
    QObject::connect(&Session(), &MeasurementSession::recordingChanged, &context,
                     [&](bool on) { recordingChanges.push_back(on); });

    Shutdown();

    EXPECT_EQ(Session().recordFile(), nullptr);
    EXPECT_FALSE(Session().recording());
    EXPECT_EQ(recordingChanges, std::vector<bool>{false});
    EXPECT_EQ(App().session, 0);
    EXPECT_EQ(mainWindow(), nullptr);
    EXPECT_NE(hv7418::Meter_Close(1), hv7418::METER_SUCCESS);  // nothing left open
}

}  // namespace
