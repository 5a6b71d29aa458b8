// The driver against meter-sim as a separate process, over a pty and over
// the GPIB-Ethernet controller on loopback.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim_process.h"

#include "hv7418/limits_logger.h"
#include "hv7418/measure_status.h"
#include "hv7418/measurement.h"
#include "hv7418/session.h"
#include "hv7418/status.h"
#include "hv7418/transport/gpib.h"

namespace {

using namespace hv7418;

// Binds dlvtest::SimProcess to the meter-sim program whose path the build gives as METER_SIM_PATH.
struct SimProcess : dlvtest::SimProcess {
    explicit SimProcess(std::vector<std::string> args)
        : dlvtest::SimProcess(METER_SIM_PATH, std::move(args)) {}
};

// Fetches until a value comes (the RS-232 fetch answers 301 while none is
// ready); at most `tries` fetches.
MeterStatus fetch(MeterHandle h, std::string& text, int tries = 5000) {
    // Starting at METER_ERR_EOT makes the loop run at least once when tries is positive; with
    // tries 0 it returns METER_ERR_EOT without fetching. Any other status ends the loop, and text
    // keeps what that last fetch wrote.
    MeterStatus st = METER_ERR_EOT;
    for (int i = 0; i < tries && st == METER_ERR_EOT; ++i) {
        text.clear();
        st = Meter_FetchValueText(h, text);
    }
    return st;
}

class E2e : public ::testing::Test {
  protected:
    // State is reset both before and after each test, so no handle carries over. TearDown also
    // drops the GPIB backend, so the next test reads its DLV7418_GPIB setting again.
    void SetUp() override { Meter_ResetForTests(); }
    void TearDown() override {
        Meter_ResetForTests();
        gpib::Gpib_SetBackend(nullptr);
    }
};

TEST_F(E2e, DriverOverThePseudoTerminal) {
    // The simulator names its pty on its first line. That path goes into DLV7418_COM3 so that
    // Meter_InitSerial on port 3 opens it. The sequence gives 1.5 ohm on the first measurement and
    // open leads on the second.
    SimProcess sim({"--meas-time", "5", "--sequence", "1.5,open"});
    std::string first = sim.line();
    ASSERT_EQ(first.rfind("pty: ", 0), 0u) << first;
    setenv("DLV7418_COM3", first.substr(5).c_str(), 1);

    MeterHandle h = 0;
    std::string idn;
    ASSERT_EQ(Meter_InitSerial(3, 9600, 2.0, idn, 0, h), METER_SUCCESS);
    EXPECT_EQ(idn.substr(0, 11), "DELVAMETRA,");

    EXPECT_EQ(Meter_SetRange(h, 2), METER_SUCCESS);
    int range = -1;
    EXPECT_EQ(Meter_GetRange(h, range), METER_SUCCESS);
    EXPECT_EQ(range, 2);

    // The logger is switched on before both measurements, so it ends up holding two records and
    // record 1 is the 1.5 ohm value.
    EXPECT_EQ(Meter_SetLoggerState(h, 1), METER_SUCCESS);
    EXPECT_EQ(Meter_Initiate(h), METER_SUCCESS);
    std::string value;
    EXPECT_EQ(fetch(h, value), METER_SUCCESS);
    EXPECT_EQ(value, "1.5000OHM");
    EXPECT_EQ(Meter_Initiate(h), METER_SUCCESS);
    EXPECT_EQ(fetch(h, value), 311);  // open sense leads: U-cable error
    EXPECT_EQ(value, "");

    int count = 0;
    EXPECT_EQ(Meter_GetLoggerCount(h, 0, count), METER_SUCCESS);
    EXPECT_EQ(count, 2);
    std::string v, date, time;
    EXPECT_EQ(Meter_ReadLoggerRecord(h, 0, 1, v, date, time), METER_SUCCESS);
    EXPECT_EQ(v, "1.5000OHM");
    EXPECT_EQ(date.size(), 10u);  // dd.mm.yyyy from extended firmware
    EXPECT_EQ(time.size(), 11u);

    // Unknown to the meter: NAK.
    EXPECT_EQ(Meter_WriteCommand(h, "NO:SUCH"), 300);
    EXPECT_EQ(Meter_ReadErrorQueue(h), -113);
    EXPECT_EQ(Meter_Close(h), METER_SUCCESS);
}

TEST_F(E2e, DriverThroughTheGpibEthernetController) {
    SimProcess sim({"--no-pty", "--prologix", "0", "--address", "5", "--meas-time", "20",
                    "--firmware", "older"});
    std::string first = sim.line();
    ASSERT_EQ(first.rfind("prologix: ", 0), 0u) << first;
    std::string url = "prologix://" + first.substr(10);
    setenv("DLV7418_GPIB", url.c_str(), 1);
    gpib::Gpib_SetBackend(nullptr);  // take the setting anew

    MeterHandle h = 0;
    std::string idn;
    ASSERT_EQ(Meter_InitGpib(5, 12, 0, idn, h), METER_SUCCESS);  // 3 s timeout
    EXPECT_NE(idn.find(",F1196-"), std::string::npos) << idn;

    EXPECT_EQ(Meter_Initiate(h), METER_SUCCESS);
    std::string value;
    EXPECT_EQ(Meter_FetchValueText(h, value), METER_SUCCESS);
    EXPECT_EQ(value, "1.2345OHM");
    // After the abort the range still reads back, and it is 0 here.
    EXPECT_EQ(Meter_Abort(h), METER_SUCCESS);
    int range = -1;
    EXPECT_EQ(Meter_GetRange(h, range), METER_SUCCESS);
    EXPECT_EQ(range, 0);
    EXPECT_EQ(Meter_Close(h), METER_SUCCESS);
}

}  // namespace
