// The check of this PC against fake trees (a /sys, /proc, /run, /etc and
// /dev of files and links): each pitfall of USB-serial adapters found and
// its remedy named, and a PC without them said to be clean.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hv7418/transport/host_check.h"

using namespace hv7418::host;
namespace fs = std::filesystem;

namespace {

// A PC as files below a temporary root.
class FakeHost {
  public:
    // The folder name holds the pid, the test's name and a counter, so several fake hosts in one
    // test (one per table row) and test binaries running at once never share a tree. Any leftover
    // tree of the same name is removed first. The tty class and proc folders exist from the start
    // so that scans find empty folders rather than missing ones.
    FakeHost() {
        root_ = fs::temp_directory_path() /
                ("dlv7418-host-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                 std::to_string(++serial_));
        fs::remove_all(root_);
        fs::create_directories(root_ / "sys/class/tty");
        fs::create_directories(root_ / "proc");
        // The group the fake devices get: a file created by this process has
        // its group; as root any group can be given.
        deviceGid = ::getegid();
        // As root, getegid would be 0, the gid of "root" in the group file, so another gid is used
        // so that dialout's gid differs.
        if (::geteuid() == 0) deviceGid = 4242;
        // By default dialout holds the devices' gid and lists only bob, so alice is not a member
        // unless a test adds her.
        groupFile = "root:x:0:\ndialout:x:" + std::to_string(deviceGid) + ":bob\n";
    }
    // Removes the whole fake tree.
    ~FakeHost() { fs::remove_all(root_); }

    std::string root() const { return root_.string(); }

    // Creates any missing parent folders. Binary mode writes the text as is.
    void file(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path, std::ios::binary) << text;
    }
    // The target is stored verbatim, so a relative target resolves from the link's own folder, as
    // the links in /sys do.
    void link(const std::string& path, const std::string& target) {
        fs::create_directories((root_ / path).parent_path());
        fs::create_symlink(target, root_ / path);
    }
    // A USB adapter laid out as the kernel does: the tty below its port
    // device (ttyUSB: the usb-serial port below the interface; ttyACM: the
    // interface itself), the vendor and product on the USB device.
    void adapter(const std::string& name, const std::string& vendor, const std::string& product,
                 const std::string& driver, const std::string& number, int latencyMs = -1) {
        // Each adapter gets its own USB device folder: the first is sys/devices/usb1/1-1 with the
        // interface 1-1:1.0 below it, the second is 1-2, and so on.
        const std::string usb = "sys/devices/usb1/1-" + std::to_string(++ports_);
        const std::string interface = usb + "/" + usb.substr(usb.rfind('/') + 1) + ":1.0";
        file(usb + "/idVendor", vendor + "\n");
        file(usb + "/idProduct", product + "\n");
        // rfind with position 0 is a starts-with test. A ttyACM tty sits on the interface itself,
        // while a ttyUSB tty gets a port folder of its own name below the interface.
        const bool acm = name.rfind("ttyACM", 0) == 0;
        const std::string port = acm ? interface : interface + "/" + name;
        // The dev file holds the number given by the caller, followed by a newline.
        file(port + "/tty/" + name + "/dev", number + "\n");
        // From port/tty/name, going up three levels reaches the port's parent, so the link
        // resolves to the port folder itself.
        link(port + "/tty/" + name + "/device", "../../../" + fs::path(port).filename().string());
        // The target folder is never created, so only the link's text carries the driver name.
        link(port + "/driver", "../../bus/drivers/" + driver);
        // From sys/class/tty, going up three levels reaches the fake root, so the link points into
        // the device tree, as the kernel's class links do.
        link("sys/class/tty/" + name, "../../../" + port + "/tty/" + name);
        // A latency timer is given only when asked for, and it also lists the port under
        // sys/bus/usb-serial/devices, going up four levels from there to the root.
        if (latencyMs >= 0) {
            file(port + "/latency_timer", std::to_string(latencyMs) + "\n");
            link("sys/bus/usb-serial/devices/" + name, "../../../../" + port);
        }
        // Every adapter gets a /dev node with mode 0660. Tests that need another mode call
        // device() again afterward.
        device(name, 0660);
    }
    // Type 0 makes a port with no /dev node, which the phantom test counts as listed by the kernel
    // without hardware.
    void builtIn(const std::string& name, int type) {
        file("sys/class/tty/" + name + "/type", std::to_string(type) + "\n");
        if (type != 0) device(name, 0660);
    }
    void device(const std::string& name, unsigned mode) {
        const fs::path path = root_ / "dev" / name;
        fs::create_directories(path.parent_path());
        // Opening with ofstream creates the file or empties it, so calling device() again for an
        // existing node only changes its mode.
        std::ofstream(path).close();
        ::chmod(path.c_str(), mode);
        // Only root can give the node another group. Otherwise the node keeps the process's group,
        // which equals deviceGid.
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(path.c_str(), 0, deviceGid), 0);
        }
    }
    // A process is a comm file with its name and an fd folder whose links, numbered from 3, point
    // at the files it holds open. A process given no files still gets the empty fd folder.
    void process(int pid, const std::string& name, const std::vector<std::string>& open = {}) {
        file("proc/" + std::to_string(pid) + "/comm", name + "\n");
        fs::create_directories(root_ / "proc" / std::to_string(pid) / "fd");
        int fd = 3;
        for (const std::string& target : open) {
            link("proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd++), target);
        }
    }
    // The rule the package ships, installed in that folder.
    void packageRule(const std::string& folder = "usr/lib/udev/rules.d") {
        std::ifstream in(std::string(DLV_SOURCE_DIR) + "/data/" + PACKAGE_RULE_NAME);
        EXPECT_TRUE(in.good());
        file(folder + "/" + PACKAGE_RULE_NAME, std::string(std::istreambuf_iterator<char>(in), {}));
    }

    // The group and password files are written at check time, so a test may change groupFile after
    // building the host. The 99 passed here is the pid that the held-port test treats as this
    // process.
    std::vector<Finding> check(const Identity& who) {
        file("etc/group", groupFile);
        file("etc/passwd", passwdFile);
        return checkHost(HostView{root(), who, 99});
    }

    unsigned deviceGid = 0;
    std::string groupFile;
    std::string passwdFile = "alice:x:4321:4321::/home/alice:/bin/sh\n";

  private:
    fs::path root_;
    int ports_ = 0;
    static inline int serial_ = 0;
};

// Alice's only group is her own 4321, which matches passwdFile. She is in dialout only if a test
// adds deviceGid.
const Identity ALICE{4321, "alice", {4321}};

// Keeps the findings of one topic in their original order.
std::vector<Finding> about(const std::vector<Finding>& all, const std::string& topic) {
    std::vector<Finding> result;
    for (const Finding& f : all) {
        if (f.topic == topic) result.push_back(f);
    }
    return result;
}

// Comparing names rather than enum values makes a failure print a readable verdict.
const char* verdictName(Verdict v) {
    return v == Verdict::Problem ? "problem" : v == Verdict::Advice ? "advice" : "ok";
}

// One finding of the topic, with its verdict and the words it must hold.
void expectOne(const std::vector<Finding>& all, const std::string& topic, Verdict verdict,
               const std::vector<std::string>& textParts,
               const std::vector<std::string>& remedyParts = {}) {
    const std::vector<Finding> found = about(all, topic);
    ASSERT_EQ(found.size(), 1u) << topic;
    const Finding& f = found.front();
    EXPECT_STREQ(verdictName(f.verdict), verdictName(verdict)) << f.text;
    for (const std::string& part : textParts) {
        EXPECT_NE(f.text.find(part), std::string::npos) << part << " in: " << f.text;
    }
    for (const std::string& part : remedyParts) {
        EXPECT_NE(f.remedy.find(part), std::string::npos) << part << " in: " << f.remedy;
    }
    if (remedyParts.empty()) {
        EXPECT_EQ(f.remedy, "") << f.text;
    }
}

TEST(HostCheck, APcWithoutAdaptersOrModemManagerIsClean) {
    FakeHost pc;
    pc.builtIn("ttyS0", 4);
    pc.process(1, "init");
    Identity alice = ALICE;
    // Adding the devices' group to alice's groups makes the group finding come out ok.
    alice.gids.push_back(pc.deviceGid);
    const std::vector<Finding> all = pc.check(alice);

    EXPECT_FALSE(anyProblem(all));
    const std::vector<Finding> adapters = about(all, "adapter");
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].text, "built-in serial port /dev/ttyS0");
    EXPECT_EQ(adapters[1].text, "no USB-serial adapter is plugged in (no ttyUSB or ttyACM port)");
    expectOne(all, "ModemManager", Verdict::Ok, {"ModemManager is not running"});
    expectOne(all, "brltty", Verdict::Ok, {"brltty is not installed"});
    expectOne(all, "group", Verdict::Ok, {"alice may open /dev/ttyS0 (group dialout)"});
    expectOne(all, "held", Verdict::Ok, {"no other program holds /dev/ttyS0"});
    EXPECT_TRUE(about(all, "latency").empty());
    EXPECT_TRUE(about(all, "phantom").empty());
    // The first finding overall is the built-in port, and findingLine puts the verdict in brackets
    // before the text.
    EXPECT_EQ(findingLine(all.front()), "[ok] built-in serial port /dev/ttyS0");
}

TEST(HostCheck, AdaptersAreNamedByTheirUsbIdsAndDrivers) {
    FakeHost pc;
    // The adapters are plugged in as USB0, USB1, ACM0, but the expected rows come sorted by device
    // path with ttyACM0 first. The vendor given as "1A86" comes back in lower case.
    pc.adapter("ttyUSB0", "0403", "6001", "ftdi_sio", "188:0");
    pc.adapter("ttyUSB1", "1A86", "7523", "ch341-uart", "188:1");
    pc.adapter("ttyACM0", "2341", "0043", "cdc_acm", "166:0");
    const std::vector<SerialDevice> devices = serialDevices(pc.root());
    ASSERT_EQ(devices.size(), 3u);
    struct Row {
        const char* device;
        const char* model;
        const char* vendor;
        const char* product;
        const char* driver;
        const char* number;
    };
    // The model column names FTDI and CH340 from their ids, while the ACM adapter's model is its
    // driver's name.
    const Row rows[] = {{"/dev/ttyACM0", "cdc_acm", "2341", "0043", "cdc_acm", "166:0"},
                        {"/dev/ttyUSB0", "FTDI", "0403", "6001", "ftdi_sio", "188:0"},
                        {"/dev/ttyUSB1", "CH340", "1a86", "7523", "ch341-uart", "188:1"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].device);
        EXPECT_TRUE(devices[i].usb);
        EXPECT_EQ(devices[i].device, rows[i].device);
        EXPECT_EQ(devices[i].model(), rows[i].model);
        EXPECT_EQ(devices[i].vendorId, rows[i].vendor);
        EXPECT_EQ(devices[i].productId, rows[i].product);
        EXPECT_EQ(devices[i].driver, rows[i].driver);
        EXPECT_EQ(devices[i].number, rows[i].number);
    }
    const std::vector<Finding> adapters = about(pc.check(ALICE), "adapter");
    ASSERT_EQ(adapters.size(), 3u);
    // Index 1 is ttyUSB0 because the adapter findings follow the same path order.
    EXPECT_EQ(adapters[1].text,
              "USB-serial adapter /dev/ttyUSB0: FTDI (USB id 0403:6001, driver ftdi_sio)");
}

TEST(HostCheck, TheUsersGroupAndAPendingLogin) {
    struct Row {
        const char* label;
        bool inProcess;       // the group is among the process's groups
        const char* members;  // dialout's member list in /etc/group
        unsigned mode;        // of the device; 0: no adapter plugged in
        Verdict verdict;
        const char* text;
        const char* remedy;
    };
    const Row rows[] = {
        {"member", true, "", 0660, Verdict::Ok, "alice may open /dev/ttyUSB0 (group dialout)", ""},
        {"not a member", false, "bob", 0660, Verdict::Problem,
         "alice is not in the group dialout, which /dev/ttyUSB0 belongs to",
         "sudo usermod -aG dialout alice, then log out and in again"},
        {"added, login pending", false, "bob,alice", 0660, Verdict::Problem,
         "alice was added to the group dialout, which /dev/ttyUSB0 belongs to, but this login "
         "began before",
         "log out and in again"},
        {"open to all", false, "", 0666, Verdict::Ok, "alice may open /dev/ttyUSB0", ""},
        {"no adapter, not a member", false, "", 0, Verdict::Problem,
         "alice is not in the group dialout, which serial ports belong to here",
         "sudo usermod -aG dialout alice"},
        {"no adapter, pending", false, "alice", 0, Verdict::Problem,
         "alice was added to the group dialout, which serial ports belong to here",
         "log out and in again"},
        {"no adapter, member", true, "", 0, Verdict::Ok,
         "alice is in the group dialout, which serial ports belong to here", ""},
        // A built-in port of the group adapters get speaks for them.
        {"built-in port only, not a member", false, "", 0660, Verdict::Problem,
         "alice is not in the group dialout, which /dev/ttyS0 belongs to",
         "sudo usermod -aG dialout alice"},
    };
    // Every row gets a new host. Rows whose label starts with "built-in" get a ttyS0 port instead
    // of an adapter, and mode 0 leaves the host with no port at all.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeHost pc;
        const bool builtIn = std::string(row.label).rfind("built-in", 0) == 0;
        if (row.mode != 0 && builtIn) {
            pc.builtIn("ttyS0", 4);
        } else if (row.mode != 0) {
            pc.adapter("ttyUSB0", "0403", "6001", "ftdi_sio", "188:0");
            // Called after adapter(), this replaces its default mode 0660 with the row's mode.
            pc.device("ttyUSB0", row.mode);
        }
        // The member list decides the pending-login cases: listed in /etc/group but missing from
        // the process's groups.
        pc.groupFile =
            "root:x:0:\ndialout:x:" + std::to_string(pc.deviceGid) + ":" + row.members + "\n";
        Identity alice = ALICE;
        if (row.inProcess) alice.gids.push_back(pc.deviceGid);
        // An empty remedy string in a row means the finding must have no remedy.
        expectOne(pc.check(alice), "group", row.verdict, {row.text},
                  *row.remedy != '\0' ? std::vector<std::string>{row.remedy}
                                      : std::vector<std::string>{});
    }
}

// A built-in port of another group is advice; the group adapters get is
// what stands in the way.
TEST(HostCheck, ABuiltInPortOfAnotherGroupIsAdvice) {
    FakeHost pc;
    pc.builtIn("ttyS0", 4);
    // The built-in port's gid belongs to uucp, while dialout gets another gid that no device here
    // has.
    pc.groupFile = "uucp:x:" + std::to_string(pc.deviceGid) +
                   ":\ndialout:x:" + std::to_string(pc.deviceGid + 1) + ":\n";
    const std::vector<Finding> group = about(pc.check(ALICE), "group");
    ASSERT_EQ(group.size(), 2u);
    // A port of a group other than the one adapters get is only advice, and the remedy explains
    // why logging in again is needed.
    EXPECT_EQ(findingLine(group[0]),
              "[advice] alice is not in the group uucp, which /dev/ttyS0 belongs to. Remedy: sudo "
              "usermod -aG uucp alice, then log out and in again (the new group counts from the "
              "next login)");
    // The second group finding is about dialout, the group that adapters get, and a missing
    // membership there is a problem even with no adapter plugged in.
    EXPECT_EQ(group[1].verdict, Verdict::Problem);
    EXPECT_EQ(group[1].text,
              "alice is not in the group dialout, which serial ports belong to here: an adapter "
              "plugged in could not be opened");
}

TEST(HostCheck, TheGroupIsTheOneThisSystemUsesAndRootNeedsNone) {
    FakeHost arch;
    // This group file has no dialout line, so the finding and its remedy name uucp.
    arch.groupFile = "root:x:0:\nuucp:x:14:\n";
    expectOne(arch.check(ALICE), "group", Verdict::Problem, {"not in the group uucp"},
              {"sudo usermod -aG uucp alice"});

    FakeHost pc;
    pc.adapter("ttyUSB0", "0403", "6001", "ftdi_sio", "188:0");
    pc.device("ttyUSB0", 0600);
    // A mode of 0600 keeps everyone but root out, yet uid 0 counts as ok without any group.
    expectOne(pc.check(Identity{0, "root", {0}}), "group", Verdict::Ok, {"running as root"});
}

// A device only root may open: joining its group (root) is never advised.
TEST(HostCheck, APortOfTheGroupRootIsNotSolvedByJoiningIt) {
    // Only root can give the fake node the group root. deviceGid is set to 0 before adapter() so
    // that its chown uses it.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the fake device the group root";
    FakeHost pc;
    pc.deviceGid = 0;
    pc.adapter("ttyUSB0", "0403", "6001", "ftdi_sio", "188:0");
    pc.device("ttyUSB0", 0600);
    const std::vector<Finding> all = pc.check(ALICE);
    expectOne(all, "group", Verdict::Problem,
              {"only root may open /dev/ttyUSB0 (group root, mode 0600)"},
              {"udev rule", "joining the group root is no remedy"});
    // Asserted separately, because expectOne checks only that the listed parts are present.
    EXPECT_EQ(about(all, "group").front().remedy.find("usermod"), std::string::npos);
}

TEST(HostCheck, ModemManagerMustBeToldToLeaveTheAdapterAlone) {
    struct Row {
        const char* label;
        const char* vendor;
        const char* product;
        bool ignoredInUdev;  // the udev database has ID_MM_DEVICE_IGNORE=1 for the port
        const char* rule;    // where the package's rule is, or "" (none)
        bool running;
        Verdict verdict;
        const char* text;
        std::vector<std::string> remedy;
    };
    const Row rows[] = {
        {"not running",
         "0403",
         "6001",
         false,
         "",
         false,
         Verdict::Ok,
         "ModemManager is not running",
         {}},
        {"told",
         "0403",
         "6001",
         true,
         "",
         true,
         Verdict::Ok,
         "ModemManager (pid 812) runs and is told to leave /dev/ttyUSB0 alone",
         {}},
        {"no rule",
         "10c4",
         "ea60",
         false,
         "",
         true,
         Verdict::Problem,
         "ModemManager (pid 812) runs and is not told to leave /dev/ttyUSB0 alone: it may send AT "
         "commands",
         {"install this program's package", "60-dlv7418-serial.rules", "plug the adapter in again",
          "sudo systemctl disable --now ModemManager"}},
        {"rule installed after the plug",
         "067b",
         "2303",
         false,
         "usr/lib/udev/rules.d",
         true,
         Verdict::Problem,
         "not told to leave /dev/ttyUSB0 alone",
         {"plug the adapter in again", "/usr/lib/udev/rules.d/60-dlv7418-serial.rules"}},
        {"rule masked",
         "067b",
         "2303",
         false,
         "etc-masked",
         true,
         Verdict::Problem,
         "not told to leave",
         {"install this program's package"}},
        {"adapter the rule does not know",
         "1234",
         "5678",
         false,
         "lib/udev/rules.d",
         true,
         Verdict::Problem,
         "not told to leave",
         {"ATTRS{idVendor}==\"1234\", ATTRS{idProduct}==\"5678\", "
          "ENV{ID_MM_DEVICE_IGNORE}=\"1\""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeHost pc;
        // All rows use the driver usbserial, so the outcome depends only on the ids, the udev
        // data, the rule and the process.
        pc.adapter("ttyUSB0", row.vendor, row.product, "usbserial", "188:0");
        // The udev database entry is named "c" followed by the adapter's number, so it belongs to
        // this port.
        if (row.ignoredInUdev) pc.file("run/udev/data/c188:0", "E:ID_MM_DEVICE_IGNORE=1\n");
        // "etc-masked" installs the rule in its default folder and then masks it with a link from
        // /etc to /dev/null.
        if (std::string(row.rule) == "etc-masked") {
            pc.packageRule();
            pc.link(std::string("etc/udev/rules.d/") + PACKAGE_RULE_NAME, "/dev/null");
        } else if (*row.rule != '\0') {
            pc.packageRule(row.rule);
        }
        // A process with the comm name ModemManager is what makes it count as running.
        if (row.running) pc.process(812, "ModemManager");
        expectOne(pc.check(ALICE), "ModemManager", row.verdict, {row.text}, row.remedy);
    }

    // The package's own rule covers the common adapters (FTDI, CH340, CP210x,
    // PL2303) and no other.
    const struct {
        const char* vendor;
        const char* product;
        bool covered;
    } adapters[] = {{"0403", "6001", true},  {"0403", "6015", true}, {"1a86", "7523", true},
                    {"10c4", "ea60", true},  {"067b", "2303", true}, {"067b", "23a3", true},
                    {"2341", "0043", false}, {"0403", "1234", false}};
    // For an adapter the installed rule covers, the remedy starts by asking to plug it in again,
    // since the rule takes effect at the next plug. For the others it starts some other way.
    for (const auto& adapter : adapters) {
        SCOPED_TRACE(std::string(adapter.vendor) + ":" + adapter.product);
        FakeHost pc;
        pc.adapter("ttyUSB0", adapter.vendor, adapter.product, "usbserial", "188:0");
        pc.packageRule();
        pc.process(812, "ModemManager");
        const std::vector<Finding> found = about(pc.check(ALICE), "ModemManager");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].remedy.rfind("plug the adapter in again", 0) == 0, adapter.covered)
            << found[0].remedy;
    }

    // No adapter yet: the rule keeps the next one safe, or its lack is advice.
    FakeHost ruled;
    ruled.process(812, "ModemManager");
    ruled.packageRule();
    expectOne(ruled.check(ALICE), "ModemManager", Verdict::Ok,
              {"the udev rule /usr/lib/udev/rules.d/60-dlv7418-serial.rules tells it"});
    FakeHost bare;
    bare.process(812, "ModemManager");
    expectOne(bare.check(ALICE), "ModemManager", Verdict::Advice,
              {"may send AT commands to an adapter plugged in"}, {"60-dlv7418-serial.rules"});
}

TEST(HostCheck, BrlttyRulesThatClaimAdaptersStandInTheWay) {
    // The first two rules claim CH340 and CP210x in two different ways. The last line is a comment
    // naming an FTDI id, and it must not count, which is why FTDI is missing from the expected
    // text.
    const std::string claiming =
        "# Device: 1A86:7523\n"
        "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", GOTO=\"brltty_run\"\n"
        "# Device: 10C4:EA60\n"
        "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", "
        "GOTO=\"brltty_run\"\n"
        "# ENV{PRODUCT}==\"403/6001/*\" is a comment\n";
    struct Row {
        const char* label;
        bool binary;
        const char* rule;  // text of 85-brltty.rules in /usr/lib/udev/rules.d, or null
        bool masked;       // /etc/udev/rules.d/85-brltty.rules -> /dev/null
        Verdict verdict;
        const char* text;
        std::vector<std::string> remedy;
    };
    const Row rows[] = {
        {"absent", false, nullptr, false, Verdict::Ok, "brltty is not installed", {}},
        {"claims",
         true,
         claiming.c_str(),
         false,
         Verdict::Problem,
         "brltty's udev rules (/usr/lib/udev/rules.d/85-brltty.rules) claim USB-serial adapters "
         "as braille displays (CH340 1a86:7523, CP210x 10c4:ea60): such an adapter's port "
         "vanishes",
         {"sudo apt remove brltty", "sudo ln -s /dev/null /etc/udev/rules.d/85-brltty.rules",
          "plug the adapter in again"}},
        {"masked",
         true,
         claiming.c_str(),
         true,
         Verdict::Ok,
         "brltty is installed, its udev rules are not in force",
         {}},
        {"claims none",
         true,
         "ENV{PRODUCT}==\"1c71/c004/*\", GOTO=\"brltty_run\"\n",
         false,
         Verdict::Ok,
         "claim none of the common USB-serial adapters",
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeHost pc;
        // The binary's presence is what makes brltty count as installed.
        if (row.binary) pc.file("usr/bin/brltty", "");
        if (row.rule != nullptr) pc.file("usr/lib/udev/rules.d/85-brltty.rules", row.rule);
        // A link from /etc to /dev/null masks the packaged rule, which turns a claiming rule into
        // an ok finding.
        if (row.masked) pc.link("etc/udev/rules.d/85-brltty.rules", "/dev/null");
        expectOne(pc.check(ALICE), "brltty", row.verdict, {row.text}, row.remedy);
    }
}

TEST(HostCheck, AnFtdiLatencyTimerAboveOneMillisecondIsAdvice) {
    FakeHost pc;
    // Latency 16 gives advice and latency 1 gives ok. The CP210x port has no latency timer and
    // gets no finding, which leaves two findings, in device order.
    pc.adapter("ttyUSB0", "0403", "6001", "ftdi_sio", "188:0", 16);
    pc.adapter("ttyUSB1", "0403", "6014", "ftdi_sio", "188:1", 1);
    pc.adapter("ttyUSB2", "10c4", "ea60", "cp210x", "188:2");  // no latency timer
    const std::vector<Finding> found = about(pc.check(ALICE), "latency");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].verdict, Verdict::Advice);
    EXPECT_NE(found[0].text.find("/dev/ttyUSB0 holds received bytes up to 16 ms"),
              std::string::npos)
        << found[0].text;
    for (const char* part :
         {"60-dlv7418-serial.rules",
          "echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer"}) {
        EXPECT_NE(found[0].remedy.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(found[1].verdict, Verdict::Ok);
    EXPECT_NE(found[1].text.find("/dev/ttyUSB1 passes received bytes on after 1 ms"),
              std::string::npos)
        << found[1].text;
}

TEST(HostCheck, PhantomPortsAreCountedAndLeftOut) {
    FakeHost pc;
    pc.builtIn("ttyS0", 4);
    // ttyS0 and ttyS3 are real, and the other 30 of ttyS1 to ttyS31 have type 0.
    for (int n = 1; n < 32; ++n) pc.builtIn("ttyS" + std::to_string(n), n == 3 ? 4 : 0);

    const std::vector<std::string> phantoms = phantomPorts(pc.root());
    // The expected order is numeric: ttyS4 follows ttyS2 and ttyS31 comes last, where a plain
    // string sort would put ttyS10 after ttyS1.
    ASSERT_EQ(phantoms.size(), 30u);
    EXPECT_EQ(phantoms.front(), "/dev/ttyS1");
    EXPECT_EQ(phantoms[2], "/dev/ttyS4");
    EXPECT_EQ(phantoms.back(), "/dev/ttyS31");
    const std::vector<SerialDevice> devices = serialDevices(pc.root());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].device, "/dev/ttyS0");
    EXPECT_EQ(devices[1].device, "/dev/ttyS3");
    // A run of consecutive phantom ports is shortened to a range, here ttyS4..ttyS31.
    expectOne(pc.check(ALICE), "phantom", Verdict::Ok,
              {"30 phantom serial ports skipped (ttyS1, ttyS2, ttyS4..ttyS31: listed by the "
               "kernel, no hardware behind them)"});
    // One port gives the singular wording, and an empty list gives an empty string.
    EXPECT_EQ(phantomSummary({"/dev/ttyS5"}),
              "1 phantom serial port skipped (ttyS5: listed by the kernel, no hardware behind "
              "it)");
    EXPECT_EQ(phantomSummary({}), "");
}

TEST(HostCheck, APortHeldByAnotherProgramNamesIt) {
    FakeHost pc;
    pc.adapter("ttyUSB0", "0403", "6001", "ftdi_sio", "188:0");
    pc.adapter("ttyUSB1", "0403", "6001", "ftdi_sio", "188:1");
    pc.adapter("ttyUSB2", "0403", "6001", "ftdi_sio", "188:2");
    pc.builtIn("ttyS0", 4);
    // minicom holds ttyUSB0 through two descriptors, yet it is named only once.
    pc.process(4242, "minicom", {"/dev/pts/3", "/dev/ttyUSB0", "/dev/ttyUSB0"});
    // Alice's own process holding ttyUSB1 is not counted, so that port comes out ok.
    pc.process(99, "dlv7418-cli", {"/dev/ttyUSB1"});  // this process
    pc.process(777, "cu");                            // holds ttyUSB2 by its lock file only
    // The lock file names pid 777, padded with spaces, which ties ttyUSB2 to cu without any open
    // descriptor.
    pc.file("run/lock/LCK..ttyUSB2", "       777\n");
    pc.process(1, "agetty", {"/dev/ttyS0"});
    const std::vector<Finding> held = about(pc.check(ALICE), "held");
    // One finding per port, in path order. A built-in port held by another program is only advice,
    // while a held adapter is a problem.
    ASSERT_EQ(held.size(), 4u);
    EXPECT_EQ(findingLine(held[0]),
              "[advice] /dev/ttyS0 is held by agetty (pid 1). Remedy: end that program or let it "
              "close the port, or use another port");
    EXPECT_EQ(held[1].verdict, Verdict::Problem);
    EXPECT_EQ(held[1].text, "/dev/ttyUSB0 is held by minicom (pid 4242)");
    EXPECT_EQ(held[2].verdict, Verdict::Ok);
    EXPECT_EQ(held[2].text, "no other program holds /dev/ttyUSB1");
    EXPECT_EQ(held[3].verdict, Verdict::Problem);
    EXPECT_EQ(held[3].text, "/dev/ttyUSB2 is held by cu (pid 777)");
}

TEST(HostCheck, ARuleIsInForceFromTheFirstFolderThatHasItUnlessMasked) {
    FakeHost pc;
    // With no rule anywhere there is nothing in force. The path returned is the one on the host,
    // without the fake root.
    EXPECT_EQ(activeRule(pc.root(), PACKAGE_RULE_NAME), "");
    pc.packageRule("lib/udev/rules.d");
    EXPECT_EQ(activeRule(pc.root(), PACKAGE_RULE_NAME),
              "/lib/udev/rules.d/60-dlv7418-serial.rules");
    // Once both folders have the rule, the copy under /usr/lib is the one in force.
    pc.packageRule("usr/lib/udev/rules.d");
    EXPECT_EQ(activeRule(pc.root(), PACKAGE_RULE_NAME),
              "/usr/lib/udev/rules.d/60-dlv7418-serial.rules");
    // An empty file in /etc masks the rule just as a /dev/null link does.
    pc.file(std::string("etc/udev/rules.d/") + PACKAGE_RULE_NAME, "");  // an empty file masks it
    EXPECT_EQ(activeRule(pc.root(), PACKAGE_RULE_NAME), "");
}

}  // namespace
