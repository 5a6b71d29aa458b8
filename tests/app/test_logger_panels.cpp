// PANEL_UPLOAD, PANEL_PLOT and PANEL_LOGCONF against the simulated meter in
// process, driven by control name with the scripted platform.

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include "app/core/connection.h"
#include "app/core/file_menu.h"
#include "app/core/identification.h"
#include "app/core/measurement_session.h"
#include "app/ui/main_window.h"
#include "app/ui/panels/logconf_panel.h"
#include "app/ui/panels/readout_graph.h"
#include "app/ui/panels/readout_list_model.h"
#include "app/ui/panels/upload_panel.h"
#include "shell_fixture.h"
#include "simulated_meter.h"

using namespace dlv;
using dlvtest::control;

namespace {

// Each test talks to a simulated meter over GPIB in process. With noise at 0 the resistance values
// follow the list 1.5, 1.25 in turn, so block 2's 30 recorded values start at 1.5000 and end at
// 1.2500 Ohm, with minimum 1.25, maximum 1.5 and average 1.375. Every block is sized 1250, block 2
// is named LINE_B and block 4 holds 3 values.
class LoggerPanelTest : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        metersim::MeterOptions o;
        o.measurementTimeMs = 100;
        o.resistance.noiseOhms = 0.0;
        o.resistance.sequence = metersim::parseSampleList("1.5,1.25");
        sim = std::make_unique<dlvtest::SimulatedMeter>(o);
        sim->install();
        ASSERT_EQ(sim->open(dlvtest::SimLink::Gpib, App().session), 0);
        App().config.identity.extendedFirmware = 1;
        App().config.logger.blockSize.fill(1250);
        App().config.logger.blockName[2] = "LINE_B";
        // At 0.01 s per query, the duration the upload panel estimates for block 2 comes to 4 x
        // 120 x 0.01 x 0.7 = 3.36 s, which the spin box shows as 3.4.
        App().queryTimeEstimate = 0.01;
        record(2, 30);
        record(4, 3);
        // The setup's own traffic, including the recording and the block selection, is cleared
        // from the log, so each test's gpibLines starts with what the panels send.
        meterDoes("DAT:SEL:BLOCK 0");
        sim->clearLog();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        sim.reset();
    }

    void record(int block, int n) { sim->recordValues(block, n); }
    void meterDoes(const std::string& message) { sim->meterDoes(message); }
    // setCurrentIndex alone does not emit activated, which Qt raises only for a user's pick;
    // emitting it by hand runs the panel's handler as a real choice would.
    static void choose(QComboBox* ring, int index) {
        ring->setCurrentIndex(index);
        emit ring->activated(index);
    }
    // isVisibleTo asks whether the control would be shown along with the panel, so a control the
    // panel has hidden reads false.
    static bool shown(QWidget* panel, const char* name) {
        return control(panel, name)->isVisibleTo(panel);
    }
    // Whether the label whose mnemonic leads to the control is shown.
    static bool labelShown(QWidget* panel, const char* name) {
        // The label is found through its buddy. When no label points at the control, the test
        // fails here instead of reading the label as hidden.
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            if (label->buddy() == control(panel, name)) return label->isVisibleTo(panel);
        }
        ADD_FAILURE() << "no label for " << name;
        return false;
    }
    static bool enabled(QWidget* panel, const char* name) {
        return control(panel, name)->isEnabled();
    }

    std::unique_ptr<dlvtest::SimulatedMeter> sim;
};

// --- PANEL_UPLOAD ------------------------------------------------------------

TEST_F(LoggerPanelTest, AnEmptyBlockCannotBeReadAndNothingReadDimsPlotAndExport) {
    // Block 0 has nothing recorded, so opening the panel only asks for its count. The info field
    // shows the size followed by the count in brackets, 1250(0).
    UploadPanel panel;
    panel.show();
    EXPECT_EQ(sim->gpibLines(), (std::vector<std::string>{"DAT:COUNT? 0"}));
    EXPECT_EQ(control<QLineEdit>(&panel, "UPLOAD_BLOCK_INFO")->text(), "1250(0)");
    auto* ring = control<QComboBox>(&panel, "UPLOAD_BLOCK");
    ASSERT_EQ(ring->count(), 32);
    // Ring entries read the index, a comma, a space and the block's name.
    EXPECT_EQ(ring->itemText(2), "2, LINE_B");
    EXPECT_EQ(ring->currentIndex(), 0);
    // With no values, every action that needs them is dimmed; with nothing read yet, there is also
    // nothing to plot or export.
    for (const char* name : {"UPLOAD_READ", "UPLOAD_DURATION", "UPLOAD_PLOT", "UPLOAD_EXPORT"}) {
        EXPECT_FALSE(enabled(&panel, name)) << name;
    }
    EXPECT_FALSE(shown(&panel, "UPLOAD_PROGRESS"));
    // All values is on: no range.
    EXPECT_FALSE(shown(&panel, "UPLOAD_FROM"));
    EXPECT_FALSE(shown(&panel, "UPLOAD_TO"));
    EXPECT_FALSE(labelShown(&panel, "UPLOAD_FROM"));
    EXPECT_FALSE(labelShown(&panel, "UPLOAD_TO"));
}

TEST_F(LoggerPanelTest, ReadingABlockListsStatisticsAndValuesAndEnablesThePlot) {
    UploadPanel panel;
    panel.show();
    // Choosing block 2 selects it on the meter and asks for its count, 30, which also enables
    // Read.
    choose(control<QComboBox>(&panel, "UPLOAD_BLOCK"), 2);
    EXPECT_EQ(sim->gpibLines(),
              (std::vector<std::string>{"DAT:COUNT? 0", "DAT:SEL:BLOC 2", "DAT:COUNT? 2"}));
    EXPECT_EQ(control<QLineEdit>(&panel, "UPLOAD_BLOCK_INFO")->text(), "1250(30)");
    EXPECT_TRUE(enabled(&panel, "UPLOAD_READ"));
    // 30 values with date and time, all values: 4 chunks x 120 x 0.01 s x 0.7.
    EXPECT_DOUBLE_EQ(control<QDoubleSpinBox>(&panel, "UPLOAD_DURATION")->value(), 3.4);

    control<QCheckBox>(&panel, "UPLOAD_STATISTICS")->setChecked(true);
    sim->clearLog();
    // With statistics on, the four statistic queries go first. Then the values follow as DV?
    // queries starting at 1, 8, 15 and 22, seven apart, and the last two values, 29 and 30, each
    // come by their own dat:data:all? query.
    dlvtest::click(&panel, "UPLOAD_READ");
    EXPECT_EQ(sim->gpibLines(),
              (std::vector<std::string>{"DAT:MIN? 2", "DAT:max? 2", "DAT:AVER? 2", "DAT:DEV? 2",
                                        "DV? 2,1", "DV? 2,8", "DV? 2,15", "DV? 2,22",
                                        "dat:data:all? 2,29", "dat:data:all? 2,30"}));
    EXPECT_TRUE(platform.shown.empty());
    EXPECT_FALSE(shown(&panel, "UPLOAD_PROGRESS"));
    EXPECT_TRUE(enabled(&panel, "UPLOAD_PLOT"));
    EXPECT_TRUE(enabled(&panel, "UPLOAD_EXPORT"));
    // It opens the choice of the export type; Cancel there writes nothing.
    std::string opened;
    dlvtest::whenModal([&](QWidget* modal) {
        opened = modal->objectName().toStdString();
        dlvtest::click(modal, "ASCII_EXPORT_CANCEL");
    });
    dlvtest::click(&panel, "UPLOAD_EXPORT");
    EXPECT_EQ(opened, "PANEL_ASCII_EXPORT");
    EXPECT_EQ(platform.ofKind("file-save").size(), 0u);

    auto* listView = control<QTableView>(&panel, "UPLOAD_LIST");
    QAbstractItemModel* list = listView->model();
    // The list has 34 rows: the four statistic lines, each spanning all four columns, then the 30
    // values numbered from 1, each with value, date and time.
    ASSERT_EQ(list->rowCount(), 34);
    EXPECT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->index(0, 0).data().toString(), "Statistic Minimum   1.2500 Ohm");
    EXPECT_EQ(list->index(3, 0).data().toString().left(19), "Statistic Deviation");
    EXPECT_EQ(listView->columnSpan(0, 0), 4);
    EXPECT_EQ(list->index(4, 0).data().toInt(), 1);
    EXPECT_EQ(list->index(4, 1).data().toString(), "1.5000 Ohm");
    EXPECT_EQ(list->index(33, 0).data().toInt(), 30);
    EXPECT_EQ(list->index(33, 1).data().toString(), "1.2500 Ohm");
    EXPECT_EQ(list->index(33, 2).data().toString(), "13.12.2026");
    EXPECT_EQ(list->index(33, 3).data().toString().size(), 11);
    EXPECT_EQ(App().config.readout.statistics, 1);
    EXPECT_EQ(App().config.readout.allValues, 1);

    // Another block with values keeps plot for the data read; an empty one dims it.
    choose(control<QComboBox>(&panel, "UPLOAD_BLOCK"), 4);
    EXPECT_TRUE(enabled(&panel, "UPLOAD_PLOT"));
    // Block 5 has no values, so switching to it dims Read as well, while the buffer still keeps
    // the 30 records read from block 2.
    choose(control<QComboBox>(&panel, "UPLOAD_BLOCK"), 5);
    EXPECT_FALSE(enabled(&panel, "UPLOAD_PLOT"));
    EXPECT_FALSE(enabled(&panel, "UPLOAD_EXPORT"));
    EXPECT_FALSE(enabled(&panel, "UPLOAD_READ"));
    EXPECT_EQ(panel.buffer().records.size(), 30u);
}

TEST_F(LoggerPanelTest, TheRangeNeedsFromNotAboveToAndReadsOnlyThoseValues) {
    App().config.logger.selectedBlock = 2;
    UploadPanel panel;
    panel.show();
    // Turning All values off shows the From and To fields with their labels; To's maximum is block
    // 2's count, 30.
    control<QCheckBox>(&panel, "UPLOAD_ALL_VALUES")->click();
    ASSERT_TRUE(shown(&panel, "UPLOAD_FROM"));
    EXPECT_TRUE(labelShown(&panel, "UPLOAD_FROM"));
    EXPECT_TRUE(labelShown(&panel, "UPLOAD_TO"));
    auto* from = control<QSpinBox>(&panel, "UPLOAD_FROM");
    auto* to = control<QSpinBox>(&panel, "UPLOAD_TO");
    EXPECT_EQ(to->maximum(), 30);
    // From is stored as soon as it changes.
    from->setValue(21);
    EXPECT_EQ(App().config.readout.fromMemory, 21);
    // To 20 is below From 21, so it is refused with one error message.
    to->setValue(20);
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    EXPECT_EQ(platform.shown[0].text,
              "The selected memory no. is inadmissible\n'from' must be smaller than 'to'");
    EXPECT_EQ(App().config.readout.toMemory, 30);  // nothing stored
    sim->clearLog();
    // Reading with the bad range repeats the message and sends no query.
    dlvtest::click(&panel, "UPLOAD_READ");
    EXPECT_EQ(platform.shown.size(), 2u);
    EXPECT_TRUE(sim->gpibLines().empty());

    to->setValue(21);  // equal from and to are accepted
    // With values only and From = To = 21, a single DAT:DATA:FRES? query fetches one value, and
    // the list drops the date and time columns, leaving 2.
    control<QCheckBox>(&panel, "UPLOAD_VALUES_ONLY")->click();
    dlvtest::click(&panel, "UPLOAD_READ");
    EXPECT_EQ(sim->gpibLines(), (std::vector<std::string>{"DAT:DATA:FRES? 2,21"}));
    EXPECT_EQ(control<QTableView>(&panel, "UPLOAD_LIST")->model()->columnCount(), 2);
    EXPECT_EQ(panel.buffer().records.size(), 1u);
}

// A read-out that stopped because the meter stopped answering leaves the link
// lost; the next Read tries the meter first: still silent, nothing is read
// and the attempt says so; answering again, the link is back and it reads.
TEST_F(LoggerPanelTest, AReadWhileTheLinkIsLostTriesTheMeterFirst) {
    App().interface = gpibAt(5);
    std::string identification;  // the same meter answers again
    ASSERT_EQ(sim->open(dlvtest::SimLink::Gpib, App().session, &identification), 0);
    SplitIdentification(identification, App().config.identity);
    App().config.logger.selectedBlock = 2;
    UploadPanel panel;
    panel.show();
    // With the cable out, the read stops, the link is marked lost and one message reports the
    // silent meter.
    sim->gpibCable(false);
    dlvtest::click(&panel, "UPLOAD_READ");
    EXPECT_TRUE(Session().linkLost());
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].text.rfind("The meter stopped answering: 3 queries", 0), 0u)
        << platform.shown[0].text;

    // The next Read tries the meter first. It is still silent, so NO_CONNECTION_TEXT is shown,
    // nothing is read and the link stays lost.
    dlvtest::click(&panel, "UPLOAD_READ");
    ASSERT_EQ(platform.shown.size(), 2u);
    EXPECT_EQ(platform.shown[1].text, NO_CONNECTION_TEXT);
    EXPECT_TRUE(Session().linkLost());

    sim->gpibCable(true);
    sim->clearLog();
    // With the cable back in, the same Read restores the link, shows no further message and reads
    // all 30 values.
    dlvtest::click(&panel, "UPLOAD_READ");
    EXPECT_FALSE(Session().linkLost());
    EXPECT_EQ(platform.shown.size(), 2u);
    EXPECT_EQ(panel.buffer().unreadCount(), 0);
    EXPECT_EQ(panel.buffer().records.size(), 30u);
}

// A cable pulled during the read-out: the values read are listed, the rest
// marked as not read; the panel says how many were read, and plot and export
// are offered only when some were, the plot saying how many it shows.
TEST_F(LoggerPanelTest, AReadOutTheCableEndedOffersOnlyTheValuesRead) {
    App().interface = gpibAt(5);
    std::string identification;
    ASSERT_EQ(sim->open(dlvtest::SimLink::Gpib, App().session, &identification), 0);
    SplitIdentification(identification, App().config.identity);
    App().config.logger.selectedBlock = 2;
    struct Case {
        const char* pulledAfter;  // the cable goes out once this query went to the meter
        int read;
        const char* said;
    };
    // Pulling the cable once DV? 2,8 has gone out leaves values 1 to 7 from the first chunk and
    // none after it; pulling it after DV? 2,1 leaves none.
    const Case cases[] = {
        {"DV? 2,8", 7,
         "7 of 30 values read; the others are marked (not read) and left out of plot and "
         "export."},
        {"DV? 2,1", 0,
         "0 of 30 values read; the others are marked (not read) and left out of plot and "
         "export."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulledAfter);
        sim->gpibCable(true);
        UploadPanel panel;
        panel.show();
        const std::string after = c.pulledAfter;
        // The hook holds after by reference, so it is cleared before that string goes out of scope
        // at the end of each pass.
        sim->afterGpibLine = [&](const std::string& line) {
            if (line == after) sim->gpibCable(false);
        };
        dlvtest::click(&panel, "UPLOAD_READ");
        sim->afterGpibLine = nullptr;

        // The values read are the records minus the unread ones, for example 30 - 23 = 7 in the
        // first case.
        EXPECT_EQ(panel.buffer().records.size() - panel.buffer().unreadCount(), c.read);
        EXPECT_EQ(control<QLabel>(&panel, "UPLOAD_READ_COUNT")->text().toStdString(), c.said);
        QAbstractItemModel* list = control<QTableView>(&panel, "UPLOAD_LIST")->model();
        ASSERT_EQ(list->rowCount(), 30);
        // Row c.read is the first unread value: it is numbered c.read + 1, marked TEXT_NOT_READ
        // and has no date.
        EXPECT_EQ(list->index(c.read, 0).data().toInt(), c.read + 1);
        EXPECT_EQ(list->index(c.read, 1).data().toString(), TEXT_NOT_READ);
        EXPECT_TRUE(list->index(c.read, 2).data().toString().isEmpty());
        if (c.read > 0) {
            EXPECT_EQ(list->index(0, 1).data().toString(), "1.5000 Ohm");
        }
        EXPECT_EQ(enabled(&panel, "UPLOAD_PLOT"), c.read > 0);
        EXPECT_EQ(enabled(&panel, "UPLOAD_EXPORT"), c.read > 0);
        // With nothing read, no plot is offered, so the plot check runs only for the first case.
        if (c.read == 0) continue;
        QString label;
        dlvtest::whenModal([&](QWidget* plot) {
            label = control<ReadoutGraph>(plot, "PLOT_GRAPH")->label();
            dlvtest::click(plot, "PLOT_CLOSE");
        });
        dlvtest::click(&panel, "UPLOAD_PLOT");
        EXPECT_EQ(label, "7 of 30 values read");
    }
    // A whole read-out says its count alone.
    EXPECT_EQ(ReadCountText(30, 30), "30 values read.");
}

TEST_F(LoggerPanelTest, TheMenuEntryEndsRecordingAndAReopenedPanelStartsWithoutData) {
    App().config.logger.selectedBlock = 2;
    auto file = std::make_unique<QBuffer>();
    ASSERT_TRUE(file->open(QIODevice::WriteOnly));
    // The session records into an in-memory buffer opened for writing and handed over by
    // unique_ptr.
    Session().beginRecording(std::move(file));
    view->showMainPanels();

    bool recordingWhileOpen = true;
    bool plotAfterRead = false;
    dlvtest::whenModal([&](QWidget* panel) {
        recordingWhileOpen = Session().recording();
        dlvtest::click(panel, "UPLOAD_READ");
        plotAfterRead = enabled(panel, "UPLOAD_PLOT");
        dlvtest::click(panel, "UPLOAD_CLOSE");
    });
    // The menu entry opens the upload panel as a modal. The handler sees that recording has
    // already ended, reads, and closes the panel.
    mainWindow()->entry("MAINMENU_LOGGER_READOUT")->trigger();
    EXPECT_FALSE(recordingWhileOpen);
    EXPECT_TRUE(plotAfterRead);

    bool plotOnReopen = true;
    dlvtest::whenModal([&](QWidget* panel) {
        plotOnReopen = enabled(panel, "UPLOAD_PLOT");
        dlvtest::click(panel, "UPLOAD_CLOSE");
    });
    // Reopening gives a fresh panel whose Plot is dimmed, even though the previous panel read
    // data.
    mainWindow()->entry("MAINMENU_LOGGER_READOUT")->trigger();
    EXPECT_FALSE(plotOnReopen);
}

// --- PANEL_PLOT --------------------------------------------------------------

TEST_F(LoggerPanelTest, ThePlotShowsTheValuesAndStatisticLinesTakesARemarkAndPrints) {
    App().config.logger.selectedBlock = 2;
    UploadPanel panel;
    panel.show();
    control<QCheckBox>(&panel, "UPLOAD_STATISTICS")->setChecked(true);
    dlvtest::click(&panel, "UPLOAD_READ");

    // The remark prompt takes its answer from this queue.
    platform.promptAnswers = {"Batch 7"};
    int points = 0;
    std::vector<std::string> lines;
    QString label;
    dlvtest::whenModal([&](QWidget* plot) {
        EXPECT_EQ(plot->objectName(), "PANEL_PLOT");
        auto* graph = control<ReadoutGraph>(plot, "PLOT_GRAPH");
        points = graph->pointCount();
        // Each statistic line is collected as its text, its level in ohms and its colour; minimum
        // and maximum are drawn red, the average magenta.
        for (const auto& line : graph->lines()) {
            lines.push_back(line.text.toStdString() + " " + std::to_string(line.ohms) + " " +
                            line.colour.name().toStdString());
        }
        // The remark becomes the graph's label and its accessible name; Print hands the graph
        // itself to the platform once.
        dlvtest::click(plot, "PLOT_REMARK");
        label = graph->label();
        EXPECT_EQ(graph->accessibleName(), "Data logger plot: " + label);
        dlvtest::click(plot, "PLOT_PRINT");
        ASSERT_EQ(platform.printed.size(), 1u);
        EXPECT_EQ(platform.printed[0], graph);
        dlvtest::click(plot, "PLOT_CLOSE");
    });
    dlvtest::click(&panel, "UPLOAD_PLOT");
    EXPECT_EQ(points, 30);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Minimum 1.250000 #ff0000", "Maximum 1.500000 #ff0000",
                                        "Average 1.375000 #ff00ff"}));
    ASSERT_EQ(platform.ofKind("prompt").size(), 1u);
    EXPECT_EQ(platform.ofKind("prompt")[0].title, "Enter Remark");
    EXPECT_EQ(platform.ofKind("prompt")[0].text, "Please enter the remark");
    EXPECT_EQ(label, "Batch 7");
    EXPECT_EQ(platform.printSetups.size(), 1u);
}

// --- PANEL_LOGCONF -----------------------------------------------------------

TEST_F(LoggerPanelTest, TheFilterTypeShowsItsParametersAndGoesToTheMeter) {
    App().config.logger.filterXval.fill(2);
    ReadLogConfOpening();
    LogConfPanel panel;
    panel.show();
    // Block 0 has no values, so its four statistic fields read Cleared.
    for (const char* name : {"LOGCONF_STAT_MINIMUM", "LOGCONF_STAT_MAXIMUM", "LOGCONF_STAT_AVERAGE",
                             "LOGCONF_STAT_DEVIATION"}) {
        EXPECT_EQ(control<QLineEdit>(&panel, name)->text(), "Cleared") << name;
    }
    struct Case {
        int type;
        bool interval, everyN, delta;
        const char* sent;
    };
    // Each filter type shows only its own parameter fields and sends DAT:FILT for block 0 as its
    // first line; type 1 hides all the parameters.
    const Case cases[] = {
        {3, false, true, false, "DAT:FILT 0,XVAL"},
        {4, true, false, false, "DAT:FILT 0,YTIME"},
        {5, false, false, true, nullptr},  // difference 0: the driver sends nothing
        {1, false, false, false, "DAT:FILT 0,NOFAIL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        sim->clearLog();
        choose(control<QComboBox>(&panel, "LOGCONF_FILTER"), c.type);
        EXPECT_EQ(App().config.logger.filterType[0], c.type);
        EXPECT_EQ(shown(&panel, "LOGCONF_YTIME_HOURS"), c.interval);
        EXPECT_EQ(shown(&panel, "LOGCONF_YTIME_SECONDS"), c.interval);
        EXPECT_EQ(shown(&panel, "LOGCONF_XVAL"), c.everyN);
        EXPECT_EQ(shown(&panel, "LOGCONF_DELTA"), c.delta);
        if (c.sent != nullptr) {
            ASSERT_FALSE(sim->gpibLines().empty());
            EXPECT_EQ(sim->gpibLines()[0], c.sent);
        } else {
            EXPECT_TRUE(sim->gpibLines().empty());
        }
    }
    sim->clearLog();
    // The logger switch goes to the meter at once as DAT:STAT 1.
    control<QCheckBox>(&panel, "LOGCONF_LOGGER_ON")->click();
    EXPECT_EQ(sim->gpibLines(), (std::vector<std::string>{"DAT:STAT 1"}));
    EXPECT_EQ(App().config.logger.loggerOn, 1);
}

TEST_F(LoggerPanelTest, BlockSelectionRenameAndSizeWorkFromTheConfigurationPanel) {
    // Block 2's stored filter type 3 with a value of 25 shows the XVAL field holding 25 once block
    // 2 is chosen; free memory starts at 100.
    App().config.logger.filterType[2] = 3;
    App().config.logger.filterXval[2] = 25;
    App().config.logger.freeMemory = 100;
    ReadLogConfOpening();
    LogConfPanel panel;
    panel.show();
    auto* ring = control<QComboBox>(&panel, "LOGCONF_BLOCK");
    EXPECT_EQ(ring->itemText(2), "2,LINE_B");
    EXPECT_EQ(control<QSpinBox>(&panel, "LOGCONF_FREE_MEMORY")->value(), 100);

    // Choosing block 2 stores the selection and fills the info button with size(count), 1250(30),
    // along with the statistics from the meter.
    choose(ring, 2);
    EXPECT_EQ(App().config.logger.selectedBlock, 2);
    EXPECT_EQ(control<QPushButton>(&panel, "LOGCONF_BLOCK_INFO")->text(), "1250(30)");
    EXPECT_EQ(control<QSpinBox>(&panel, "LOGCONF_XVAL")->value(), 25);
    EXPECT_TRUE(shown(&panel, "LOGCONF_XVAL"));
    EXPECT_EQ(control<QLineEdit>(&panel, "LOGCONF_STAT_MAXIMUM")->text(), "1.5000 Ohm");

    sim->clearLog();
    platform.promptAnswers = {" NEW NAME "};
    // The ring's context menu request starts a rename. The answer is trimmed and its inner space
    // becomes an underscore, giving NEW_NAME, which is sent and then read back to refresh the
    // ring.
    emit ring->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(sim->gpibLines(),
              (std::vector<std::string>{"DAT:STATE:DEF NEW_NAME,2", "DAT:STATE:NAME? 2"}));
    EXPECT_EQ(ring->itemText(2), "2,NEW_NAME");

    platform.promptAnswers = {"1351"};  // 101 more than the free memory
    dlvtest::click(&panel, "LOGCONF_BLOCK_INFO");
    EXPECT_EQ(platform.shown.back().text, "No memory avaible\n\nNo changes were made.");
    // 1250 + 100 free = 1350 is the largest size allowed; taking it uses all the free memory, so
    // free memory shows 0.
    platform.promptAnswers = {"1350"};
    dlvtest::click(&panel, "LOGCONF_BLOCK_INFO");
    EXPECT_EQ(control<QPushButton>(&panel, "LOGCONF_BLOCK_INFO")->text(), "1350(30)");
    EXPECT_EQ(control<QSpinBox>(&panel, "LOGCONF_FREE_MEMORY")->value(), 0);

    // Declining the clear still shows the count and statistics afresh.
    sim->clearLog();
    // Whatever the answer, DAT:COUNT? 2 is the first line sent; confirming empties block 2, giving
    // 1350(0) with the statistics showing Cleared.
    platform.confirmAnswers = {false};
    dlvtest::click(&panel, "LOGCONF_CLEAR");
    EXPECT_EQ(sim->gpibLines().front(), "DAT:COUNT? 2");
    platform.confirmAnswers = {true};
    dlvtest::click(&panel, "LOGCONF_CLEAR");
    EXPECT_EQ(control<QPushButton>(&panel, "LOGCONF_BLOCK_INFO")->text(), "1350(0)");
    EXPECT_EQ(control<QLineEdit>(&panel, "LOGCONF_STAT_MINIMUM")->text(), "Cleared");

    // Closing tells the panels that follow the model to show it afresh.
    int announced = 0;
    QObject context;
    // context is the receiver, so the connection ends when context leaves scope at the end of the
    // test.
    QObject::connect(&Session(), &MeasurementSession::modelReplaced, &context,
                     [&] { ++announced; });
    dlvtest::click(&panel, "LOGCONF_CLOSE");
    EXPECT_EQ(announced, 1);
}

}  // namespace
