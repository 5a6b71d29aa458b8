// dlv7418-cli doctor in process, pointed at fake trees: one line per
// finding, the last line the verdict, exit 1 only when something stands in
// the way.
#include <unistd.h>

#include <QCommandLineParser>
#include <QStringList>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cli/arguments.h"
#include "hv7418/transport/host_check.h"

namespace fs = std::filesystem;

namespace {

class CliDoctor : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("dlv7418-doctor-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "sys/class/tty");
        // The group serial ports get here is one this process has, so the
        // user's group is no finding of its own whoever runs the test.
        file("etc/group", "dialout:x:" + std::to_string(::getegid()) + ":\n");
        hv7418::host::setCurrentRoot(root.string());
    }
    void TearDown() override {
        hv7418::host::setCurrentRoot({});
        fs::remove_all(root);
    }
    void file(const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    // Runs "dlv7418-cli doctor"; its standard output into out.
    int doctor(std::string& out) {
        QCommandLineParser parser;
        const cli::ParsedCommandLine line =
            cli::parseCommandLine(parser, {"dlv7418-cli", "doctor"});
        EXPECT_EQ(line.outcome, cli::ParsedCommandLine::Outcome::Run) << line.message;
        if (line.command == nullptr) return -1;
        testing::internal::CaptureStdout();
        const int exitCode = line.command->run(parser, line.args);
        out = testing::internal::GetCapturedStdout();
        return exitCode;
    }

    fs::path root;
};

TEST_F(CliDoctor, ACleanPcExitsZeroAndSaysSo) {
    file("proc/1/comm", "init\n");
    std::string out;
    EXPECT_EQ(doctor(out), 0);
    EXPECT_EQ(out.rfind("[ok] no USB-serial adapter is plugged in", 0), 0u) << out;
    for (const char* line : {"\n[ok] ModemManager is not running\n",
                             "\n[ok] brltty is not installed\n", "\nnothing stands in the way\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << " in:\n" << out;
    }
    EXPECT_EQ(out.find("[problem]"), std::string::npos) << out;
}

TEST_F(CliDoctor, AProblemExitsOneAndNamesItsRemedy) {
    file("usr/bin/brltty", "");
    file("usr/lib/udev/rules.d/85-brltty.rules", "ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"run\"\n");
    file("proc/812/comm", "ModemManager\n");
    std::string out;
    EXPECT_EQ(doctor(out), 1);
    EXPECT_NE(out.find("\n[advice] ModemManager (pid 812) runs"), std::string::npos) << out;
    EXPECT_NE(out.find("\n[problem] brltty's udev rules"), std::string::npos) << out;
    EXPECT_NE(out.find(". Remedy: when no braille display is used: sudo apt remove brltty"),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.size() > 1 &&
                out.substr(out.rfind('\n', out.size() - 2)) == "\n1 problem stands in the way\n")
        << out;
}

}  // namespace
