// "Com.stp" byte for byte.

#include <filesystem>

#include <gtest/gtest.h>

#include "app/core/interface_settings.h"
#include "private_data_dir.h"
#include "scripted_platform.h"

namespace fs = std::filesystem;
using namespace dlv;

namespace {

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

    std::vector<unsigned char> expected = {0x01, 0x00, 0x02, 0x00, 0x07, 0x00,
                                           0x00, 0x00, 0x80, 0x25, 0x00, 0x00};
    expected.insert(expected.end(), 24, 0x00);
    for (int value : {0, 2, 300, 300}) {
        expected.push_back(static_cast<unsigned char>(value & 0xFF));
        expected.push_back(static_cast<unsigned char>(value >> 8));
        expected.push_back(0);
        expected.push_back(0);
    }
    expected.insert(expected.end(), 4, 0x00);
    EXPECT_EQ(bytes, expected);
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

TEST_F(ComStpTest, MissingFileReadsMinusOneAndShortFilesKeepTheRest) {
    InterfaceSettings s;
    s.setPrintDefaults();
    EXPECT_EQ(ReadInterfaceSettings(s), -1);

    fs::create_directories(data);
    // Empty: everything stays (all zero: GPIB at address 0, print defaults kept).
    dlvtest::writeBytes(data / "Com.stp", "");
    ASSERT_EQ(ReadInterfaceSettings(s), 1);
    EXPECT_EQ(s.interfaceKind, INTERFACE_GPIB);
    EXPECT_EQ(s.gpibAddress, 0);
    EXPECT_EQ(s.printOrientation, 2);
    EXPECT_EQ(s.printHorizontalDpi, 300);

    // Six bytes: kind, port and half of the address.
    s.gpibAddress = 0x01020304;
    dlvtest::writeBytes(data / "Com.stp", std::string("\x01\x00\x03\x00\x09\x00", 6));
    ASSERT_EQ(ReadInterfaceSettings(s), 1);
    EXPECT_EQ(s.interfaceKind, INTERFACE_RS232);
    EXPECT_EQ(s.comPort, 3);
    EXPECT_EQ(s.gpibAddress, 0x01020009);
    EXPECT_EQ(s.printVerticalDpi, 300);

    // A longer file: only the first 56 bytes count.
    auto image = EncodeInterfaceSettings(s);
    dlvtest::writeBytes(data / "Com.stp",
                        std::string(image.begin(), image.end()) + std::string(10, '\xFF'));
    InterfaceSettings back;
    ASSERT_EQ(ReadInterfaceSettings(back), 1);
    EXPECT_EQ(back, s);
}

TEST_F(ComStpTest, WriteFailureShowsTheFileMessage) {
    fs::create_directories(data / "Com.stp");  // a folder in the way
    EXPECT_EQ(WriteInterfaceSettings(platform, InterfaceSettings{}), -1);
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].title, "Error-Message :");
    EXPECT_EQ(platform.shown[0].text, "Can not open File : Com.stp");
}

}  // namespace
