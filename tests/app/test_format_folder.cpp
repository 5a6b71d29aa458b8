// Where the program finds its export format folder: beside the executable
// (the build tree) or, installed, in ../share/dlv7418.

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
        const char* expected;  // below the test's root
    };
    const Case cases[] = {
        {"build tree", true, false, "bin/format.for"},
        {"both: beside wins", true, true, "bin/format.for"},
        {"installed", false, true, "share/dlv7418/format.for"},
        {"neither: the one beside", false, false, "bin/format.for"},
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
        EXPECT_EQ(fs::path(ProgramFormatFolder(platform)).lexically_normal(),
                  (root / c.expected).lexically_normal());
    }
}

}  // namespace
