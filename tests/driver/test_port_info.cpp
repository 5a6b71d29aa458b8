// The port information the program shows: the COM mapping against a fake
// port-information source, mappings written into "ports.ini", and why an
// open failed (no permission with the device's group, busy, missing), both
// through the fake source and with a real device opened as a user who may
// not open it.
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "hv7418/status.h"
#include "hv7418/transport/port_info.h"
#include "hv7418/transport/port_map.h"
#include "hv7418/transport/serial.h"

using namespace hv7418;
using namespace hv7418::ports;
namespace fs = std::filesystem;

namespace {

class FakePortInfo final : public PortInfoSource {
  public:
    std::vector<DetectedPort> detected;
    std::map<std::string, DeviceAccess> devices;  // the paths that exist
    std::vector<DetectedPort> detectedPorts() override { return detected; }
    DeviceAccess access(const std::string& path) override {
        const auto it = devices.find(path);
        return it == devices.end() ? DeviceAccess{} : it->second;
    }
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PortInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("dlv7418-port-info-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        setPortsFileFolder(folder.string());
        for (int n = FIRST_PORT; n <= LAST_PORT; ++n) {
            ::unsetenv(("DLV7418_COM" + std::to_string(n)).c_str());
        }
        fake = std::make_shared<FakePortInfo>();
        setPortInfoSource(fake);
    }
    void TearDown() override {
        setPortInfoSource(nullptr);
        setPortsFileFolder({});
        ::unsetenv("DLV7418_COM2");
        fs::remove_all(folder);
    }
    void writePortsFile(const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder / PORTS_FILE_NAME, std::ios::binary) << text;
    }

    fs::path folder;
    std::shared_ptr<FakePortInfo> fake;
};

TEST_F(PortInfoTest, ComMappingNamesEachDeviceItsSourceAndWhetherItExists) {
    ::setenv("DLV7418_COM2", "/dev/pts/7", 1);
    writePortsFile("# lab PC\nCOM3=/dev/ttyACM0\ncom5 = /dev/serial/by-id/usb-FTDI-if00\n");
    fake->devices["/dev/ttyS0"] = {true, true, "dialout"};
    fake->devices["/dev/ttyACM0"] = {true, true, "dialout"};
    fake->devices["/dev/serial/by-id/usb-FTDI-if00"] = {true, false, "dialout"};

    const std::vector<ComMapping> mappings = comMappings();
    ASSERT_EQ(mappings.size(), 16u);
    struct Row {
        int number;
        const char* device;
        const char* source;
        bool present;
    };
    const Row rows[] = {
        {1, "/dev/ttyS0", "default", true},
        {2, "/dev/pts/7", "environment", false},
        {3, "/dev/ttyACM0", "ports.ini", true},
        {4, "/dev/ttyS3", "default", false},
        {5, "/dev/serial/by-id/usb-FTDI-if00", "ports.ini", true},
        {16, "/dev/ttyUSB11", "default", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        const ComMapping& m = mappings[static_cast<std::size_t>(row.number - 1)];
        EXPECT_EQ(m.number, row.number);
        EXPECT_EQ(m.device, row.device);
        EXPECT_STREQ(m.sourceText(), row.source);
        EXPECT_EQ(m.present, row.present);
    }
}

TEST_F(PortInfoTest, WritingAMappingReplacesThatNumberAndKeepsEveryOtherLine) {
    writePortsFile(
        "# lab PC\nCOM1=/dev/ttyUSB3\ncom3 = /dev/ttyS2\nGPIB=prologix://192.0.2.10:1234\n"
        "COM3=/dev/never-read\n");
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

    EXPECT_TRUE(writeComMapping(3, byId));
    EXPECT_TRUE(writeComMapping(12, "/dev/ttyACM0"));

    EXPECT_EQ(readFile(folder / PORTS_FILE_NAME),
              "# lab PC\nCOM1=/dev/ttyUSB3\nCOM3=" + byId +
                  "\nGPIB=prologix://192.0.2.10:1234\nCOM12=/dev/ttyACM0\n");
    EXPECT_EQ(devicePath(3), byId);
    EXPECT_EQ(devicePath(12), "/dev/ttyACM0");
    EXPECT_EQ(gpibBackendSetting(), "prologix://192.0.2.10:1234");
}

TEST_F(PortInfoTest, AMappingIsWrittenIntoAMissingFolderAndBadOnesAreRefused) {
    EXPECT_TRUE(writeComMapping(1, "/dev/ttyACM1"));
    EXPECT_EQ(readFile(folder / PORTS_FILE_NAME), "COM1=/dev/ttyACM1\n");

    EXPECT_FALSE(writeComMapping(0, "/dev/ttyACM0"));
    EXPECT_FALSE(writeComMapping(17, "/dev/ttyACM0"));
    EXPECT_FALSE(writeComMapping(2, ""));
    EXPECT_FALSE(writeComMapping(2, "/dev/ttyACM0\nCOM1=/dev/evil"));
    EXPECT_EQ(readFile(folder / PORTS_FILE_NAME), "COM1=/dev/ttyACM1\n");

    setPortsFileFolder({});
    EXPECT_FALSE(writeComMapping(2, "/dev/ttyACM0"));
}

TEST_F(PortInfoTest, AFailedOpenSaysWhyFromTheDevicesAccess) {
    fake->devices["/dev/ttyUSB0"] = {true, false, "uucp"};
    fake->devices["/dev/ttyUSB1"] = {true, true, "dialout"};

    const std::string denied = openFailureText("/dev/ttyUSB0", OpenFailure::Permission);
    for (const char* part : {"No permission", "/dev/ttyUSB0", "\"uucp\"", "Join that group",
                             "on Debian: dialout", "log in again"}) {
        EXPECT_NE(denied.find(part), std::string::npos) << part << " in: " << denied;
    }
    EXPECT_FALSE(isBusyText(denied));

    // Qt reports a port another program holds as a permission error too.
    const std::string busy = openFailureText("/dev/ttyUSB1", OpenFailure::Permission);
    EXPECT_NE(busy.find("/dev/ttyUSB1"), std::string::npos) << busy;
    EXPECT_TRUE(isBusyText(busy)) << busy;

    for (OpenFailure failure : {OpenFailure::Missing, OpenFailure::Permission}) {
        const std::string missing = openFailureText("/dev/ttyUSB7", failure);
        EXPECT_NE(missing.find("/dev/ttyUSB7 does not exist"), std::string::npos) << missing;
    }
}

// The real open, as a user outside the device's group: the device is a
// pseudo-terminal given to root:dialout with mode 0660, opened by a child
// that has become nobody.
TEST_F(PortInfoTest, ARealDeviceTheUserMayNotOpenNamesItsGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the device to another user";
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    setPortInfoSource(nullptr);  // the system's
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string device = ::ptsname(master);
    ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
    ::setenv("DLV7418_COM2", device.c_str(), 1);

    int pipes[2];
    ASSERT_EQ(::pipe(pipes), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipes[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        const int status = serial::Serial_Open(2, 9600);
        const std::string text = serial::Serial_OpenProblem();
        const std::string report = std::to_string(status) + "\n" + text;
        if (::write(pipes[1], report.data(), report.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(pipes[1]);
    std::string report;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(pipes[0], buffer, sizeof buffer)) > 0) {
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipes[0]);
    int exitStatus = 0;
    ::waitpid(child, &exitStatus, 0);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0) << exitStatus;

    EXPECT_EQ(report.substr(0, report.find('\n')), std::to_string(SERIAL_ERR_OPEN_FAILED));
    for (const std::string& part : {std::string("No permission to open ") + device,
                                    std::string("\"dialout\""), std::string("log in again")}) {
        EXPECT_NE(report.find(part), std::string::npos) << part << " in: " << report;
    }
}

}  // namespace
