// The port information the program shows: the COM mapping against a fake
// port-information source, mappings written into "ports.ini", and why an
// open failed (no permission, with the group to join or the owner who alone
// may open it; busy; missing), both through the fake source and with a real
// device opened as a user who may not open it.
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

// The causes a failed open can have; each text names exactly one.
const char* const CAUSES[] = {"No permission", "is busy", "does not exist"};
// Groups a text must never tell to join.
const char* const ADMIN_GROUPS[] = {"root", "wheel", "sudo", "admin", "adm"};

// Checks one failure text: the one cause it names, what it must and must not
// say, and that it never advises joining an administrators' group.
void expectOneCause(const std::string& text, const char* cause,
                    const std::vector<std::string>& says,
                    const std::vector<std::string>& neverSays) {
    for (const char* other : CAUSES) {
        EXPECT_EQ(text.find(other) != std::string::npos, std::string(other) == cause)
            << other << " in: " << text;
    }
    for (const std::string& part : says) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
    }
    for (const std::string& part : neverSays) {
        EXPECT_EQ(text.find(part), std::string::npos) << part << " in: " << text;
    }
    for (const char* group : ADMIN_GROUPS) {
        EXPECT_EQ(text.find(std::string("adduser $USER ") + group + ")"), std::string::npos)
            << text;
    }
}

// Why an open failed, from a fake description of the device (owner, group,
// permission bits, the device a link leads to): the group is named to join
// only when it may read and write the device and is made for device access.
TEST_F(PortInfoTest, AFailedOpenSaysOneCauseFromTheDevicesAccess) {
    const std::vector<std::string> noJoin = {"Join", "adduser"};
    const std::vector<std::string> ownerOnly = {"only its owner", "udev rule", "GROUP=\"dialout\""};
    struct Case {
        const char* name;
        std::string device;
        DeviceAccess access;  // exists, readWrite, group, owner, mode, target
        OpenFailure failure;
        const char* cause;
        std::vector<std::string> says;
        std::vector<std::string> neverSays;
    };
    const Case cases[] = {
        {"serial group",
         "/dev/ttyUSB0",
         {true, false, "dialout", "root", 0660, ""},
         OpenFailure::Permission,
         "No permission",
         {"/dev/ttyUSB0", "group \"dialout\"", "sudo adduser $USER dialout", "log in again"},
         {"only its owner"}},
        {"uucp",
         "/dev/ttyACM0",
         {true, false, "uucp", "root", 0660, ""},
         OpenFailure::Permission,
         "No permission",
         {"sudo adduser $USER uucp"},
         {}},
        {"plugdev on a USB device node",
         "/dev/bus/usb/001/004",
         {true, false, "plugdev", "root", 0664, ""},
         OpenFailure::Permission,
         "No permission",
         {"sudo adduser $USER plugdev"},
         {}},
        {"the group of a tty device, reached by its by-id link",
         "/dev/serial/by-id/usb-FTDI-if00",
         {true, false, "serial", "root", 0660, "/dev/ttyUSB0"},
         OpenFailure::Permission,
         "No permission",
         {"/dev/serial/by-id/usb-FTDI-if00", "sudo adduser $USER serial"},
         {}},
        {"a pseudo-terminal made by root",
         "/dev/pts/0",
         {true, false, "root", "root", 0600, ""},
         OpenFailure::Permission,
         "No permission",
         {"/dev/pts/0", "only its owner \"root\" may open it", "udev rule"},
         {"Join", "adduser", "group \"root\""}},
        {"root's group may read and write",
         "/dev/ttyUSB0",
         {true, false, "root", "root", 0660, ""},
         OpenFailure::Permission,
         "No permission",
         ownerOnly,
         noJoin},
        {"an administrators' group",
         "/dev/ttyUSB0",
         {true, false, "sudo", "root", 0660, ""},
         OpenFailure::Permission,
         "No permission",
         ownerOnly,
         noJoin},
        {"a serial group that may only read",
         "/dev/ttyUSB0",
         {true, false, "dialout", "root", 0640, ""},
         OpenFailure::Permission,
         "No permission",
         ownerOnly,
         noJoin},
        {"a group of no name",
         "/dev/ttyUSB0",
         {true, false, "1234", "root", 0660, ""},
         OpenFailure::Permission,
         "No permission",
         ownerOnly,
         noJoin},
        {"another user's terminal group on a device that is no tty",
         "/dev/pts/3",
         {true, false, "tty", "alice", 0660, ""},
         OpenFailure::Permission,
         "No permission",
         {"only its owner \"alice\" and the group \"tty\""},
         noJoin},
        {"open to everyone, refused all the same",
         "/dev/ttyUSB0",
         {true, false, "dialout", "root", 0666, ""},
         OpenFailure::Permission,
         "No permission",
         {"every user"},
         noJoin},
        // Qt reports a port another program holds as a permission error too.
        {"held by another program",
         "/dev/ttyUSB1",
         {true, true, "dialout", "root", 0660, ""},
         OpenFailure::Permission,
         "is busy",
         {"/dev/ttyUSB1", "another program holds it"},
         {}},
        {"missing",
         "/dev/ttyUSB7",
         {},
         OpenFailure::Missing,
         "does not exist",
         {"/dev/ttyUSB7"},
         {}},
        {"gone between the failure and the look",
         "/dev/ttyUSB7",
         {},
         OpenFailure::Permission,
         "does not exist",
         {"/dev/ttyUSB7"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->devices.clear();
        if (c.access.exists) fake->devices[c.device] = c.access;
        const std::string text = openFailureText(c.device, c.failure);
        expectOneCause(text, c.cause, c.says, c.neverSays);
        EXPECT_EQ(isBusyText(text), std::string(c.cause) == "is busy") << text;
    }
}

// The real open, as a user who may not open the device: a pseudo-terminal
// given to root:dialout with mode 0660 (join "dialout"), and one left to
// root:root with mode 0600 (only its owner may; never join "root"), each
// opened by a child that has become nobody.
TEST_F(PortInfoTest, ARealDeviceTheUserMayNotOpenSaysWhoMay) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the device to another user";
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    setPortInfoSource(nullptr);  // the system's
    struct Case {
        gid_t group;
        mode_t mode;
        std::vector<std::string> says;
        std::vector<std::string> neverSays;
    };
    const Case cases[] = {
        {dialout->gr_gid, 0660, {"group \"dialout\"", "log in again"}, {"only its owner"}},
        {0, 0600, {"only its owner \"root\"", "udev rule"}, {"Join", "adduser"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const std::string device = ::ptsname(master);
        ASSERT_EQ(::chown(device.c_str(), 0, c.group), 0);
        ASSERT_EQ(::chmod(device.c_str(), c.mode), 0);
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

        const std::size_t end = report.find('\n');
        EXPECT_EQ(report.substr(0, end), std::to_string(SERIAL_ERR_OPEN_FAILED));
        std::vector<std::string> says = c.says;
        says.push_back("No permission to open " + device);
        expectOneCause(report.substr(end + 1), "No permission", says, c.neverSays);
    }
}

}  // namespace
