// Stored setups and names, and the persistent state of meter-sim.

#include "sim_fixture.h"

namespace simtest {
namespace {

class Setups : public SimFixture {};

// Three settings are saved in slot 5, then *RST changes nplc so that *RCL has something to bring
// back. The manual range set here also shows up as the second field of the AUTO query.
TEST_F(Setups, SaveAndRecallBringBackTheSettings) {
    send("sens:fres:nplc max");
    send("CALC:LIM:COUN 4");
    send(":SENSE:FRES:RANG:MAN 20KOHM");
    send("*SAV 5");
    send("*RST");
    EXPECT_EQ(ask("sens:fres:nplc?"), "stan");
    send("*RCL 5");
    EXPECT_EQ(ask("sens:fres:nplc?"), "max");
    EXPECT_EQ(ask("CALC:LIM:COUN?"), "4");
    EXPECT_EQ(ask("SENSE:FRES:RANG:MAN?"), "20KOHM");
    EXPECT_EQ(ask("SENSE:FRES:RANG:AUTO?"), "0,20KOHM");
}

// Slot 32 refuses *SAV with error -222 and keeps nplc at max. *RCL 32 still loads its setup, since
// nplc then reads "stan", and its name can still be changed. Slot 33 lies past the slots, so *RCL
// fails there.
TEST_F(Setups, TheDefaultSetupCannotBeSavedOverButRecalledAndRenamed) {
    send("sens:fres:nplc max");
    EXPECT_FALSE(meter->execute("*SAV 32"));
    EXPECT_EQ(ask(":SYSTEM:ERROR?"), "-222,\"Data out of range\"");
    send("*RCL 32");
    EXPECT_EQ(ask("sens:fres:nplc?"), "stan");
    EXPECT_EQ(ask("mem:stat:name? 32"), "DEFAULT");
    send("mem:stat:def FACTORY,32");
    EXPECT_EQ(ask("mem:stat:name? 32"), "FACTORY");
    EXPECT_FALSE(meter->execute("*RCL 33"));
}

// The rows check that a short name with an underscore is kept and that an eleven-character name
// fails. Slot 33 is refused, an empty name is accepted and read back empty, and a name with a
// space fails.
TEST_F(Setups, StoreNames) {
    run({
        {"mem:stat:name? 0", true, "SETUP_00"},
        {"mem:stat:def A_B,7", true, ""},
        {"mem:stat:name? 7", true, "A_B"},
        {"mem:stat:def ABCDEFGHIJK,7", false, ""},
        {"mem:stat:def NAME,33", false, ""},
        {"mem:stat:def ,8", true, ""},  // an empty name
        {"mem:stat:name? 8", true, ""},
        {"mem:stat:def A B,8", false, ""},
    });
}

// Slot 3 gets a setup and a name, and block 7 gets a name, size and filter. Block 7 then records
// for a while before saveState. make() and loadState then put that text into a fresh meter.
TEST_F(Setups, StateSurvivesSaveAndLoad) {
    send("sens:fres:nplc max");
    send("CALC:LIM:LOW 0.123456");
    send("SENS:TCOM:TCO 4,-250");
    send("HCOP:ITEM:LAB:TEXT LBL");
    send("*SAV 3");
    send("mem:stat:def KEPT,3");
    send("DAT:STATE:DEF LOG_7,7");
    send("DAT:SIZE 7,10");
    send("DAT:FILT 7,XVAL");
    send("DAT:FILT:XVAL 7,3");
    send("DAT:SEL:BLOCK 7");
    send("DAT:STAT 1");
    send("init:cont on");
    send("IN");
    clock->advance(600);
    send("AB");
    // The records read before saving are compared, character for character, with the ones read
    // after loading.
    std::string records = ask("DV? 7,1");
    std::string state = meter->saveState();

    make();
    ASSERT_TRUE(meter->loadState(state));
    EXPECT_EQ(ask("mem:stat:name? 3"), "KEPT");
    EXPECT_EQ(ask("DAT:STATE:NAME? 7"), "LOG_7");
    EXPECT_EQ(ask("DAT:SIZE? 7"), "10");
    EXPECT_EQ(ask("DAT:FILT? 7"), "XVAL");
    EXPECT_EQ(ask("DAT:FILT:XVAL? 7"), "3");
    EXPECT_EQ(ask("DAT:COUNT? 7"), "2");
    EXPECT_EQ(ask("DV? 7,1"), records);
    EXPECT_EQ(ask("sens:fres:nplc?"), "stan");  // the live settings are not part of it
    send("*RCL 3");
    EXPECT_EQ(ask("sens:fres:nplc?"), "max");
    // The number sent as 0.123456 comes back formatted as 123.46MOHM after the recall.
    EXPECT_EQ(ask("CALC:LIM:LOW?"), "123.46MOHM");
    EXPECT_EQ(ask("SENS:TCOM:TCO? 4"), "-250");
    EXPECT_EQ(ask("HCOP:ITEM:LAB:TEXT?"), "LBL");
}

// Neither text that is not JSON nor well-formed state breaking the name rule may change the meter:
// slot 1 must still be named KEEP after both refusals.
TEST_F(Setups, ABadStateTextChangesNothing) {
    send("mem:stat:def KEEP,1");
    std::string state = meter->saveState();
    EXPECT_FALSE(meter->loadState("{not json"));
    std::string broken = state;
    // Swapping KEEP for an eleven-character name keeps the JSON well formed, so only the name
    // check can reject it.
    broken.replace(broken.find("KEEP"), 4, "ELEVENCHARS");
    EXPECT_FALSE(meter->loadState(broken));
    EXPECT_EQ(ask("mem:stat:name? 1"), "KEEP");
}

}  // namespace
}  // namespace simtest
