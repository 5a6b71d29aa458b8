// PANEL_MEAS_CONFIG: the controls filled from the model, the rules of each
// control while editing (nothing is sent meanwhile), OK and Cancel on the
// wire of the simulated meter, and the dialog's keyboard conventions.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app_state.h"
#include "app/core/measurement_session.h"
#include "app/ui/panels/measurement_panel.h"
#include "shell_fixture.h"
#include "simulated_meter.h"

using namespace dlv;
using dlvtest::control;

namespace {

// Settings the meter accepts: automatic ranging from 2 Ohm to 20 kOhm.
MeasurementSettings baseSettings() {
    MeasurementSettings m;
    m.range = 0;
    m.autoRangeLow = 2;
    m.autoRangeHigh = 6;
    m.load = 0;
    m.continuous = 0;
    m.averageCount = 8;
    m.averageMode = 0;
    m.resolution = 0;
    m.voltageLimit20mV = 0;
    m.nplcSetting = 3;
    m.measureSequence = 3;
    m.mathExpression = 0;
    m.referenceValue = 100.0;
    return m;
}

// Picks the entry whose item data equals value, not the entry at that index. A failed ASSERT here
// only returns from this helper, so the calling test keeps running with the box unchanged.
void choose(QWidget* panel, const char* name, int value) {
    auto* box = control<QComboBox>(panel, name);
    ASSERT_NE(box, nullptr);
    const int index = box->findData(value);
    ASSERT_GE(index, 0) << name << " has no entry " << value;
    box->setCurrentIndex(index);
}
// Reads the item data of the current entry, so it can be compared with the model's numbers
// directly; gives -1 when the box has no current entry.
int chosen(QWidget* panel, const char* name) {
    auto* box = control<QComboBox>(panel, name);
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}
void setSwitch(QWidget* panel, const char* name, bool on) {
    control<QCheckBox>(panel, name)->setChecked(on);
}
// Visibility is judged relative to the panel, so the answer follows the panel's own hide/show
// rules even while the panel itself was never shown on screen.
bool shown(QWidget* panel, const char* name) {
    return control(panel, name)->isVisibleTo(panel);
}
bool enabled(QWidget* panel, const char* name) {
    return control(panel, name)->isEnabled();
}

// Each test starts with a simulated meter opened over GPIB on the application's session, an empty
// wire log and the model reset to baseSettings(); TearDown undoes this in the reverse order.
class MeasurementPanelTest : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        sim = std::make_unique<dlvtest::SimulatedMeter>();
        sim->install();
        ASSERT_EQ(sim->open(dlvtest::SimLink::Gpib, App().session), hv7418::METER_SUCCESS);
        // Opening the meter writes its own traffic; clearing here means gpibLines() afterwards
        // holds only what the panel sends.
        sim->clearLog();
        App().config.measurement = baseSettings();
    }
    void TearDown() override {
        sim->uninstall();
        sim.reset();
        ShellFixture::TearDown();
    }

    // Runs the menu's function with act applied to the open panel.
    int open(std::function<void(QWidget*)> act) {
        // Registered before the call because OpenMeasurementPanel blocks in the modal loop; act
        // runs once the panel is the active modal widget and must close it, or the call never
        // returns.
        dlvtest::whenModal(std::move(act));
        // The tests read 0 here after OK and -1 after Cancel or Esc.
        const int result = OpenMeasurementPanel(nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the panel is still open";
        return result;
    }
    // Executes the query on the simulated meter's model and returns its reply, so a test can read
    // what state the meter ended up in rather than only what was sent.
    std::string meterSays(const char* query) {
        sim->meter().execute(query);
        return sim->meter().takeReply();
    }
    // Every item the platform recorded must be an error message box with that title; only the
    // texts are returned, in the order they were shown.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& p : platform.shown) {
            EXPECT_EQ(p.kind, "message");
            EXPECT_EQ(p.title, "Error-Message :");
            out.push_back(p.text);
        }
        return out;
    }

    std::unique_ptr<dlvtest::SimulatedMeter> sim;
};

// What the panel shows and dims, by the settings it opens with.
struct Look {
    // Low and high limits always share their visibility (lookOf checks it), so one flag covers
    // both.
    bool range, autoRange, note;  // shown
    bool load, limit, reference;  // enabled
};
Look lookOf(QWidget* p) {
    // A panel that showed only one of the two limits would fail here rather than pass on autoRange
    // alone.
    EXPECT_EQ(shown(p, "MEAS_CONFIG_AUTO_RANGE_LOW"), shown(p, "MEAS_CONFIG_AUTO_RANGE_HIGH"));
    return {shown(p, "MEAS_CONFIG_RANGE"),           shown(p, "MEAS_CONFIG_AUTO_RANGE_LOW"),
            shown(p, "MEAS_CONFIG_LIMIT_NOTE"),      enabled(p, "MEAS_CONFIG_LOAD"),
            enabled(p, "MEAS_CONFIG_VOLTAGE_LIMIT"), enabled(p, "MEAS_CONFIG_REFERENCE")};
}
void expectLook(const Look& got, const Look& want) {
    EXPECT_EQ(got.range, want.range) << "range shown";
    EXPECT_EQ(got.autoRange, want.autoRange) << "auto-range limits shown";
    EXPECT_EQ(got.note, want.note) << "20 mV note shown";
    EXPECT_EQ(got.load, want.load) << "load enabled";
    EXPECT_EQ(got.limit, want.limit) << "20 mV switch enabled";
    EXPECT_EQ(got.reference, want.reference) << "reference enabled";
}

// Every field gets a value other than baseSettings(), so a control that ignored the model would
// show up as a mismatch. The 20 mV limit stays off because switching it on hides and overrides the
// range.
TEST_F(MeasurementPanelTest, OpensWithEveryControlFromTheModel) {
    MeasurementSettings m;
    m.range = 5;
    m.autoRangeLow = 3;
    m.autoRangeHigh = 4;
    m.load = 1;
    m.continuous = 1;
    m.averageCount = 42;
    m.averageMode = 1;
    m.resolution = 1;
    m.voltageLimit20mV = 0;
    m.nplcSetting = 2;
    m.measureSequence = 1;
    m.mathExpression = 1;
    m.referenceValue = 1234.5;
    MeasurementPanel panel(m);
    EXPECT_EQ(panel.objectName(), "PANEL_MEAS_CONFIG");
    EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_RANGE"), 5);
    EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_AUTO_RANGE_LOW"), 3);
    EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_AUTO_RANGE_HIGH"), 4);
    EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_LOAD"), 1);
    EXPECT_TRUE(control<QCheckBox>(&panel, "MEAS_CONFIG_CONTINUOUS")->isChecked());
    EXPECT_EQ(control<QSpinBox>(&panel, "MEAS_CONFIG_AVERAGE_COUNT")->value(), 42);
    EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_AVERAGE_MODE"), 1);
    EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_RESOLUTION"), 1);
    EXPECT_FALSE(control<QCheckBox>(&panel, "MEAS_CONFIG_VOLTAGE_LIMIT")->isChecked());
    EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_NPLC"), 2);
    EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_SEQUENCE"), 1);
    // "nonc" is the entry itself: not repeated beside it.
    EXPECT_EQ(control<QLabel>(&panel, "MEAS_CONFIG_SEQUENCE_VIEW")->text(), "");
    EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_MATH"), 1);
    EXPECT_DOUBLE_EQ(control<QDoubleSpinBox>(&panel, "MEAS_CONFIG_REFERENCE")->value(), 1234.5);
    // values() reads the controls back into a settings struct; with no edits it must round-trip to
    // the same model.
    EXPECT_EQ(panel.values(), m);  // nothing edited: the same settings come back
}

TEST_F(MeasurementPanelTest, OpeningShowsAndDimsByTheModel) {
    struct Case {
        const char* name;
        int range, load, limit20mV, math;
        Look look;
    };
    // With the 20 mV limit on, range 1 is kept, the range box and auto-range limits are hidden,
    // the note is shown and load is dimmed; math 1 is the only case that enables the reference
    // field, and the limit switch is dimmed by the inductive load.
    const Case cases[] = {
        {"automatic, real, OHM", 0, 0, 0, 0, {true, true, false, true, true, false}},
        {"manual, inductive, DELTA", 5, 1, 0, 1, {true, false, false, true, false, true}},
        {"20 mV limit, LIMIT", 1, 0, 1, 2, {false, false, true, false, true, false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MeasurementSettings m = baseSettings();
        m.range = k.range;
        m.load = k.load;
        m.voltageLimit20mV = k.limit20mV;
        m.mathExpression = k.math;
        MeasurementPanel panel(m);
        expectLook(lookOf(&panel), k.look);
    }
}

// Each control acts on the panel at once and sends nothing.
TEST_F(MeasurementPanelTest, EditingFollowsTheRulesOfEachControl) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        int range, low, high, load, limit20mV, sequence;  // shown and in values()
        Look look;
        const char* message;  // or nullptr
    };
    const Case cases[] = {
        {"a valid auto-range pair",
         [](QWidget* p) {
             // High is set first so that low 5 is below it when chosen; the pair never passes
             // through an invalid state.
             choose(p, "MEAS_CONFIG_AUTO_RANGE_HIGH", 7);
             choose(p, "MEAS_CONFIG_AUTO_RANGE_LOW", 5);
         },
         0,
         5,
         7,
         0,
         0,
         3,
         {true, true, false, true, true, false},
         nullptr},
        {"auto-range pair 5, 5 resets to 1, 7",
         [](QWidget* p) {
             // Low 5 against the base high 6 is valid, but then high 5 makes the pair equal: the
             // panel shows one message and resets the pair to 1 and 7 instead of keeping 5, 5.
             choose(p, "MEAS_CONFIG_AUTO_RANGE_LOW", 5);
             choose(p, "MEAS_CONFIG_AUTO_RANGE_HIGH", 5);
         },
         0,
         1,
         7,
         0,
         0,
         3,
         {true, true, false, true, true, false},
         "Auto-Range Min >= Max is not allowed"},
        {"a manual range hides the auto-range limits",
         [](QWidget* p) { choose(p, "MEAS_CONFIG_RANGE", 4); },
         4,
         2,
         6,
         0,
         0,
         3,
         {true, false, false, true, true, false},
         nullptr},
        {"back to automatic shows them",
         [](QWidget* p) {
             choose(p, "MEAS_CONFIG_RANGE", 4);
             choose(p, "MEAS_CONFIG_RANGE", 0);
         },
         0,
         2,
         6,
         0,
         0,
         3,
         {true, true, false, true, true, false},
         nullptr},
        {"inductive load dims the 20 mV limit",
         [](QWidget* p) { choose(p, "MEAS_CONFIG_LOAD", 1); },
         0,
         2,
         6,
         1,
         0,
         3,
         {true, true, false, true, false, false},
         nullptr},
        {"real load again undims it",
         [](QWidget* p) {
             choose(p, "MEAS_CONFIG_LOAD", 1);
             choose(p, "MEAS_CONFIG_LOAD", 0);
         },
         0,
         2,
         6,
         0,
         0,
         3,
         {true, true, false, true, true, false},
         nullptr},
        {"20 mV on: real load, 200 mOhm, range and limits hidden",
         [](QWidget* p) { setSwitch(p, "MEAS_CONFIG_VOLTAGE_LIMIT", true); },
         1,
         2,
         6,
         0,
         1,
         3,
         {false, false, true, false, true, false},
         nullptr},
        {"20 mV off: automatic range with its limits",
         [](QWidget* p) {
             // Range 3 is chosen first to show that switching the limit off does not restore it:
             // the range goes to 0, automatic, with the limits shown again.
             choose(p, "MEAS_CONFIG_RANGE", 3);
             setSwitch(p, "MEAS_CONFIG_VOLTAGE_LIMIT", true);
             setSwitch(p, "MEAS_CONFIG_VOLTAGE_LIMIT", false);
         },
         0,
         2,
         6,
         0,
         0,
         3,
         {true, true, false, true, true, false},
         nullptr},
        {"DELTA undims the reference",
         [](QWidget* p) { choose(p, "MEAS_CONFIG_MATH", 1); },
         0,
         2,
         6,
         0,
         0,
         3,
         {true, true, false, true, true, true},
         nullptr},
        {"LIMIT dims it again",
         [](QWidget* p) {
             choose(p, "MEAS_CONFIG_MATH", 1);
             choose(p, "MEAS_CONFIG_MATH", 2);
         },
         0,
         2,
         6,
         0,
         0,
         3,
         {true, true, false, true, true, false},
         nullptr},
        {"the sequence shows in its view",
         [](QWidget* p) { choose(p, "MEAS_CONFIG_SEQUENCE", 2); },
         0,
         2,
         6,
         0,
         0,
         2,
         {true, true, false, true, true, false},
         nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared per case so messages() holds only the message boxes raised by this case's edits.
        platform.shown.clear();
        MeasurementPanel panel(baseSettings());
        k.act(&panel);

        EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_RANGE"), k.range);
        EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_AUTO_RANGE_LOW"), k.low);
        EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_AUTO_RANGE_HIGH"), k.high);
        EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_LOAD"), k.load);
        EXPECT_EQ(control<QCheckBox>(&panel, "MEAS_CONFIG_VOLTAGE_LIMIT")->isChecked(),
                  k.limit20mV == 1);
        EXPECT_EQ(chosen(&panel, "MEAS_CONFIG_SEQUENCE"), k.sequence);
        // Expected text of the sequence view label for sequence values 0 to 3; it is empty for 1
        // and 2.
        static const char* const keywords[] = {"(refc)", "", "", "(stan)"};
        EXPECT_EQ(control<QLabel>(&panel, "MEAS_CONFIG_SEQUENCE_VIEW")->text(),
                  keywords[k.sequence]);
        const MeasurementSettings v = panel.values();
        EXPECT_EQ(v.range, k.range);
        EXPECT_EQ(v.autoRangeLow, k.low);
        EXPECT_EQ(v.autoRangeHigh, k.high);
        EXPECT_EQ(v.load, k.load);
        EXPECT_EQ(v.voltageLimit20mV, k.limit20mV);
        EXPECT_EQ(v.measureSequence, k.sequence);
        expectLook(lookOf(&panel), k.look);
        EXPECT_EQ(messages(),
                  k.message ? std::vector<std::string>{k.message} : std::vector<std::string>{});
        // The streamed text is only evaluated when the expectation fails, so front() is read only
        // when a line exists.
        EXPECT_TRUE(sim->gpibLines().empty()) << sim->gpibLines().front();
    }
}

// OK stores every setting and sends them; the auto-range limits go out only
// with automatic ranging.
TEST_F(MeasurementPanelTest, OkStoresAndSendsTheSettings) {
    struct Case {
        const char* name;
        int range;
        std::vector<std::string> rangeLines;
    };
    const Case cases[] = {
        {"manual range", 5, {"SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2KOHM"}},
        {"automatic range",
         0,
         {":SENSE:FRES:RANG:AUTO ON", ":SENSE:FRES:RANG:LOW 20OHM", ":SENSE:FRES:RANG:UPP 20KOHM"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The loop reuses one fixture, so the log, the recorded pauses and the model are reset per
        // case.
        sim->clearLog();
        platform.pauses.clear();
        App().config.measurement = baseSettings();
        // The lambda captures k by reference; it runs inside open() while the loop iteration is
        // still alive.
        const int result = open([&](QWidget* p) {
            choose(p, "MEAS_CONFIG_RANGE", k.range);
            // Low 3 is chosen even for the manual case: it is stored in the model either way but
            // only sent with automatic ranging.
            choose(p, "MEAS_CONFIG_AUTO_RANGE_LOW", 3);
            setSwitch(p, "MEAS_CONFIG_CONTINUOUS", true);
            control<QSpinBox>(p, "MEAS_CONFIG_AVERAGE_COUNT")->setValue(10);
            choose(p, "MEAS_CONFIG_AVERAGE_MODE", 1);
            choose(p, "MEAS_CONFIG_NPLC", 2);
            choose(p, "MEAS_CONFIG_SEQUENCE", 1);
            choose(p, "MEAS_CONFIG_MATH", 1);
            control<QDoubleSpinBox>(p, "MEAS_CONFIG_REFERENCE")->setValue(12.5);
            choose(p, "MEAS_CONFIG_RESOLUTION", 1);
            dlvtest::click(p, "MEAS_CONFIG_OK");
        });
        EXPECT_EQ(result, 0);
        // As at the wire check above, front() is only read when a message was shown.
        EXPECT_TRUE(platform.shown.empty()) << platform.shown.front().text;

        MeasurementSettings expected = baseSettings();
        expected.range = k.range;
        expected.autoRangeLow = 3;
        expected.continuous = 1;
        expected.averageCount = 10;
        expected.averageMode = 1;
        expected.nplcSetting = 2;
        expected.measureSequence = 1;
        expected.mathExpression = 1;
        expected.referenceValue = 12.5;
        expected.resolution = 1;
        EXPECT_EQ(App().config.measurement, expected);

        // Traced from the edits: average mode 1 gives TCON REP, count 10 gives coun 10, continuous
        // gives init:cont on, the base limit and load give off and real, sequence 1 gives mode
        // nonc and nplcSetting 2 gives nplc max.
        std::vector<std::string> wire = {"SENSE:AVER:TCON REP", "sens:aver:coun 10",
                                         "init:cont on",        "sour:volt:lim:stat off",
                                         "sens:fres:load real", "sens:fres:mode nonc",
                                         "sens:fres:nplc max"};
        wire.insert(wire.end(), k.rangeLines.begin(), k.rangeLines.end());
        // After the range block the panel queries the manual range, then sends math 1 as DELT, the
        // reference 12.5 formatted with six decimals after two spaces, and resolution 1 as
        // 0.00005.
        wire.insert(wire.end(), {"SENSE:FRES:RANG:MAN?", "calc:math:expr DELT",
                                 "sens:fres:ref  12.500000", "sens:fres:res 0.00005"});
        EXPECT_EQ(sim->gpibLines(), wire);
        // Pauses taken while sending: 4 with automatic ranging, whose range block has three lines,
        // and 3 with a manual range, whose block has two.
        EXPECT_EQ(platform.pauses.size(), k.range == 0 ? 4u : 3u);
        // The meter accepted the abbreviated DELT and reports the full keyword.
        EXPECT_EQ(meterSays("calc:math:expr?"), "DELTA");
        // Only the first character of the reply is compared: 1 for automatic ranging, 0 for a
        // manual range.
        EXPECT_EQ(meterSays("SENSE:FRES:RANG:AUTO?").substr(0, 1), k.range == 0 ? "1" : "0");
    }
}

// A refused OK keeps the panel open and sends nothing; corrected, it sends.
TEST_F(MeasurementPanelTest, RefusedOkKeepsThePanelOpen) {
    struct Case {
        const char* name;
        std::function<void(MeasurementSettings&)> model;
        std::function<void(QWidget*)> act;
        const char* message;
        std::function<void(QWidget*)> correct;
    };
    // Automatic range 0 is refused together with inductive load or sequence 0; choosing a manual
    // range corrects both. The third case needs no edit: a model with low and high both 0 is
    // refused on OK, and the refusal itself resets the pair to 1 and 7, so the second OK passes.
    const Case cases[] = {
        {"automatic range with inductive load", [](MeasurementSettings&) {},
         [](QWidget* p) { choose(p, "MEAS_CONFIG_LOAD", 1); },
         "Automatic Range and inductive load is not allowed",
         [](QWidget* p) { choose(p, "MEAS_CONFIG_RANGE", 3); }},
        {"reference sequence with automatic range", [](MeasurementSettings&) {},
         [](QWidget* p) { choose(p, "MEAS_CONFIG_SEQUENCE", 0); },
         "Automatic Range and 'Measure Sequence = Reference' is not allowed",
         [](QWidget* p) { choose(p, "MEAS_CONFIG_RANGE", 2); }},
        {"the empty auto-range pair of a fresh program",
         [](MeasurementSettings& m) { m.autoRangeLow = m.autoRangeHigh = 0; }, [](QWidget*) {},
         "Auto-Range Min >= Max is not allowed",
         [](QWidget* p) {  // the pair shows 1 and 7 now
             EXPECT_EQ(chosen(p, "MEAS_CONFIG_AUTO_RANGE_LOW"), 1);
             EXPECT_EQ(chosen(p, "MEAS_CONFIG_AUTO_RANGE_HIGH"), 7);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim->clearLog();
        platform.shown.clear();
        App().config.measurement = baseSettings();
        k.model(App().config.measurement);
        bool stayedOpen = false;
        bool quiet = false;
        const int result = open([&](QWidget* p) {
            k.act(p);
            dlvtest::click(p, "MEAS_CONFIG_OK");
            // Read inside act because after the second OK the panel is gone; at this point the
            // refused OK must still have left it the active modal widget.
            stayedOpen = QApplication::activeModalWidget() == p;
            // Nothing may have been sent between the refused OK and the correction.
            quiet = sim->gpibLines().empty();
            k.correct(p);
            dlvtest::click(p, "MEAS_CONFIG_OK");
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(quiet);
        EXPECT_EQ(messages(), std::vector<std::string>{k.message});
        EXPECT_EQ(result, 0);
        ASSERT_FALSE(sim->gpibLines().empty());
        // Resolution stays at the base value 0 in every case, which is sent as 0.0005 and is the
        // last line of a complete send.
        EXPECT_EQ(sim->gpibLines().back(), "sens:fres:res 0.0005");
    }
}

// A driver error keeps the panel open with the choice on screen; the model
// takes nothing that did not reach the meter, and Cancel leaves it as it was.
TEST_F(MeasurementPanelTest, DriverErrorKeepsThePanelOpenAndTheModelAsItWas) {
    // With session 0 the OK's send fails, so the test sees what the panel does with a driver
    // error.
    App().session = 0;  // no session: every driver call is refused
    bool stayedOpen = false;
    int shownCount = -1;
    const int result = open([&](QWidget* p) {
        choose(p, "MEAS_CONFIG_RANGE", 4);
        control<QSpinBox>(p, "MEAS_CONFIG_AVERAGE_COUNT")->setValue(77);
        dlvtest::click(p, "MEAS_CONFIG_OK");
        stayedOpen = QApplication::activeModalWidget() == p;
        // The edited count is still in its field after the failed OK, so the user's choice is not
        // lost.
        shownCount = control<QSpinBox>(p, "MEAS_CONFIG_AVERAGE_COUNT")->value();
        dlvtest::click(p, "MEAS_CONFIG_CANCEL");
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(shownCount, 77);
    // Cancel closes the panel and returns -1 even after the failed OK.
    EXPECT_EQ(result, -1);
    // The failed OK's message, and that of sending the model back at Cancel.
    ASSERT_FALSE(messages().empty());
    // The driver's error code and text are joined into one message for the failed OK.
    EXPECT_EQ(messages().front(), "7418-Error: Config-Measure -1 - argument out of range");
    // Neither the range 4 nor the count 77 reached the meter, so neither is stored.
    EXPECT_EQ(App().config.measurement, baseSettings());
}

// Cancel sends nothing and leaves the model as it was, whatever was edited.
TEST_F(MeasurementPanelTest, CancelSendsNothingAndLeavesTheModelAsItWas) {
    // The meter's own ranging state, read before the panel opens, to prove afterwards that it did
    // not change.
    const std::string meterRange = meterSays("SENSE:FRES:RANG:AUTO?");
    const int result = open([&](QWidget* p) {
        // Edits across many controls, including combinations OK would refuse; Cancel must discard
        // all of them alike.
        choose(p, "MEAS_CONFIG_RANGE", 5);
        choose(p, "MEAS_CONFIG_AUTO_RANGE_HIGH", 4);
        choose(p, "MEAS_CONFIG_LOAD", 1);
        choose(p, "MEAS_CONFIG_SEQUENCE", 0);
        choose(p, "MEAS_CONFIG_MATH", 1);
        setSwitch(p, "MEAS_CONFIG_CONTINUOUS", true);
        control<QSpinBox>(p, "MEAS_CONFIG_AVERAGE_COUNT")->setValue(33);
        dlvtest::click(p, "MEAS_CONFIG_CANCEL");
    });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(sim->gpibLines().empty()) << sim->gpibLines().front();
    EXPECT_EQ(App().config.measurement, baseSettings());
    EXPECT_EQ(meterSays("SENSE:FRES:RANG:AUTO?"), meterRange);
}

// modelReplaced is emitted to an open interactive panel only after an OK; Cancel, and OK with no
// interactive panel open, emit nothing.
TEST_F(MeasurementPanelTest, AnOpenInteractivePanelHearsOfTheNewSettingsAfterOkOnly) {
    Session().setInteractivePanelOpen(true);
    int refreshes = 0;
    // The connection uses context as its receiver, so it is dropped when context goes out of scope
    // at the end of the test.
    QObject context;
    QObject::connect(&Session(), &MeasurementSession::modelReplaced, &context,
                     [&] { ++refreshes; });
    open([](QWidget* p) { dlvtest::click(p, "MEAS_CONFIG_CANCEL"); });
    EXPECT_EQ(refreshes, 0);
    open([](QWidget* p) { dlvtest::click(p, "MEAS_CONFIG_OK"); });
    EXPECT_EQ(refreshes, 1);

    Session().setInteractivePanelOpen(false);
    open([](QWidget* p) { dlvtest::click(p, "MEAS_CONFIG_OK"); });
    EXPECT_EQ(refreshes, 1);
}

TEST_F(MeasurementPanelTest, KeyboardTabOrderLabelsAndUnits) {
    MeasurementPanel panel(baseSettings());
    panel.show();

    // Tab order follows the form from top to bottom, then OK and Cancel.
    const std::vector<std::string> order = {"MEAS_CONFIG_RANGE",
                                            "MEAS_CONFIG_AUTO_RANGE_LOW",
                                            "MEAS_CONFIG_AUTO_RANGE_HIGH",
                                            "MEAS_CONFIG_LOAD",
                                            "MEAS_CONFIG_VOLTAGE_LIMIT",
                                            "MEAS_CONFIG_CONTINUOUS",
                                            "MEAS_CONFIG_NPLC",
                                            "MEAS_CONFIG_SEQUENCE",
                                            "MEAS_CONFIG_AVERAGE_COUNT",
                                            "MEAS_CONFIG_AVERAGE_MODE",
                                            "MEAS_CONFIG_MATH",
                                            "MEAS_CONFIG_REFERENCE",
                                            "MEAS_CONFIG_RESOLUTION",
                                            "MEAS_CONFIG_OK",
                                            "MEAS_CONFIG_CANCEL"};
    // Walks the focus chain from the range box, keeping only the listed names; it stops on
    // returning to the start or once as many names as expected are collected, so a longer cycle
    // still ends.
    std::vector<std::string> chain;
    QWidget* w = control(&panel, "MEAS_CONFIG_RANGE");
    do {
        const std::string name = w->objectName().toStdString();
        if (std::find(order.begin(), order.end(), name) != order.end()) chain.push_back(name);
        w = w->nextInFocusChain();
    } while (w != control(&panel, "MEAS_CONFIG_RANGE") && chain.size() < order.size());
    EXPECT_EQ(chain, order);

    // Each input has a label ending in ":" with a mnemonic that reaches it.
    for (const std::string& name : order) {
        if (name == "MEAS_CONFIG_OK" || name == "MEAS_CONFIG_CANCEL") continue;
        SCOPED_TRACE(name);
        // The label is found through its buddy, which is what makes its mnemonic move focus to
        // this field; if several labels name it, the last one found is checked.
        QWidget* field = control(&panel, name.c_str());
        const QLabel* label = nullptr;
        for (const QLabel* l : panel.findChildren<QLabel*>())
            if (l->buddy() == field) label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().endsWith(':')) << label->text().toStdString();
        EXPECT_TRUE(label->text().contains('&')) << label->text().toStdString();
    }
    // The reference field and the range entries carry their units in the text shown.
    EXPECT_EQ(control<QDoubleSpinBox>(&panel, "MEAS_CONFIG_REFERENCE")->suffix(),
              QString::fromUtf8(" Ω"));
    EXPECT_EQ(control<QComboBox>(&panel, "MEAS_CONFIG_RANGE")->itemText(1),
              QString::fromUtf8("200 mΩ"));
    // As the default button, OK is the one Enter triggers.
    EXPECT_TRUE(control<QPushButton>(&panel, "MEAS_CONFIG_OK")->isDefault());
}

// Enter is OK (from inside a field too), Esc is Cancel.
TEST_F(MeasurementPanelTest, EnterSendsAndEscCancels) {
    // A range is edited first so that Esc is shown to discard a real change, not just close an
    // untouched panel.
    int result = open([](QWidget* p) {
        choose(p, "MEAS_CONFIG_RANGE", 6);
        QTest::keyClick(p, Qt::Key_Escape);
    });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(sim->gpibLines().empty());
    EXPECT_EQ(App().config.measurement, baseSettings());  // Esc left the model as it was

    result = open([](QWidget* p) {
        auto* count = control<QSpinBox>(p, "MEAS_CONFIG_AVERAGE_COUNT");
        // selectAll makes the typed 5 replace the base count 8 instead of being appended to it.
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, "5");
        // Return is sent to the spin box, not to the panel, to show that Enter inside a field
        // still reaches the default OK button.
        QTest::keyClick(count, Qt::Key_Return);
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(sim->gpibLines().empty());
    // The typed value went through OK into the model, and lines were sent.
    EXPECT_EQ(App().config.measurement.averageCount, 5);
}

}  // namespace
