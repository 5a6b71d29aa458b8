#pragma once
// The meter's state: the settings a setup store keeps, and everything else.

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace metersim {

inline constexpr int RANGE_COUNT = 7;  // 1 = 200 mOhm .. 7 = 200 kOhm
inline constexpr int BLOCK_COUNT = 32;
inline constexpr int STORE_COUNT = 33;  // 0..31 and the default setup 32
inline constexpr int DEFAULT_STORE = 32;
inline constexpr int ACCESS_COUNT = 19;
inline constexpr int COEFF_COUNT = 10;
inline constexpr int NAME_LEN_MAX = 10;
inline constexpr int BLOCK_SIZE_MAX = 20000;

// Everything "*SAV" stores and "*RCL" brings back.
struct Settings {
    // measurement
    int averMode = 0;   // 0 MOV, 1 REP
    int averCount = 0;  // 0..100; 0 and 1 mean no averaging
    int load = 0;       // 0 REAL, 1 COMP (inductive)
    bool continuous = false;
    bool voltageLimit = false;
    int measMode = 3;  // 0 refc, 1 nonc, 2 onec, 3 stan
    int nplc = 3;      // 0 min, 1 med, 2 max, 3 stan
    bool autoRange = true;
    int manualRange = 3;  // 1..7
    int autoLow = 1;
    int autoHigh = 7;
    int math = 0;  // 0 OHM, 1 DELTA, 2 LIMIT
    double reference = 0.0;
    int resolution = 0;  // 0: 0.0005, 1: 0.00005
    std::array<int, 8> display{1, 1, 1, 0, 0, 1, 1, 1};
    double contrast = 0.5;
    // temperature compensation
    bool tcOn = false;
    int tcSource = 0;  // 0 MAN, 1 PT100, 2 UINP, 3 IINP
    double tcReference = 20.0;
    double manualTemp = 20.0;
    std::array<double, 3> pt100{0.0, 1.0, 0.0};
    std::array<double, 4> voltScale{0.0, 10.0, -200.0, 800.0};
    std::array<double, 4> currScale{4.0, 20.0, -200.0, 800.0};
    std::array<int, COEFF_COUNT> coeff{3930, 3900, 4000, 6180, 4300, 20, 10, 5, -250, 0};
    int selCoeff = 1;
    // comparator and envelope
    bool limitOn = false;
    bool limitRel = false;
    int faultMode = 0;  // 0 NONE, 1 UPP
    int limitCount = 2;
    double low = 1.0;
    double upp = 1.5;
    std::array<double, 4> gw{0.8, 1.0, 1.5, 2.0};
    bool envOn = false;
    // data logger
    bool loggerOn = false;
    int selBlock = 0;
    // printer
    std::array<int, 5> printItems{1, 1, 0, 1, 1};  // temp, number, label, time, date
    int printHeader = 1;
    std::string printLabel = "DLV7418";
    std::array<int, 3> printInterval{0, 0, 10};
};

struct LogRecord {
    double ohms = 0.0;        // NaN for a fault or overrange reading
    std::string text;         // the value text as the meter showed it
    std::int64_t wallMs = 0;  // meter date and time, ms since 1970 (meter local time)
};

struct LoggerBlock {
    std::string name;
    int size = 0;
    int filter = 0;  // 0 ALL, 1 NOFAIL, 2 FAIL, 3 XVAL, 4 YTIME, 5 DELTA
    int xval = 2;
    std::array<int, 3> ytime{0, 0, 1};
    double delta = 0.001;
    std::vector<LogRecord> records;
    // filter progress
    int xvalCounter = 0;
    double lastValid = std::numeric_limits<double>::quiet_NaN();  // last recorded valid value
};

struct Calibration {
    bool on = false;
    std::array<double, RANGE_COUNT> rangeRef{};
    std::array<double, 3> mv20{};
    std::array<double, 2> volt{};
    double current = 0.0;
    std::array<double, 2> pt100Points{};
    int lastPoint = -1;
};

struct StatusRegisters {
    std::uint16_t operEvent = 0;
    int operEnable = 0;  // 0..65535
    std::uint16_t quesCond = 0;
    std::uint16_t quesEvent = 0;
    int quesEnable = 0;     // 0..65535
    std::uint8_t fres = 0;  // resistance status of the last measurement
    std::uint8_t esr = 0;
    int ese = 0;  // 0..255
    int sre = 0;  // 0..255 without the request-for-service bit
    bool rqs = false;
    std::uint8_t lastSummary = 0;
    std::deque<std::pair<int, std::string>> errors;
};

// Operation register bits.
inline constexpr std::uint16_t OPER_CALIBRATING = 0x001;
inline constexpr std::uint16_t OPER_MEASURING = 0x010;
inline constexpr std::uint16_t OPER_VALUE_READY = 0x100;
// Questionable register bits.
inline constexpr std::uint16_t QUES_TEMPERATURE = 0x010;
inline constexpr std::uint16_t QUES_RESISTANCE = 0x200;
// Status byte bits.
inline constexpr std::uint8_t STB_QUES = 0x08;
inline constexpr std::uint8_t STB_MAV = 0x10;
inline constexpr std::uint8_t STB_ESB = 0x20;
inline constexpr std::uint8_t STB_RQS = 0x40;
inline constexpr std::uint8_t STB_OPER = 0x80;

struct LimitSet {
    double low = 1.0;
    double upp = 1.5;
    std::array<double, 4> gw{0.8, 1.0, 1.5, 2.0};
};

struct MeasurementState {
    bool measuring = false;
    bool valueReady = false;
    std::int64_t nextDoneMs = 0;
    bool haveValue = false;
    std::string valueText;
    int currentRange = 3;
    std::deque<double> window;  // moving average
    std::size_t sequenceIndex = 0;
    // envelope
    bool envHave = false;
    double envMin = 0.0;
    double envMax = 0.0;
    std::string envRange;
    // comparator counters, classes 1..5
    std::array<long, 5> classCount{};
    LimitSet acceptedLimits;  // the limits the last acknowledge took over
};

}  // namespace metersim
