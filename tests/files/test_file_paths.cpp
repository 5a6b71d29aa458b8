// The working folders and "paths.stp".

#include <filesystem>

#include <gtest/gtest.h>

#include "files/file_paths.h"
#include "private_data_dir.h"
#include "scripted_platform.h"

namespace fs = std::filesystem;
using namespace dlv;

namespace {

class FilePathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data = dlvtest::usePrivateDataDir();
        ResetFilePathsForTests();
    }
    void TearDown() override { ResetFilePathsForTests(); }

    fs::path data;
    ScriptedPlatform platform;
};

TEST_F(FilePathsTest, FirstStartCreatesDefaultsAndA1040ByteFileSilently) {
    LoadFilePaths(platform);

    EXPECT_TRUE(platform.shown.empty());
    const char* subfolders[] = {"Backup", "Config", "Measurement Values", "Datalogger"};
    for (int i = 0; i < FILE_PATH_COUNT; ++i) {
        const fs::path expected = data / subfolders[i];
        EXPECT_EQ(GetFilePaths().path[static_cast<std::size_t>(i)], expected.string());
        EXPECT_TRUE(fs::is_directory(expected)) << expected;
    }
    const auto bytes = dlvtest::readBytes(data / "paths.stp");
    ASSERT_EQ(bytes.size(), 1040u);
    // Field 1 (configuration) starts at 260 and ends with a zero; the rest of
    // each field is zero.
    const std::string config = (data / "Config").string();
    EXPECT_EQ(
        std::string(bytes.begin() + 260, bytes.begin() + 260 + static_cast<long>(config.size())),
        config);
    for (std::size_t i = 260 + config.size(); i < 520; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(FilePathsTest, StoredPathsAreReadBackAndTheirFoldersRecreated) {
    FilePathSet paths;
    for (int i = 0; i < FILE_PATH_COUNT; ++i) {
        paths.path[static_cast<std::size_t>(i)] =
            (data / ("deep" + std::to_string(i)) / "a" / "b").string();
    }
    fs::create_directories(data);
    const auto image = EncodeFilePaths(paths);
    dlvtest::writeBytes(data / "paths.stp", std::string(image.begin(), image.end()));

    LoadFilePaths(platform);

    EXPECT_EQ(GetFilePaths(), paths);
    for (const auto& p : paths.path) EXPECT_TRUE(fs::is_directory(p)) << p;
    EXPECT_TRUE(platform.shown.empty());
    // The file is not rewritten.
    const auto bytes = dlvtest::readBytes(data / "paths.stp");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(image.begin(), image.end()));
}

// A garbled "paths.stp": every field that is empty, relative or holds a
// control character takes its default, with one message naming the indexes;
// nothing is created relative to the working folder.
TEST_F(FilePathsTest, UnusableStoredPathsTakeTheirDefaultsWithOneMessage) {
    const fs::path cwd = fs::current_path();
    fs::create_directories(data / "work");
    fs::current_path(data / "work");
    struct Case {
        FilePathSet stored;
        std::string named;  // the indexes the message names
    };
    const std::string good = (data / "kept").string();
    dlvtest::writeBytes(data / "plain", "a regular file");
    const Case cases[] = {
        {{{"", good, "relative/folder", good}}, "0, 2"},
        {{{good,
           "/abs/with\x01"
           "ctl",
           good, "/abs/del\x7f"}},
         "1, 3"},
        {{{good, good, good, "\x1b[31m"}}, "3"},
        // Absolute, but no folder can be made or written there.
        {{{"/proc/dlv7418-folder", good, (data / "plain" / "sub").string(),
           (data / "plain").string()}},
         "0, 2, 3"},
        {{{good, "/proc", good, good}}, "1"},
        {{{good, good, good, good}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        ResetFilePathsForTests();
        platform.shown.clear();
        const auto image = EncodeFilePaths(c.stored);
        dlvtest::writeBytes(data / "paths.stp", std::string(image.begin(), image.end()));

        LoadFilePaths(platform);

        for (int i = 0; i < FILE_PATH_COUNT; ++i) {
            const auto index = static_cast<std::size_t>(i);
            const bool replaced = c.named.find(std::to_string(i)) != std::string::npos;
            EXPECT_EQ(GetFilePaths().path[index], replaced ? DefaultFilePath(i) : good) << i;
        }
        if (c.named.empty()) {
            EXPECT_TRUE(platform.shown.empty());
        } else {
            ASSERT_EQ(platform.shown.size(), 1u);
            EXPECT_EQ(platform.shown[0].title, "Error loading file paths");
            EXPECT_EQ(platform.shown[0].text, "The stored file path " + c.named +
                                                  " is not usable! Its default file path will be "
                                                  "set!");
        }
    }
    EXPECT_TRUE(fs::is_empty(data / "work"));
    fs::current_path(cwd);
}

// A program data folder whose name is not valid UTF-8 keeps its bytes: the
// working folders and "paths.stp" go into it, not into a look-alike.
TEST_F(FilePathsTest, AProgramDataFolderNotValidUtf8KeepsItsBytes) {
    const fs::path raw = data.parent_path() / "d\xff\xfe";
    qputenv("DLV7418_DATA_DIR", QByteArray::fromStdString(raw.string()));

    LoadFilePaths(platform);

    EXPECT_TRUE(platform.shown.empty());
    EXPECT_EQ(GetFilePaths().path[PATH_CONFIG], (raw / "Config").string());
    EXPECT_EQ(dlvtest::readBytes(raw / "paths.stp").size(), 1040u);
    for (int i = 0; i < FILE_PATH_COUNT; ++i)
        EXPECT_TRUE(fs::is_directory(raw / DefaultSubfolder(i)));
    EXPECT_EQ(std::distance(fs::directory_iterator(data.parent_path()), {}), 1);
}

TEST_F(FilePathsTest, AShortFileCountsAsMissing) {
    fs::create_directories(data);
    dlvtest::writeBytes(data / "paths.stp", std::string(1039, 'x'));

    LoadFilePaths(platform);

    EXPECT_EQ(GetFilePaths().path[PATH_BACKUP], (data / "Backup").string());
    EXPECT_EQ(dlvtest::readBytes(data / "paths.stp").size(), 1040u);
    EXPECT_TRUE(platform.shown.empty());
}

TEST_F(FilePathsTest, UncreatableFileKeepsDefaultsInMemoryWithTheLoadMessage) {
    // The data folder cannot exist: a plain file stands where its parent
    // would be.
    fs::create_directories(data.parent_path());
    dlvtest::writeBytes(data.parent_path() / "blocker", "x");
    qputenv("DLV7418_DATA_DIR",
            QByteArray::fromStdString((data.parent_path() / "blocker" / "data").string()));

    LoadFilePaths(platform);

    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error loading file paths");
    EXPECT_EQ(platform.shown[0].text,
              "The stored file paths could not be loaded! Default file paths will be set!");
    EXPECT_EQ(GetFilePaths().path[PATH_DATALOGGER],
              (data.parent_path() / "blocker" / "data" / "Datalogger").string());
}

TEST_F(FilePathsTest, SaveFailureShowsItsMessageAndKeepsThePathsInMemory) {
    fs::create_directories(data / "paths.stp");  // a folder where the file should be
    FilePathSet paths;
    paths.path[PATH_CONFIG] = "/somewhere/else";
    SetFilePaths(paths);

    EXPECT_FALSE(SaveFilePaths(platform));

    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error saving file paths");
    EXPECT_EQ(platform.shown[0].text, "The file paths could not be saved!");
    EXPECT_EQ(GetFilePaths(), paths);
}

TEST_F(FilePathsTest, ImageCutsLongPathsAndReadsUnterminatedFields) {
    FilePathSet paths;
    paths.path[PATH_BACKUP] = std::string(300, 'p');
    paths.path[PATH_MEASVAL] = "C:\\Mess";
    const auto image = EncodeFilePaths(paths);
    EXPECT_EQ(image[258], 'p');
    EXPECT_EQ(image[259], '\0');  // always terminated within the field
    EXPECT_EQ(std::string(image.data() + 520), "C:\\Mess");

    // A field without its terminator is read as the program would write it
    // (259 bytes), so loading, saving and loading again gives the same path.
    auto raw = image;
    std::fill(raw.begin() + 780, raw.end(), 'z');  // no terminator in the last field
    const FilePathSet back = DecodeFilePaths(raw);
    EXPECT_EQ(back.path[PATH_BACKUP], std::string(259, 'p'));
    EXPECT_EQ(back.path[PATH_DATALOGGER], std::string(259, 'z'));
    EXPECT_EQ(DecodeFilePaths(EncodeFilePaths(back)), back);
}

TEST_F(FilePathsTest, EnsureDirectoryCreatesEveryMissingLevel) {
    const fs::path deep = data / "one" / "two" / "three";
    EXPECT_TRUE(EnsureDirectory(deep.string()));
    EXPECT_TRUE(fs::is_directory(deep));
    // An existing folder is left as it is; a level that cannot be created
    // (a file in the way) fails without a message.
    dlvtest::writeBytes(data / "one" / "file", "x");
    EXPECT_TRUE(EnsureDirectory(deep.string()));
    EXPECT_FALSE(EnsureDirectory((data / "one" / "file" / "sub").string()));
    EXPECT_FALSE(EnsureDirectory(""));
}

}  // namespace
