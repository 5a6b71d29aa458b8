// PANEL_METER_PRINTER, PANEL_PRINT_SETUP and PANEL_ACCESS against the
// simulated meter: the OK sequences, the RS-232 printer notice, the print
// counter reset, "Com.stp" and the calibration notice.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <filesystem>

#include "app/core/interface_settings.h"
#include "app/ui/panels/access_panel.h"
#include "app/ui/panels/meter_printer_panel.h"
#include "app/ui/panels/print_setup_panel.h"
#include "settings_fixture.h"

using namespace dlv;

namespace {

using PrinterPanelsTest = dlvtest::SettingsPanelTest;

// The panel sends its configuration first, in a fixed order, and then either HCOP to start
// printing or HCOP:ABORT to stop it.
TEST_F(PrinterPanelsTest, MeterPrinterOkSendsTheConfigurationThenStartsOrStopsTheOutput) {
    struct Case {
        bool printing;
        const char* last;
    };
    for (const Case& c : {Case{true, "HCOP"}, Case{false, "HCOP:ABORT"}}) {
        SCOPED_TRACE(c.last);
        sim->clearLog();
        platform.pauses.clear();
        // The stored printing flag is set to the opposite of what the panel will choose, so each
        // case really changes it.
        App().config.printer.printing = c.printing ? 0 : 1;
        // whenPanel only sets the modal hook; the panel runs when OpenMeterPrinterPanel is called
        // below.
        whenPanel([&](QWidget* panel) {
            dlvtest::control<QCheckBox>(panel, "METER_PRINTER_ON")->setChecked(c.printing);
            dlvtest::control<QCheckBox>(panel, "METER_PRINTER_TEMPERATURE")->setChecked(true);
            dlvtest::control<QCheckBox>(panel, "METER_PRINTER_LABEL")->setChecked(true);
            dlvtest::control<QLineEdit>(panel, "METER_PRINTER_LABEL_TEXT")->setText("LINE 4");
            dlvtest::control<QSpinBox>(panel, "METER_PRINTER_HEADER")->setValue(5);
            dlvtest::control<QSpinBox>(panel, "METER_PRINTER_TDST_HOURS")->setValue(1);
            dlvtest::control<QSpinBox>(panel, "METER_PRINTER_TDST_MINUTES")->setValue(2);
            dlvtest::control<QSpinBox>(panel, "METER_PRINTER_TDST_SECONDS")->setValue(3);
            dlvtest::click(panel, "METER_PRINTER_OK");
        });
        EXPECT_EQ(OpenMeterPrinterPanel(nullptr), 0);

        EXPECT_EQ(wire(),
                  (std::vector<std::string>{
                      "HCOP:ITEM:TEMP:STAT 1", "HCOP:ITEM:NUM:STAT 0", "HCOP:ITEM:LAB:STAT 1",
                      "HCOP:ITEM:TIME:STAT 0", "HCOP:ITEM:DATE:STAT 0", "HCOP:HEAD 5",
                      "HCOP:ITEM:LAB:TEXT LINE_4", "HCOP:TDST 01,02,03", c.last}));
        // One 0.05 s pause is recorded per OK.
        EXPECT_EQ(platform.pauses, std::vector<double>{0.05});
        const MeterPrinterSettings& p = App().config.printer;
        EXPECT_EQ(p.printing, c.printing ? 1 : 0);
        // The stored label is the converted text, so it matches what the meter holds.
        EXPECT_EQ(p.labelText.str(), "LINE_4");  // the form that went to the meter
        EXPECT_EQ(p.tdstMinutes, 2);
    }

    sim->clearLog();
    // Cancel leaves both the wire and the stored printer settings untouched, and it returns -1
    // where OK returned 0.
    const MeterPrinterSettings before = App().config.printer;
    whenPanel([](QWidget* panel) {
        dlvtest::control<QSpinBox>(panel, "METER_PRINTER_HEADER")->setValue(9);
        dlvtest::click(panel, "METER_PRINTER_CANCEL");
    });
    EXPECT_EQ(OpenMeterPrinterPanel(nullptr), -1);
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(App().config.printer, before);
}

// The label goes to the meter as its 8-bit text; one it cannot take is refused
// at OK with a message saying why, never cut, and nothing is sent.
TEST_F(PrinterPanelsTest, PrinterLabelIsSentWholeOrRefusedWithItsLimit) {
    struct Case {
        const char* typed;    // UTF-8, as the user types it
        const char* sent;     // the label line on the wire, or nullptr when refused
        const char* message;  // the start of the refusal, or nullptr
    };
    // The first label fits and goes out in the meter's 8-bit form, with its space turned into an
    // underscore. The other labels break the length limit, contain a comma, or contain a character
    // outside the meter's set.
    const Case cases[] = {
        {"Prüfling 1",
         "HCOP:ITEM:LAB:TEXT Pr\xfc"
         "fling_1",
         nullptr},
        {"Prüfling 12", nullptr, "The label text takes at most 10 characters"},
        {"A,B", nullptr, "The label text may not hold"},
        {"5 €", nullptr, "The label text \"5 €\" has a character the meter cannot show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        sim->clearLog();
        platform.shown.clear();
        // A known old label lets the check after a refusal show that nothing new was stored.
        App().config.printer.labelText = "OLD";
        const MeterPrinterSettings before = App().config.printer;
        bool stayedOpen = false;
        whenPanel([&](QWidget* panel) {
            dlvtest::control<QLineEdit>(panel, "METER_PRINTER_LABEL_TEXT")
                ->setText(QString::fromUtf8(c.typed));
            dlvtest::click(panel, "METER_PRINTER_OK");
            // A refused OK leaves the panel open, so Cancel must close it here, or the modal would
            // never end.
            stayedOpen = stillOpen(panel);
            if (stayedOpen) dlvtest::click(panel, "METER_PRINTER_CANCEL");
        });
        OpenMeterPrinterPanel(nullptr);
        if (c.sent != nullptr) {
            EXPECT_FALSE(stayedOpen);
            EXPECT_TRUE(platform.shown.empty());
            // Only the label line is searched for; the rest of the sequence is checked in the
            // first test.
            EXPECT_NE(std::find(wire().begin(), wire().end(), std::string(c.sent)), wire().end());
            continue;
        }
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(wire().empty()) << wire().front();
        ASSERT_EQ(platform.shown.size(), 1u);
        EXPECT_EQ(platform.shown[0].title, "Error-Message :");
        // Only the start of the message is compared, so the wording after the reason may change.
        EXPECT_EQ(
            QString::fromStdString(platform.shown[0].text).startsWith(QString::fromUtf8(c.message)),
            true)
            << platform.shown[0].text;
        EXPECT_EQ(App().config.printer, before);
    }
}

TEST_F(PrinterPanelsTest, SwitchingThePrinterOnOverRs232WarnsAndStillPrints) {
    struct Case {
        std::int16_t kind;
        bool warned;
    };
    // Only RS-232 triggers the notice; GPIB switches printing on silently.
    for (const Case& c : {Case{INTERFACE_RS232, true}, Case{INTERFACE_GPIB, false}}) {
        SCOPED_TRACE(c.kind);
        App().interface.interfaceKind = c.kind;
        App().config.printer.printing = 0;
        platform.shown.clear();
        sim->clearLog();
        bool stillOn = false;
        whenPanel([&](QWidget* panel) {
            auto* on = dlvtest::control<QCheckBox>(panel, "METER_PRINTER_ON");
            // The first click switches on and gives the notice on RS-232, the second switches off
            // with no notice, and the third switches on again.
            on->click();
            stillOn = on->isChecked();
            on->click();  // off again: no notice
            on->click();
            dlvtest::click(panel, "METER_PRINTER_OK");
        });
        OpenMeterPrinterPanel(nullptr);

        EXPECT_TRUE(stillOn);
        const auto messages = platform.ofKind("message");
        // Two notices, one for each time the printer was switched on.
        ASSERT_EQ(messages.size(), c.warned ? 2u : 0u);
        if (c.warned) {
            EXPECT_EQ(messages[0].title, "Message :");
            EXPECT_EQ(messages[0].text,
                      "You can't use the serial printer, during the serial communication with PC");
        }
        // The notice does not stop printing: OK still ends with HCOP.
        EXPECT_EQ(wire().back(), "HCOP");
    }
}

TEST_F(PrinterPanelsTest, ResettingThePrintCounterAsksFirst) {
    // The first confirm is answered no and the second yes.
    platform.confirmAnswers = {false, true};
    std::vector<std::string> afterNo;
    whenPanel([&](QWidget* panel) {
        dlvtest::click(panel, "METER_PRINTER_RESET_COUNTER");
        // Taken between the two clicks, this shows that a "no" answer sends nothing.
        afterNo = wire();
        dlvtest::click(panel, "METER_PRINTER_RESET_COUNTER");
        dlvtest::click(panel, "METER_PRINTER_CANCEL");
    });
    OpenMeterPrinterPanel(nullptr);
    EXPECT_TRUE(afterNo.empty());
    // Only the reset goes out; Cancel afterwards sends no configuration.
    EXPECT_EQ(wire(), std::vector<std::string>{"HCOP:NUM:RES"});
    const auto confirms = platform.ofKind("confirm");
    ASSERT_EQ(confirms.size(), 2u);
    EXPECT_EQ(confirms[0].title, "Confirm Clear");
    EXPECT_EQ(confirms[0].text, "Reset Print Counter?");
}

TEST_F(PrinterPanelsTest, PrintSetupOkStoresComStpAndAFailedWriteKeepsThePanelOpen) {
    // Port 2 at 19200 baud, so the stored record can show that the print settings left the port
    // alone.
    App().interface = rs232At(2, 19200);

    whenPanel([](QWidget* panel) {
        dlvtest::control<QComboBox>(panel, "PRINT_SETUP_COLOUR")->setCurrentIndex(2);
        dlvtest::control<QComboBox>(panel, "PRINT_SETUP_ORIENTATION")->setCurrentIndex(1);
        dlvtest::control<QSpinBox>(panel, "PRINT_SETUP_H_RES")->setValue(600);
        dlvtest::control<QSpinBox>(panel, "PRINT_SETUP_V_RES")->setValue(150);
        dlvtest::click(panel, "PRINT_SETUP_OK");
    });
    OpenPrintSetupPanel(nullptr);
    const InterfaceSettings stored = App().interface;
    EXPECT_EQ(stored.printColourMode, 2);
    EXPECT_EQ(stored.printOrientation, 1);
    EXPECT_EQ(stored.printHorizontalDpi, 600);
    EXPECT_EQ(stored.printVerticalDpi, 150);
    EXPECT_EQ(stored.comPort, 2);
    // Com.stp holds exactly the encoded record, byte for byte.
    const auto bytes = dlvtest::readBytes(data / "Com.stp");
    const auto encoded = EncodeInterfaceSettings(stored);
    EXPECT_EQ(bytes, std::vector<unsigned char>(encoded.begin(), encoded.end()));

    // "Com.stp" cannot be written: the message, the panel stays; Cancel keeps the record.
    std::filesystem::remove(data / "Com.stp");
    // A folder in place of Com.stp means the file cannot be opened for writing.
    std::filesystem::create_directory(data / "Com.stp");
    bool stayed = false;
    platform.shown.clear();
    whenPanel([&](QWidget* panel) {
        dlvtest::control<QSpinBox>(panel, "PRINT_SETUP_H_RES")->setValue(1200);
        dlvtest::click(panel, "PRINT_SETUP_OK");
        // After the failed write the panel is still open, so Cancel closes it.
        stayed = stillOpen(panel);
        dlvtest::click(panel, "PRINT_SETUP_CANCEL");
    });
    OpenPrintSetupPanel(nullptr);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    EXPECT_EQ(platform.shown[0].text, "Can not open File : Com.stp");
    // Neither the failed OK nor the Cancel changes the in-memory interface settings.
    EXPECT_EQ(App().interface, stored);
}

TEST_F(PrinterPanelsTest, AccessOkSendsEachFlagToItsKeyword) {
    // Three flags start on; the panel then turns meas off and turns lim:conf and manr on.
    AccessRights& access = App().config.access;
    access.meas = 1;
    access.limEval = 1;
    access.envConf = 1;
    whenPanel([](QWidget* panel) {
        dlvtest::control<QCheckBox>(panel, "ACCESS_MEAS")->setChecked(false);
        dlvtest::control<QCheckBox>(panel, "ACCESS_LIM_CONF")->setChecked(true);
        dlvtest::control<QCheckBox>(panel, "ACCESS_MANR")->setChecked(true);
        dlvtest::click(panel, "ACCESS_OK");
    });
    OpenAccessPanel(nullptr);

    // Every flag is sent, changed or not, as 0 or 1 in a fixed keyword order.
    EXPECT_EQ(wire(), (std::vector<std::string>{
                          "acc:meas 0", "acc:expr 0", "acc:prin 0", "acc:comp 0", "acc:mem 0",
                          "acc:comm 0", "acc:cont 0", "acc:stat 0", "acc:reg 0", "acc:cal 0",
                          "acc:dat 0", "acc:scal 0", "acc:date 0", "acc:fast 0", "acc:lim:conf 1",
                          "acc:lim:eval 1", "acc:env:conf 1", "acc:env:eval 0", "acc:manr 1"}));
    EXPECT_EQ(platform.pauses, std::vector<double>{0.05});
    AccessRights expected;
    // lim:eval and env:conf stay on from before, and meas is now off.
    expected.limConf = expected.limEval = expected.envConf = expected.manr = 1;
    EXPECT_EQ(App().config.access, expected);

    sim->clearLog();
    whenPanel([](QWidget* panel) {
        dlvtest::control<QCheckBox>(panel, "ACCESS_DAT")->setChecked(true);
        dlvtest::click(panel, "ACCESS_CANCEL");
    });
    OpenAccessPanel(nullptr);
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(App().config.access, expected);
}

TEST_F(PrinterPanelsTest, CalibrationAccessSwitchedOnShowsTheNoticeAndOffShowsNothing) {
    // The flag starts on, so the first click turns it off and the second turns it back on.
    App().config.access.cal = 1;
    std::vector<std::size_t> noticesAfter;
    whenPanel([&](QWidget* panel) {
        auto* cal = dlvtest::control<QCheckBox>(panel, "ACCESS_CAL");
        cal->click();  // off
        noticesAfter.push_back(platform.shown.size());
        cal->click();  // on
        noticesAfter.push_back(platform.shown.size());
        dlvtest::click(panel, "ACCESS_OK");
    });
    OpenAccessPanel(nullptr);
    // The shown count after each click: no notice on switching off, one on switching on.
    EXPECT_EQ(noticesAfter, (std::vector<std::size_t>{0, 1}));
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].kind, "message");
    // The notice is a message, although its title is "Question :".
    EXPECT_EQ(platform.shown[0].title, "Question :");
    EXPECT_EQ(platform.shown[0].text, "Attention:\n\nYou give access to the calibration menu.");
    // OK sends the calibration flag exactly once, as on.
    EXPECT_EQ(std::count(wire().begin(), wire().end(), "acc:cal 1"), 1);
}

}  // namespace
