// PANEL_TEMP_COMP against the simulated meter: the OK sequence per sensor,
// the coefficient prompt and its limits, which entry the right click edits,
// and the sensor switch, after which Cancel leaves model and meter as they
// were.

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <algorithm>

#include "app/ui/panels/temp_comp_panel.h"
#include "settings_fixture.h"

using namespace dlv;

namespace {

// Fixture with known temperature-compensation values. Coefficient n holds 3900 + n for n from 1 to
// TEMP_COEFFICIENTS, and coefficient 3 is selected. Each scaling group holds distinct numbers, so
// every wire line can be predicted.
class TempCompPanelTest : public dlvtest::SettingsPanelTest {
  protected:
    void SetUp() override {
        SettingsPanelTest::SetUp();
        TempCompSettings& tc = App().config.tempComp;
        tc.tcOn = 1;
        tc.referenceTemperature = 20.0;
        tc.manualTemperature = 23.5;
        tc.selectedCoefficient = 3;
        for (int n = 1; n <= TEMP_COEFFICIENTS; ++n) tc.coefficient[n] = 3900 + n;
        tc.pt100Scaling = {0.5, 1.0, 0.002};
        tc.voltageScaling = {0.5, 9.5, -100.0, 300.0};
        tc.currentScaling = {4.0, 20.0, -50.0, 150.0};
    }
    // Returns the text of the QLabel whose buddy is the control, or an empty QString if no label
    // points at it.
    static QString labelOf(QWidget* panel, QWidget* control) {
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            if (label->buddy() == control) return label->text();
        }
        return {};
    }
    static QListWidget* list(QWidget* panel) {
        return dlvtest::control<QListWidget>(panel, "TEMP_COMP_COEFFICIENTS");
    }
};

// For each sensor, OK sends every coefficient, the selection and the state, then the sensor type
// and reference. The last line is specific to the sensor: 0 sends the manual temperature, 1 sends
// the PT100 scaling, 2 the voltage scaling and 3 the current scaling. For example, sensor 3 sends
// "SCAL:CURR 4.000000MA,20.000000MA,-50.000000,150.000000".
TEST_F(TempCompPanelTest, OkSendsCoefficientsSelectionCompensationThenOnlyTheSensorsScaling) {
    struct Case {
        int sensor;
        std::vector<std::string> compensationAndScaling;
    };
    const Case cases[] = {
        {0, {"sens:tcom MAN", "SENS:TCOM:TEMP:REF 20.000000", "SENS:TCOM:TEMP 23.500000"}},
        {1,
         {"sens:tcom PT100", "SENS:TCOM:TEMP:REF 20.000000",
          "SCAL:PT100 0.500000,1.000000,0.002000"}},
        {2,
         {"sens:tcom UINP", "SENS:TCOM:TEMP:REF 20.000000",
          "SCAL:VOLT 0.500000,9.500000,-100.000000,300.000000"}},
        {3,
         {"sens:tcom IINP", "SENS:TCOM:TEMP:REF 20.000000",
          "SCAL:CURR 4.000000MA,20.000000MA,-50.000000,150.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensor);
        // The sensor is set before the snapshot, so the comparison after OK includes the sensor.
        App().config.tempComp.sensor = c.sensor;
        const TempCompSettings before = App().config.tempComp;
        sim->clearLog();
        platform.pauses.clear();
        const int announced = modelAnnouncements;

        whenPanel([](QWidget* panel) { dlvtest::click(panel, "TEMP_COMP_OK"); });
        OpenTempCompPanel(nullptr);

        std::vector<std::string> expected;
        for (int n = 1; n <= TEMP_COEFFICIENTS; ++n)
            expected.push_back("SENS:TCOM:TCO " + std::to_string(n) + "," +
                               std::to_string(3900 + n));
        expected.push_back("SENS:TCOM:TCO:SEL 3");
        expected.push_back("SENS:TCOM:STAT 1");
        expected.insert(expected.end(), c.compensationAndScaling.begin(),
                        c.compensationAndScaling.end());
        EXPECT_EQ(wire(), expected);
        // Expected pauses are 0.01 after each coefficient line, then three pauses of 0.05.
        std::vector<double> pauses(TEMP_COEFFICIENTS, 0.01);
        pauses.insert(pauses.end(), {0.05, 0.05, 0.05});
        EXPECT_EQ(platform.pauses, pauses);
        EXPECT_EQ(App().config.tempComp, before);  // nothing edited: the same group back
        // Each OK announces the model exactly once.
        EXPECT_EQ(modelAnnouncements, announced + 1);
    }
}

TEST_F(TempCompPanelTest, CoefficientPromptKeepsWithinLimitsAndTruncatesTowardZero) {
    // Steps on the same entry (the selected coefficient 3), one after another.
    struct Step {
        const char* answer;
        int working;        // the working coefficient afterwards
        const char* entry;  // the entry's text afterwards
        bool refused;
    };
    // The steps run in order on coefficient 3. "99999" and a trimmed "-99999" are kept. "99999.5"
    // lies outside the limits, is refused and leaves -99999. "-12.7" truncates toward zero to -12
    // while the entry shows the typed "-12.7". "12.7" becomes 12. "12 apples" is refused and keeps
    // 12.
    const Step steps[] = {
        {"99999", 99999, "99999", false},    {" -99999 ", -99999, "-99999", false},
        {"99999.5", -99999, "-99999", true}, {"-12.7", -12, "-12.7", false},
        {"12.7", 12, "12.7", false},         {"12 apples", 12, "12.7", true},
        {"   ", 12, "12.7", false},  // nothing left after trimming: no change, no message
    };
    whenPanel([&](QWidget* widget) {
        // The cast reaches the panel's values() and ChangeTempCoefficient(). If the cast fails,
        // the ASSERT ends the callback.
        auto* panel = qobject_cast<TempCompPanel*>(widget);
        ASSERT_NE(panel, nullptr);
        for (const Step& s : steps) {
            SCOPED_TRACE(s.answer);
            platform.shown.clear();
            platform.promptAnswers = {s.answer};
            panel->ChangeTempCoefficient();
            ASSERT_GE(platform.shown.size(), 1u);
            EXPECT_EQ(platform.shown[0].kind, "prompt");
            EXPECT_EQ(platform.shown[0].title, "Change Temperature Coefficient");
            EXPECT_EQ(panel->values().coefficient[3], s.working);
            // Rows are 0-based and coefficients are 1-based, so row 2 shows coefficient 3.
            EXPECT_EQ(list(panel)->item(2)->text().toStdString(), s.entry);
            const auto errors = platform.ofKind("message");
            ASSERT_EQ(errors.size(), s.refused ? 1u : 0u);
            if (s.refused) {
                EXPECT_EQ(errors[0].title, "Error-Message :");
                EXPECT_EQ(errors[0].text,
                          "Value must be between -99,999 and 99,999.\n\nNo changes were made.");
            }
        }
        dlvtest::click(panel, "TEMP_COMP_OK");
    });
    OpenTempCompPanel(nullptr);
    EXPECT_EQ(App().config.tempComp.coefficient[3], 12);
    // Only the final working value, 12, reaches the meter, in one line.
    EXPECT_EQ(std::count(wire().begin(), wire().end(), "SENS:TCOM:TCO 3,12"), 1);

    // Opened again, the entry shows the stored whole number.
    std::string entry;
    platform.shown.clear();
    // An empty answer is taken as no change, so the second opening only shows the prompt and
    // cancels.
    platform.promptAnswers = {""};
    whenPanel([&](QWidget* panel) {
        entry = list(panel)->item(2)->text().toStdString();
        static_cast<TempCompPanel*>(panel)->ChangeTempCoefficient();
        dlvtest::click(panel, "TEMP_COMP_CANCEL");
    });
    OpenTempCompPanel(nullptr);
    // The entry shows the stored whole number 12 rather than the typed "12.7".
    EXPECT_EQ(entry, "12");
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].text,
              "The temperature coefficient stored in the register is\n\n12\n\nTo change the "
              "coefficient, enter a new value below.\n\nPress <ESC> to cancel.");
}

// Row 4 (coefficient 5) is current when the right click lands on row 7 (coefficient 8). The
// current row stays 4, the prompt shows 3905, the answer 77 goes to coefficient 5, and coefficient
// 8 keeps 3908. OK then selects coefficient 5 and sends "SENS:TCOM:TCO:SEL 5" once.
TEST_F(TempCompPanelTest, RightClickEditsTheEntryLastCommittedNotTheOnePointedAt) {
    platform.promptAnswers = {"77"};
    int current = -1;
    whenPanel([&](QWidget* panel) {
        QListWidget* l = list(panel);
        l->setCurrentRow(4);  // committed: coefficient 5
        QWidget* viewport = l->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, l->visualItemRect(l->item(7)).center());
        current = l->currentRow();
        dlvtest::click(panel, "TEMP_COMP_OK");
    });
    OpenTempCompPanel(nullptr);

    EXPECT_EQ(current, 4);
    ASSERT_EQ(platform.ofKind("prompt").size(), 1u);
    EXPECT_NE(platform.ofKind("prompt")[0].text.find("\n\n3905\n\n"), std::string::npos);
    const TempCompSettings& tc = App().config.tempComp;
    EXPECT_EQ(tc.coefficient[5], 77);
    EXPECT_EQ(tc.coefficient[8], 3908);
    EXPECT_EQ(tc.selectedCoefficient, 5);
    EXPECT_EQ(std::count(wire().begin(), wire().end(), "SENS:TCOM:TCO:SEL 5"), 1);
}

// Selecting a coefficient makes it the one the meter uses after OK, and the
// panel says so; Cancel keeps the one in use.
TEST_F(TempCompPanelTest, TheSelectedCoefficientIsShownAsTheOneInUse) {
    // Cancel runs first and OK second. Each pass resets the selection to 3, so both passes start
    // alike.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        App().config.tempComp.selectedCoefficient = 3;
        sim->clearLog();
        QString opened, chosen;
        whenPanel([&](QWidget* panel) {
            auto* inUse = dlvtest::control<QLabel>(panel, "TEMP_COMP_IN_USE");
            opened = inUse->text();
            list(panel)->setCurrentRow(4);
            // After choosing row 4 but before OK, the label names coefficient 5 as the next one
            // and 3 as the current one.
            chosen = inUse->text();
            dlvtest::click(panel, ok ? "TEMP_COMP_OK" : "TEMP_COMP_CANCEL");
        });
        OpenTempCompPanel(nullptr);
        EXPECT_EQ(opened, "In use: coefficient 3");
        EXPECT_EQ(chosen, "In use after OK: coefficient 5 (now 3)");
        EXPECT_EQ(App().config.tempComp.selectedCoefficient, ok ? 5 : 3);
        EXPECT_EQ(std::count(wire().begin(), wire().end(), "SENS:TCOM:TCO:SEL 5"), ok ? 1 : 0);
    }
}

TEST_F(TempCompPanelTest, SensorShowsItsControlsAndCancelLeavesModelAndMeterAsTheyWere) {
    struct Shown {
        int sensor;
        const char* unit;  // of the signal values, "" when hidden
        const char* signalLabel;
        double maximum;
        double signal1, value2;
    };
    // Sensors are visited in the order 2, 3, 1, 0 and 3 again. Coming back to 3 checks that its
    // unit, label, maximum and values return after other sensors were shown. The expected values
    // match the fixture's voltage and current scaling groups.
    const Shown shown[] = {
        {2, "V", "U1", 10.0, 0.5, 300.0},  {3, "mA", "I1", 20.0, 4.0, 150.0},
        {1, "", "", 0.0, 0.0, 0.0},        {0, "", "", 0.0, 0.0, 0.0},
        {3, "mA", "I1", 20.0, 4.0, 150.0},
    };
    whenPanel([&](QWidget* panel) {
        for (const Shown& s : shown) {
            SCOPED_TRACE(s.sensor);
            choose(panel, "TEMP_COMP_SENSOR", s.sensor);
            // Only sensors 2 and 3 are signal inputs that show the signal controls.
            const bool input = s.sensor >= 2;
            EXPECT_EQ(dlvtest::control<QGroupBox>(panel, "TEMP_COMP_MANUAL_GROUP")->isVisible(),
                      s.sensor == 0);
            EXPECT_EQ(dlvtest::control<QGroupBox>(panel, "TEMP_COMP_PT100_GROUP")->isVisible(),
                      s.sensor == 1);
            for (const char* name : {"TEMP_COMP_SIGNAL_GROUP", "TEMP_COMP_SIGNAL_DECOR_1",
                                     "TEMP_COMP_SIGNAL_2", "TEMP_COMP_UNIT_2", "TEMP_COMP_VALUE_1"})
                EXPECT_EQ(dlvtest::control(panel, name)->isVisible(), input) << name;
            // Sensors 0 and 1 hide the signal controls, so there is nothing more to check for
            // them.
            if (!input) continue;
            auto* signal1 = dlvtest::control<QDoubleSpinBox>(panel, "TEMP_COMP_SIGNAL_1");
            EXPECT_EQ(dlvtest::control<QLabel>(panel, "TEMP_COMP_UNIT_1")->text(), s.unit);
            EXPECT_EQ(dlvtest::control<QLabel>(panel, "TEMP_COMP_UNIT_2")->text(), s.unit);
            EXPECT_EQ(labelOf(panel, signal1), s.signalLabel);
            EXPECT_EQ(signal1->maximum(), s.maximum);
            EXPECT_EQ(signal1->value(), s.signal1);
            EXPECT_EQ(dlvtest::control<QDoubleSpinBox>(panel, "TEMP_COMP_VALUE_2")->value(),
                      s.value2);
        }
        dlvtest::click(panel, "TEMP_COMP_CANCEL");
    });
    // The snapshot is taken before the panel opens, so it holds the fixture's values. Switching
    // sensors and then pressing Cancel must leave the model equal to it.
    const TempCompSettings before = App().config.tempComp;
    OpenTempCompPanel(nullptr);

    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(App().config.tempComp, before);
    // Cancel sends no frame and announces nothing.
    EXPECT_EQ(modelAnnouncements, 0);
}

}  // namespace
