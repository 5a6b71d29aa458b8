// PANEL_COMPARATOR against the simulated meter: OK and Cancel on the wire,
// the order check, the display unit by range, the count change that switches
// the meter at once, and clearing the counters.

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

#include "app/ui/panels/comparator_panel.h"
#include "settings_fixture.h"

using namespace dlv;

namespace {

// These texts are compared character for character with what the platform showed: the four-limit
// message is for the four-limit order check, the two-limit one for the two-limit check.
const char* const FOUR_LIMIT_MESSAGE =
    "Limits are inconsistent.\n\nPlease reenter limits making sure\n\nOver Limit > High "
    "Limit,\nHigh Limit > Lower Limit\n\netc.";
const char* const TWO_LIMIT_MESSAGE =
    "Limits are inconsistent.\n\nPlease reenter limits making sure\n\nHigh Limit > Lower Limit";

// Range 3 keeps the limits in Ohm without scaling. The four limits 1..4 are strictly ascending,
// and class counters 1 and 5 hold 11 and 55 so tests can tell which counters survive a clearing.
class ComparatorPanelTest : public dlvtest::SettingsPanelTest {
  protected:
    void SetUp() override {
        SettingsPanelTest::SetUp();
        App().config.measurement.range = 3;  // 20 Ohm: limits in Ohm
        LimitSettings& lim = App().config.limits;
        lim.limitCheckOn = 1;
        lim.limitRel = 0;
        lim.limitFault = 1;
        lim.limitCount = 4;
        lim.underLimit = 1.0;
        lim.lowLimit = 2.0;
        lim.highLimit = 3.0;
        lim.overLimit = 4.0;
        lim.classCount1 = 11;
        lim.classCount5 = 55;
    }
    static QDoubleSpinBox* numeric(QWidget* panel, const char* name) {
        return dlvtest::control<QDoubleSpinBox>(panel, name);
    }
    // All four fields are set, including ones hidden at the current count.
    static void enterLimits(QWidget* panel, double under, double low, double high, double over) {
        numeric(panel, "COMPARATOR_UNDER")->setValue(under);
        numeric(panel, "COMPARATOR_LOW")->setValue(low);
        numeric(panel, "COMPARATOR_HIGH")->setValue(high);
        numeric(panel, "COMPARATOR_OVER")->setValue(over);
    }
    // Returns the shown texts of the five class counters, in order 1 to 5.
    static std::vector<std::string> counters(QWidget* panel) {
        std::vector<std::string> out;
        for (int i = 1; i <= 5; ++i) {
            const std::string name = "COMPARATOR_CLASS_COUNT_" + std::to_string(i);
            out.push_back(dlvtest::control<QLineEdit>(panel, name.c_str())->text().toStdString());
        }
        return out;
    }
};

TEST_F(ComparatorPanelTest, OkStoresTheGroupAndSendsCheckSettingsThenTheLimitsOfItsCount) {
    struct Case {
        int countIndex;  // 0: two limits, 1: four
        std::vector<std::string> limitLines;
    };
    // Case 1 runs first and stores a count of 4. Case 0 then switches to two limits, so OK sends
    // LOW and UPP from the low and high fields, and under and over are not sent.
    const Case cases[] = {
        {1,
         {"CALC:LIM:COUN 4", "CALC:LIM:GW1 10.000000", "CALC:LIM:GW2 20.000000",
          "CALC:LIM:GW3 30.000000", "CALC:LIM:GW4 40.000000", "CALC:LIM:ACKNOWLEDGE?"}},
        {0,
         {"CALC:LIM:COUN 2", "CALC:LIM:LOW 20.000000", "CALC:LIM:UPP 30.000000",
          "CALC:LIM:ACKNOWLEDGE?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countIndex);
        // Each case opens with four limits; otherwise case 0 would start from whatever the
        // previous OK stored.
        App().config.limits.limitCount = 4;
        whenPanel([&](QWidget* panel) {
            if (c.countIndex == 0) choose(panel, "COMPARATOR_COUNT", 0);
            dlvtest::control<QCheckBox>(panel, "COMPARATOR_REL")->setChecked(true);
            choose(panel, "COMPARATOR_FAULT", 0);
            enterLimits(panel, 10, 20, 30, 40);
            // The count change has already sent lines to the meter. Clearing the log and the
            // pauses here leaves only what OK itself causes.
            sim->clearLog();
            platform.pauses.clear();
            dlvtest::click(panel, "COMPARATOR_OK");
        });
        OpenComparatorPanel(nullptr);

        // Fault index 0 goes out as lower-case "none", and the limit lines always end with the
        // acknowledge query.
        std::vector<std::string> expected = {"CALC:LIM:STAT 1", "CALC:LIM:REL 1",
                                             "calc:lim:faul none"};
        expected.insert(expected.end(), c.limitLines.begin(), c.limitLines.end());
        EXPECT_EQ(wire(), expected);
        // OK waits exactly once, for 0.05.
        EXPECT_EQ(platform.pauses, std::vector<double>{0.05});
        const LimitSettings& lim = App().config.limits;
        EXPECT_EQ(lim.limitCount, c.countIndex == 1 ? 4 : 2);
        EXPECT_EQ(lim.limitRel, 1);
        EXPECT_EQ(lim.limitFault, 0);
        EXPECT_EQ(lim.lowLimit, 20.0);
        EXPECT_EQ(lim.highLimit, 30.0);
        // Limit texts show two decimals in the range's unit: 30 Ohm in range 3 becomes "R>30.00
        // Ohm".
        EXPECT_EQ(lim.highLimitText.str(), "R>30.00 Ohm");
        EXPECT_EQ(lim.underLimitText.str(), "R<10.00 Ohm");
    }
}

// The count change had already switched the meter to two limits. Cancel sends back the model's own
// settings, REL 0, count 4 and limits 1..4, but sends the fault mode as none, while the model
// keeps limitFault 1.
TEST_F(ComparatorPanelTest, CancelSendsTheModelBackWithFaultModeNone) {
    const LimitSettings before = App().config.limits;
    whenPanel([&](QWidget* panel) {
        choose(panel, "COMPARATOR_COUNT", 0);  // switches the meter to two limits at once
        enterLimits(panel, 5, 6, 7, 8);
        sim->clearLog();
        dlvtest::click(panel, "COMPARATOR_CANCEL");
    });
    OpenComparatorPanel(nullptr);

    EXPECT_EQ(wire(),
              (std::vector<std::string>{"CALC:LIM:STAT 1", "CALC:LIM:REL 0", "calc:lim:faul none",
                                        "CALC:LIM:COUN 4", "CALC:LIM:GW1 1.000000",
                                        "CALC:LIM:GW2 2.000000", "CALC:LIM:GW3 3.000000",
                                        "CALC:LIM:GW4 4.000000", "CALC:LIM:ACKNOWLEDGE?"}));
    LimitSettings expected = before;  // only the counters came from the meter
    const LimitSettings& lim = App().config.limits;
    // Counters 2 to 4 are taken from the result because the meter supplies them; every other field
    // must equal the model from before the panel opened.
    expected.classCount2 = lim.classCount2;
    expected.classCount3 = lim.classCount3;
    expected.classCount4 = lim.classCount4;
    EXPECT_EQ(lim, expected);
    EXPECT_EQ(lim.limitFault, 1);
    EXPECT_EQ(meterAnswer("CALC:LIM:COUN?"), "4");
    // Cancel must not announce a replaced model.
    EXPECT_EQ(modelAnnouncements, 0);
}

TEST_F(ComparatorPanelTest, LimitsOutOfOrderAreRefusedAndThePanelStaysForACorrection) {
    struct Case {
        int countIndex;
        double under, low, high, over;
        const char* message;
    };
    // Equal neighbours count as out of order too: high equal to low, or over equal to high. The
    // two-limit case has low above high.
    const Case cases[] = {
        {1, 10, 20, 20, 40, FOUR_LIMIT_MESSAGE},
        {1, 10, 20, 30, 30, FOUR_LIMIT_MESSAGE},
        {0, 0, 25, 20, 0, TWO_LIMIT_MESSAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const LimitSettings before = App().config.limits;
        bool stayed = false;
        std::vector<std::string> refusedWire;
        whenPanel([&](QWidget* panel) {
            if (c.countIndex == 0) choose(panel, "COMPARATOR_COUNT", 0);
            enterLimits(panel, c.under, c.low, c.high, c.over);
            sim->clearLog();
            platform.shown.clear();
            dlvtest::click(panel, "COMPARATOR_OK");
            // Both values are read right after the refused OK, before the correction below closes
            // the panel.
            stayed = stillOpen(panel);
            refusedWire = wire();
            // Corrected, OK closes.
            enterLimits(panel, 10, 20, 30, 40);
            dlvtest::click(panel, "COMPARATOR_OK");
        });
        OpenComparatorPanel(nullptr);

        EXPECT_TRUE(stayed);
        EXPECT_TRUE(refusedWire.empty());
        ASSERT_GE(platform.shown.size(), 1u);
        EXPECT_EQ(platform.shown[0].title, "Error-Message :");
        EXPECT_EQ(platform.shown[0].text, c.message);
        // Only the refusal produced a message; the corrected OK showed none.
        EXPECT_EQ(platform.shown.size(), 1u);
        EXPECT_EQ(App().config.limits.highLimit, 30.0);
        // The corrected OK stored 10..40, so the model is restored before the next case.
        App().config.limits = before;
    }
}

TEST_F(ComparatorPanelTest, LimitsAreShownAndEnteredInTheUnitOfTheRange) {
    struct Case {
        int range;
        const char* unitText;
        const char* suffix;
        double shownLow;  // the model's 2.0 Ohm
    };
    // The model's 2.0 Ohm is shown times 1000 in range 1 and divided by 1000 in ranges 5 and 7.
    // Range 0, outside 1..7, falls back to Ohm.
    const Case cases[] = {
        {1, "Value in mOhm", " mΩ", 2000.0}, {2, "Value in Ohm", " Ω", 2.0},
        {4, "Value in Ohm", " Ω", 2.0},      {5, "Value in kOhm", " kΩ", 0.002},
        {7, "Value in kOhm", " kΩ", 0.002},  {0, "Value in Ohm", " Ω", 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        App().config.measurement.range = c.range;
        std::string unit;
        double low = 0.0;
        std::string suffix;
        whenPanel([&](QWidget* panel) {
            unit = dlvtest::control<QLabel>(panel, "COMPARATOR_UNIT")->text().toStdString();
            low = numeric(panel, "COMPARATOR_LOW")->value();
            suffix = numeric(panel, "COMPARATOR_LOW")->suffix().toStdString();
            dlvtest::click(panel, "COMPARATOR_CANCEL");
        });
        OpenComparatorPanel(nullptr);
        EXPECT_EQ(unit, c.unitText);
        EXPECT_EQ(suffix, c.suffix);
        EXPECT_DOUBLE_EQ(low, c.shownLow);
    }

    // 150 entered in range 1 is 0.15 Ohm.
    App().config.measurement.range = 1;
    // With two limits, OK sends STAT, REL, fault and COUN before LOW and UPP, which puts the
    // limits at wire positions 4 and 5.
    App().config.limits.limitCount = 2;
    whenPanel([&](QWidget* panel) {
        numeric(panel, "COMPARATOR_LOW")->setValue(100);
        numeric(panel, "COMPARATOR_HIGH")->setValue(150);
        sim->clearLog();
        dlvtest::click(panel, "COMPARATOR_OK");
    });
    OpenComparatorPanel(nullptr);
    const LimitSettings& lim = App().config.limits;
    // 150 mOhm divided by 1000 is stored as 0.15 Ohm and goes on the wire in Ohm with six
    // decimals, while the texts stay in mOhm.
    EXPECT_DOUBLE_EQ(lim.highLimit, 0.15);
    EXPECT_EQ(lim.highLimitText.str(), "R>150.00 mOhm");
    EXPECT_EQ(lim.lowLimitText.str(), "R<100.00 mOhm");
    EXPECT_EQ(wire()[4], "CALC:LIM:LOW 0.100000");
    EXPECT_EQ(wire()[5], "CALC:LIM:UPP 0.150000");
}

// Changing from two limits to four sends the new count at once, then reads the meter's four limits
// and its counters, and shows those values in place of the model's.
TEST_F(ComparatorPanelTest, CountChangeSwitchesTheMeterAtOnceAndShowsItsLimitsAndCounters) {
    App().config.limits.limitCount = 2;
    const LimitSettings before = App().config.limits;
    std::vector<bool> overShown;
    std::vector<double> shown;
    std::vector<std::string> shownCounters;
    whenPanel([&](QWidget* panel) {
        overShown.push_back(numeric(panel, "COMPARATOR_OVER")->isVisible());
        overShown.push_back(dlvtest::control(panel, "COMPARATOR_CLASS_COUNT_1")->isVisible());
        platform.pauses.clear();
        choose(panel, "COMPARATOR_COUNT", 1);
        overShown.push_back(numeric(panel, "COMPARATOR_UNDER")->isVisible());
        overShown.push_back(dlvtest::control(panel, "COMPARATOR_CLASS_COUNT_5")->isVisible());
        for (const char* name :
             {"COMPARATOR_UNDER", "COMPARATOR_LOW", "COMPARATOR_HIGH", "COMPARATOR_OVER"})
            shown.push_back(numeric(panel, name)->value());
        shownCounters = counters(panel);
        dlvtest::click(panel, "COMPARATOR_CANCEL");
    });
    OpenComparatorPanel(nullptr);

    // Before the change the over field and counter 1 are hidden; after it the under field and
    // counter 5 are visible.
    EXPECT_EQ(overShown, (std::vector<bool>{false, false, true, true}));
    ASSERT_GE(wire().size(), 6u);
    EXPECT_EQ(std::vector<std::string>(wire().begin(), wire().begin() + 6),
              (std::vector<std::string>{"CALC:LIM:COUN 4", "CALC:LIM:GW1?", "CALC:LIM:GW2?",
                                        "CALC:LIM:GW3?", "CALC:LIM:GW4?", "CALC:LIM:REP?"}));
    EXPECT_EQ(shown, (std::vector<double>{0.8, 1.0, 1.5, 2.0}));  // the meter's four limits
    EXPECT_EQ(shownCounters, (std::vector<std::string>{"0", "0", "0", "0", "0"}));
    // The model's limits and count stayed; Cancel put the meter back to two limits.
    EXPECT_EQ(App().config.limits.limitCount, 2);
    EXPECT_EQ(App().config.limits.lowLimit, before.lowLimit);
    EXPECT_EQ(App().config.limits.overLimit, before.overLimit);
    // After Cancel the meter itself answers a count of 2 again.
    EXPECT_EQ(meterAnswer("CALC:LIM:COUN?"), "2");
}

TEST_F(ComparatorPanelTest, ClearingTheCountersAsksFirstAndWithTwoLimitsKeepsCountersOneAndFive) {
    App().config.limits.limitCount = 2;
    App().config.limits.classCount3 = 33;
    // The first confirmation is refused and the second accepted, so one panel covers both
    // outcomes.
    platform.confirmAnswers = {false, true};
    std::vector<std::string> afterNo, afterYes, wireAfterNo;
    whenPanel([&](QWidget* panel) {
        dlvtest::click(panel, "COMPARATOR_CLEAR_COUNTS");
        afterNo = counters(panel);
        wireAfterNo = wire();
        dlvtest::click(panel, "COMPARATOR_CLEAR_COUNTS");
        afterYes = counters(panel);
        dlvtest::click(panel, "COMPARATOR_OK");
    });
    OpenComparatorPanel(nullptr);

    const auto confirms = platform.ofKind("confirm");
    ASSERT_EQ(confirms.size(), 2u);
    EXPECT_EQ(confirms[0].title, "Confirm Clear");
    EXPECT_EQ(confirms[0].text, "Clear Counts?");
    // A refused clearing sends nothing and leaves every counter as it was, including counter 3 at
    // 33.
    EXPECT_TRUE(wireAfterNo.empty());
    EXPECT_EQ(afterNo, (std::vector<std::string>{"11", "0", "33", "0", "55"}));
    EXPECT_EQ(std::vector<std::string>(wire().begin(), wire().begin() + 2),
              (std::vector<std::string>{"CALC:LIM:CLE", "CALC:LIM:REP?"}));
    // With two limits the clearing zeroes counters 2 to 4 only, so counters 1 and 5 keep 11 and
    // 55.
    EXPECT_EQ(afterYes, (std::vector<std::string>{"11", "0", "0", "0", "55"}));
    EXPECT_EQ(App().config.limits.classCount3, 0);
    EXPECT_EQ(App().config.limits.classCount1, 11);
    EXPECT_EQ(App().config.limits.classCount5, 55);
    EXPECT_EQ(modelAnnouncements, 2);  // the clearing, then OK
}

}  // namespace
