// "Com.stp" byte for byte.

#include <filesystem>

#include <gtest/gtest.h>

#include "app/core/interface_settings.h"
#include "private_data_dir.h"
#include "scripted_platform.h"

namespace fs = std::filesystem;
using namespace dlv;

namespace {

// Each test gets its own data folder, whose path SetUp keeps in data, and a ScriptedPlatform whose
// shown list records every message put up.
class ComStpTest : public ::testing::Test {
  protected:
    void SetUp() override { data = dlvtest::usePrivateDataDir(); }
    fs::path data;
    ScriptedPlatform platform;
};

TEST_F(ComStpTest, Rs232Com2At9600IsWrittenByteForByte) {
    InterfaceSettings s;
    s.setPrintDefaults();
    s.gpibAddress = 7;
    s.interfaceKind = INTERFACE_RS232;
    s.comPort = 2;
    s.baudRate = 9600;

    ASSERT_EQ(WriteInterfaceSettings(platform, s), 1);  // creates the data folder
    const auto bytes = dlvtest::readBytes(data / "Com.stp");

    // The first 12 bytes hold interfaceKind as 01 00 (INTERFACE_RS232 is written as 1), comPort as
    // 02 00, gpibAddress as 07 00, two zero bytes, then 9600 = 0x2580 as the little-endian 32-bit
    // 80 25 00 00.
    std::vector<unsigned char> expected = {0x01, 0x00, 0x02, 0x00, 0x07, 0x00,
                                           0x00, 0x00, 0x80, 0x25, 0x00, 0x00};
    expected.insert(expected.end(), 24, 0x00);
    // After 24 zero bytes come four little-endian 32-bit words set by setPrintDefaults: 0, 2, 300,
    // 300 (300 = 0x012C gives 2C 01 00 00). Four closing zeros make 12 + 24 + 16 + 4 = 56 bytes.
    for (int value : {0, 2, 300, 300}) {
        expected.push_back(static_cast<unsigned char>(value & 0xFF));
        expected.push_back(static_cast<unsigned char>(value >> 8));
        expected.push_back(0);
        expected.push_back(0);
    }
    expected.insert(expected.end(), 4, 0x00);
    EXPECT_EQ(bytes, expected);
    // A successful write shows no message.
    EXPECT_TRUE(platform.shown.empty());

    InterfaceSettings back;
    ASSERT_EQ(ReadInterfaceSettings(back), 1);
    EXPECT_EQ(back, s);
}

TEST_F(ComStpTest, NegativeAndLargeValuesRoundTrip) {
    InterfaceSettings s;
    s.interfaceKind = -1;
    s.comPort = 16;
    s.gpibAddress = 30;
    s.baudRate = 38400;
    s.printColourMode = -5;
    // 0x12345678 lands little-endian at bytes 40 to 43, low byte 0x78 first; interfaceKind -1 is
    // written as FF FF in bytes 0 and 1.
    s.printOrientation = 0x12345678;
    const auto image = EncodeInterfaceSettings(s);
    EXPECT_EQ(image[0], 0xFF);
    EXPECT_EQ(image[1], 0xFF);
    EXPECT_EQ(image[40], 0x78);
    EXPECT_EQ(image[43], 0x12);
    InterfaceSettings back;
    DecodeInterfaceSettings(image.data(), image.size(), back);
    EXPECT_EQ(back, s);
}

// A missing file and one cut short both read as missing (the program then asks
// for the interface) and leave the record as it was; a longer file counts
// only its first 56 bytes.
TEST_F(ComStpTest, MissingOrShortFilesReadAsMissingAndLongerOnesCountTheirFirst56Bytes) {
    InterfaceSettings s;
    s.setPrintDefaults();
    s.interfaceKind = INTERFACE_RS232;
    s.comPort = 2;
    const InterfaceSettings before = s;
    EXPECT_EQ(ReadInterfaceSettings(s), -1);

    fs::create_directories(data);
    // The files are 0, 6 and 55 bytes long, the last one byte short of 56; none of them may change
    // s.
    for (const std::string& cut :
         {std::string(), std::string("\x01\x00\x03\x00\x09\x00", 6), std::string(55, '\x01')}) {
        SCOPED_TRACE(cut.size());
        dlvtest::writeBytes(data / "Com.stp", cut);
        EXPECT_EQ(ReadInterfaceSettings(s), -1);
        EXPECT_EQ(s, before);
    }

    s.gpibAddress = 9;
    auto image = EncodeInterfaceSettings(s);
    // A valid 56-byte image followed by ten 0xFF bytes still reads back as s.
    dlvtest::writeBytes(data / "Com.stp",
                        std::string(image.begin(), image.end()) + std::string(10, '\xFF'));
    InterfaceSettings back;
    ASSERT_EQ(ReadInterfaceSettings(back), 1);
    EXPECT_EQ(back, s);

    // A folder of that name reads as missing too.
    fs::remove(data / "Com.stp");
    fs::create_directories(data / "Com.stp");
    EXPECT_EQ(ReadInterfaceSettings(back), -1);
}

// Written through a file beside it: no temporary file is left, the bytes are whole.
TEST_F(ComStpTest, WriteLeavesTheWholeFileAndNothingBeside) {
    InterfaceSettings s;
    s.setPrintDefaults();
    s.gpibAddress = 7;
    ASSERT_EQ(WriteInterfaceSettings(platform, s), 1);
    const auto image = EncodeInterfaceSettings(s);
    EXPECT_EQ(dlvtest::readBytes(data / "Com.stp"),
              std::vector<unsigned char>(image.begin(), image.end()));
    // rfind(prefix, 0) == 0 means the name starts with Com.stp; any such entry other than Com.stp
    // itself would be a file left beside it.
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Com.stp" || name.rfind("Com.stp", 0) != 0) << name;
    }
}

TEST_F(ComStpTest, WriteFailureShowsTheFileMessage) {
    fs::create_directories(data / "Com.stp");  // a folder in the way
    // A folder where the file should be makes opening fail, so the write returns -1 and puts up
    // exactly one error message naming Com.stp.
    EXPECT_EQ(WriteInterfaceSettings(platform, InterfaceSettings{}), -1);
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    EXPECT_EQ(platform.shown[0].text, "Can not open File : Com.stp");
}

}  // namespace
