// What the configuration and backup files meet besides a plain regular file:
// a FIFO, a device or a socket named as input or output, temporaries a
// killed save left behind, a file system without room, a write that fails in
// the middle of a backup, and records with fields the meter would refuse.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "config/config_files.h"
#include "config/config_record.h"
#include "file_size_limit.h"
#include "files_fixture.h"
#include "platform/file_names.h"

namespace {

using dlvtest::ReadBytes;
using dlvtest::SendableConfig;
using dlvtest::WriteBytes;

std::string Image(const dlv::DeviceConfig& c) {
    const auto img = dlv::EncodeConfigRecord(c);
    return std::string(reinterpret_cast<const char*>(img.data()), img.size());
}

// The file type at path, links not followed.
mode_t TypeAt(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

bool MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path.c_str());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

void Age(const std::string& path, int seconds) {
    const time_t then = std::time(nullptr) - seconds;
    const utimbuf times{then, then};
    ::utime(path.c_str(), &times);
}

class SpecialFilesTest : public dlvtest::ConfigFilesFixture {
  protected:
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            out.insert(entry.path().filename().string());
        return out;
    }
    std::string lastMessage() const {
        const auto messages = ui.s.ofKind("message");
        return messages.empty() ? std::string() : messages.back().text;
    }
};

// An output path that names a device or a FIFO is what the person wants
// written to: written into, or refused with the reason, and never replaced
// by a regular file; no temporary is left beside it.
TEST_F(SpecialFilesTest, AnOutputThatIsNoRegularFileIsWrittenIntoOrRefusedNeverReplaced) {
    struct Row {
        const char* name;
        std::function<bool(const std::string&)> make;
        int result;
        std::string says;  // the message after the path; empty: none
        bool needsRoot = false;
    };
    int reader = -1;
    const Row rows[] = {
        {"read-fifo",
         [&](const std::string& p) {
             if (::mkfifo(p.c_str(), 0600) != 0) return false;
             reader = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
             return reader >= 0;
         },
         1, ""},
        {"unread-fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, -1,
         " (no program reads from the FIFO)"},
        {"null-link", [](const std::string& p) { return ::symlink("/dev/null", p.c_str()) == 0; },
         1, ""},
        {"full-link", [](const std::string& p) { return ::symlink("/dev/full", p.c_str()) == 0; },
         -1, " (No space left on device)"},
        {"full-node",
         [](const std::string& p) {
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
         },
         -1, " (No space left on device)", true},
        {"socket", MakeSocket, -1, " (it is a socket, not a regular file)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && ::geteuid() != 0) continue;  // mknod needs root
        const std::string target = path(row.name);
        ASSERT_TRUE(row.make(target));
        const mode_t type = TypeAt(target);
        const auto before = names();
        ui.s.shown.clear();
        EXPECT_EQ(dlv::SaveConfigFileTo(ui, SendableConfig(), target), row.result);
        EXPECT_EQ(TypeAt(target), type);  // still the FIFO, link, device or socket
        EXPECT_EQ(names(), before);       // and nothing beside it
        if (row.says.empty()) {
            EXPECT_TRUE(ui.s.ofKind("message").empty()) << lastMessage();
        } else {
            const std::string verb =
                row.says.find("No space") != std::string::npos ? "write" : "open";
            EXPECT_EQ(lastMessage(), "Can not " + verb + " File : " + target + row.says);
        }
    }
    // What went into the FIFO is the whole image.
    char received[dlv::CONFIG_RECORD_SIZE + 1];
    EXPECT_EQ(::read(reader, received, sizeof received),
              static_cast<ssize_t>(dlv::CONFIG_RECORD_SIZE));
    ::close(reader);
    if (::geteuid() != 0) GTEST_SKIP() << "the device node row needs root";
}

// A FIFO, a device or a folder given as the file to load is refused at once
// (a FIFO no program writes to would hold the load for ever); nothing is sent.
TEST_F(SpecialFilesTest, AnInputThatIsNoRegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(path("f").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("zero").c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(path("dir")));
    const std::pair<const char*, const char*> inputs[] = {
        {"f", "a FIFO"}, {"zero", "a character device"}, {"dir", "a folder"}};
    for (const auto& [name, kind] : inputs) {
        SCOPED_TRACE(name);
        const std::string input = path(name);
        EXPECT_EQ(dlv::LoadConfigFileToSend(ui, config, input), -1);
        EXPECT_EQ(lastMessage(), "The File " + input + " is no regular file: it is " + kind +
                                     ".\nNothing was loaded.");
        auto c = context();
        EXPECT_EQ(dlv::LoadBackupFileFrom(c, input), -1);
        EXPECT_EQ(lastMessage(), "The File " + input + " is no regular file: it is " + kind +
                                     ".\nNothing was transmitted into the device.");
    }
    EXPECT_TRUE(meter->lines.empty());
}

// Temporaries of saves that were killed are cleared at the next save into
// their folder; one a running save holds (locked), a fresh one, and every
// file not of the pattern stay.
TEST_F(SpecialFilesTest, StaleTemporariesGoAtTheNextSaveIntoTheirFolder) {
    const char* const stale[] = {"a.cfg.0123abcd.tmp", "b.bak.89abcdef.tmp", ".x.00000000.tmp"};
    const char* const kept[] = {"held.bak.0000ffff.tmp",  "fresh.cfg.12345678.tmp", "notes.tmp",
                                "c.cfg.0123ABCD.tmp",     "d.cfg.1234567.tmp",      ".0123abcd.tmp",
                                "e.cfg.0123abcd.tmp.keep"};
    for (const char* name : stale) WriteBytes(path(name), std::string(7800, 's'));
    for (const char* name : kept) WriteBytes(path(name), "k");
    for (const char* name : stale) Age(path(name), 600);
    for (const char* name : kept)
        if (std::string(name) != "fresh.cfg.12345678.tmp") Age(path(name), 600);
    ASSERT_TRUE(std::filesystem::create_directory(path("dir.cfg.0123abcd.tmp")));
    const int held = ::open(path("held.bak.0000ffff.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // a save of another program, running

    ASSERT_EQ(dlv::SaveConfigFileTo(ui, SendableConfig(), path("new.cfg")), 1);
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert({"dir.cfg.0123abcd.tmp", "new.cfg"});
    EXPECT_EQ(names(), expected);
    ::close(held);
}

// A backup whose file stops taking records ends at once (not after the
// whole transfer) and says what failed; the earlier file stays.
TEST_F(SpecialFilesTest, ABackupStopsAtTheFirstRecordThatCannotBeWritten) {
    WriteBytes(path("b.bak"), "earlier");
    auto c = context();
    int result = 0;
    {
        dlvtest::FileSizeLimit cap(5 * dlv::CONFIG_RECORD_SIZE + 100);
        ASSERT_TRUE(cap.active());
        result = dlv::CreateBackupFileAt(c, path("b.bak"));
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(meter->linesStartingWith("*RCL").back(), "*RCL 5");
    EXPECT_EQ(ReadBytes(path("b.bak")), "earlier");
    EXPECT_EQ(names(), std::set<std::string>{"b.bak"});
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error-Message :");
    EXPECT_EQ(messages[0].text, "Can not write File : " + path("b.bak") +
                                    " (File too large) at Store Number 5. No backup file was "
                                    "written.");
    EXPECT_FALSE(ui.s.progressVisible);
}

// A file system without room for a backup, as the system tells it, is found
// before anything is sent. (A small file system of its own needs root.)
TEST_F(SpecialFilesTest, ABackupWithoutRoomIsRefusedBeforeTheTransfer) {
    const std::string small = path("small");
    ASSERT_TRUE(std::filesystem::create_directory(small));
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs of our own here (needs root): " << std::strerror(errno);
    auto c = context();
    const int result = dlv::CreateBackupFileAt(c, small + "/b.bak");
    const bool roomyEnough = dlv::CheckSaveTarget(ui, small + "/c.cfg", 3900);
    const auto entries = std::distance(std::filesystem::directory_iterator(small), {});
    ::umount(small.c_str());
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(meter->lines.empty());
    EXPECT_EQ(entries, 0);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.rfind(
                  "Not enough space for File : " + small + "/b.bak (124800 bytes needed, ", 0),
              0u)
        << messages[0].text;
    EXPECT_TRUE(roomyEnough);
}

// A record whose fields the model keeps but the meter would refuse (a text
// with no end in its field, a character that changes the command line, a 0
// the model keeps before the first read-all) is refused whole, in a .cfg to
// be sent and in any record of a .bak: nothing reaches the meter.
TEST_F(SpecialFilesTest, FilesWithFieldsTheMeterWouldRefuseSendNothing) {
    using namespace dlv::record_offset;
    struct Row {
        std::size_t at;
        std::string bytes;
        std::string field;
    };
    const auto name = [](const char* n) { return std::string(n); };
    const auto le32 = [](int v) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    // clang-format off
    const Row rows[] = {
        {PRINTER + 24, "ABCDEFGHIJKL", "printer.labelText (11 characters, the meter takes at most 10)"},
        {LOGGER + 908 + 30 * 4, name("AB\x07") + '\0', "logger.blockName[4] (holds the character 0x07, which the meter does not take)"},
        {LOGGER + 908 + 30 * 6, std::string(30, '\xff'), "logger.blockName[6] (29 characters, the meter takes at most 10)"},
        {LOGGER + 908 + 30 * 8, std::string(30, 'A'), "logger.blockName[8] (29 characters, the meter takes at most 10)"},
        {LOGGER + 908 + 30 * 9, name("a;b") + '\0', "logger.blockName[9] (holds the character 0x3B, which the meter does not take)"},
        {STORES + 4 + 30 * 7, std::string(30, 'N'), "stores.storeName[7] (29 characters, the meter takes at most 10)"},
        {LOGGER + 132 + 4 * 5, le32(0), "logger.filterXval[5] = 0"},
        {LOGGER + 4 + 4 * 2, le32(5), "logger.filterDelta[2] = 0"},  // a delta filter without its delta
        {MEASUREMENT + 4, le32(0), "measurement.autoRangeLow = 0"},
        {PRINTER + 36, le32(0), "printer.header = 0"},
        {TEMP_COMP + 24, le32(0), "tempComp.selectedCoefficient = 0"},
    };
    // clang-format on
    const std::string good = Image(SendableConfig());
    WriteBytes(path("good.cfg"), good);
    ASSERT_EQ(dlv::LoadConfigFileToSend(ui, config, path("good.cfg")), 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        std::string patched = good;
        patched.replace(row.at, row.bytes.size(), row.bytes);
        WriteBytes(path("bad.cfg"), patched);
        ui.s.shown.clear();
        EXPECT_EQ(dlv::LoadConfigFileToSend(ui, config, path("bad.cfg")), -1);
        EXPECT_EQ(lastMessage(), "The File " + path("bad.cfg") +
                                     " holds a value the meter cannot take: " + row.field +
                                     ".\nNothing was loaded.");
        std::string backup;
        for (int n = 0; n < 32; ++n) backup += n == 9 ? patched : good;
        WriteBytes(path("bad.bak"), backup);
        auto c = context();
        EXPECT_EQ(dlv::LoadBackupFileFrom(c, path("bad.bak")), -1);
        EXPECT_EQ(lastMessage(), "The File " + path("bad.bak") +
                                     " holds a value the meter cannot take in the record of "
                                     "Store Number 9: " +
                                     row.field + ".\nNothing was transmitted into the device.");
    }
    EXPECT_TRUE(meter->lines.empty());
}

}  // namespace
