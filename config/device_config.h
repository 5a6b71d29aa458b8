#pragma once
// The device configuration model: the one PC-side image of every setting of
// the meter, in ten records handled always in this order. The program owns
// exactly one DeviceConfig for its whole run; panels and transfers read and
// write its fields directly. At program start every field is zero.
//
// The byte image of the model (configuration and backup files) lives in
// config_record.h and is converted field by field, never by memory layout.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace dlv {

// A zero-terminated text in a field of N bytes: it holds at most N - 1
// characters; a longer text is cut when assigned. The bytes after the
// terminator are always zero, so two equal texts compare equal.
template <std::size_t N>
class FixedText {
    static_assert(N >= 1);

  public:
    static constexpr std::size_t width = N;
    static constexpr std::size_t capacity = N - 1;

    FixedText() = default;
    // Implicit on purpose: a field takes any text, cut to its capacity.
    FixedText(std::string_view text) { assign(text); }               // NOLINT
    FixedText(const std::string& text) { assign(text); }             // NOLINT
    FixedText(const char* text) { assign(std::string_view(text)); }  // NOLINT
    FixedText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    FixedText& operator=(const std::string& text) { return *this = std::string_view(text); }
    FixedText& operator=(const char* text) { return *this = std::string_view(text); }

    void assign(std::string_view text) {
        bytes_.fill('\0');
        const std::size_t n = text.size() < capacity ? text.size() : capacity;
        for (std::size_t i = 0; i < n; ++i) {
            if (text[i] == '\0') break;  // a text ends at its first zero byte
            bytes_[i] = text[i];
        }
    }
    void clear() { bytes_.fill('\0'); }

    std::size_t size() const {
        std::size_t n = 0;
        while (n < capacity && bytes_[n] != '\0') ++n;
        return n;
    }
    bool empty() const { return bytes_[0] == '\0'; }
    std::string_view view() const { return std::string_view(bytes_.data(), size()); }
    std::string str() const { return std::string(view()); }
    const char* c_str() const { return bytes_.data(); }

    bool operator==(const FixedText& other) const { return bytes_ == other.bytes_; }
    bool operator==(std::string_view text) const { return view() == text; }
    bool operator==(const std::string& text) const { return view() == text; }
    bool operator==(const char* text) const { return view() == std::string_view(text); }

  private:
    std::array<char, N> bytes_{};
};

inline constexpr int LOGGER_BLOCKS = 32;      // memory blocks 0..31
inline constexpr int STORE_NAME_COUNT = 33;   // store numbers 0..31 and the default (32)
inline constexpr int BACKUP_STORES = 32;      // store numbers a backup covers
inline constexpr int TEMP_COEFFICIENTS = 10;  // coefficient registers 1..10
inline constexpr int ACCESS_FLAG_COUNT = 19;

// Record 1: firmware capability and the meter's identification (filled at
// start-up, replaced by a configuration-file load, never sent).
struct MeterIdentity {
    int extendedFirmware = 0;  // 1: total logger memory query, ten-character dates
    FixedText<30> idn1;
    FixedText<50> idn2;
    FixedText<15> idn3;
    FixedText<15> idn4;  // firmware
    FixedText<18> idn5;

    bool operator==(const MeterIdentity&) const = default;
};

// Record 2: measurement settings.
struct MeasurementSettings {
    int range = 0;                // 0 automatic, 1..7 manual 200 mOhm .. 200 kOhm
    int autoRangeLow = 0;         // 1..7
    int autoRangeHigh = 0;        // 1..7, above autoRangeLow
    int load = 0;                 // 0 real, 1 inductive ("comp")
    int continuous = 0;           // flag
    int averageCount = 0;         // 0..100
    int averageMode = 0;          // 0 moving, 1 repeat
    int resolution = 0;           // 0 "0.0005", 1 "0.00005"
    int voltageLimit20mV = 0;     // flag
    int nplcSetting = 0;          // 0 min, 1 med, 2 max, 3 stan
    int measureSequence = 0;      // 0 refc, 1 nonc, 2 onec, 3 stan
    int mathExpression = 0;       // 0 OHM, 1 DELT, 2 LIM
    double referenceValue = 0.0;  // ohms

    bool operator==(const MeasurementSettings&) const = default;
};

// Record 3: the data logger and its 32 memory blocks.
struct LoggerSettings {
    int loggerOn = 0;
    std::array<int, LOGGER_BLOCKS>
        filterType{};  // 0 ALL, 1 NOFAIL, 2 FAIL, 3 XVAL, 4 YTIME, 5 DELTA
    std::array<int, LOGGER_BLOCKS> filterXval{};          // 2..9999
    std::array<int, LOGGER_BLOCKS> filterYtimeHours{};    // 0..99
    std::array<int, LOGGER_BLOCKS> filterYtimeMinutes{};  // 0..59
    std::array<int, LOGGER_BLOCKS> filterYtimeSeconds{};  // 0..59
    std::array<double, LOGGER_BLOCKS> filterDelta{};      // 0.00001..200000
    int selectedBlock = 0;                                // 0..31
    std::array<FixedText<30>, LOGGER_BLOCKS> blockName{};
    std::array<int, LOGGER_BLOCKS> blockSize{};  // values reserved, 0..20000
    int selectedCount = 0;                       // values stored in the selected block
    FixedText<32> countText;                     // "%d(%d)"
    int freeMemory = 0;  // total memory minus the sum of blockSize (may be negative)
    FixedText<30> statMinimum;
    FixedText<30> statMaximum;
    FixedText<30> statAverage;
    FixedText<30> statDeviation;

    bool operator==(const LoggerSettings&) const = default;
};

// Record 4: envelope function and its last report (display form or "Cleared").
struct EnvelopeSettings {
    int envelopeOn = 0;
    FixedText<30> envelopeText2;
    FixedText<30> envelopeText1;
    FixedText<32> envelopeText3;

    bool operator==(const EnvelopeSettings&) const = default;
};

// Record 5: comparator. Four limits: underLimit < lowLimit < highLimit <
// overLimit (GW1..GW4); two limits: lowLimit < highLimit.
struct LimitSettings {
    int limitCheckOn = 0;
    int limitRel = 0;
    int limitFault = 0;  // 0 none, 1 upp
    int limitCount = 0;  // 2 or 4
    double overLimit = 0.0;
    double highLimit = 0.0;
    double lowLimit = 0.0;
    double underLimit = 0.0;
    FixedText<20> overLimitText;
    FixedText<20> highLimitText;
    FixedText<20> lowLimitText;
    FixedText<20> underLimitText;
    int classCount5 = 0;
    int classCount4 = 0;
    int classCount3 = 0;
    int classCount2 = 0;
    int classCount1 = 0;

    bool operator==(const LimitSettings&) const = default;
};

// With two limits the meter uses only lowLimit and highLimit; a read of the
// meter leaves these two values in overLimit and underLimit.
inline constexpr double TWO_LIMIT_OVER_DEFAULT = 190.0;
inline constexpr double TWO_LIMIT_UNDER_DEFAULT = 50.0;

// Record 6: the meter's built-in printer output.
struct MeterPrinterSettings {
    int printing = 0;  // PC-side: output started
    int printTime = 0;
    int printNumber = 0;
    int printDate = 0;
    int printTemperature = 0;
    int printLabel = 0;
    FixedText<12> labelText;  // at most 10 characters on the meter
    int header = 0;           // 1..1000
    int tdstHours = 0;        // 0..99
    int tdstMinutes = 0;      // 0..59
    int tdstSeconds = 0;      // 0..59

    bool operator==(const MeterPrinterSettings&) const = default;
};

// Record 7: options of the data-logger read-out; kept only to travel into
// the files, never sent.
struct ReadoutSelection {
    int allValues = 0;
    int valuesOnly = 0;
    int statistics = 0;
    int fromMemory = 0;
    int toMemory = 0;

    bool operator==(const ReadoutSelection&) const = default;
};

// Record 8: temperature compensation.
struct TempCompSettings {
    int tcOn = 0;
    int sensor = 0;  // 0 MAN, 1 PT100, 2 UINP, 3 IINP
    double referenceTemperature = 0.0;
    double manualTemperature = 0.0;
    int selectedCoefficient = 0;                           // 1..10
    std::array<int, TEMP_COEFFICIENTS + 1> coefficient{};  // slot 0 unused, 1..10
    std::array<double, 4> voltageScaling{};                // U1, U2 (0..10 V), two temperatures
    std::array<double, 4> currentScaling{};                // I1, I2 (0..20 mA), two temperatures
    std::array<double, 3> pt100Scaling{};

    bool operator==(const TempCompSettings&) const = default;
};

// Record 9: names of the stored setups; index 32 is the meter's default.
struct StoreNames {
    int selectedStore = 0;  // 0..32, PC-side
    std::array<FixedText<30>, STORE_NAME_COUNT> storeName{};

    bool operator==(const StoreNames&) const = default;
};

// Record 10: front-panel access flags (1 accessible, 0 locked), in the
// keyword order of the record; each flag belongs to its "acc:" keyword.
struct AccessRights {
    int meas = 0;
    int expr = 0;
    int limConf = 0;
    int limEval = 0;
    int prin = 0;
    int comp = 0;
    int comm = 0;
    int mem = 0;
    int scal = 0;
    int dat = 0;
    int envEval = 0;
    int envConf = 0;
    int cont = 0;
    int stat = 0;
    int reg = 0;
    int date = 0;
    int fast = 0;
    int cal = 0;
    int manr = 0;

    bool operator==(const AccessRights&) const = default;
};

// The flags of AccessRights in record order with their keywords ("lim:conf").
struct AccessFlagInfo {
    int AccessRights::*flag;
    const char* keyword;
};
const std::array<AccessFlagInfo, ACCESS_FLAG_COUNT>& AccessFlagTable();

struct DeviceConfig {
    MeterIdentity identity;
    MeasurementSettings measurement;
    LoggerSettings logger;
    EnvelopeSettings envelope;
    LimitSettings limits;
    MeterPrinterSettings printer;
    ReadoutSelection readout;
    TempCompSettings tempComp;
    StoreNames stores;
    AccessRights access;

    bool operator==(const DeviceConfig&) const = default;
};

}  // namespace dlv
