// PANEL_STORE_ACTIVATE and PANEL_STORE_SAVE against the simulated meter:
// recalling a setup and reading the meter back, saving (never the default
// setup) and renaming.

#include <QListWidget>

#include "app/core/reconnect.h"
#include "app/ui/panels/store_activate_panel.h"
#include "app/ui/panels/store_save_panel.h"
#include "hv7418/session.h"
#include "settings_fixture.h"

using namespace dlv;

namespace {

// Fixture that names the stores before each test so that list entries and messages can be
// predicted. Store n is named "Sn", and the default slot 32 is named "FACTORY".
class StorePanelTest : public dlvtest::SettingsPanelTest {
  protected:
    void SetUp() override {
        SettingsPanelTest::SetUp();
        StoreNames& stores = App().config.stores;
        for (int n = 0; n < STORE_NAME_COUNT; ++n) stores.storeName[n] = "S" + std::to_string(n);
        // This runs after the loop, so slot 32 ends up as "FACTORY" even when the loop also
        // reaches it. The activate list then shows it as "Default,FACTORY".
        stores.storeName[32] = "FACTORY";
    }
    static QListWidget* list(QWidget* panel, const char* name) {
        // Looks up the panel's list by its object name through the shared fixture helper.
        return dlvtest::control<QListWidget>(panel, name);
    }
};

// Choosing row 5 and pressing OK sends "*RCL 5" first and then reads the meter's settings back
// into the model. No line in the read-back starts with "DAT:SIZE?" or "mem:stat:name?".
TEST_F(StorePanelTest, ActivateRecallsTheSetupReadsTheMeterWithoutTheLoggerAndNamesTheEntry) {
    App().config.measurement.range = 6;  // the meter's state (automatic range) replaces it
    std::vector<std::string> entries;
    // The callback runs while OpenStoreActivatePanel has the panel open. What it sees is copied
    // into the outer variables, which are checked after the panel returns.
    whenPanel([&](QWidget* panel) {
        QListWidget* l = list(panel, "STORE_ACTIVATE_LIST");
        for (int i = 0; i < l->count(); ++i) entries.push_back(l->item(i)->text().toStdString());
        l->setCurrentRow(5);
        dlvtest::click(panel, "STORE_ACTIVATE_OK");
    });
    OpenStoreActivatePanel(nullptr);

    // There are 33 entries: store 0 through store 31 as "n,name", and the default slot as
    // "Default,name" in the last place.
    ASSERT_EQ(entries.size(), 33u);
    EXPECT_EQ(entries[0], "0,S0");
    EXPECT_EQ(entries[31], "31,S31");
    EXPECT_EQ(entries[32], "Default,FACTORY");
    ASSERT_FALSE(wire().empty());
    EXPECT_EQ(wire()[0], "*RCL 5");
    EXPECT_EQ(wire().back(), "acc:manr?");  // the read ends with the access rights
    for (const auto& line : wire()) {
        // rfind(prefix, 0) only matches at position 0, so npos means that the line does not start
        // with the prefix.
        EXPECT_EQ(line.rfind("DAT:SIZE?", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("mem:stat:name?", 0), std::string::npos) << line;
    }
    EXPECT_EQ(platform.progressMaximum, 25);
    EXPECT_EQ(App().config.stores.selectedStore, 5);
    // Range was set to 6 before opening and reads 0 afterwards, which shows the read-back
    // overwrote the model.
    EXPECT_EQ(App().config.measurement.range, 0);
    // Exactly one announcement means the model changed once, for the whole recall and read-back.
    EXPECT_EQ(modelAnnouncements, 1);
    ASSERT_EQ(platform.ofKind("message").size(), 1u);
    EXPECT_EQ(platform.ofKind("message")[0].title, "Message :");
    EXPECT_EQ(platform.ofKind("message")[0].text, "The settings from block '5,S5' are activated");
}

TEST_F(StorePanelTest, ARecallTheMeterDoesNotTakeIsReportedAndNothingIsRead) {
    // Over RS-232 the meter answers the "*RCL" frame with NAK.
    hv7418::Meter_Close(App().session);
    // The session is reopened over the simulated RS-232 link, where the NAK fault applies. A
    // return of 0 means the open succeeded.
    ASSERT_EQ(sim->open(dlvtest::SimLink::Rs232, App().session), 0);
    // Clearing the log here keeps the frames from reopening out of the serial log checked below.
    sim->clearLog();
    sim->rs232().faults().nak = 1;
    App().config.measurement.range = 6;
    whenPanel([&](QWidget* panel) {
        list(panel, "STORE_ACTIVATE_LIST")->setCurrentRow(5);
        dlvtest::click(panel, "STORE_ACTIVATE_OK");
    });
    OpenStoreActivatePanel(nullptr);

    // Only the recall frame reaches the meter. After the NAK, nothing is read back.
    EXPECT_EQ(sim->serialLines(), std::vector<std::string>{"*RCL 5"});
    // The model is untouched: range stays 6, the selected store keeps its value of 0, and nothing
    // is announced.
    EXPECT_EQ(App().config.measurement.range, 6);
    EXPECT_EQ(App().config.stores.selectedStore, 0);
    EXPECT_EQ(modelAnnouncements, 0);
    ASSERT_EQ(platform.ofKind("message").size(), 1u);
    EXPECT_EQ(platform.ofKind("message")[0].title, "Error-Message :");
    // Only the start of the text is pinned. The reason that follows ": " is not checked.
    EXPECT_EQ(platform.ofKind("message")[0].text.rfind("The settings from block '5,S5' were not "
                                                       "activated: ",
                                                       0),
              0u)
        << platform.ofKind("message")[0].text;
}

TEST_F(StorePanelTest, CloseActivatesNothing) {
    whenPanel([](QWidget* panel) { dlvtest::click(panel, "STORE_ACTIVATE_CLOSE"); });
    OpenStoreActivatePanel(nullptr);
    // Close sends no frame and shows no message.
    EXPECT_TRUE(wire().empty());
    EXPECT_TRUE(platform.shown.empty());
}

TEST_F(StorePanelTest, SaveStoresTheSettingsButNeverTheDefaultAndTheScreenStaysOpen) {
    struct Case {
        int row;
        std::vector<std::string> wire;
        const char* message;
    };
    // The cases run in order on one open panel. Row 32, the default slot, sends nothing and
    // answers with a refusal. The row-0 case after it shows that saving still works once a refusal
    // has happened.
    const Case cases[] = {
        {3, {"*SAV 3"}, "The actual settings are saved in block '3,S3'"},
        {32, {}, "You can not change the default block settings"},
        {0, {"*SAV 0"}, "The actual settings are saved in block '0,S0'"},
    };
    whenPanel([&](QWidget* panel) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.row);
            // Each case clears the log and the shown messages, so its checks see only its own
            // frames and its own single message.
            sim->clearLog();
            platform.shown.clear();
            list(panel, "STORE_SAVE_LIST")->setCurrentRow(c.row);
            dlvtest::click(panel, "STORE_SAVE_OK");
            EXPECT_EQ(wire(), c.wire);
            ASSERT_EQ(platform.shown.size(), 1u);
            EXPECT_EQ(platform.shown[0].title, "Message :");
            EXPECT_EQ(platform.shown[0].text, c.message);
            EXPECT_TRUE(stillOpen(panel));
        }
        dlvtest::click(panel, "STORE_SAVE_CLOSE");
    });
    OpenStoreSavePanel(nullptr);
    // Saving does not change which store is selected; it stays 0.
    EXPECT_EQ(App().config.stores.selectedStore, 0);
}

TEST_F(StorePanelTest, RenameSendsTheTrimmedNameReadsItBackAndRelabelsTheEntry) {
    struct Case {
        int row;
        const char* answer;
        std::vector<std::string> wire;
        const char* entry;  // afterwards
    };
    // The cases depend on their order. "  New Name " is trimmed and its inner space becomes "_",
    // giving "New_Name". The third and fourth cases rely on the second case having named store 4
    // "Pump". The refused "a;b" still sends the read-back, so the entry shows the meter's name.
    const Case cases[] = {
        {32, "  New Name ", {"mem:stat:def New_Name,32", "mem:stat:name? 32"}, "Default,New_Name"},
        {4, "Pump", {"mem:stat:def Pump,4", "mem:stat:name? 4"}, "4,Pump"},
        {4, "   ", {}, "4,Pump"},  // nothing left: nothing sent
        // A name the driver refuses is not sent; the read-back keeps the old one.
        {4, "a;b", {"mem:stat:name? 4"}, "4,Pump"},
    };
    whenPanel([&](QWidget* panel) {
        QListWidget* l = list(panel, "STORE_SAVE_LIST");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.answer);
            sim->clearLog();
            platform.shown.clear();
            platform.pauses.clear();
            // Queues the answer that the rename prompt will return.
            platform.promptAnswers = {c.answer};
            l->setCurrentRow(c.row);
            static_cast<StoreSavePanel*>(panel)->RenameStore();
            EXPECT_EQ(wire(), c.wire);
            EXPECT_EQ(l->item(c.row)->text().toStdString(), c.entry);
            // A single 0.05 pause appears whenever any frame was sent, including the read-back
            // alone. No pause appears when nothing was sent.
            EXPECT_EQ(platform.pauses, std::vector<double>(c.wire.empty() ? 0 : 1, 0.05));
        }
        dlvtest::click(panel, "STORE_SAVE_CLOSE");
    });
    OpenStoreSavePanel(nullptr);

    const auto prompts = platform.ofKind("prompt");
    // Shown items are cleared in every case, so only the prompt from the last case, "a;b" on store
    // 4, is left. Its text still shows "Pump".
    ASSERT_EQ(prompts.size(), 1u);  // the last one
    EXPECT_EQ(prompts[0].title, "Change Label");
    EXPECT_EQ(prompts[0].text,
              "The current name of this memory block is: \n\nPump\n\nTo change the name, type in "
              "the new label \nbelow without Space. \n\nPress <ESC> to cancel.");
    EXPECT_EQ(App().config.stores.storeName[32].str(), "New_Name");
    EXPECT_EQ(App().config.stores.storeName[4].str(), "Pump");
    // The default slot can be renamed even though saving into it is refused, and the simulated
    // meter holds the new name.
    EXPECT_EQ(meterAnswer("mem:stat:name? 32"), "New_Name");
}

// A save or a rename the meter did not take says so, never "saved"; a silent
// meter marks the link lost; the panel stays open and the old name stays.
TEST_F(StorePanelTest, ASaveOrRenameThatFailsSaysSoAndASilentMeterMarksTheLinkLost) {
    hv7418::Meter_Close(App().session);
    ASSERT_EQ(sim->open(dlvtest::SimLink::Rs232, App().session), 0);
    // The interface kind is set to RS-232 to match the reopened simulated link.
    App().interface.interfaceKind = INTERFACE_RS232;
    struct Case {
        const char* what;
        bool cableOut;
        const char* answer;   // rename with this answer; save when null
        const char* message;  // the start of the one message, before "<entry>'"
        const char* rest;
        bool lost;
    };
    // Both silent-meter cases set the link lost. The refused name reaches a meter that answers, so
    // the link stays up.
    const Case cases[] = {
        {"save, silent meter", true, nullptr, "The actual settings were not saved in block '",
         "': ", true},
        {"rename, silent meter", true, "Pump", "The name of block '",
         "' was not changed to 'Pump': ", true},
        {"rename, refused name", false, "a;b", "The name of block '",
         "' was not changed to 'a;b': ", false},
    };
    // The model holds the meter's name, which the read-back after a refused name confirms.
    const std::string name = meterAnswer("mem:stat:name? 4");
    // Store 4 in the model is set to the meter's own name. The final check then shows that no
    // failure changed it.
    App().config.stores.storeName[4] = name;
    const std::string entry = "4," + name;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reconnect state, the link-lost flag and the dropped fault are reset before each
        // case, so a lost link from an earlier case cannot leak into the next one.
        Reconnector().reset();
        Session().setLinkLost(false);
        sim->rs232().faults().dropped = false;
        platform.shown.clear();
        bool stayedOpen = false;
        bool lost = false;
        whenPanel([&](QWidget* panel) {
            list(panel, "STORE_SAVE_LIST")->setCurrentRow(4);
            // The cable is pulled only after the panel has opened and the row is chosen, so only
            // the save or rename meets a silent meter.
            sim->rs232().faults().dropped = c.cableOut;
            if (c.answer != nullptr) {
                platform.promptAnswers = {c.answer};
                static_cast<StoreSavePanel*>(panel)->RenameStore();
            } else {
                dlvtest::click(panel, "STORE_SAVE_OK");
            }
            // These values are captured inside the callback because the panel is closed before the
            // checks below run.
            stayedOpen = stillOpen(panel);
            lost = Session().linkLost();
            EXPECT_EQ(list(panel, "STORE_SAVE_LIST")->item(4)->text().toStdString(), entry);
            dlvtest::click(panel, "STORE_SAVE_CLOSE");
        });
        OpenStoreSavePanel(nullptr);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(lost, c.lost);
        const auto messages = platform.ofKind("message");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, TITLE_ERROR);
        // The message must start with its prefix, the entry "4,name" and the part after the entry.
        // The rest of the text is free.
        EXPECT_EQ(messages[0].text.rfind(c.message + entry + c.rest, 0), 0u) << messages[0].text;
        EXPECT_EQ(App().config.stores.storeName[4].str(), name);
    }
    sim->rs232().faults().dropped = false;
}

}  // namespace
