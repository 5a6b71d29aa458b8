// PANEL_INTERACTIVE driven by control name, offscreen, against the simulated
// meter in process: opening rules, the switch with the lock and the menu
// dimming, the function switches of CB_INTERACTIVE with their refusal and
// notices, the chart's axis, traces and bounds, remark and print, closing,
// the block rename and size change; the strip chart's window and drawing.

#include <QtTest/qtestspontaneevent.h>
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <regex>

#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/recording.h"
#include "app/ui/main_window.h"
#include "app/ui/panels/axis_ticks.h"
#include "app/ui/panels/interactive_panel.h"
#include "app/ui/panels/strip_chart.h"
#include "config/transfer.h"
#include "files/export_format.h"
#include "shell_fixture.h"
#include "simulated_meter.h"

using namespace dlv;

namespace {

// A turn of the mouse wheel (steps of one notch, negative: towards the user)
// over the middle of the widget, delivered as the window system delivers it:
// to the child under the mouse, then on to the parents that do not take it.
void turnWheel(QWidget* widget, int steps) {
    const QPoint middle = widget->rect().center();
    QWidget* under = widget->childAt(middle) != nullptr ? widget->childAt(middle) : widget;
    const QPointF at = under->mapFrom(widget, middle);
    QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // As QTest delivers input: notify() keeps the event spontaneous.
    QCoreApplication::instance()->notify(under, &wheel);
}

class PanelTest : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        view->showMainPanels();
    }
    void TearDown() override {
        Loop().reset();
        view.reset();  // the panel goes with the main window
        if (sim) sim->uninstall();
        sim.reset();
        ShellFixture::TearDown();
    }

    // The simulated meter set up by the commands, read into the model.
    void meter(const std::vector<std::string>& commands, bool gpib = true) {
        sim = std::make_unique<dlvtest::SimulatedMeter>();
        sim->install();
        App().interface = gpib ? gpibAt(5) : rs232At(1, 9600);
        ASSERT_EQ(sim->open(gpib ? dlvtest::SimLink::Gpib : dlvtest::SimLink::Rs232, App().session),
                  0);
        std::vector<std::string> all = {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF",
                                        ":SENSE:FRES:RANG:MAN 2OHM"};
        all.insert(all.end(), commands.begin(), commands.end());
        for (const std::string& command : all) {
            ASSERT_TRUE(sim->meter().execute(command)) << command;
        }
        TransferContext context{platform, App().session, App().config, App().queryTimeEstimate};
        ReadDeviceState(context, 0);
        sim->clearLog();
    }

  public:
    InteractivePanel* open() {
        panel = OpenInteractivePanel(mainWindow());
        // Ticks are called by the test, not by the clock.
        panel->findChild<QTimer*>("INTERACTIVE_MEAS_TIMER")->stop();
        return panel;
    }
    template <typename T = QWidget>
    T* c(const char* name) {
        return dlvtest::control<T>(panel, name);
    }
    bool shown(const char* name) { return !c(name)->isHidden(); }
    bool sent(const std::string& line) const {
        const auto& lines = sim->gpibLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool sentContaining(const std::string& part) const {
        const auto& lines = sim->gpibLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    // The cable out (GPIB: no listener; RS-232: the meter falls silent) or in.
    void cable(bool in) {
        if (App().interface.isGpib()) {
            sim->gpibCable(in);
        } else {
            sim->rs232().faults().dropped = !in;
        }
    }

    std::unique_ptr<dlvtest::SimulatedMeter> sim;
    InteractivePanel* panel = nullptr;
};

TEST_F(PanelTest, OpensBesideTheMenuWithEveryControlAndClosesWithTheStopSequence) {
    meter({});
    open();
    EXPECT_EQ(panel->objectName(), "PANEL_INTERACTIVE");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(panel->parentWidget(), mainWindow());
    for (const char* name : {"INTERACTIVE_VALUE",
                             "INTERACTIVE_START_STOP",
                             "INTERACTIVE_WORKING",
                             "INTERACTIVE_OUTPUT_CYCLE",
                             "INTERACTIVE_CHART",
                             "INTERACTIVE_CHART_ON",
                             "INTERACTIVE_CHART_MIN",
                             "INTERACTIVE_CHART_MAX",
                             "INTERACTIVE_PRINT_CHART",
                             "INTERACTIVE_REMARK",
                             "INTERACTIVE_RECORD",
                             "INTERACTIVE_CONTINUOUS",
                             "INTERACTIVE_RANGE",
                             "INTERACTIVE_RANGE_20MV",
                             "INTERACTIVE_AUTO_RANGE_LOW",
                             "INTERACTIVE_AUTO_RANGE_HIGH",
                             "INTERACTIVE_MATH",
                             "INTERACTIVE_REFERENCE",
                             "INTERACTIVE_LOAD",
                             "INTERACTIVE_VOLTAGE_LIMIT",
                             "INTERACTIVE_DEVICE_SETTINGS",
                             "INTERACTIVE_COMPARATOR_ON",
                             "INTERACTIVE_OVER_LIMIT",
                             "INTERACTIVE_HIGH_LIMIT",
                             "INTERACTIVE_LOW_LIMIT",
                             "INTERACTIVE_UNDER_LIMIT",
                             "INTERACTIVE_CLASS_COUNT_1",
                             "INTERACTIVE_CLASS_COUNT_2",
                             "INTERACTIVE_CLASS_COUNT_3",
                             "INTERACTIVE_CLASS_COUNT_4",
                             "INTERACTIVE_CLASS_COUNT_5",
                             "INTERACTIVE_ENVELOPE_ON",
                             "INTERACTIVE_ENVELOPE_1",
                             "INTERACTIVE_ENVELOPE_2",
                             "INTERACTIVE_ENVELOPE_3",
                             "INTERACTIVE_ENVELOPE_CLEAR",
                             "INTERACTIVE_LOGGER_ON",
                             "INTERACTIVE_LOGGER_BLOCK",
                             "INTERACTIVE_LOGGER_COUNT",
                             "INTERACTIVE_TC_ON",
                             "INTERACTIVE_TC_SENSOR",
                             "INTERACTIVE_TC_REFERENCE",
                             "INTERACTIVE_TEMPERATURE",
                             "INTERACTIVE_TC_EXTRA_1",
                             "INTERACTIVE_TC_EXTRA_2",
                             "INTERACTIVE_PRINTER_ON",
                             "INTERACTIVE_CLOSE"}) {
        EXPECT_NE(panel->findChild<QWidget*>(name), nullptr) << name;
    }
    EXPECT_NE(panel->findChild<QTimer*>("INTERACTIVE_TEMP_TIMER"), nullptr);
    EXPECT_FALSE(mainWindow()->entry("MAINMENU_INTERACTIVE")->isEnabled());
    EXPECT_TRUE(Session().interactivePanelOpen());
    // Without the command-line option the output cycling stays hidden and off;
    // the chart is off.
    EXPECT_FALSE(shown("INTERACTIVE_OUTPUT_CYCLE"));
    EXPECT_TRUE(c("INTERACTIVE_RECORD")->isEnabled());
    EXPECT_TRUE(c("INTERACTIVE_DEVICE_SETTINGS")->isEnabled());
    EXPECT_FALSE(shown("INTERACTIVE_CHART"));
    EXPECT_EQ(c<QComboBox>("INTERACTIVE_LOGGER_BLOCK")->count(), 32);
    EXPECT_TRUE(c<QComboBox>("INTERACTIVE_LOGGER_BLOCK")->itemText(3).startsWith("3,"));

    // Closing without a measurement still stops the meter and waits for it.
    dlvtest::click(panel, "INTERACTIVE_CLOSE");
    EXPECT_TRUE(sent("AB"));
    EXPECT_TRUE(sent("STAT:OPER?"));
    EXPECT_EQ(CurrentInteractivePanel(), nullptr);
    EXPECT_FALSE(Session().interactivePanelOpen());
    EXPECT_TRUE(mainWindow()->entry("MAINMENU_INTERACTIVE")->isEnabled());
    EXPECT_FALSE(panel->isVisible());
    panel = nullptr;
}

// With every row shown (four limits, temperature compensation, the chart),
// the panel fits a 1280x800 screen with room for the window frame: the chart
// with its switch and axis fields inside the window, and the groups in a
// column that scrolls, so the last of them is reachable.
TEST_F(PanelTest, FitsA1280x800ScreenAndScrollsItsGroups) {
    meter({"CALC:LIM:COUN 4", "CALC:LIM:STAT 1", "SENS:TCOM:STAT 1", ":SENSE:FRES:RANG:AUTO OFF",
           ":SENSE:FRES:RANG:MAN 2OHM"});
    open();
    dlvtest::click(panel, "INTERACTIVE_CHART_ON");
    const QSize screen(1280 - 20, 800 - 60);
    EXPECT_LE(panel->minimumSizeHint().width(), screen.width());
    EXPECT_LE(panel->minimumSizeHint().height(), screen.height());
    panel->resize(screen);
    QApplication::processEvents();
    EXPECT_LE(panel->height(), screen.height());
    const QRect inside = panel->rect();
    for (const char* name : {"INTERACTIVE_CHART", "INTERACTIVE_CHART_ON", "INTERACTIVE_CHART_MIN",
                             "INTERACTIVE_CHART_MAX", "INTERACTIVE_VALUE", "INTERACTIVE_CLOSE"}) {
        auto* w = c<QWidget>(name);
        EXPECT_TRUE(w->isVisible()) << name;
        const QRect at(w->mapTo(panel, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(at)) << name;
    }
    auto* scroll = c<QScrollArea>("INTERACTIVE_GROUPS_SCROLL");
    auto* last = c<QWidget>("INTERACTIVE_PRINTER_ON");
    scroll->ensureWidgetVisible(last);
    QApplication::processEvents();
    const QRect lastAt(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(lastAt));
}

// The wheel over the groups' column scrolls it: a box under the mouse that
// sets something (here the logger's block, sent to the meter at once, and the
// reference value) keeps its value unless it has the focus.
TEST_F(PanelTest, TheWheelScrollsTheGroupsAndTurnsOnlyTheFocusedBox) {
    meter({"CALC:LIM:COUN 4", "CALC:LIM:STAT 1", "SENS:TCOM:STAT 1"});
    open();
    panel->resize(1100, 500);
    QApplication::setActiveWindow(panel);
    QApplication::processEvents();
    auto* bar = c<QScrollArea>("INTERACTIVE_GROUPS_SCROLL")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    auto* block = c<QComboBox>("INTERACTIVE_LOGGER_BLOCK");
    auto* reference = c<QDoubleSpinBox>("INTERACTIVE_REFERENCE");
    for (QWidget* box : {static_cast<QWidget*>(block), static_cast<QWidget*>(reference)}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const int blockBefore = block->currentIndex();
        const double referenceBefore = reference->value();
        bar->setValue(0);
        sim->clearLog();
        turnWheel(box, -1);
        EXPECT_GT(bar->value(), 0);
        EXPECT_FALSE(box->hasFocus());
        EXPECT_EQ(block->currentIndex(), blockBefore);
        EXPECT_EQ(reference->value(), referenceBefore);
        EXPECT_TRUE(sim->gpibLines().empty());
    }
    // With the focus the box takes the wheel and the panel stays put.
    block->setFocus();
    ASSERT_TRUE(block->hasFocus());
    const int at = bar->value();
    turnWheel(block, -1);
    EXPECT_EQ(block->currentIndex(), 1);
    EXPECT_TRUE(sent("DAT:SEL:BLOCK 1"));
    EXPECT_EQ(bar->value(), at);
}

TEST_F(PanelTest, OpeningFollowsTheModel) {
    struct Case {
        const char* name;
        std::function<void(DeviceConfig&)> set;
        std::function<void(PanelTest&)> check;
    };
    const Case cases[] = {
        {"DELTA", [](DeviceConfig& d) { d.measurement.mathExpression = 1; },
         [](PanelTest& t) {
             EXPECT_FALSE(t.shown("INTERACTIVE_CHART"));
             EXPECT_FALSE(t.c("INTERACTIVE_CHART_ON")->isEnabled());
             EXPECT_FALSE(t.c("INTERACTIVE_RECORD")->isEnabled());
             EXPECT_TRUE(t.c("INTERACTIVE_REFERENCE")->isEnabled());
         }},
        {"LIMIT sends the comparator on",
         [](DeviceConfig& d) {
             d.measurement.mathExpression = 2;
             d.limits.limitCheckOn = 0;
         },
         [](PanelTest& t) {
             EXPECT_TRUE(t.sent("CALC:LIM:STAT 1"));
             EXPECT_TRUE(t.c<QCheckBox>("INTERACTIVE_COMPARATOR_ON")->isChecked());
             EXPECT_EQ(App().config.limits.limitCheckOn, 1);
             EXPECT_FALSE(t.c("INTERACTIVE_REFERENCE")->isEnabled());
             EXPECT_FALSE(t.c("INTERACTIVE_RECORD")->isEnabled());
         }},
        {"20 mV limit", [](DeviceConfig& d) { d.measurement.voltageLimit20mV = 1; },
         [](PanelTest& t) {
             EXPECT_FALSE(t.shown("INTERACTIVE_RANGE"));
             EXPECT_TRUE(t.shown("INTERACTIVE_RANGE_20MV"));
         }},
        {"two limits",
         [](DeviceConfig& d) {
             d.limits.limitCount = 2;
             d.limits.classCount3 = 17;
         },
         [](PanelTest& t) {
             for (const char* n : {"INTERACTIVE_OVER_LIMIT", "INTERACTIVE_UNDER_LIMIT",
                                   "INTERACTIVE_CLASS_COUNT_1", "INTERACTIVE_CLASS_COUNT_5"}) {
                 EXPECT_FALSE(t.shown(n)) << n;
             }
             EXPECT_EQ(t.c<QLineEdit>("INTERACTIVE_CLASS_COUNT_3")->text(), "17");
         }},
        {"four limits and automatic range",
         [](DeviceConfig& d) {
             d.limits.limitCount = 4;
             d.measurement.range = 0;
         },
         [](PanelTest& t) {
             EXPECT_TRUE(t.shown("INTERACTIVE_OVER_LIMIT"));
             EXPECT_TRUE(t.shown("INTERACTIVE_CLASS_COUNT_1"));
             EXPECT_TRUE(t.shown("INTERACTIVE_AUTO_RANGE_LOW"));
         }},
        {"manual range, compensation off",
         [](DeviceConfig& d) {
             d.measurement.range = 3;
             d.tempComp.tcOn = 0;
         },
         [](PanelTest& t) {
             EXPECT_FALSE(t.shown("INTERACTIVE_AUTO_RANGE_HIGH"));
             EXPECT_FALSE(t.shown("INTERACTIVE_TEMPERATURE"));
         }},
        {"compensation with a measuring sensor",
         [](DeviceConfig& d) {
             d.tempComp.tcOn = 1;
             d.tempComp.sensor = 1;
         },
         [](PanelTest& t) {
             EXPECT_TRUE(t.shown("INTERACTIVE_TEMPERATURE"));
             EXPECT_EQ(t.c<QLineEdit>("INTERACTIVE_TC_SENSOR")->text(), "PT100");
             EXPECT_FALSE(t.c("INTERACTIVE_TEMPERATURE")->isEnabled());
         }},
    };
    meter({});
    const DeviceConfig read = App().config;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        App().config = read;
        k.set(App().config);
        sim->clearLog();
        open();
        k.check(*this);
        dlvtest::click(panel, "INTERACTIVE_CLOSE");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    panel = nullptr;
}

TEST_F(PanelTest, TheSwitchStartsLocksMeasuresAndStops) {
    meter({});
    open();
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    EXPECT_TRUE(sent("IN"));
    EXPECT_EQ(c<QLabel>("INTERACTIVE_WORKING")->text(), "Working");
    EXPECT_FALSE(c("INTERACTIVE_RANGE")->isEnabled());
    EXPECT_FALSE(c("INTERACTIVE_MATH")->isEnabled());
    EXPECT_FALSE(c("INTERACTIVE_DEVICE_SETTINGS")->isEnabled());
    EXPECT_TRUE(c("INTERACTIVE_COMPARATOR_ON")->isEnabled());  // function switches stay usable
    EXPECT_FALSE(mainWindow()->entry("MAINMENU_SETUP")->isEnabled());

    Loop().CB_TimerInterrupt();
    EXPECT_TRUE(c<QLabel>("INTERACTIVE_VALUE")->text().endsWith(" Ohm"))
        << c<QLabel>("INTERACTIVE_VALUE")->text().toStdString();

    sim->clearLog();
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    EXPECT_TRUE(sent("AB"));
    EXPECT_FALSE(c<QPushButton>("INTERACTIVE_START_STOP")->isChecked());
    EXPECT_EQ(c<QLabel>("INTERACTIVE_WORKING")->text(), "");
    EXPECT_TRUE(c("INTERACTIVE_RANGE")->isEnabled());
    EXPECT_TRUE(mainWindow()->entry("MAINMENU_SETUP")->isEnabled());
}

// Notes the text a label had each time it was painted.
class PaintedTexts : public QObject {
  public:
    explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Paint) texts.push_back(label_->text());
        return false;
    }
    QStringList texts;

  private:
    QLabel* label_;
};

// A single measurement shows its value, with its verdict, and the display is
// painted with it before the stop sequence waits on the meter (the event
// loop does not run in between), whether or not a text was painted just
// before. On both links.
TEST_F(PanelTest, ASingleMeasurementPaintsItsValue) {
    for (const bool gpib : {false, true}) {
        SCOPED_TRACE(gpib ? "GPIB" : "RS-232");
        TearDown();
        SetUp();
        meter({"init:cont off", "CALC:LIM:LOW 1", "CALC:LIM:UPP 2", "CALC:LIM:STAT 1"}, gpib);
        open();
        QCoreApplication::processEvents();  // the panel is on screen
        QLabel* display = c<QLabel>("INTERACTIVE_VALUE");
        PaintedTexts painted(display);
        dlvtest::click(panel, "INTERACTIVE_START_STOP");
        for (int i = 0; i < 50 && Loop().measuring(); ++i) {
            sim->clock().advance(MEAS_TICK_MS);
            Loop().CB_TimerInterrupt();
        }
        EXPECT_FALSE(Loop().measuring());
        EXPECT_FALSE(c<QPushButton>("INTERACTIVE_START_STOP")->isChecked());
        EXPECT_TRUE(display->text().contains(" Ohm  PASS")) << display->text().toStdString();
        ASSERT_FALSE(painted.texts.isEmpty());
        EXPECT_EQ(painted.texts.back(), display->text());
        // Once more right away: the new value is painted too.
        painted.texts.clear();
        dlvtest::click(panel, "INTERACTIVE_START_STOP");
        display->setText("");
        display->repaint();
        for (int i = 0; i < 50 && Loop().measuring(); ++i) {
            sim->clock().advance(MEAS_TICK_MS);
            Loop().CB_TimerInterrupt();
        }
        EXPECT_TRUE(display->text().contains(" Ohm")) << display->text().toStdString();
        ASSERT_FALSE(painted.texts.isEmpty());
        EXPECT_EQ(painted.texts.back(), display->text());
    }
}

TEST_F(PanelTest, ComparatorOffIsRefusedWhileMeasuringInLimitMode) {
    meter({"calc:math:expr LIM", "CALC:LIM:LOW 1", "CALC:LIM:UPP 2", "CALC:LIM:STAT 1"});
    open();
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    sim->clearLog();
    dlvtest::click(panel, "INTERACTIVE_COMPARATOR_ON");
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Currently Measuring");
    EXPECT_EQ(platform.shown[0].text,
              "Changes on this item cannot be made while the device is in measurement mode.");
    EXPECT_TRUE(c<QCheckBox>("INTERACTIVE_COMPARATOR_ON")->isChecked());
    EXPECT_FALSE(sentContaining("CALC:LIM:STAT"));

    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    sim->clearLog();
    dlvtest::click(panel, "INTERACTIVE_COMPARATOR_ON");
    EXPECT_TRUE(sent("CALC:LIM:STAT 0"));
    EXPECT_EQ(App().config.measurement.mathExpression, 0);
    EXPECT_EQ(c<QComboBox>("INTERACTIVE_MATH")->currentText(), "OHM");
    EXPECT_EQ(platform.shown.size(), 1u);
}

// A switch that does not reach the meter (the cable pulled) goes back to what
// model and meter still hold, says which step failed and marks the link lost;
// while the link is lost a switch sends nothing and says so at once. On both
// links.
TEST_F(PanelTest, ASwitchThatDoesNotReachTheMeterGoesBack) {
    struct Case {
        const char* control;
        const char* step;
        std::function<int()> model;
    };
    const Case cases[] = {
        {"INTERACTIVE_COMPARATOR_ON", "Config-Limit-Check",
         [] { return App().config.limits.limitCheckOn; }},
        {"INTERACTIVE_ENVELOPE_ON", "Config-Envelope",
         [] { return App().config.envelope.envelopeOn; }},
        {"INTERACTIVE_LOGGER_ON", "Config-Logger", [] { return App().config.logger.loggerOn; }},
        {"INTERACTIVE_PRINTER_ON", "Config-Print", [] { return App().config.printer.printing; }},
        {"INTERACTIVE_CONTINUOUS", "Config-Measure",
         [] { return App().config.measurement.continuous; }},
        {"INTERACTIVE_TC_ON", "Config-Temp-Compensation",
         [] { return App().config.tempComp.tcOn; }},
    };
    for (const bool gpib : {true, false}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.control) + (gpib ? " GPIB" : " RS-232"));
            TearDown();
            SetUp();
            meter({}, gpib);
            open();
            auto* box = c<QAbstractButton>(k.control);
            const bool before = box->isChecked();
            const int modelBefore = k.model();
            platform.shown.clear();
            cable(false);
            // Under the message the switch already shows what the meter holds.
            std::vector<bool> underMessage;
            platform.onPopUp = [&](const ShownPopUp&) { underMessage.push_back(box->isChecked()); };
            box->click();
            platform.onPopUp = nullptr;
            EXPECT_EQ(underMessage, std::vector<bool>{before});
            EXPECT_EQ(box->isChecked(), before);
            EXPECT_EQ(k.model(), modelBefore);
            ASSERT_EQ(platform.shown.size(), 1u);
            EXPECT_EQ(platform.shown[0].title, "Error-Message :");
            EXPECT_EQ(platform.shown[0].text.rfind(std::string("7418-Error: ") + k.step + " ", 0),
                      0u)
                << platform.shown[0].text;
            EXPECT_TRUE(Session().linkLost());

            sim->clearLog();
            box->click();
            EXPECT_EQ(box->isChecked(), before);
            EXPECT_TRUE(sim->gpibLines().empty());
            EXPECT_TRUE(sim->serialLines().empty());
            ASSERT_EQ(platform.shown.size(), 2u);
            EXPECT_EQ(platform.shown[1].text.rfind("Link to the meter lost at ", 0), 0u)
                << platform.shown[1].text;
            EXPECT_NE(platform.shown[1].text.find("Nothing was sent"), std::string::npos);
            dlvtest::click(panel, "INTERACTIVE_CLOSE");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    panel = nullptr;
}

// LIMIT math chosen while the meter does not answer: the comparator's switch
// fails first, and math, comparator and their controls keep what they had.
TEST_F(PanelTest, LimitMathThatDoesNotReachTheMeterGoesBack) {
    meter({"CALC:LIM:STAT 0"});
    open();
    cable(false);
    auto* math = c<QComboBox>("INTERACTIVE_MATH");
    math->setCurrentIndex(2);
    emit math->activated(2);
    EXPECT_EQ(math->currentIndex(), 0);
    EXPECT_EQ(App().config.measurement.mathExpression, 0);
    EXPECT_EQ(App().config.limits.limitCheckOn, 0);
    EXPECT_FALSE(c<QCheckBox>("INTERACTIVE_COMPARATOR_ON")->isChecked());
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].text.rfind("7418-Error: Config-Limit-Check ", 0), 0u)
        << platform.shown[0].text;
}

TEST_F(PanelTest, EnvelopeSwitchedOffWhileMeasuringIsReadAgainAtTheStop) {
    meter({"SENS:ENV:STAT 1"});
    open();
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    EXPECT_FALSE(c("INTERACTIVE_ENVELOPE_1")->isEnabled());
    Loop().CB_TimerInterrupt();
    sim->clearLog();
    dlvtest::click(panel, "INTERACTIVE_ENVELOPE_ON");
    EXPECT_TRUE(sent("SENS:ENV:STAT 0"));
    EXPECT_TRUE(Loop().willRereadAtStop(StopReread::Envelope));

    sim->clearLog();
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    EXPECT_TRUE(sent("SENS:ENV:REP:DATA?"));
    EXPECT_TRUE(c("INTERACTIVE_ENVELOPE_1")->isEnabled());
    EXPECT_EQ(c<QLineEdit>("INTERACTIVE_ENVELOPE_1")->text().toStdString(),
              App().config.envelope.envelopeText1.str());
    EXPECT_TRUE(c<QLineEdit>("INTERACTIVE_ENVELOPE_1")->text().endsWith("Ohm"));
}

TEST_F(PanelTest, PrinterOverRs232IsSentThenExplained) {
    for (const bool gpib : {true, false}) {
        SCOPED_TRACE(gpib ? "GPIB" : "RS-232");
        meter({}, gpib);
        platform.shown.clear();
        open();
        dlvtest::click(panel, "INTERACTIVE_PRINTER_ON");
        EXPECT_EQ(App().config.printer.printing, 1);
        if (gpib) {
            EXPECT_TRUE(sent("HCOP"));
            EXPECT_TRUE(platform.shown.empty());
        } else {
            ASSERT_EQ(platform.shown.size(), 1u);
            EXPECT_EQ(platform.shown[0].title, "Message :");
            EXPECT_EQ(platform.shown[0].text,
                      "You can't use the serial printer, during the serial communication with PC");
        }
        dlvtest::click(panel, "INTERACTIVE_CLOSE");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sim->uninstall();
    }
    panel = nullptr;
}

TEST_F(PanelTest, ChartAxisAndTracesFollowRangeAndComparator) {
    struct Case {
        int range;
        int limitCheckOn;
        int limitCount;
        const char* title;
        double maximum;  // 0: automatic, bounds hidden
        int traces;
        QColor limitColour;
    };
    const Case cases[] = {
        {1, 0, 2, "mOhm", 200, 1, QColor()},
        {3, 1, 2, "Ohm", 20, 3, Qt::black},
        {6, 1, 4, "kOhm", 20, 5, Qt::red},
        {0, 0, 2, "Ohm", 0, 1, QColor()},
    };
    meter({});
    open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.range);
        App().config.measurement.range = k.range;
        App().config.limits.limitCheckOn = k.limitCheckOn;
        App().config.limits.limitCount = k.limitCount;
        panel->refresh();
        dlvtest::click(panel, "INTERACTIVE_CHART_ON");
        ASSERT_TRUE(App().chartOn);
        StripChart* chart = c<StripChart>("INTERACTIVE_CHART");
        EXPECT_TRUE(shown("INTERACTIVE_CHART"));
        EXPECT_EQ(chart->yTitle(), k.title);
        EXPECT_EQ(shown("INTERACTIVE_CHART_MAX"), k.maximum > 0);
        if (k.maximum > 0) {
            EXPECT_DOUBLE_EQ(chart->yMaximum(), k.maximum);
            EXPECT_DOUBLE_EQ(c<QDoubleSpinBox>("INTERACTIVE_CHART_MAX")->value(), k.maximum);
        }
        EXPECT_EQ(chart->traceCount(), k.traces);
        EXPECT_TRUE(chart->traceHasMarkers(0));
        EXPECT_EQ(chart->traceColor(0), QColor(0, 160, 0));
        if (k.traces > 1) {
            EXPECT_EQ(chart->traceColor(1), k.limitColour);
            EXPECT_FALSE(chart->traceHasMarkers(1));
        }
        if (k.traces == 5) {
            EXPECT_EQ(chart->traceColor(3), QColor(Qt::blue));
        }
        dlvtest::click(panel, "INTERACTIVE_CHART_ON");
        EXPECT_FALSE(App().chartOn);
        EXPECT_FALSE(shown("INTERACTIVE_CHART"));
    }
}

// Bounds the user entered stay through the chart switched off and on and a
// refresh; another range starts from its own full scale, and coming back to
// the range shows the bounds entered for it.
TEST_F(PanelTest, ChartBoundsEnteredAreKeptForTheirRange) {
    meter({});
    open();
    StripChart* chart = c<StripChart>("INTERACTIVE_CHART");
    auto* minimum = c<QDoubleSpinBox>("INTERACTIVE_CHART_MIN");
    auto* maximum = c<QDoubleSpinBox>("INTERACTIVE_CHART_MAX");
    dlvtest::click(panel, "INTERACTIVE_CHART_ON");
    minimum->setValue(1.22);
    maximum->setValue(1.25);
    emit maximum->editingFinished();
    auto expectAxis = [&](double low, double high) {
        EXPECT_DOUBLE_EQ(chart->yMinimum(), low);
        EXPECT_DOUBLE_EQ(chart->yMaximum(), high);
        EXPECT_DOUBLE_EQ(minimum->value(), low);
        EXPECT_DOUBLE_EQ(maximum->value(), high);
    };
    dlvtest::click(panel, "INTERACTIVE_CHART_ON");
    dlvtest::click(panel, "INTERACTIVE_CHART_ON");
    expectAxis(1.22, 1.25);
    panel->refresh();
    expectAxis(1.22, 1.25);
    App().config.measurement.range = 3;
    panel->refresh();
    expectAxis(0, 20);
    App().config.measurement.range = 2;
    panel->refresh();
    expectAxis(1.22, 1.25);
}

TEST_F(PanelTest, ChartBoundsApplyOnlyInOrder) {
    meter({});
    open();
    dlvtest::click(panel, "INTERACTIVE_CHART_ON");
    StripChart* chart = c<StripChart>("INTERACTIVE_CHART");
    auto* minimum = c<QDoubleSpinBox>("INTERACTIVE_CHART_MIN");
    auto* maximum = c<QDoubleSpinBox>("INTERACTIVE_CHART_MAX");
    minimum->setValue(5);
    maximum->setValue(2);
    emit maximum->editingFinished();
    EXPECT_DOUBLE_EQ(chart->yMinimum(), 0);
    EXPECT_DOUBLE_EQ(chart->yMaximum(), 2);
    minimum->setValue(2);
    maximum->setValue(5);
    emit minimum->editingFinished();
    EXPECT_DOUBLE_EQ(chart->yMinimum(), 2);
    EXPECT_DOUBLE_EQ(chart->yMaximum(), 5);

    // The measurement feeds it.
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    for (int i = 0; i < 3; ++i) Loop().CB_TimerInterrupt();
    ASSERT_EQ(chart->points(0).size(), 3u);
    EXPECT_NEAR(chart->points(0)[2].y(), 1.2345, 0.001);
}

TEST_F(PanelTest, RemarkLabelsTheChartAndPrintGoesToThePlatform) {
    meter({});
    open();
    dlvtest::click(panel, "INTERACTIVE_CHART_ON");
    platform.promptAnswers = {"Batch 7, line 2"};
    dlvtest::click(panel, "INTERACTIVE_REMARK");
    ASSERT_EQ(platform.ofKind("prompt").size(), 1u);
    EXPECT_EQ(platform.ofKind("prompt")[0].title, "Enter Remark");
    EXPECT_EQ(platform.ofKind("prompt")[0].text, REMARK_PROMPT_TEXT);
    EXPECT_EQ(CurrentExport().remark, "Batch 7, line 2");
    EXPECT_EQ(c<StripChart>("INTERACTIVE_CHART")->label(), "Batch 7, line 2");
    // The painted chart's remark and axis title reach assistive technology.
    EXPECT_EQ(c<StripChart>("INTERACTIVE_CHART")->accessibleName(), "Strip chart: Batch 7, line 2");
    EXPECT_FALSE(c<StripChart>("INTERACTIVE_CHART")->accessibleDescription().isEmpty());
    // A control character is refused with a message; the remark stays.
    for (const char* refused : {"Batch\t8", "Batch 8\r\nTime ; x", "\x7f"}) {
        platform.promptAnswers = {refused};
        dlvtest::click(panel, "INTERACTIVE_REMARK");
        EXPECT_EQ(CurrentExport().remark, "Batch 7, line 2") << refused;
    }
    ASSERT_EQ(platform.ofKind("message").size(), 3u);
    EXPECT_EQ(platform.ofKind("message")[0].text, REMARK_REFUSED_TEXT);
    EXPECT_EQ(c<StripChart>("INTERACTIVE_CHART")->label(), "Batch 7, line 2");

    dlvtest::click(panel, "INTERACTIVE_PRINT_CHART");
    EXPECT_EQ(platform.printSetups.size(), 1u);
    ASSERT_EQ(platform.printed.size(), 1u);
    EXPECT_EQ(platform.printed[0], c<StripChart>("INTERACTIVE_CHART")->printable());
}

TEST_F(PanelTest, ClosingWhileRecordingEndsRecordingAndTheMeasurement) {
    meter({});
    open();
    auto file = std::make_unique<QBuffer>();
    QBuffer* record = file.get();
    ASSERT_TRUE(record->open(QIODevice::WriteOnly));
    Session().beginRecording(std::move(file));
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    sim->clearLog();
    dlvtest::click(panel, "INTERACTIVE_CLOSE");
    EXPECT_FALSE(Session().recording());
    EXPECT_EQ(Session().recordFile(), nullptr);
    EXPECT_TRUE(sent("AB"));
    EXPECT_FALSE(Loop().measuring());
    EXPECT_FALSE(Session().measuring());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panel = nullptr;
}

// The record switch: PANEL_ASCII_EXPORT, the file dialog and the remark,
// then one whole line per delivered value until the switch goes off.
TEST_F(PanelTest, RecordSwitchWritesOneLinePerMeasuredValue) {
    const auto formats = programDir / "format.for";
    std::filesystem::create_directories(formats);
    dlvtest::writeBytes(formats / "export.exp", "Text_Tab text_tab.for\r\n<ende>\r\n");
    dlvtest::writeBytes(formats / "text_tab.for", "0 \r\n.txt\r\n.\r\n\t\r\n");
    std::filesystem::create_directories(data);
    const auto path = data / "run.txt";
    auto lines = [&] {
        const auto bytes = dlvtest::readBytes(path);
        const std::string text(bytes.begin(), bytes.end());
        std::vector<std::string> out;
        for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos;
             at = end + 2) {
            out.push_back(text.substr(at, end - at));
        }
        EXPECT_TRUE(text.ends_with("\r\n")) << text;  // no line cut in half
        return out;
    };
    auto chooseFirstType = [] {
        dlvtest::whenModal([](QWidget* modal) {
            EXPECT_EQ(modal->objectName(), "PANEL_ASCII_EXPORT");
            dlvtest::control<QListWidget>(modal, "ASCII_EXPORT_TYPES")->setCurrentRow(0);
            dlvtest::click(modal, "ASCII_EXPORT_OK");
        });
    };
    meter({});
    open();
    dlvtest::click(panel, "INTERACTIVE_CHART_ON");
    auto* record = c<QCheckBox>("INTERACTIVE_RECORD");
    ASSERT_TRUE(record->isEnabled());

    // A cancelled file dialog: no recording, the switch back off.
    chooseFirstType();
    platform.fileAnswers = {""};
    dlvtest::click(panel, "INTERACTIVE_RECORD");
    EXPECT_FALSE(Session().recording());
    EXPECT_FALSE(record->isChecked());

    chooseFirstType();
    platform.fileAnswers = {path.string()};
    platform.promptAnswers = {"Lot 9"};
    dlvtest::click(panel, "INTERACTIVE_RECORD");
    ASSERT_TRUE(Session().recording());
    EXPECT_TRUE(record->isChecked());
    EXPECT_EQ(CurrentExport().remark, "Lot 9");
    EXPECT_EQ(c<StripChart>("INTERACTIVE_CHART")->label(), "Lot 9");  // one remark for both
    const std::size_t headerLines = lines().size();
    ASSERT_GE(headerLines, 2u);
    EXPECT_EQ(lines()[1], "Remark : \t Lot 9 \t");

    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    EXPECT_FALSE(record->isEnabled());  // an indicator while measuring
    for (int i = 0; i < 4; ++i) Loop().CB_TimerInterrupt();
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    std::vector<std::string> all = lines();
    ASSERT_EQ(all.size(), headerLines + 4);
    const std::string shown = c<QLabel>("INTERACTIVE_VALUE")->text().toStdString();
    const std::string number = shown.substr(0, shown.find(' '));
    for (std::size_t i = headerLines; i < all.size(); ++i) {
        EXPECT_TRUE(std::regex_match(all[i], std::regex(R"(\d\d:\d\d:\d\d \t.* \t.*)"))) << all[i];
        EXPECT_NE(all[i].find(number), std::string::npos) << all[i] << " / " << shown;
    }

    // A second run into the same file, now with the comparator on, gets a
    // header of its own with its limits, and each value its verdict in the
    // "Comparisons State" column (1.2345 ohms between 1.0 and 1.5: PASS), as
    // on the display.
    dlvtest::click(panel, "INTERACTIVE_COMPARATOR_ON");
    ASSERT_EQ(App().config.limits.limitCheckOn, 1);
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    for (int i = 0; i < 3; ++i) Loop().CB_TimerInterrupt();
    EXPECT_EQ(c<QLabel>("INTERACTIVE_VALUE")->text().right(6), "  PASS");
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    all = lines();
    const std::vector<std::string> second(all.begin() + static_cast<long>(headerLines) + 4,
                                          all.end());
    ASSERT_GE(second.size(), 4u);
    EXPECT_EQ(second[0].rfind("halvorn Delvametra Type 7418 : \t ", 0), 0u) << second[0];
    EXPECT_EQ(second[1], "Remark : \t Lot 9 \t");
    EXPECT_NE(std::find(second.begin(), second.end(), "Comparator Limits : \t 2 \t"), second.end());
    const auto values = std::count_if(second.begin(), second.end(), [](const std::string& l) {
        return std::regex_match(l, std::regex(R"(\d\d:\d\d:\d\d \t 1\.2345 \t Ohm \t PASS \t)"));
    });
    EXPECT_EQ(values, 3) << second.back();
    const std::size_t recorded = all.size();

    // Off: the file is closed and a later measurement adds nothing.
    dlvtest::click(panel, "INTERACTIVE_RECORD");
    EXPECT_FALSE(Session().recording());
    EXPECT_EQ(Session().recordFile(), nullptr);
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    Loop().CB_TimerInterrupt();
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    EXPECT_EQ(lines().size(), recorded);
}

TEST_F(PanelTest, DeviceSettingsRecallsAStoredSetupAndThePanelShowsIt) {
    meter({":SENSE:FRES:RANG:MAN 20KOHM", "*SAV 3", ":SENSE:FRES:RANG:MAN 2OHM"});
    open();
    ASSERT_EQ(c<QComboBox>("INTERACTIVE_RANGE")->currentData().toInt(), 2);
    std::string opened;
    dlvtest::whenModal([&](QWidget* modal) {
        opened = modal->objectName().toStdString();
        dlvtest::control<QListWidget>(modal, "STORE_ACTIVATE_LIST")->setCurrentRow(3);
        dlvtest::click(modal, "STORE_ACTIVATE_OK");
    });
    dlvtest::click(panel, "INTERACTIVE_DEVICE_SETTINGS");
    EXPECT_EQ(opened, "PANEL_STORE_ACTIVATE");
    EXPECT_TRUE(sent("*RCL 3"));
    EXPECT_EQ(App().config.measurement.range, 6);
    EXPECT_EQ(c<QComboBox>("INTERACTIVE_RANGE")->currentData().toInt(), 6);
}

// A right click on the block selector renames the selected block and a click
// on the count text changes its size, through the block operations the
// data-logger configuration panel uses; both only while no measurement runs.
TEST_F(PanelTest, BlockSelectorRenamesAndCountTextResizesTheSelectedBlock) {
    meter({});
    // Values stored in block 3 (40000 values of memory, 1250 a block, none free).
    for (const char* command : {"DAT:SEL:BLOCK 3", "DAT:STAT 1", "IN"}) {
        ASSERT_TRUE(sim->meter().execute(command)) << command;
    }
    sim->clock().advance(2000);
    for (const char* command : {"AB", "DAT:STAT 0", "DAT:SEL:BLOCK 0"}) {
        ASSERT_TRUE(sim->meter().execute(command)) << command;
    }
    // The blocks as the read-all with the logger fills them.
    LoggerSettings& logger = App().config.logger;
    logger.blockSize.fill(1250);
    logger.freeMemory = 0;
    logger.blockName[3] = "LINE_B";
    open();
    auto* ring = c<QComboBox>("INTERACTIVE_LOGGER_BLOCK");
    auto* count = c<QPushButton>("INTERACTIVE_LOGGER_COUNT");
    ring->setCurrentIndex(3);
    emit ring->activated(3);
    ASSERT_EQ(logger.selectedBlock, 3);
    const int n = logger.selectedCount;
    ASSERT_GT(n, 1);
    EXPECT_EQ(count->text().toStdString(), std::to_string(1250) + "(" + std::to_string(n) + ")");
    auto rightClick = [](QWidget* widget) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                widget->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(widget, &event);
    };

    // Rename: Esc changes nothing; a name with blanks is trimmed, its inner
    // blank sent as "_", and the entry shows the name the meter gives back.
    sim->clearLog();
    platform.promptAnswers = {""};
    rightClick(ring);
    EXPECT_TRUE(sim->gpibLines().empty());
    platform.promptAnswers = {" NEW NAME "};
    rightClick(ring);
    const auto prompts = platform.ofKind("prompt");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].title, "Change Label");
    EXPECT_EQ(prompts[1].text.rfind("The current name of this memory block is: \n\nLINE_B\n\n", 0),
              0u)
        << prompts[1].text;
    EXPECT_EQ(sim->gpibLines(),
              (std::vector<std::string>{"DAT:STATE:DEF NEW_NAME,3", "DAT:STATE:NAME? 3"}));
    EXPECT_EQ(ring->itemText(3), "3,NEW_NAME");
    EXPECT_EQ(logger.blockName[3], "NEW_NAME");

    // Size: each answer in turn, with the message it gives and what reaches
    // the meter.
    struct Case {
        std::string answer;
        const char* message;  // nullptr: none
        int size;             // the block's size afterwards
        int free;
        bool sent;
    };
    const Case cases[] = {
        {"", nullptr, 1250, 0, false},
        {"many", nullptr, 1250, 0, false},
        {std::to_string(n - 1), "Value too small\n\nNo changes were made.", 1250, 0, false},
        {" " + std::to_string(n) + " ", nullptr, n, 1250 - n, true},
        {"1251", "No memory avaible\n\nNo changes were made.", n, 1250 - n, false},
        {"1250", nullptr, 1250, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        sim->clearLog();
        const std::size_t messages = platform.ofKind("message").size();
        const std::size_t promptsBefore = platform.ofKind("prompt").size();
        platform.promptAnswers = {k.answer};
        dlvtest::click(panel, "INTERACTIVE_LOGGER_COUNT");
        ASSERT_EQ(platform.ofKind("prompt").size(), promptsBefore + 1);
        EXPECT_EQ(platform.ofKind("prompt").back().title, "Change Block Size");
        const auto shown = platform.ofKind("message");
        if (k.message != nullptr) {
            ASSERT_EQ(shown.size(), messages + 1);
            EXPECT_EQ(shown.back().title, "Error-Message :");
            EXPECT_EQ(shown.back().text, k.message);
        } else {
            EXPECT_EQ(shown.size(), messages);
        }
        if (k.sent) {
            EXPECT_EQ(
                sim->gpibLines(),
                (std::vector<std::string>{"DAT:SIZE 3," + std::to_string(k.size), "DAT:COUNT? 3"}));
        } else {
            EXPECT_TRUE(sim->gpibLines().empty());
        }
        EXPECT_EQ(logger.blockSize[3], k.size);
        EXPECT_EQ(logger.freeMemory, k.free);
        EXPECT_EQ(count->text().toStdString(),
                  std::to_string(k.size) + "(" + std::to_string(n) + ")");
    }

    // While measuring both are indicators: no prompt, nothing sent.
    dlvtest::click(panel, "INTERACTIVE_START_STOP");
    ASSERT_TRUE(Loop().measuring());
    sim->clearLog();
    const std::size_t asked = platform.ofKind("prompt").size();
    platform.promptAnswers = {"X", "100"};
    rightClick(ring);
    dlvtest::click(panel, "INTERACTIVE_LOGGER_COUNT");
    EXPECT_EQ(platform.ofKind("prompt").size(), asked);
    EXPECT_TRUE(sim->gpibLines().empty());
}

TEST_F(PanelTest, ReplacedModelRebuildsTheBlockList) {
    meter({});
    open();
    App().config.logger.blockName[3] = "SHIFT_B";
    App().config.measurement.continuous = 0;
    Session().announceModelReplaced();
    EXPECT_EQ(c<QComboBox>("INTERACTIVE_LOGGER_BLOCK")->itemText(3), "3,SHIFT_B");
    EXPECT_FALSE(c<QCheckBox>("INTERACTIVE_CONTINUOUS")->isChecked());
}

// The chart's ring: a bounded window of the newest points per trace, kept
// through a resize; a trace switched on starts empty.
// The axes of the strip chart and the read-out plot are labelled at round
// steps with one number of decimals per axis.
TEST(AxisTicksTest, RoundStepsWithOneNumberOfDecimals) {
    struct Case {
        double low, high;
        int most;
        std::vector<const char*> labels;
    };
    const Case cases[] = {
        {1.22, 1.25, 10, {"1.220", "1.225", "1.230", "1.235", "1.240", "1.245", "1.250"}},
        {0, 20, 10, {"0", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20"}},
        {0, 1249, 5, {"0", "500", "1000"}},
        {-0.0013, 0.0021, 5, {"-0.001", "0.000", "0.001", "0.002"}},
        {1.2175, 1.2285, 5, {"1.220", "1.225"}},
        {-150, 150, 4, {"-100", "0", "100"}},
        {5, 5, 4, {"0.0", "0.5", "1.0"}},  // no span: the axis 0..1
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.low << ".." << k.high);
        const AxisTicks ticks = RoundTicks(k.low, k.high, k.most);
        std::vector<std::string> got;
        for (const double v : ticks.values) got.push_back(ticks.text(v).toStdString());
        EXPECT_EQ(got, std::vector<std::string>(k.labels.begin(), k.labels.end()));
        EXPECT_LE(static_cast<int>(ticks.values.size()), k.most + 1);
    }
}

TEST(StripChartTest, KeepsTheNewestPointsOfEachTraceInItsWindow) {
    dlvtest::ensureApplication();
    StripChart chart;
    chart.resize(300, 200);
    chart.show();
    const int capacity = chart.capacity();
    ASSERT_EQ(capacity, 600);  // twice the width
    chart.setTraceCount(3);
    const long long total = 2 * capacity + 37;  // the ring wraps twice and more
    for (long long i = 0; i < total; ++i) {
        chart.append({static_cast<float>(i), 1.0f, 2.0f, 0.0f, 0.0f});
    }
    EXPECT_EQ(chart.appended(), total);
    std::vector<QPointF> value = chart.points(0);
    ASSERT_EQ(value.size(), static_cast<std::size_t>(capacity));
    for (std::size_t k = 0; k < value.size(); ++k) {
        const double seq = static_cast<double>(total - capacity) + static_cast<double>(k);
        ASSERT_EQ(value[k], QPointF(seq, seq)) << k;
    }
    EXPECT_EQ(chart.points(2).back(), QPointF(static_cast<double>(total - 1), 2.0));

    // Five traces: the two new ones begin with the next point.
    chart.setTraceCount(5);
    chart.append({-1.0f, 1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(chart.points(3), (std::vector<QPointF>{QPointF(static_cast<double>(total), 3.0)}));
    EXPECT_EQ(chart.points(0).size(), static_cast<std::size_t>(capacity));
    // Back to one and up again: the limits shown before are gone.
    chart.setTraceCount(1);
    EXPECT_TRUE(chart.points(1).empty());
    EXPECT_FALSE(chart.traceVisible(1));
    chart.setTraceCount(3);
    EXPECT_TRUE(chart.points(1).empty());

    // A wider chart keeps the newest points in a larger ring and fills it.
    chart.resize(500, 200);
    ASSERT_EQ(chart.capacity(), 1000);
    value = chart.points(0);
    ASSERT_EQ(value.size(), static_cast<std::size_t>(capacity));
    EXPECT_EQ(value.back(), QPointF(static_cast<double>(total), -1.0));
    for (int i = 0; i < 1000; ++i) chart.append({static_cast<float>(i), 0, 0, 0, 0});
    value = chart.points(0);
    ASSERT_EQ(value.size(), 1000u);
    EXPECT_EQ(value.front(), QPointF(static_cast<double>(total + 1), 0.0));
    EXPECT_EQ(value.back(), QPointF(static_cast<double>(total + 1000), 999.0));
    // Narrower again: only the newest fit.
    chart.resize(300, 200);
    value = chart.points(0);
    ASSERT_EQ(value.size(), static_cast<std::size_t>(capacity));
    EXPECT_EQ(value.front().y(), 1000.0 - capacity);
    EXPECT_EQ(value.back().y(), 999.0);

    chart.clear();
    EXPECT_TRUE(chart.points(0).empty());
    EXPECT_EQ(chart.appended(), 0);
}

// Drawn over a full window (more points than pixel columns), every column
// still reaches the highest and the lowest of its values, and the limits are
// straight lines outside the values' band.
TEST(StripChartTest, DenseWindowDrawsTheExtremesOfEveryColumn) {
    dlvtest::ensureApplication();
    StripChart chart;
    chart.resize(400, 300);
    chart.show();
    chart.setYAxis(0, 10);
    chart.setTraceCount(3);
    for (int i = 0; i < chart.capacity(); ++i) {
        chart.append({i % 2 == 0 ? 2.0f : 8.0f, 1.0f, 9.0f, 0.0f, 0.0f});
    }
    const QImage picture = chart.grab().toImage();
    const QRgb green = chart.traceColor(0).rgb();
    int top = picture.height();
    int bottom = -1;
    std::vector<std::pair<int, int>> columns;  // green extent of each column that has green
    for (int x = 0; x < picture.width(); ++x) {
        int first = -1;
        int last = -1;
        for (int y = 0; y < picture.height(); ++y) {
            if (picture.pixel(x, y) != green) continue;
            if (first < 0) first = y;
            last = y;
        }
        if (first < 0) continue;
        columns.emplace_back(first, last);
        top = std::min(top, first);
        bottom = std::max(bottom, last);
    }
    ASSERT_GT(columns.size(), 300u);
    ASSERT_GT(bottom - top, 100);  // 8 and 2 on a 0..10 axis: 60 % of the plot
    const auto spanning = std::count_if(columns.begin(), columns.end(), [&](const auto& c) {
        return c.first <= top + 1 && c.second >= bottom - 1;
    });
    EXPECT_GE(spanning, static_cast<long>(columns.size()) - 2);

    std::vector<int> blackRows;
    for (int y = 0; y < picture.height(); ++y) {
        int black = 0;
        for (int x = 0; x < picture.width(); ++x) black += picture.pixel(x, y) == qRgb(0, 0, 0);
        if (black > 300) blackRows.push_back(y);
    }
    ASSERT_EQ(blackRows.size(), 2u);
    EXPECT_LT(blackRows[0], top);
    EXPECT_GT(blackRows[1], bottom);
    // Symmetric about the middle of the axis: 9 and 1 against 8 and 2.
    EXPECT_NEAR(top - blackRows[0], blackRows[1] - bottom, 2);
}

}  // namespace
