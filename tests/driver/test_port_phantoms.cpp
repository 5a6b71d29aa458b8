// Phantom ports (ttyS ports the kernel lists with no hardware behind them)
// in the COM list and the meter search, against a fake port-information
// source: marked, never tried, and counted.
#include <stdlib.h>
#include <unistd.h>

#include <map>

#include <gtest/gtest.h>

#include "hv7418/port_search.h"
#include "hv7418/transport/port_info.h"
#include "hv7418/transport/port_map.h"

using namespace hv7418;
using namespace hv7418::ports;

namespace {

class FakePortInfo final : public PortInfoSource {
  public:
    std::vector<DetectedPort> detected;
    std::map<std::string, DeviceAccess> devices;
    std::vector<std::string> phantoms;
    std::vector<DetectedPort> detectedPorts() override { return detected; }
    DeviceAccess access(const std::string& path) override {
        const auto it = devices.find(path);
        return it == devices.end() ? DeviceAccess{} : it->second;
    }
    std::vector<std::string> phantomPorts() override { return phantoms; }
};

class PortPhantoms : public ::testing::Test {
  protected:
    void SetUp() override {
        setPortsFileFolder({});
        for (int n = FIRST_PORT; n <= LAST_PORT; ++n) {
            ::unsetenv(("DLV7418_COM" + std::to_string(n)).c_str());
        }
        fake = std::make_shared<FakePortInfo>();
        for (const char* device : {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyUSB0"}) {
            fake->devices[device].exists = true;
            fake->devices[device].readWrite = true;
        }
        fake->phantoms = {"/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
        // A source that reports a phantom port among the detected ones is
        // not trusted to have left it out.
        fake->detected = {{"/dev/ttyS2", "", "", "", ""}, {"/dev/ttyUSB0", "", "", "", ""}};
        setPortInfoSource(fake);
    }
    void TearDown() override { setPortInfoSource(nullptr); }

    std::shared_ptr<FakePortInfo> fake;
};

TEST_F(PortPhantoms, TheComListMarksThemAndTheSearchNeverTriesThem) {
    const std::vector<ComMapping> mappings = comMappings();
    ASSERT_EQ(mappings.size(), 16u);
    const struct {
        int number;
        bool present;
        bool phantom;
    } rows[] = {{1, true, false}, {2, true, true}, {3, true, true}, {4, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(mappings[static_cast<std::size_t>(row.number - 1)].present, row.present);
        EXPECT_EQ(mappings[static_cast<std::size_t>(row.number - 1)].phantom, row.phantom);
    }

    const std::vector<SearchCandidate> candidates = SearchCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].device, "/dev/ttyS0");
    EXPECT_EQ(candidates[0].comNumber, 1);
    EXPECT_EQ(candidates[1].device, "/dev/ttyUSB0");

    EXPECT_EQ(skippedPortsText(),
              "3 phantom serial ports skipped (ttyS1..ttyS3: listed by the kernel, no hardware "
              "behind them)");
    fake->phantoms.clear();
    EXPECT_EQ(skippedPortsText(), "");
    EXPECT_EQ(SearchCandidates().size(), 4u);
}

// A COM number mapped to a link that leads to a phantom port is one too.
TEST_F(PortPhantoms, ALinkToAPhantomPortIsOne) {
    const std::string name = "/tmp/dlv7418-phantom-link-" + std::to_string(::getpid());
    const char* link = name.c_str();
    ::unlink(link);
    ASSERT_EQ(::symlink("/dev/null", link), 0);
    EXPECT_TRUE(isPhantom(link, {"/dev/null"}));
    EXPECT_TRUE(isPhantom("/dev/ttyS1", {"/dev/ttyS1"}));
    EXPECT_FALSE(isPhantom(link, {"/dev/ttyS1"}));
    EXPECT_FALSE(isPhantom("", {"/dev/ttyS1"}));
    ::unlink(link);
}

}  // namespace
