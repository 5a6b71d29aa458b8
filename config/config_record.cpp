/*
 * Converts the configuration model to and from its 3900-byte record image. The Visit templates
 * list each record's fields with offsets relative to the record's start, and VisitAll sets that
 * start from record_offset before each record, in the model's order. EncodeVisitor and
 * DecodeVisitor give the templates the same calls. Each call hands its field to a short-lived
 * ImageWriter or ImageReader, which places the bytes little-endian at base plus offset. Because
 * both directions walk one table, a field moved or added in a Visit template changes writing and
 * reading alike.
 */
#include "config/config_record.h"

#include <bit>
#include <cstring>

namespace dlv {
namespace {

// Writes fields at explicit offsets of one record, little-endian.
class ImageWriter {
  public:
    // Holds a reference to the image and only adds base to each offset, so a writer costs nothing
    // to create per field.
    ImageWriter(ConfigRecord& image, std::size_t base) : image_(image), base_(base) {}

    void putInt(std::size_t offset, int value) {
        // The conversion to uint32 keeps the two's complement bit pattern, so -1 is stored as FF
        // FF FF FF.
        putU32(offset, static_cast<std::uint32_t>(value));
    }
    void putDouble(std::size_t offset, double value) {
        // The 64 bits are split into two words, low word first; 1.0 (bits 0x3FF0000000000000)
        // becomes 00 00 00 00 00 00 F0 3F.
        const auto bits = std::bit_cast<std::uint64_t>(value);
        putU32(offset, static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
        putU32(offset + 4, static_cast<std::uint32_t>(bits >> 32));
    }
    template <std::size_t N>
    void putText(std::size_t offset, const FixedText<N>& text) {
        // Only the text's bytes are copied; the terminator and the rest of the field are zero
        // because EncodeConfigRecord starts from a zero-filled image.
        const auto view = text.view();  // at most N - 1 bytes, rest stays zero
        std::memcpy(image_.data() + base_ + offset, view.data(), view.size());
    }
    template <std::size_t N>
    void putInts(std::size_t offset, const std::array<int, N>& values) {
        // Element i lies at offset + 4i, so element 3 of an int array at 132 is at 144.
        for (std::size_t i = 0; i < N; ++i) putInt(offset + 4 * i, values[i]);
    }
    template <std::size_t N>
    void putDoubles(std::size_t offset, const std::array<double, N>& values) {
        for (std::size_t i = 0; i < N; ++i) putDouble(offset + 8 * i, values[i]);
    }

  private:
    void putU32(std::size_t offset, std::uint32_t value) {
        std::uint8_t* p = image_.data() + base_ + offset;
        // Byte i takes bits 8i..8i+7, least significant first: 0x12345678 is written 78 56 34 12.
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }

    ConfigRecord& image_;
    std::size_t base_;
};

// Reads what ImageWriter writes, from a read-only view of one whole record; offsets are relative
// to base.
class ImageReader {
  public:
    ImageReader(std::span<const std::uint8_t, CONFIG_RECORD_SIZE> image, std::size_t base)
        : image_(image), base_(base) {}

    // The conversion to int32 turns FF FF FF FF back into -1.
    int getInt(std::size_t offset) const { return static_cast<std::int32_t>(getU32(offset)); }
    double getDouble(std::size_t offset) const {
        // The low word comes first, as putDouble writes it.
        const std::uint64_t bits =
            std::uint64_t{getU32(offset)} | (std::uint64_t{getU32(offset + 4)} << 32);
        return std::bit_cast<double>(bits);
    }
    // A text ends at its first zero byte or at the end of its field; what
    // follows the terminator has no meaning.
    template <std::size_t N>
    void getText(std::size_t offset, FixedText<N>& text) const {
        const char* p = reinterpret_cast<const char*>(image_.data() + base_ + offset);
        // Counting stops at N, so a field with no zero byte yields N bytes and the assignment
        // keeps only the first N - 1; a 30-byte field full of text decodes to 29 characters.
        std::size_t n = 0;
        while (n < N && p[n] != '\0') ++n;
        text = std::string_view(p, n);  // cut to N - 1 characters
    }
    template <std::size_t N>
    void getInts(std::size_t offset, std::array<int, N>& values) const {
        for (std::size_t i = 0; i < N; ++i) values[i] = getInt(offset + 4 * i);
    }
    template <std::size_t N>
    void getDoubles(std::size_t offset, std::array<double, N>& values) const {
        for (std::size_t i = 0; i < N; ++i) values[i] = getDouble(offset + 8 * i);
    }

  private:
    std::uint32_t getU32(std::size_t offset) const {
        const std::uint8_t* p = image_.data() + base_ + offset;
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
               (std::uint32_t{p[3]} << 24);
    }

    std::span<const std::uint8_t, CONFIG_RECORD_SIZE> image_;
    std::size_t base_;
};

// One description of every record's layout, used in both directions: the
// visitor gets the offset and the field; Writer and Reader overloads do the
// rest. Keeping the table single is what keeps the two directions in step.
template <typename Io, typename Config>
void VisitIdentity(Io& io, Config& c) {
    // The texts follow one another at their widths: 30 bytes at 4, 50 at 34, 15 at 84, 15 at 99
    // and 18 at 114, ending at 132, where MEASUREMENT starts.
    auto& r = c.identity;
    io.intField(0, r.extendedFirmware);
    io.textField(4, r.idn1);
    io.textField(34, r.idn2);
    io.textField(84, r.idn3);
    io.textField(99, r.idn4);
    io.textField(114, r.idn5);
}

template <typename Io, typename Config>
void VisitMeasurement(Io& io, Config& c) {
    auto& r = c.measurement;
    // Twelve ints at 4-byte steps fill 0..48, and the double ends at 56; 132 + 56 = 188 = LOGGER.
    io.intField(0, r.range);
    io.intField(4, r.autoRangeLow);
    io.intField(8, r.autoRangeHigh);
    io.intField(12, r.load);
    io.intField(16, r.continuous);
    io.intField(20, r.averageCount);
    io.intField(24, r.averageMode);
    io.intField(28, r.resolution);
    io.intField(32, r.voltageLimit20mV);
    io.intField(36, r.nplcSetting);
    io.intField(40, r.measureSequence);
    io.intField(44, r.mathExpression);
    io.doubleField(48, r.referenceValue);
}

template <typename Io, typename Config>
void VisitLogger(Io& io, Config& c) {
    auto& r = c.logger;
    // Each 32-int array takes 128 bytes, so the five arrays run from 4 to 644. filterDelta takes
    // 256 bytes and ends at 904.
    io.intField(0, r.loggerOn);
    io.intArray(4, r.filterType);
    io.intArray(132, r.filterXval);
    io.intArray(260, r.filterYtimeHours);
    io.intArray(388, r.filterYtimeMinutes);
    io.intArray(516, r.filterYtimeSeconds);
    io.doubleArray(648, r.filterDelta);  // after 4 bytes of padding at 644
    io.intField(904, r.selectedBlock);
    // Block i's name lies at 908 + 30i, so block 31 starts at 1838 and ends at 1868, where
    // blockSize begins. The record ends at 2156, which leaves 4 zero bytes before ENVELOPE.
    for (std::size_t i = 0; i < r.blockName.size(); ++i) io.textField(908 + 30 * i, r.blockName[i]);
    io.intArray(1868, r.blockSize);
    io.intField(1996, r.selectedCount);
    io.textField(2000, r.countText);
    io.intField(2032, r.freeMemory);
    io.textField(2036, r.statMinimum);
    io.textField(2066, r.statMaximum);
    io.textField(2096, r.statAverage);
    io.textField(2126, r.statDeviation);
}

template <typename Io, typename Config>
void VisitEnvelope(Io& io, Config& c) {
    auto& r = c.envelope;
    // The three texts take 30, 30 and 32 bytes, ending at 96; 2348 + 96 = 2444 = LIMITS.
    io.intField(0, r.envelopeOn);
    io.textField(4, r.envelopeText2);
    io.textField(34, r.envelopeText1);
    io.textField(64, r.envelopeText3);
}

template <typename Io, typename Config>
void VisitLimits(Io& io, Config& c) {
    auto& r = c.limits;
    // The doubles fill 16..48, the four 20-byte texts fill 48..128, and the class counts run from
    // 5 down to 1 at 128..148.
    io.intField(0, r.limitCheckOn);
    io.intField(4, r.limitRel);
    io.intField(8, r.limitFault);
    io.intField(12, r.limitCount);
    io.doubleField(16, r.overLimit);
    io.doubleField(24, r.highLimit);
    io.doubleField(32, r.lowLimit);
    io.doubleField(40, r.underLimit);
    io.textField(48, r.overLimitText);
    io.textField(68, r.highLimitText);
    io.textField(88, r.lowLimitText);
    io.textField(108, r.underLimitText);
    io.intField(128, r.classCount5);
    io.intField(132, r.classCount4);
    io.intField(136, r.classCount3);
    io.intField(140, r.classCount2);
    io.intField(144, r.classCount1);
}

template <typename Io, typename Config>
void VisitPrinter(Io& io, Config& c) {
    auto& r = c.printer;
    // labelText takes its full 12 bytes (24..36), and the record ends at 52; 2596 + 52 = 2648 =
    // READOUT.
    io.intField(0, r.printing);
    io.intField(4, r.printTime);
    io.intField(8, r.printNumber);
    io.intField(12, r.printDate);
    io.intField(16, r.printTemperature);
    io.intField(20, r.printLabel);
    io.textField(24, r.labelText);
    io.intField(36, r.header);
    io.intField(40, r.tdstHours);
    io.intField(44, r.tdstMinutes);
    io.intField(48, r.tdstSeconds);
}

template <typename Io, typename Config>
void VisitReadout(Io& io, Config& c) {
    auto& r = c.readout;
    io.intField(0, r.allValues);
    io.intField(4, r.valuesOnly);
    io.intField(8, r.statistics);
    io.intField(12, r.fromMemory);
    io.intField(16, r.toMemory);
}

template <typename Io, typename Config>
void VisitTempComp(Io& io, Config& c) {
    auto& r = c.tempComp;
    // coefficient has 11 ints including the unused slot 0 (28..72). The three scaling arrays hold
    // 4, 4 and 3 doubles, ending at 160; 2668 + 160 = 2828 = STORES.
    io.intField(0, r.tcOn);
    io.intField(4, r.sensor);
    io.doubleField(8, r.referenceTemperature);
    io.doubleField(16, r.manualTemperature);
    io.intField(24, r.selectedCoefficient);
    io.intArray(28, r.coefficient);  // slot n at 28 + 4n
    io.doubleArray(72, r.voltageScaling);
    io.doubleArray(104, r.currentScaling);
    io.doubleArray(136, r.pt100Scaling);
}

template <typename Io, typename Config>
void VisitStores(Io& io, Config& c) {
    auto& r = c.stores;
    // All 33 names are written, the default at index 32 included, at 30 bytes each (4..994); 2
    // zero bytes follow before ACCESS.
    io.intField(0, r.selectedStore);
    for (std::size_t n = 0; n < r.storeName.size(); ++n) io.textField(4 + 30 * n, r.storeName[n]);
}

template <typename Io, typename Config>
void VisitAccess(Io& io, Config& c) {
    // The flags go in AccessFlagTable order through pointers to members: 19 ints of 4 bytes end at
    // 3824 + 76 = 3900. Reordering the table moves flags within the files.
    const auto& table = AccessFlagTable();
    for (std::size_t i = 0; i < table.size(); ++i) io.intField(4 * i, c.access.*(table[i].flag));
}

template <typename Io, typename Config>
void VisitAll(Io& io, Config& c) {
    // Each base call must come before its record's fields, because the visitor adds the current
    // base to every offset that follows.
    io.base(record_offset::IDENTITY);
    VisitIdentity(io, c);
    io.base(record_offset::MEASUREMENT);
    VisitMeasurement(io, c);
    io.base(record_offset::LOGGER);
    VisitLogger(io, c);
    io.base(record_offset::ENVELOPE);
    VisitEnvelope(io, c);
    io.base(record_offset::LIMITS);
    VisitLimits(io, c);
    io.base(record_offset::PRINTER);
    VisitPrinter(io, c);
    io.base(record_offset::READOUT);
    VisitReadout(io, c);
    io.base(record_offset::TEMP_COMP);
    VisitTempComp(io, c);
    io.base(record_offset::STORES);
    VisitStores(io, c);
    io.base(record_offset::ACCESS);
    VisitAccess(io, c);
}

// Takes each field by value or const reference and writes it; the base stays set until the next
// base call.
class EncodeVisitor {
  public:
    explicit EncodeVisitor(ConfigRecord& image) : image_(image) {}
    void base(std::size_t offset) { base_ = offset; }
    void intField(std::size_t offset, int value) {
        ImageWriter(image_, base_).putInt(offset, value);
    }
    void doubleField(std::size_t offset, double value) {
        ImageWriter(image_, base_).putDouble(offset, value);
    }
    template <std::size_t N>
    void textField(std::size_t offset, const FixedText<N>& text) {
        ImageWriter(image_, base_).putText(offset, text);
    }
    template <std::size_t N>
    void intArray(std::size_t offset, const std::array<int, N>& values) {
        ImageWriter(image_, base_).putInts(offset, values);
    }
    template <std::size_t N>
    void doubleArray(std::size_t offset, const std::array<double, N>& values) {
        ImageWriter(image_, base_).putDoubles(offset, values);
    }

  private:
    ConfigRecord& image_;
    std::size_t base_ = 0;
};

// Has the same calls with non-const references, so the same Visit templates fill the model from
// the image.
class DecodeVisitor {
  public:
    explicit DecodeVisitor(std::span<const std::uint8_t, CONFIG_RECORD_SIZE> image)
        : image_(image) {}
    void base(std::size_t offset) { base_ = offset; }
    void intField(std::size_t offset, int& value) {
        value = ImageReader(image_, base_).getInt(offset);
    }
    void doubleField(std::size_t offset, double& value) {
        value = ImageReader(image_, base_).getDouble(offset);
    }
    template <std::size_t N>
    void textField(std::size_t offset, FixedText<N>& text) {
        ImageReader(image_, base_).getText(offset, text);
    }
    template <std::size_t N>
    void intArray(std::size_t offset, std::array<int, N>& values) {
        ImageReader(image_, base_).getInts(offset, values);
    }
    template <std::size_t N>
    void doubleArray(std::size_t offset, std::array<double, N>& values) {
        ImageReader(image_, base_).getDoubles(offset, values);
    }

  private:
    std::span<const std::uint8_t, CONFIG_RECORD_SIZE> image_;
    std::size_t base_ = 0;
};

}  // namespace

ConfigRecord EncodeConfigRecord(const DeviceConfig& config) {
    // Value-initialisation makes every byte zero, which padding and text tails depend on.
    ConfigRecord image{};
    EncodeVisitor visitor(image);
    VisitAll(visitor, config);
    return image;
}

void DecodeConfigRecord(std::span<const std::uint8_t, CONFIG_RECORD_SIZE> image,
                        DeviceConfig& config) {
    // The image is read into a fresh model, and config is replaced by one assignment at the end.
    DeviceConfig decoded;
    DecodeVisitor visitor(image);
    VisitAll(visitor, decoded);
    config = decoded;
}

}  // namespace dlv
