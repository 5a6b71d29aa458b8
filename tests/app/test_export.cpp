// The ASCII export panels and the recording: PANEL_USER_EXPORT from the menu,
// PANEL_ASCII_EXPORT for a recording and for a data-logger export, the file
// dialog, the remark, the files byte for byte, failing files, and a recording
// process killed in the middle.

#include <sys/wait.h>
#include <unistd.h>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <csignal>
#include <map>
#include <regex>

#include "app/core/ascii_export.h"
#include "app/core/measurement_session.h"
#include "app/core/recording.h"
#include "app/core/startup.h"
#include "app/ui/main_window.h"
#include "app/ui/panels/ascii_export_panel.h"
#include "app/ui/panels/user_export_panel.h"
#include "file_size_limit.h"
#include "files/export_format.h"
#include "files/file_paths.h"
#include "shell_fixture.h"

using namespace dlv;

namespace {

// Each line pairs a shown name with a format file name; the last line is not an entry, since the
// panel lists only the two names the first test expects.
const char* const EXPORT_LIST = "Text_Tab text_tab.for\r\nCSV_Semicolon csv_semi.for\r\n<ende>\r\n";
// Format files hold four lines in the order the saved user.for shows: maximum line count,
// extension, decimal separator, column separator. This one gives ".txt", '.', and Tab; SEMI_FORMAT
// gives ".csv", ',', and ';'.
const char* const TAB_FORMAT = "0 \r\n.txt\r\n.\r\n\t\r\n";
const char* const SEMI_FORMAT = "0 \r\n.csv\r\n,\r\n;\r\n";

std::string contentOf(const std::filesystem::path& file) {
    // Raw bytes, so the CR LF endings stay intact for exact comparisons.
    const auto bytes = dlvtest::readBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

// The first line with its date replaced by "DATE", then the rest as it is.
std::string dateMasked(const std::string& text) {
    // With no CR LF, end is npos: substr takes the whole text as the first line and nothing is
    // appended. Example: "X ; 12.34.5678 ;\r\nY" becomes "X ; DATE ;\r\nY".
    const std::size_t end = text.find("\r\n");
    const std::string first = text.substr(0, end);
    return std::regex_replace(first, std::regex(R"(\d\d\.\d\d\.\d{4})"), "DATE") +
           (end == std::string::npos ? "" : text.substr(end));
}

// Fixture for the export tests: the format list and two format files go into
// programDir/format.for, every path index points at its own default subfolder of data, and
// measured and logger are the folders the file dialogs are expected to start in.
class ExportPanels : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        formats = programDir / "format.for";
        std::filesystem::create_directories(formats);
        dlvtest::writeBytes(formats / "export.exp", EXPORT_LIST);
        dlvtest::writeBytes(formats / "text_tab.for", TAB_FORMAT);
        dlvtest::writeBytes(formats / "csv_semi.for", SEMI_FORMAT);
        FilePathSet paths;
        // Each folder is created as well as stored, so exports and recordings in these tests can
        // write into them.
        for (int i = 0; i < FILE_PATH_COUNT; ++i) {
            paths.path[static_cast<std::size_t>(i)] = (data / DefaultSubfolder(i)).string();
            std::filesystem::create_directories(paths.path[static_cast<std::size_t>(i)]);
        }
        SetFilePaths(paths);
        measured = data / DefaultSubfolder(PATH_MEASVAL);
        logger = data / DefaultSubfolder(PATH_DATALOGGER);
    }

    // Chooses the entry of PANEL_ASCII_EXPORT with the given row: by OK, or
    // by a commit on the entry itself.
    void chooseOnPanel(int row, bool byCommit, std::vector<std::string>* listed = nullptr) {
        // Captured by value because the handler runs later, when the tested call opens the panel.
        // A row of -1 clicks Cancel; listed, when given, receives every entry name before any
        // choice is made.
        dlvtest::whenModal([=](QWidget* panel) {
            EXPECT_EQ(panel->objectName(), "PANEL_ASCII_EXPORT");
            auto* list = dlvtest::control<QListWidget>(panel, "ASCII_EXPORT_TYPES");
            if (listed != nullptr) {
                for (int i = 0; i < list->count(); ++i)
                    listed->push_back(list->item(i)->text().toStdString());
            }
            if (row < 0) {
                dlvtest::click(panel, "ASCII_EXPORT_CANCEL");
                return;
            }
            list->setCurrentRow(row);
            if (byCommit) {
                // Emitting itemActivated stands for the user committing the entry directly,
                // without OK, and must choose it just as OK does.
                emit list->itemActivated(list->item(row));
            } else {
                dlvtest::click(panel, "ASCII_EXPORT_OK");
            }
        });
    }

    std::filesystem::path formats;
    std::filesystem::path measured;
    std::filesystem::path logger;
};

TEST_F(ExportPanels, RecordingFromThePanelWritesHeaderAndFlushedLines) {
    // With the limit check on and a count of 2, the header gets the comparator lines. The texts
    // "R<12.34 mOhm" and "R>15.00 mOhm" show up as "12,34 mOhm" and "15,00 mOhm": the comparison
    // prefix is dropped and the decimal point becomes the format's ','.
    App().config.limits.limitCheckOn = 1;
    App().config.limits.limitCount = 2;
    App().config.limits.lowLimitText = "R<12.34 mOhm";
    App().config.limits.highLimitText = "R>15.00 mOhm";
    std::vector<bool> announced;
    // The connection is tied to context, so it is removed when context goes out of scope and
    // cannot call the lambda after the captured vector is gone.
    QObject context;
    QObject::connect(&Session(), &MeasurementSession::recordingChanged, &context,
                     [&](bool on) { announced.push_back(on); });

    std::vector<std::string> listed;
    // Row 1 is CSV_Semicolon, so the ".csv" extension, the "*.csv" filter and the semicolon
    // columns below all come from csv_semi.for.
    chooseOnPanel(1, false, &listed);
    platform.fileAnswers = {(measured / "run1").string()};  // extension added
    platform.promptAnswers = {"Lot 7"};
    // Returns 1 once the recording has started; each failure in the next test returns -1.
    ASSERT_EQ(OpenRecordingExport(nullptr), 1);
    EXPECT_EQ(listed, (std::vector<std::string>{"Text_Tab", "CSV_Semicolon"}));
    ASSERT_EQ(platform.ofKind("file-save").size(), 1u);
    const ShownPopUp dialog = platform.ofKind("file-save")[0];
    EXPECT_EQ(dialog.title, "Data export");
    EXPECT_EQ(dialog.startFolder, measured.string());
    EXPECT_EQ(dialog.labels, std::vector<std::string>{"*.csv"});
    ASSERT_EQ(platform.ofKind("prompt").size(), 1u);
    EXPECT_EQ(platform.ofKind("prompt")[0].title, "Enter Remark");
    EXPECT_EQ(platform.ofKind("prompt")[0].text, "Please enter the remark");
    EXPECT_EQ(CurrentExport().remark, "Lot 7");
    EXPECT_EQ(CurrentExport().formatFileName, "csv_semi.for");
    EXPECT_TRUE(Session().recording());
    EXPECT_EQ(announced, std::vector<bool>{true});

    const auto file = measured / "run1.csv";
    const std::string header =
        "halvorn Delvametra Type 7418 : ; DATE ;\r\n"
        "Remark : ; Lot 7 ;\r\n\r\n"
        "Comparator Limits : ; 2 ;\r\n"
        "Comparator lower limit : ; 12,34 mOhm ;\r\n"
        "Comparator high limit : ; 15,00 mOhm ;\r\n"
        "Time ; Value ; Unit ; Comparisons State ;\r\n";
    EXPECT_EQ(dateMasked(contentOf(file)), header);

    // Each line is in the file as soon as it is recorded, the file still open.
    const std::size_t headerSize = contentOf(file).size();
    // "12.345 mOhm,GO" becomes "hh:mm:ss ; 12,345 ; mOhm ; GO ;": value and unit are split at the
    // space, the state follows the comma, and the decimal point becomes ','.
    const std::string line = R"(\d\d:\d\d:\d\d ; 12,345 ; mOhm ; GO ;\r\n)";
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(RecordMeasuredValue(platform, "12.345 mOhm,GO"), 1);
        const std::string body = contentOf(file).substr(headerSize);
        // The count {i} anchors the whole body, so a partial or extra line after the i-th call
        // fails the match.
        EXPECT_TRUE(std::regex_match(body, std::regex("(" + line + "){" + std::to_string(i) + "}")))
            << body;
    }
    StopRecording();
    EXPECT_FALSE(Session().recording());
    EXPECT_EQ(announced, (std::vector<bool>{true, false}));
    EXPECT_TRUE(platform.ofKind("message").empty());
}

TEST_F(ExportPanels, RecordingThatDoesNotStartLeavesRecordingOff) {
    // Each case is one way the start can fail; every one must return -1, leave recording off, and
    // show exactly the listed pop-up kinds in order.
    struct Case {
        const char* name;
        int row;                    // -1: Cancel on the panel
        std::string file;           // the file dialog's answer
        const char* formatMissing;  // format file removed first
        std::vector<std::string> kinds;
        std::string message;
    };
    // A folder named like a csv file, so the dialog's answer can be chosen but never opened as a
    // file.
    const std::string folderAsFile = (measured / "taken.csv").string();
    std::filesystem::create_directories(folderAsFile);
    const Case cases[] = {
        {"panel cancelled", -1, "", nullptr, {}, ""},
        {"file dialog cancelled", 0, "", nullptr, {"file-save"}, ""},
        {"format file missing",
         0,
         "x",
         "text_tab.for",
         {"message"},
         "Can not open File : text_tab.for"},
        {"file cannot be opened",
         1,
         folderAsFile,
         nullptr,
         {"file-save", "prompt", "message"},
         "Can not open File : " + folderAsFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.shown.clear();
        // Removals last for the later cases; the last case uses row 1 (csv_semi.for), so the
        // missing text_tab.for does not affect it. That case shows only a message, so the format
        // file is read before the file dialog would open.
        if (c.formatMissing != nullptr) std::filesystem::remove(formats / c.formatMissing);
        chooseOnPanel(c.row, true);
        platform.fileAnswers = {c.file};
        EXPECT_EQ(OpenRecordingExport(nullptr), -1);
        EXPECT_FALSE(Session().recording());
        std::vector<std::string> kinds;
        for (const auto& p : platform.shown) kinds.push_back(p.kind);
        EXPECT_EQ(kinds, c.kinds);
        if (!c.message.empty()) {
            EXPECT_EQ(platform.shown.back().text, c.message);
        }
        // Unused answers are dropped so they cannot feed the next case; the cancelled panel, for
        // one, never consumes its file answer.
        platform.fileAnswers.clear();
        platform.promptAnswers.clear();
    }
}

TEST_F(ExportPanels, AFailedRecordWriteEndsRecordingAndTellsOnce) {
    // /dev/full opens normally, but every write to it fails with "No space left on device", so it
    // separates a failed open from a failed write.
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(StartRecordingTo(platform, "csv_semi.for", "/dev/full", "", App().config.limits), -1);
    // The open worked; the header's write did not: said so, with why.
    EXPECT_EQ(platform.shown.back().text,
              "Can not write File : /dev/full (No space left on device)");
    EXPECT_FALSE(Session().recording());

    // A recording whose file goes bad after its start.
    platform.shown.clear();
    // Unbuffered, so each record write reaches the device at once and fails on the spot;
    // beginRecording starts the session on this file without writing any header.
    auto file = std::make_unique<QFile>("/dev/full");
    ASSERT_TRUE(file->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    Session().beginRecording(std::move(file));
    std::vector<bool> announced;
    QObject context;
    QObject::connect(&Session(), &MeasurementSession::recordingChanged, &context,
                     [&](bool on) { announced.push_back(on); });
    // The first failure ends the recording with one message and one false announcement; the second
    // call still returns -1 but adds neither, as the size and vector checks show.
    EXPECT_EQ(RecordMeasuredValue(platform, "1.0 Ohm,GO"), -1);
    EXPECT_EQ(RecordMeasuredValue(platform, "1.0 Ohm,GO"), -1);
    EXPECT_FALSE(Session().recording());
    EXPECT_EQ(Session().recordFile(), nullptr);
    EXPECT_EQ(announced, std::vector<bool>{false});
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    EXPECT_EQ(platform.shown[0].text, "Can not write File : /dev/full (No space left on device)");
}

ReadoutBuffer twoValues() {
    // Block 2, memory numbers 11 to 12, with only the first record read; the export therefore says
    // "1 of 2" and writes the row for 11 only.
    ReadoutBuffer b;
    b.block = 2;
    b.fromMemory = 11;
    b.toMemory = 12;
    b.valuesOnly = true;
    b.allocated = true;
    ReadoutRecord r;
    r.value = "1.5 Ohm";
    r.read = true;
    b.records = {r, ReadoutRecord{}};
    b.plotValues = {1.5f, 0.0f};
    return b;
}

TEST_F(ExportPanels, DataLoggerExportFromThePanel) {
    // The block name is written beside the block number in the "Datalogger:" header line.
    App().config.logger.blockName[2] = "Oven";
    chooseOnPanel(0, true);
    // "out.TXT" keeps its extension, since ".TXT" matches ".txt" regardless of case (see the
    // WithExtension test), and no second extension is added.
    platform.fileAnswers = {(logger / "out.TXT").string()};  // has the extension
    platform.promptAnswers = {"Shift 2"};
    ASSERT_EQ(ExportReadout(nullptr, twoValues()), 1);
    EXPECT_EQ(platform.ofKind("file-save")[0].startFolder, logger.string());
    EXPECT_EQ(platform.ofKind("file-save")[0].labels, std::vector<std::string>{"*.txt"});
    // The platform's busy state goes on for the write and off afterwards, exactly once each.
    EXPECT_EQ(platform.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(dateMasked(contentOf(logger / "out.TXT")),
              "halvorn Delvametra Type 7418 : \t DATE \t\r\n"
              "Datalogger: \t 2, Oven \t\r\n"
              "Values read: \t 1 of 2 \t\r\n"  // memory number 12 was not read
              "Remark : \t Shift 2 \t\r\n\r\n"
              "Count \t Value \t Unit \t\r\n"
              "11 \t 1.5 \t Ohm \t \r\n");
    EXPECT_FALSE(Session().recording());
    EXPECT_TRUE(platform.ofKind("message").empty());
}

TEST_F(ExportPanels, DataLoggerExportThatCannotBeWrittenIsReported) {
    const std::string folderAsFile = (logger / "taken.txt").string();
    std::filesystem::create_directories(folderAsFile);
    std::vector<std::string> targets = {folderAsFile};               // cannot be opened
    if (QFile::exists("/dev/full")) targets.push_back("/dev/full");  // every write fails
    // For either target the export returns -1, shows one "Can not open File" message naming the
    // target, and leaves busy off.
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        platform.shown.clear();
        EXPECT_EQ(WriteReadoutExportFile(platform, target, twoValues(), App().config.logger), -1);
        ASSERT_EQ(platform.ofKind("message").size(), 1u);
        EXPECT_EQ(platform.ofKind("message")[0].text, "Can not open File : " + target);
        EXPECT_FALSE(platform.busy);
    }
}

TEST_F(ExportPanels, UserFormatPanelFromTheMenu) {
    view->showMainPanels();
    QAction* entry = mainWindow()->entry("MAINMENU_EXPORT_FORMAT");
    ASSERT_TRUE(entry->isEnabled());
    // A stored user format with ".csv", ',' and ';', which the panel must show when it opens.
    dlvtest::writeBytes(formats / "user.for", "12 \r\n.csv\r\n,\r\n;");

    // A short extension is refused and the panel stays; then Tab columns are saved.
    std::vector<std::string> shownValues;
    dlvtest::whenModal([&](QWidget* panel) {
        EXPECT_EQ(panel->objectName(), "PANEL_USER_EXPORT");
        auto* extension = dlvtest::control<QLineEdit>(panel, "USER_EXPORT_EXTENSION");
        auto* decimal = dlvtest::control<QComboBox>(panel, "USER_EXPORT_DECIMAL_SEPARATOR");
        auto* column = dlvtest::control<QComboBox>(panel, "USER_EXPORT_COLUMN_SEPARATOR");
        // The separator combos hold the character code as item data, converted back here into
        // one-character strings.
        shownValues = {extension->text().toStdString(),
                       std::string(1, static_cast<char>(decimal->currentData().toInt())),
                       std::string(1, static_cast<char>(column->currentData().toInt()))};
        // Four characters including the dot is still refused as too short: one message, and the
        // panel stays open.
        extension->setText(".tx");
        dlvtest::click(panel, "USER_EXPORT_OK");
        EXPECT_TRUE(panel->isVisible());
        // The same character as decimal and column separator is refused too.
        extension->setText(".dat");
        // ',' as both column and decimal separator is refused with MESSAGE_SAME_SEPARATORS.
        column->setCurrentIndex(column->findData(int(',')));
        dlvtest::click(panel, "USER_EXPORT_OK");
        EXPECT_TRUE(panel->isVisible());
        decimal->setCurrentIndex(decimal->findData(int('.')));
        column->setCurrentIndex(column->findData(int('\t')));
        dlvtest::click(panel, "USER_EXPORT_OK");
    });
    entry->trigger();
    EXPECT_EQ(shownValues, (std::vector<std::string>{".csv", ",", ";"}));
    ASSERT_EQ(platform.ofKind("message").size(), 2u);
    EXPECT_EQ(platform.ofKind("message")[0].text, "Insufficient file extension. Example : <.txt>");
    EXPECT_EQ(platform.ofKind("message")[1].text, MESSAGE_SAME_SEPARATORS);
    // Each value is saved padded and followed by its line label; the last line has no CR LF.
    EXPECT_EQ(contentOf(formats / "user.for"),
              "12 \t\t   Max Anzahl der Zeilen\r\n"
              ".dat        Datei Extension\r\n"
              ".         Dezimal Trenner\r\n"
              "\t         SpaltenTrenner");
    EXPECT_EQ(CurrentExport().formatFileName, "user.for");
    EXPECT_EQ(CurrentExport().format.columnSeparator, '\t');

    // Cancel saves nothing; a missing "user.for" is reported and the panel still opens.
    const std::string saved = contentOf(formats / "user.for");
    std::filesystem::remove(formats / "user.for");
    platform.shown.clear();
    std::string opened;
    dlvtest::whenModal([&](QWidget* panel) {
        opened = panel->objectName().toStdString();
        dlvtest::control<QLineEdit>(panel, "USER_EXPORT_EXTENSION")->setText(".xyz");
        dlvtest::click(panel, "USER_EXPORT_CANCEL");
    });
    entry->trigger();
    EXPECT_EQ(opened, "PANEL_USER_EXPORT");
    ASSERT_EQ(platform.ofKind("message").size(), 1u);
    EXPECT_EQ(platform.ofKind("message")[0].text, "Can not open File : user.for");
    EXPECT_FALSE(std::filesystem::exists(formats / "user.for"));
    // The format loaded by the earlier OK is still current, so the failed read and the Cancel left
    // it unchanged.
    EXPECT_EQ(CurrentExport().format.extension, ".dat");
}

// Every entry below a folder with the bytes of each file.
std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
    // Keys are paths relative to root, and folders map to "<folder>", so an added empty folder
    // also changes the result.
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        tree[name] = entry.is_regular_file() ? contentOf(entry.path()) : "<folder>";
    }
    return tree;
}

// An installed program: its folder (with the shipped formats beside it) is
// one the platform says it may not write, whoever runs the test. The first
// run's folder and the user's format go to the program data folder, the
// format is read back from there (by the panel and by a recording), and
// nothing beside the executable changes.
TEST_F(ExportPanels, AProgramFolderThatCannotBeWrittenKeepsTheUsersFilesInTheDataFolder) {
    // The platform reports the program folder as not writable, so the user's files must go to the
    // data folder.
    platform.programDirWritable = false;
    const std::string shippedUserFormat = "0 \r\n.txt\r\n.\r\n;";
    dlvtest::writeBytes(formats / "user.for", shippedUserFormat);
    const auto before = treeOf(programDir);

    // With no arguments this is a first run that ends with Abort; it still creates data/EXPORT.
    ASSERT_EQ(RunStartup({}), StartupResult::End);  // first run, Abort
    EXPECT_TRUE(std::filesystem::is_directory(data / "EXPORT"));
    platform.shown.clear();

    // The panel shows the shipped format and saves the edited one.
    auto editOnce = [&](const char* extension, std::string* shown) {
        dlvtest::whenModal([=](QWidget* panel) {
            auto* edit = dlvtest::control<QLineEdit>(panel, "USER_EXPORT_EXTENSION");
            *shown = edit->text().toStdString();
            if (extension == nullptr) {
                dlvtest::click(panel, "USER_EXPORT_CANCEL");
                return;
            }
            edit->setText(extension);
            auto* column = dlvtest::control<QComboBox>(panel, "USER_EXPORT_COLUMN_SEPARATOR");
            column->setCurrentIndex(column->findData(int('\t')));
            dlvtest::click(panel, "USER_EXPORT_OK");
        });
        OpenUserExportPanel(nullptr);
    };
    std::string shown;
    editOnce(".dat", &shown);
    EXPECT_EQ(shown, ".txt");
    // The edited format lands at data/user.for; the shipped copy beside the program is left as it
    // was.
    EXPECT_EQ(contentOf(data / "user.for"),
              "0 \t\t   Max Anzahl der Zeilen\r\n"
              ".dat        Datei Extension\r\n"
              ".         Dezimal Trenner\r\n"
              "\t         SpaltenTrenner");

    // Found again after a restart of the program: the panel and a recording
    // read the user's format, not the shipped one.
    ResetExportStateForTests();
    editOnce(nullptr, &shown);
    EXPECT_EQ(shown, ".dat");
    ResetExportStateForTests();
    ASSERT_EQ(StartRecordingTo(platform, "user.for", (measured / "run.dat").string(), "r",
                               LimitSettings{}),
              1);
    StopRecording();
    EXPECT_EQ(CurrentExport().format.extension, ".dat");
    EXPECT_EQ(CurrentExport().format.columnSeparator, '\t');
    EXPECT_TRUE(platform.shown.empty());

    EXPECT_EQ(treeOf(programDir), before);
}

// Replaces each digit with '#', so times that differ between runs still compare equal.
std::string digitsMasked(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(\d)"), "#");
}

// A record file whose writes fail at any byte (a full disk, a file size
// limit): the file keeps only whole lines, every value recorded before is in
// it, and recording ends with one message.
TEST_F(ExportPanels, ARecordWriteFailingAtAnyByteLeavesOnlyWholeLines) {
    // First a full recording with three values gives the complete file; then every cap from 0 to
    // one byte short of that size is tried.
    LimitSettings limits;
    limits.limitCheckOn = 1;
    const std::string path = (measured / "run.csv").string();
    constexpr int VALUES = 3;
    ASSERT_EQ(StartRecordingTo(platform, "csv_semi.for", path, "Lot 5", limits), 1);
    for (int i = 0; i < VALUES; ++i) ASSERT_EQ(RecordMeasuredValue(platform, "1.5 Ohm,GO"), 1);
    StopRecording();
    const std::string full = contentOf(path);
    ASSERT_TRUE(platform.shown.empty());

    for (std::size_t limit = 0; limit < full.size(); ++limit) {
        SCOPED_TRACE(limit);
        platform.shown.clear();
        int started = -1;
        int recorded = 0;
        {
            dlvtest::FileSizeLimit cap(limit);
            ASSERT_TRUE(cap.active());
            // At small caps the header write already fails, so started is -1 and no values are
            // recorded.
            started = StartRecordingTo(platform, "csv_semi.for", path, "Lot 5", limits);
            while (started == 1 && recorded < VALUES &&
                   RecordMeasuredValue(platform, "1.5 Ohm,GO") == 1) {
                ++recorded;
            }
            StopRecording();
        }
        const std::string content = contentOf(path);
        ASSERT_LE(content.size(), limit);
        // Whatever the cap, the file holds nothing or ends on a whole line, never on a cut one.
        ASSERT_TRUE(content.empty() || content.ends_with("\r\n")) << content;
        ASSERT_EQ(digitsMasked(content), digitsMasked(full.substr(0, content.size())));
        // Newlines kept minus the header's newlines (full's count minus VALUES). Example: a header
        // of H lines plus two value lines gives (H+2) - (H+3) + 3 = 2; a cut header gives a
        // negative count, taken as 0 below.
        const auto valueLines = static_cast<int>(std::count(content.begin(), content.end(), '\n')) -
                                static_cast<int>(std::count(full.begin(), full.end(), '\n')) +
                                VALUES;
        // Every value whose call returned 1 is in the file, and no value line is there without
        // one.
        ASSERT_EQ(std::max(valueLines, 0), recorded);
        ASSERT_FALSE(Session().recording());
        ASSERT_EQ(platform.shown.size(), 1u);
        // Each cap ends in exactly one message, whether the header or a value line was the write
        // that failed.
        EXPECT_EQ(platform.shown[0].text, "Can not write File : " + path + " (File too large)");
    }
}

TEST(WithExtension, AddsTheExtensionOnlyWhenMissing) {
    // The extension is added only when the name does not already end in it, in any case;
    // ".csv.bak" does not end in ".csv", and an empty extension leaves the name as it is.
    EXPECT_EQ(WithExtension("/m/run", ".csv"), "/m/run.csv");
    EXPECT_EQ(WithExtension("/m/run.CSV", ".csv"), "/m/run.CSV");
    EXPECT_EQ(WithExtension("/m/run.csv.bak", ".csv"), "/m/run.csv.bak.csv");
    EXPECT_EQ(WithExtension("/m/run", ""), "/m/run");
}

// A recording process killed in the middle keeps every line it wrote before.
TEST(RecordingKilled, KeepsEveryLineWrittenBeforeTheKill) {
    // The child records 50 lines and then kills itself with SIGKILL, so no destructor or close
    // runs; every line must already be in the file when RecordMeasuredValue returns.
    const auto dir = dlvtest::usePrivateDataDir().parent_path();
    std::filesystem::create_directories(dir / "format.for");
    dlvtest::writeBytes(dir / "format.for" / "csv_semi.for", SEMI_FORMAT);
    const auto file = dir / "killed.csv";
    constexpr int LINES = 50;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScriptedPlatform platform;
        platform.programDir = dir.string();
        if (StartRecordingTo(platform, "csv_semi.for", file.string(), "kill", LimitSettings{}) !=
            1) {
            // Exit codes 3, 4 and 5 tell apart a failed start, a failed record and a SIGKILL that
            // did not end the process; the assertion prints that code when the child was not
            // killed by a signal.
            _exit(3);
        }
        for (int i = 0; i < LINES; ++i) {
            if (RecordMeasuredValue(platform, "1.5 Ohm,GO") != 1) _exit(4);
        }
        raise(SIGKILL);
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    const std::string text = contentOf(file);
    const std::regex line(R"(\d\d:\d\d:\d\d ; 1,5 ; Ohm ; GO ;\r\n)");
    int lines = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it) {
        ++lines;
    }
    EXPECT_EQ(lines, LINES);
    // The file ends in CR LF, so the kill left no partial last line.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

}  // namespace
