// The configuration image checked byte for byte at the offsets of its layout
// by a reader written here, independent of the library's decoder.

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "config/config_record.h"

namespace {

using dlv::ConfigRecord;
using dlv::DeviceConfig;

// --- independent little-endian reader -----------------------------------------
std::int32_t Int(const ConfigRecord& img, std::size_t at) {
    // Reads four bytes little-endian from the highest down, without the library's decoder. The
    // at() call fails loudly past the 3900 bytes.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | img.at(at + i);
    return static_cast<std::int32_t>(v);
}
// Builds the 64-bit pattern little-endian, then memcpy reinterprets it as a double without
// breaking aliasing rules.
double Dbl(const ConfigRecord& img, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | img.at(at + i);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}
// The text must be terminated inside its field.
std::string Text(const ConfigRecord& img, std::size_t at, std::size_t width) {
    // Collects bytes up to the first zero. A field with no zero in its width fails the test, but
    // the bytes read so far are still returned.
    std::string s;
    for (std::size_t i = 0; i < width; ++i) {
        if (img.at(at + i) == 0) return s;
        s.push_back(static_cast<char>(img.at(at + i)));
    }
    ADD_FAILURE() << "text at " << at << " is not terminated in its " << width << " bytes";
    return s;
}

// Every field a distinct value, texts as long as their fields allow.
DeviceConfig FullyPopulated() {
    DeviceConfig c;
    // The counter starts at 1000 and next() returns 1001, 1002 and so on, so every int field gets
    // a distinct value and a field read from the wrong offset shows up.
    int k = 1000;
    auto next = [&k] { return ++k; };
    auto full = [](char ch, std::size_t n) { return std::string(n, ch); };

    c.identity.extendedFirmware = 1;
    // 29 characters fill a 30-byte field, leaving room for the terminator.
    c.identity.idn1 = full('A', 29);
    c.identity.idn2 = full('B', 49);
    c.identity.idn3 = full('C', 14);
    c.identity.idn4 = full('D', 14);
    c.identity.idn5 = full('E', 17);

    auto& m = c.measurement;
    // Pointers are listed in layout order, so the values rise with the offset.
    for (int* f : {&m.range, &m.autoRangeLow, &m.autoRangeHigh, &m.load, &m.continuous,
                   &m.averageCount, &m.averageMode, &m.resolution, &m.voltageLimit20mV,
                   &m.nplcSetting, &m.measureSequence, &m.mathExpression})
        *f = next();
    m.referenceValue = -1234.5678;

    auto& l = c.logger;
    l.loggerOn = next();
    for (int i = 0; i < 32; ++i) {
        l.filterType[i] = next();
        l.filterXval[i] = next();
        l.filterYtimeHours[i] = next();
        l.filterYtimeMinutes[i] = next();
        // Negated values check that the sign bytes are written too.
        l.filterYtimeSeconds[i] = -next();
        l.filterDelta[i] = 0.25 + i;
        l.blockName[i] = "blk" + std::to_string(i) + full('n', 20);
        l.blockSize[i] = next();
    }
    l.selectedBlock = next();
    l.selectedCount = next();
    l.countText = full('c', 31);
    l.freeMemory = -next();
    l.statMinimum = full('1', 29);
    l.statMaximum = full('2', 29);
    l.statAverage = full('3', 29);
    l.statDeviation = full('4', 29);

    c.envelope.envelopeOn = next();
    c.envelope.envelopeText2 = full('x', 29);
    c.envelope.envelopeText1 = full('y', 29);
    c.envelope.envelopeText3 = full('z', 31);

    auto& lim = c.limits;
    lim.limitCheckOn = next();
    lim.limitRel = next();
    lim.limitFault = next();
    lim.limitCount = 4;
    lim.overLimit = 190.5;
    lim.highLimit = 150.25;
    lim.lowLimit = 60.125;
    lim.underLimit = 50.0625;
    lim.overLimitText = full('o', 19);
    lim.highLimitText = full('h', 19);
    lim.lowLimitText = full('l', 19);
    lim.underLimitText = full('u', 19);
    lim.classCount5 = next();
    lim.classCount4 = next();
    lim.classCount3 = next();
    lim.classCount2 = next();
    lim.classCount1 = next();

    auto& p = c.printer;
    for (int* f : {&p.printing, &p.printTime, &p.printNumber, &p.printDate, &p.printTemperature,
                   &p.printLabel, &p.header, &p.tdstHours, &p.tdstMinutes, &p.tdstSeconds})
        *f = next();
    p.labelText = full('L', 11);

    // Aggregate order: allValues, valuesOnly, statistics, fromMemory, toMemory.
    c.readout = {next(), next(), next(), next(), next()};

    auto& t = c.tempComp;
    t.tcOn = next();
    t.sensor = next();
    t.referenceTemperature = 23.5;
    t.manualTemperature = -40.75;
    t.selectedCoefficient = next();
    for (int n = 0; n <= 10; ++n) t.coefficient[n] = -next();
    t.voltageScaling = {0.5, 9.5, -200.0, 800.0};
    t.currentScaling = {4.0, 20.0, -50.0, 150.0};
    t.pt100Scaling = {1.5, 2.5, 3.5};

    c.stores.selectedStore = next();
    // Each name is "st" plus the number plus 30 's', longer than the 30-byte field, so encoding
    // cuts it to 29 characters.
    for (int n = 0; n < 33; ++n) c.stores.storeName[n] = "st" + std::to_string(n) + full('s', 30);

    // The flag table holds pointers to members, so each access flag gets its own counter value.
    for (const auto& f : dlv::AccessFlagTable()) c.access.*(f.flag) = next();
    return c;
}

TEST(ConfigRecordImage, EveryFieldAtItsOffset) {
    const DeviceConfig c = FullyPopulated();
    const ConfigRecord img = dlv::EncodeConfigRecord(c);
    ASSERT_EQ(img.size(), 3900u);

    // MeterIdentity at 0
    EXPECT_EQ(Int(img, 0), 1);
    // Identity fields lie at 4, 34, 84, 99 and 114, with widths 30, 50, 15, 15 and 18, ending at
    // 132.
    EXPECT_EQ(Text(img, 4, 30), std::string(29, 'A'));
    EXPECT_EQ(Text(img, 34, 50), std::string(49, 'B'));
    EXPECT_EQ(Text(img, 84, 15), std::string(14, 'C'));
    EXPECT_EQ(Text(img, 99, 15), std::string(14, 'D'));
    EXPECT_EQ(Text(img, 114, 18), std::string(17, 'E'));

    // MeasurementSettings at 132
    const auto& m = c.measurement;
    const int mInts[] = {m.range,       m.autoRangeLow,    m.autoRangeHigh,
                         m.load,        m.continuous,      m.averageCount,
                         m.averageMode, m.resolution,      m.voltageLimit20mV,
                         m.nplcSetting, m.measureSequence, m.mathExpression};
    // Twelve ints take 48 bytes, so the reference double sits at 180 and ends at 188, where the
    // logger starts.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Int(img, 132 + 4 * i), mInts[i]) << "int " << i;
    EXPECT_EQ(Dbl(img, 132 + 48), -1234.5678);

    // LoggerSettings at 188
    const auto& l = c.logger;
    // Logger arrays follow each other: five int arrays of 32 from 4 to 644, padding at 644, deltas
    // at 648 to 904, selectedBlock at 904, names at 908 to 1868 and sizes at 1868 to 1996.
    const std::size_t L = 188;
    EXPECT_EQ(Int(img, L + 0), l.loggerOn);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        EXPECT_EQ(Int(img, L + 4 + 4 * i), l.filterType[i]);
        EXPECT_EQ(Int(img, L + 132 + 4 * i), l.filterXval[i]);
        EXPECT_EQ(Int(img, L + 260 + 4 * i), l.filterYtimeHours[i]);
        EXPECT_EQ(Int(img, L + 388 + 4 * i), l.filterYtimeMinutes[i]);
        EXPECT_EQ(Int(img, L + 516 + 4 * i), l.filterYtimeSeconds[i]);
        EXPECT_EQ(Dbl(img, L + 648 + 8 * i), 0.25 + i);
        EXPECT_EQ(Text(img, L + 908 + 30 * i, 30), l.blockName[i].str());
        EXPECT_EQ(Int(img, L + 1868 + 4 * i), l.blockSize[i]);
    }
    EXPECT_EQ(Int(img, L + 904), l.selectedBlock);
    EXPECT_EQ(Int(img, L + 1996), l.selectedCount);
    // countText takes 2000 to 2032, then freeMemory and four 30-byte statistics run to 2156. Four
    // bytes of padding follow, ending at 2160 (absolute 2348).
    EXPECT_EQ(Text(img, L + 2000, 32), std::string(31, 'c'));
    EXPECT_EQ(Int(img, L + 2032), l.freeMemory);
    EXPECT_EQ(Text(img, L + 2036, 30), std::string(29, '1'));
    EXPECT_EQ(Text(img, L + 2066, 30), std::string(29, '2'));
    EXPECT_EQ(Text(img, L + 2096, 30), std::string(29, '3'));
    EXPECT_EQ(Text(img, L + 2126, 30), std::string(29, '4'));

    // EnvelopeSettings at 2348
    EXPECT_EQ(Int(img, 2348), c.envelope.envelopeOn);
    // The envelope's 4 + 30 + 30 + 32 bytes end at 2444.
    EXPECT_EQ(Text(img, 2348 + 4, 30), std::string(29, 'x'));
    EXPECT_EQ(Text(img, 2348 + 34, 30), std::string(29, 'y'));
    EXPECT_EQ(Text(img, 2348 + 64, 32), std::string(31, 'z'));

    // LimitSettings at 2444
    const auto& lim = c.limits;
    // The limits take 148 bytes, followed by 4 bytes of padding up to 2596.
    EXPECT_EQ(Int(img, 2444 + 0), lim.limitCheckOn);
    EXPECT_EQ(Int(img, 2444 + 4), lim.limitRel);
    EXPECT_EQ(Int(img, 2444 + 8), lim.limitFault);
    EXPECT_EQ(Int(img, 2444 + 12), 4);
    EXPECT_EQ(Dbl(img, 2444 + 16), 190.5);
    EXPECT_EQ(Dbl(img, 2444 + 24), 150.25);
    EXPECT_EQ(Dbl(img, 2444 + 32), 60.125);
    EXPECT_EQ(Dbl(img, 2444 + 40), 50.0625);
    EXPECT_EQ(Text(img, 2444 + 48, 20), std::string(19, 'o'));
    EXPECT_EQ(Text(img, 2444 + 68, 20), std::string(19, 'h'));
    EXPECT_EQ(Text(img, 2444 + 88, 20), std::string(19, 'l'));
    EXPECT_EQ(Text(img, 2444 + 108, 20), std::string(19, 'u'));
    EXPECT_EQ(Int(img, 2444 + 128), lim.classCount5);
    EXPECT_EQ(Int(img, 2444 + 132), lim.classCount4);
    EXPECT_EQ(Int(img, 2444 + 136), lim.classCount3);
    EXPECT_EQ(Int(img, 2444 + 140), lim.classCount2);
    EXPECT_EQ(Int(img, 2444 + 144), lim.classCount1);

    // MeterPrinterSettings at 2596
    const auto& p = c.printer;
    EXPECT_EQ(Int(img, 2596 + 0), p.printing);
    EXPECT_EQ(Int(img, 2596 + 4), p.printTime);
    EXPECT_EQ(Int(img, 2596 + 8), p.printNumber);
    EXPECT_EQ(Int(img, 2596 + 12), p.printDate);
    EXPECT_EQ(Int(img, 2596 + 16), p.printTemperature);
    EXPECT_EQ(Int(img, 2596 + 20), p.printLabel);
    EXPECT_EQ(Text(img, 2596 + 24, 12), std::string(11, 'L'));
    EXPECT_EQ(Int(img, 2596 + 36), p.header);
    EXPECT_EQ(Int(img, 2596 + 40), p.tdstHours);
    EXPECT_EQ(Int(img, 2596 + 44), p.tdstMinutes);
    EXPECT_EQ(Int(img, 2596 + 48), p.tdstSeconds);

    // ReadoutSelection at 2648
    const auto& r = c.readout;
    const int rInts[] = {r.allValues, r.valuesOnly, r.statistics, r.fromMemory, r.toMemory};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Int(img, 2648 + 4 * i), rInts[i]);

    // TempCompSettings at 2668
    const auto& t = c.tempComp;
    // Coefficients sit at 28 + 4n for n = 0 to 10, up to 72. The four voltage and four current
    // doubles follow, and the three pt100 doubles end at 160 (absolute 2828).
    EXPECT_EQ(Int(img, 2668 + 0), t.tcOn);
    EXPECT_EQ(Int(img, 2668 + 4), t.sensor);
    EXPECT_EQ(Dbl(img, 2668 + 8), 23.5);
    EXPECT_EQ(Dbl(img, 2668 + 16), -40.75);
    EXPECT_EQ(Int(img, 2668 + 24), t.selectedCoefficient);
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(Int(img, 2668 + 28 + 4 * n), t.coefficient[n]);
    const double volt[] = {0.5, 9.5, -200.0, 800.0}, curr[] = {4.0, 20.0, -50.0, 150.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Dbl(img, 2668 + 72 + 8 * i), volt[i]);
        EXPECT_EQ(Dbl(img, 2668 + 104 + 8 * i), curr[i]);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Dbl(img, 2668 + 136 + 8 * i), 1.5 + i);

    // StoreNames at 2828; names were longer than the field and are cut to 29
    EXPECT_EQ(Int(img, 2828), c.stores.selectedStore);
    for (int n = 0; n < 33; ++n) {
        const std::string name = Text(img, 2828 + 4 + 30 * n, 30);
        EXPECT_EQ(name.size(), 29u);
        EXPECT_EQ(name.substr(0, 2 + std::to_string(n).size()), "st" + std::to_string(n));
    }

    // AccessRights at 3824, in keyword order "meas" .. "manr"
    const auto& a = c.access;
    const int aInts[] = {a.meas, a.expr, a.limConf, a.limEval, a.prin,    a.comp, a.comm,
                         a.mem,  a.scal, a.dat,     a.envEval, a.envConf, a.cont, a.stat,
                         a.reg,  a.date, a.fast,    a.cal,     a.manr};
    for (int i = 0; i < 19; ++i) EXPECT_EQ(Int(img, 3824 + 4 * i), aInts[i]) << "flag " << i;
    EXPECT_NE(a.meas, a.manr);
}

TEST(ConfigRecordImage, LittleEndianBytesAndZeroPadding) {
    DeviceConfig c;
    c.identity.extendedFirmware = 0x01020304;
    // Its little-endian bytes are 00 00 00 00 00 00 F0 3F, written at 180.
    c.measurement.referenceValue = 1.0;  // 0x3FF0000000000000
    c.logger.freeMemory = -2;
    const ConfigRecord img = dlv::EncodeConfigRecord(c);
    EXPECT_EQ(img[0], 0x04);
    EXPECT_EQ(img[3], 0x01);
    const std::uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(std::memcmp(img.data() + 180, one, 8), 0);
    // -2 is 0xFFFFFFFE, so the bytes at 2220 run FE FF FF FF.
    EXPECT_EQ(img[188 + 2032], 0xFE);
    EXPECT_EQ(img[188 + 2035], 0xFF);

    // The padding of a fully populated model is written as zero.
    const ConfigRecord full = dlv::EncodeConfigRecord(FullyPopulated());
    // Padding at 832, 2344, 2592 and 3822. The last holds only 2 bytes, so only the low 16 bits of
    // the int read there are checked; the upper two belong to access.meas.
    for (std::size_t at : {188 + 644, 188 + 2156, 2444 + 148, 2828 + 994})
        EXPECT_EQ(Int(full, at) & (at == 2828 + 994 ? 0xFFFF : -1), 0) << "padding at " << at;
}

TEST(ConfigRecordImage, RoundTripRestoresTheWholeModel) {
    const DeviceConfig c = FullyPopulated();
    DeviceConfig back;
    // A different starting value shows that decoding overwrites the text instead of keeping it.
    back.identity.idn1 = "previous";
    dlv::DecodeConfigRecord(dlv::EncodeConfigRecord(c), back);
    EXPECT_TRUE(back == c);
    EXPECT_EQ(back.identity.idn1.str(), std::string(29, 'A'));
}

TEST(ConfigRecordImage, ReaderIgnoresBytesWithoutMeaning) {
    // Garbage after a terminator and in padding is not read; a text without
    // terminator in its field is cut to the field width minus one.
    ConfigRecord img = dlv::EncodeConfigRecord(DeviceConfig{});
    // sizeof includes the final zero, so 14 bytes land in store name 5 at 2828 + 4 + 150.
    const char name[] = "Probe\0garbage";
    std::memcpy(img.data() + 2828 + 4 + 30 * 5, name, sizeof name);
    std::memset(img.data() + 188 + 644, 0xAB, 4);
    // 30 'Q' bytes leave idn1 without a terminator, and the decoder keeps 29 of them. idn2 starts
    // at 34 and still reads as empty.
    std::memset(img.data() + 4, 'Q', 30);  // idn1 without terminator
    DeviceConfig c;
    dlv::DecodeConfigRecord(img, c);
    EXPECT_EQ(c.stores.storeName[5].str(), "Probe");
    EXPECT_EQ(c.identity.idn1.str(), std::string(29, 'Q'));
    EXPECT_EQ(c.identity.idn2.str(), "");
    // Re-encoding writes the padding at 832 back as zero.
    EXPECT_EQ(dlv::EncodeConfigRecord(c)[188 + 644], 0);
}

}  // namespace

namespace {

TEST(FixedText, HoldsAtMostWidthMinusOne) {
    // A width of 5 holds at most 4 characters, so "abcdefg" is cut to "abcd".
    dlv::FixedText<5> t = std::string("abcdefg");
    EXPECT_EQ(t.str(), "abcd");
    EXPECT_EQ(t.size(), 4u);
    t = "xy";
    EXPECT_TRUE(t == "xy");
    // A 5-byte view with a zero byte after "xy" compares equal to "xy".
    EXPECT_TRUE(t == dlv::FixedText<5>(std::string_view("xy\0zz", 5)));  // ends at a zero byte
    t = std::string_view();
    EXPECT_TRUE(t.empty());
}

}  // namespace
