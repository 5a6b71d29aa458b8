// The ASCII export files byte for byte: the record header and lines, the
// data-logger export, "user.for", "export.exp" and the format files.

#include <QBuffer>
#include <QFile>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/export_format.h"
#include "files/export_writer.h"
#include "private_data_dir.h"
#include "scripted_platform.h"

using namespace dlv;

namespace {

const BrokenDownTime AT_10_15_02{2, 15, 10, 5, 2, 2013, 0, 0, 0};  // 05.03.2013 10:15:02

// Gives a format with 500 lines at most and the given separators and extension; every other field
// keeps its default.
ExportFormat formatOf(char decimal, char column, const char* extension = ".csv") {
    ExportFormat f;
    f.maxLines = 500;
    f.extension = extension;
    f.decimalSeparator = decimal;
    f.columnSeparator = column;
    return f;
}

// A device that takes a given number of writes and fails every later one.
class FailingDevice final : public QIODevice {
  public:
    // Opens itself write-only, so callers can write at once.
    explicit FailingDevice(int goodWrites) : goodWrites_(goodWrites) { open(WriteOnly); }
    std::string written;

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    // The counter drops on every call. With goodWrites 2, the first two writes succeed and are
    // kept in written, and the third and every later write return -1. With 0, every write fails.
    qint64 writeData(const char* data, qint64 size) override {
        if (goodWrites_-- <= 0) return -1;
        written.append(data, static_cast<std::size_t>(size));
        return size;
    }

  private:
    int goodWrites_;
};

class ExportFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // usePrivateDataDir does not create data, but it empties its parent, so format.for sits
        // beside data and starts fresh in each test.
        folder = dlvtest::usePrivateDataDir().parent_path() / "format.for";
        std::filesystem::create_directories(folder);
    }
    void put(const char* name, const std::string& bytes) {
        dlvtest::writeBytes(folder / name, bytes);
    }
    std::string read(const char* name) const {
        const auto bytes = dlvtest::readBytes(folder / name);
        return std::string(bytes.begin(), bytes.end());
    }
    // Collects the text of each shown message and checks that each one came under the title
    // "Error-Message :".
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& p : platform.shown) {
            EXPECT_EQ(p.title, "Error-Message :");
            out.push_back(p.text);
        }
        return out;
    }
    std::filesystem::path folder;
    ScriptedPlatform platform;
};

// Writes a record header into a memory buffer, with the remark "Probe 7 Ø" and the fixed date,
// expects success, and returns the bytes.
std::string header(const ExportFormat& format, const LimitSettings& limits) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteRecordHeader(out, format, limits, "Probe 7 Ø", AT_10_15_02));
    return out.data().toStdString();
}

TEST(RecordFile, HeaderHasTheComparatorLinesOfItsLimitCount) {
    LimitSettings limits;
    limits.underLimitText = "R<10.00 mOhm";
    limits.lowLimitText = "R<12.34 mOhm";
    limits.highLimitText = "R>15.5 mOhm";
    limits.overLimitText = "R>1.2000 Ohm";
    const std::string top =
        "halvorn Delvametra Type 7418 : ; 05.03.2013 ;\r\nRemark : ; Probe 7 Ø ;\r\n\r\n";
    const std::string heading = "Time ; Value ; Unit ; Comparisons State ;\r\n";
    struct Case {
        int on;
        int count;
        std::string comparator;
    };
    // With limitCheckOn 0 there are no comparator lines even though the count is 4. A count of 2
    // gives the lower and high limits, and 4 adds the under and over limits. The decimal point in
    // each limit text becomes the format's separator, for example 12.34 becomes 12,34.
    const Case cases[] = {
        {0, 4, ""},
        {1, 2,
         "Comparator Limits : ; 2 ;\r\nComparator lower limit : ; 12,34 mOhm ;\r\n"
         "Comparator high limit : ; 15,5 mOhm ;\r\n"},
        {1, 4,
         "Comparator Limits : ; 4 ;\r\nComparator under limit : ; 10,00 mOhm ;\r\n"
         "Comparator lower limit : ; 12,34 mOhm ;\r\nComparator high limit : ; 15,5 mOhm ;\r\n"
         "Comparator over limit : ; 1,2000 Ohm ;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        limits.limitCheckOn = c.on;
        limits.limitCount = c.count;
        EXPECT_EQ(header(formatOf(',', ';'), limits), top + c.comparator + heading);
    }
    // Tab columns; the date keeps its dots whatever the decimal separator.
    limits.limitCheckOn = 0;
    EXPECT_EQ(header(formatOf(',', '\t'), limits),
              "halvorn Delvametra Type 7418 : \t 05.03.2013 \t\r\nRemark : \t Probe 7 Ø \t\r\n\r\n"
              "Time \t Value \t Unit \t Comparisons State \t\r\n");
}

TEST(RecordFile, ValueLinesSplitTheDisplayText) {
    struct Case {
        char decimal;
        char column;
        const char* display;
        const char* line;
    };
    // The display text splits at its first blank into value and unit, and at the comma into the
    // state; missing parts become blank columns. ">>> Over Range" therefore gives the value ">>>"
    // and the unit "Over Range". Each field is cut to 15 characters: the 17-character state
    // "abcdefghijklmnopq" becomes "abcdefghijklmno".
    const Case cases[] = {
        {',', ';', "12.345 mOhm,state", "10:15:02 ; 12,345 ; mOhm ; state ;\r\n"},
        {'.', ',', "1.2000 Ohm,GO", "10:15:02 , 1.2000 , Ohm , GO ,\r\n"},
        {'.', '\t', "20.000 kOhm", "10:15:02 \t 20.000 \t kOhm \t  \t\r\n"},
        {',', ';', ">>> Over Range", "10:15:02 ; >>> ; Over Range ;  ;\r\n"},
        {',', ';', "", "10:15:02 ;  ;  ;  ;\r\n"},
        {',', ';', "1.23456789012345678 mOhmmOhmmOhmmOhm,abcdefghijklmnopq",
         "10:15:02 ; 1,2345678901234 ; mOhmmOhmmOhmmOh ; abcdefghijklmno ;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(
            WriteMeasuredValueLine(out, formatOf(c.decimal, c.column), c.display, AT_10_15_02), 1);
        EXPECT_EQ(out.data().toStdString(), c.line);
    }
}

TEST(RecordFile, GapLineKeepsTheColumnsOfAValueLine) {
    const BrokenDownTime back{9, 15, 10, 5, 2, 2013, 0, 0, 0};
    struct Case {
        char decimal;
        char column;
        const char* line;
    };
    // A gap line starts with "# link lost", then the time of the loss and the time of the return,
    // followed by the empty columns of a value line.
    const Case cases[] = {
        {',', ';', "# link lost 10:15:02 - 10:15:09 ;  ;  ;  ;\r\n"},
        {'.', '\t', "# link lost 10:15:02 - 10:15:09 \t  \t  \t  \t\r\n"},
    };
    for (const Case& c : cases) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(WriteRecordGapLine(out, formatOf(c.decimal, c.column), AT_10_15_02, back), 1);
        EXPECT_EQ(out.data().toStdString(), c.line);
        // As many separators as an empty value line of the same format.
        QBuffer value;
        value.open(QIODevice::WriteOnly);
        WriteMeasuredValueLine(value, formatOf(c.decimal, c.column), "", back);
        EXPECT_EQ(out.data().count(c.column), value.data().count(c.column));
    }
    // A device that takes no write makes the gap line return -1.
    FailingDevice none(0);
    EXPECT_EQ(WriteRecordGapLine(none, formatOf('.', ';'), AT_10_15_02, back), -1);
}

// Builds a readout of block 3 covering memory numbers 5 to 7. Record 6 counts as read only when
// allRead is set. Only records that were read and have more than values get a date and a time. The
// statistics texts use decimal points, which the export turns into the format's separator.
ReadoutBuffer readout(bool valuesOnly, bool statistics, bool allRead = false) {
    ReadoutBuffer b;
    b.block = 3;
    b.fromMemory = 5;
    b.toMemory = 7;
    b.valuesOnly = valuesOnly;
    b.withStatistics = statistics;
    b.allocated = true;
    const char* values[] = {"12.345 mOhm", allRead ? "2.5000 Ohm" : "", "1.2000 Ohm"};
    for (int i = 0; i < 3; ++i) {
        ReadoutRecord r;
        r.value = values[i];
        r.read = allRead || i != 1;  // else memory number 6 could not be read
        if (!valuesOnly && r.read) {
            r.date = i == 0 ? "01.02.1997" : "01.02.2003";
            r.time = "10:15:30:05";
        }
        b.records.push_back(r);
    }
    b.statistics.minimum = "12.345 mOhm";
    b.statistics.maximum = "1.2000 Ohm";
    b.statistics.average = "0.6062 Ohm";
    b.statistics.deviation = "0.8398 Ohm";
    return b;
}

TEST(DataLoggerExport, LayoutsWithAndWithoutDateTimeAndStatistics) {
    LoggerSettings logger;
    logger.blockName[3] = "Batch 3";
    const std::string top =
        "halvorn Delvametra Type 7418 : ; 05.03.2013 ;\r\n"
        "Datalogger: ; 3, Batch 3 ;\r\n";
    const std::string stats =
        "Statistic : ; Minimum ; 12,345 mOhm ;\r\n"
        "; Maximum ; 1,2000 Ohm ;\r\n"
        "; Average ; 0,6062 Ohm ;\r\n"
        "; Deviation ; 0,8398 Ohm ;\r\n";
    const std::string remark = "Remark : ; Lot A ;\r\n\r\n";
    // Memory number 6 read or not: a value not read is no line, and the
    // count of those read stands below the block line.
    const std::string partly = "Values read: ; 2 of 3 ;\r\n";
    struct Case {
        bool valuesOnly;
        bool statistics;
        bool allRead;
        std::string body;
    };
    const Case cases[] = {
        {false, true, true,
         stats + remark +
             "Count ; Value ; Unit ; Date ; Time ;\r\n"
             "5 ; 12,345 ; mOhm ; 01.02.1997 ; 10:15:30:05 ;\r\n"
             "6 ; 2,5000 ; Ohm ; 01.02.2003 ; 10:15:30:05 ;\r\n"
             "7 ; 1,2000 ; Ohm ; 01.02.2003 ; 10:15:30:05 ;\r\n"},
        {false, true, false,
         partly + stats + remark +
             "Count ; Value ; Unit ; Date ; Time ;\r\n"
             "5 ; 12,345 ; mOhm ; 01.02.1997 ; 10:15:30:05 ;\r\n"
             "7 ; 1,2000 ; Ohm ; 01.02.2003 ; 10:15:30:05 ;\r\n"},
        {true, false, true,
         remark + "Count ; Value ; Unit ;\r\n"
                  "5 ; 12,345 ; mOhm ; \r\n"
                  "6 ; 2,5000 ; Ohm ; \r\n"
                  "7 ; 1,2000 ; Ohm ; \r\n"},
        {true, false, false,
         partly + remark +
             "Count ; Value ; Unit ;\r\n"
             "5 ; 12,345 ; mOhm ; \r\n"
             "7 ; 1,2000 ; Ohm ; \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "values only " << c.valuesOnly << ", all read " << c.allRead);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(WriteDataLoggerExport(out, formatOf(',', ';'),
                                          readout(c.valuesOnly, c.statistics, c.allRead), logger,
                                          "Lot A", AT_10_15_02));
        EXPECT_EQ(out.data().toStdString(), top + c.body);
    }
}

TEST(DataLoggerExport, StopsAtTheFirstFailingPiece) {
    LoggerSettings logger;
    // Pieces: meter and block lines, statistics, remark, heading, three records.
    FailingDevice complete(1000);
    ASSERT_TRUE(WriteDataLoggerExport(complete, formatOf('.', ';'), readout(false, true, true),
                                      logger, "", AT_10_15_02));
    // Failing after 0, 2 or 5 writes must make the export return false and leave only a shorter
    // prefix of the reference output.
    for (int good : {0, 2, 5}) {
        SCOPED_TRACE(good);
        FailingDevice out(good);
        EXPECT_FALSE(WriteDataLoggerExport(out, formatOf('.', ';'), readout(false, true, true),
                                           logger, "", AT_10_15_02));
        // What reached the device is a prefix of the complete file, nothing after the failure.
        EXPECT_EQ(complete.written.rfind(out.written, 0), 0u);
        EXPECT_LT(out.written.size(), complete.written.size());
    }
    FailingDevice none(0);
    LimitSettings limits;
    // The header reports failure with false, while a value line reports it with -1.
    EXPECT_FALSE(WriteRecordHeader(none, formatOf('.', ';'), limits, "", AT_10_15_02));
    EXPECT_EQ(WriteMeasuredValueLine(none, formatOf('.', ';'), "1 Ohm", AT_10_15_02), -1);
}

TEST(DataLoggerExport, AFileTheSystemCannotTakeFailsTheWrite) {
    // /dev/full opens, but every write to it fails with no space left.
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));  // buffered: the flush must fail
    EXPECT_EQ(WriteMeasuredValueLine(full, formatOf('.', ';'), "1 Ohm", AT_10_15_02), -1);
}

TEST_F(ExportFiles, UserFormatIsWrittenWithItsCommentsAndReadBack) {
    // The maximum line count and the extension each have a fixed column. ".d" is padded on the
    // left to four characters, and the last line has no line end.
    EXPECT_EQ(UserFormatText(formatOf(',', ';', ".csv")),
              "500 \t\t   Max Anzahl der Zeilen\r\n"
              ".csv        Datei Extension\r\n"
              ",         Dezimal Trenner\r\n"
              ";         SpaltenTrenner");
    EXPECT_EQ(UserFormatText(formatOf('.', '\t', ".d")),
              "500 \t\t   Max Anzahl der Zeilen\r\n"
              "  .d        Datei Extension\r\n"
              ".         Dezimal Trenner\r\n"
              "\t         SpaltenTrenner");

    for (const ExportFormat& f :
         {formatOf(',', ';'), formatOf('.', '\t', ".txt"), formatOf(' ', ' ', ".dat")}) {
        ASSERT_EQ(SaveUserFormat(platform, folder.string(), f), 1);
        EXPECT_EQ(read("user.for"), UserFormatText(f));
        ExportFormat back;
        ASSERT_EQ(ReadFormatFile(platform, folder.string(), "user.for", back), 1);
        EXPECT_EQ(back, f);
    }
    EXPECT_TRUE(platform.shown.empty());
}

TEST_F(ExportFiles, FormatFileLinesFollowTheirRules) {
    // Leading blanks before the number and the extension; the separators are
    // the very first characters, a tab included; an extension is cut to 4.
    put("a.for", "  250 lines\n\t.text  ext\n\tdecimal\n\tcolumns\n");
    ExportFormat f;
    ASSERT_EQ(ReadFormatFile(platform, folder.string(), "a.for", f), 1);
    EXPECT_EQ(f.maxLines, 250);
    EXPECT_EQ(f.extension, ".tex");
    EXPECT_EQ(f.decimalSeparator, '\t');
    EXPECT_EQ(f.columnSeparator, '\t');

    // Missing lines keep the previous values.
    put("b.for", "7\r\n.prn\r\n");
    ASSERT_EQ(ReadFormatFile(platform, folder.string(), "b.for", f), 1);
    EXPECT_EQ(f.maxLines, 7);
    EXPECT_EQ(f.extension, ".prn");
    EXPECT_EQ(f.decimalSeparator, '\t');
    // An extension that its field holds as empty (it begins with a zero byte)
    // keeps the previous one as well: saved, it would read back as "Date".
    put("c.for", std::string("7\r\n\0.csv\r\n", 10));
    ASSERT_EQ(ReadFormatFile(platform, folder.string(), "c.for", f), 1);
    EXPECT_EQ(f.extension, ".prn");
    EXPECT_TRUE(platform.shown.empty());

    // Missing, or outside the folder: message, format unchanged.
    put("../outside.for", "1\r\n.bad\r\n,\r\n;");
    const ExportFormat before = f;
    for (const char* name : {"missing.for", "../outside.for", ""}) {
        platform.shown.clear();
        EXPECT_EQ(ReadFormatFile(platform, folder.string(), name, f), -1);
        EXPECT_EQ(messages(), std::vector<std::string>{std::string("Can not open File : ") + name});
        EXPECT_EQ(f, before);
    }
}

TEST_F(ExportFiles, UserFormatThatCannotBeCreatedIsReported) {
    // A directory with that name cannot be opened as a file, so saving fails with a message.
    std::filesystem::create_directories(folder / "user.for");  // a folder in its place
    EXPECT_EQ(SaveUserFormat(platform, folder.string(), formatOf(',', ';')), -1);
    EXPECT_EQ(messages(), std::vector<std::string>{"Can not open File : user.for"});
}

// Two format folders: each file is read from the user's folder when it is
// there, else from the shipped one; "user.for" is saved into the user's
// folder (created when missing) and the shipped folder is never written.
TEST_F(ExportFiles, TheUsersFolderIsReadFirstAndTheOnlyOneWritten) {
    // This folder does not exist yet, and two of its levels are missing, so SaveUserFormat must
    // create it.
    const std::filesystem::path users = folder.parent_path() / "data" / "new" / "level";
    const FormatFolders folders{users.string(), folder.string()};
    put("user.for", UserFormatText(formatOf('.', ';', ".txt")));
    put("csv.for", UserFormatText(formatOf(',', ';', ".csv")));
    put("export.exp", "Shipped user.for\r\n");
    const std::string shippedUserFormat = read("user.for");

    // Nothing of the user's yet: the shipped files.
    ExportFormat f;
    ASSERT_EQ(ReadFormatFile(platform, folders, "user.for", f), 1);
    EXPECT_EQ(f, formatOf('.', ';', ".txt"));
    ASSERT_EQ(LoadExportTypes(platform, folders).size(), 1u);

    ASSERT_EQ(SaveUserFormat(platform, folders, formatOf(',', '\t', ".dat")), 1);
    // The shipped copy is byte for byte what it was before the save.
    EXPECT_EQ(read("user.for"), shippedUserFormat);
    const auto saved = dlvtest::readBytes(users / "user.for");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), UserFormatText(formatOf(',', '\t', ".dat")));

    // The user's "user.for" wins; a file only shipped is still found, and so
    // is a type list of the user's own.
    dlvtest::writeBytes(users / "export.exp", "Mine user.for\r\nCSV csv.for\r\n");
    struct Case {
        const char* file;
        ExportFormat expected;
    };
    for (const Case& c : {Case{"user.for", formatOf(',', '\t', ".dat")},
                          Case{"csv.for", formatOf(',', ';', ".csv")}}) {
        SCOPED_TRACE(c.file);
        // user.for now exists in the user's folder, while csv.for exists only in the shipped one.
        EXPECT_EQ(FolderHolding(folders, c.file),
                  std::string(c.file) == "user.for" ? folders.user : folders.shipped);
        ExportFormat back;
        ASSERT_EQ(ReadFormatFile(platform, folders, c.file, back), 1);
        EXPECT_EQ(back, c.expected);
    }
    const std::vector<ExportType> types = LoadExportTypes(platform, folders);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].displayName.str(), "Mine");
    // A name that is no plain file name is not looked up in the user's folder.
    dlvtest::writeBytes(users.parent_path() / "outside.for", "1\r\n.bad\r\n,\r\n;");
    EXPECT_EQ(ReadFormatFile(platform, folders, "../outside.for", f), -1);
    EXPECT_EQ(messages(), std::vector<std::string>{"Can not open File : ../outside.for"});
}

TEST_F(ExportFiles, ExportTypeList) {
    // Joins each type as "display=file " so that a whole list compares as one string.
    auto names = [](const std::vector<ExportType>& types) {
        std::string out;
        for (const auto& t : types) out += t.displayName.str() + "=" + t.formatFile.str() + " ";
        return out;
    };
    // Twelve entries, two more than the ten that the list keeps.
    std::string twelve;
    for (int i = 1; i <= 12; ++i)
        twelve += "T" + std::to_string(i) + " f" + std::to_string(i) + ".for\r\n";
    struct Case {
        const char* name;
        std::string content;  // "-" for no file
        std::string list;
        std::vector<std::string> messages;
    };
    // The "<ende>" line ends the list. Blank and one-word lines are skipped. A display name is cut
    // to 20 characters. Each file name that is not a plain name gets its own message and is left
    // out, and the explicit lengths keep the embedded zero bytes.
    const Case cases[] = {
        {"with end",
         "Text a.for\r\nCSV  b.for  comment\r\n<ende>\r\nLater c.for\r\n",
         "Text=a.for CSV=b.for ",
         {}},
        {"without end", "Text a.for\nCSV b.for", "Text=a.for CSV=b.for ", {}},
        {"blank and one-word lines", "\r\nText a.for\r\n   \r\nLonely\r\n", "Text=a.for ", {}},
        {"long display name cut",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ a.for\n",
         "ABCDEFGHIJKLMNOPQRST=a.for ",
         {}},
        {"ten or more",
         twelve,
         "T1=f1.for T2=f2.for T3=f3.for T4=f4.for T5=f5.for T6=f6.for T7=f7.for T8=f8.for "
         "T9=f9.for T10=f10.for ",
         {"To many export types"}},
        {"names outside the folder",
         "Up ../x.for\nAbs /etc/passwd\nWin ..\\x.for\nDrive C:x.for\nLong "
         "fifteen_chars.fo\nOk a.for\n",
         "Ok=a.for ",
         {"Can not open File : ../x.for", "Can not open File : /etc/passwd",
          "Can not open File : ..\\x.for", "Can not open File : C:x.for",
          "Can not open File : fifteen_chars.fo"}},
        {"names that begin with a zero byte",
         std::string("Text \0x.for\n\0Name a.for\nOk b.for\n", 33),
         "Ok=b.for ",
         {std::string("Can not open File : \0x.for", 26)}},
        {"missing", "-", "", {"Can not open File : export.exp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.shown.clear();
        // Removed before every case, so the "missing" case really finds no file.
        std::filesystem::remove(folder / "export.exp");
        if (c.content != "-") put("export.exp", c.content);
        EXPECT_EQ(names(LoadExportTypes(platform, folder.string())), c.list);
        EXPECT_EQ(messages(), c.messages);
    }
}

TEST(ExportRules, ExtensionAndPlainNames) {
    // A valid extension is exactly four characters and starts with a dot; ".tx" is too short, and
    // "txt." has its dot at the end.
    for (const char* good : {".txt", ".csv", ".dat", "....", ".tx "}) {
        EXPECT_TRUE(IsValidExtension(good)) << good;
    }
    for (const char* bad : {"", ".tx", "txt", "txt.", "xtxt"}) {
        EXPECT_FALSE(IsValidExtension(bad)) << bad;
    }
    // A plain name is at most 14 characters and contains no slash, backslash, "..", or colon.
    EXPECT_TRUE(IsPlainFormatFileName("user.for"));
    EXPECT_TRUE(IsPlainFormatFileName("fourteen_c.for"));
    for (const char* bad : {"", "fifteen_ch.for1", "a/b.for", "a\\b.for", "..", "x..for", "C:a"}) {
        EXPECT_FALSE(IsPlainFormatFileName(bad)) << bad;
    }
}

// The installation's format folder lists its types and each format file reads.
TEST(ShippedFormats, EveryListedFormatFileReads) {
    ScriptedPlatform platform;
    const std::vector<ExportType> types = LoadExportTypes(platform, DLV_SHIPPED_FORMAT_FOLDER);
    ASSERT_GE(types.size(), 4u);
    for (const ExportType& type : types) {
        SCOPED_TRACE(type.formatFile.str());
        ExportFormat f;
        // The fields are cleared first, so each checked value must come from the shipped file
        // itself.
        f.extension = "";
        f.decimalSeparator = 0;
        f.columnSeparator = 0;
        ASSERT_EQ(ReadFormatFile(platform, DLV_SHIPPED_FORMAT_FOLDER, type.formatFile.str(), f), 1);
        EXPECT_TRUE(IsValidExtension(f.extension.str()));
        EXPECT_NE(f.decimalSeparator, f.columnSeparator);
        EXPECT_TRUE(f.decimalSeparator == '.' || f.decimalSeparator == ',');
    }
    EXPECT_TRUE(platform.shown.empty());
    // The installation's list ends with the user's own format.
    EXPECT_EQ(types.back().formatFile, "user.for");
}

}  // namespace
