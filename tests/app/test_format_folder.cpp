// Where the program finds its export format folder: beside the executable
// (the build tree) or, installed, in ../share/dlv7418; and where the user's
// formats go: beside the executable only when the program may write there,
// else the program data folder.

#include <filesystem>

#include <gtest/gtest.h>

#include "app/core/ascii_export.h"
#include "private_data_dir.h"
#include "scripted_platform.h"

using namespace dlv;
namespace fs = std::filesystem;

namespace {

TEST(ProgramFormatFolder, BesideTheExecutableFirstThenTheInstalledShareFolder) {
    struct Case {
        const char* name;
        bool beside;
        bool installed;
        bool writable;         // what the platform says of the program's folder
        const char* expected;  // below the test's root
        const char* user;      // where "user.for" goes, below the test's root
    };
    const Case cases[] = {
        {"build tree", true, false, true, "bin/format.for", "bin/format.for"},
        {"build tree not writable", true, false, false, "bin/format.for", "data"},
        {"both: beside wins", true, true, true, "bin/format.for", "bin/format.for"},
        {"installed", false, true, false, "share/dlv7418/format.for", "data"},
        {"installed, run by who may write there", false, true, true, "share/dlv7418/format.for",
         "data"},
        {"neither: the one beside", false, false, true, "bin/format.for", "data"},
    };
    const fs::path root = dlvtest::usePrivateDataDir().parent_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "bin");
        fs::remove_all(root / "share");
        fs::create_directories(root / "bin");
        if (c.beside) fs::create_directories(root / "bin" / "format.for");
        if (c.installed) fs::create_directories(root / "share" / "dlv7418" / "format.for");
        ScriptedPlatform platform;
        platform.programDir = (root / "bin").string();
        platform.programDirWritable = c.writable;
        EXPECT_EQ(fs::path(ProgramFormatFolder(platform)).lexically_normal(),
                  (root / c.expected).lexically_normal());
        const FormatFolders folders = ProgramFormatFolders(platform);
        EXPECT_EQ(fs::path(folders.shipped).lexically_normal(),
                  (root / c.expected).lexically_normal());
        EXPECT_EQ(fs::path(folders.user).lexically_normal(), (root / c.user).lexically_normal());
    }
}

}  // namespace
