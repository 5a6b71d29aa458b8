#pragma once
// The inside of a Meter: state, status model, error queue and the
// measurement engine. Command handlers (cmd_*.cpp) work on it.

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "metersim/options.h"
#include "state.h"

namespace metersim {

// SCPI error numbers the meter reports.
enum ScpiError : int {
    ERR_NONE = 0,
    ERR_COMMAND = -100,
    ERR_INVALID_CHARACTER = -101,
    ERR_SYNTAX = -102,
    ERR_PARAM_NOT_ALLOWED = -108,
    ERR_MISSING_PARAM = -109,
    ERR_UNDEFINED_HEADER = -113,
    ERR_EXECUTION = -200,
    ERR_SETTINGS_CONFLICT = -221,
    ERR_OUT_OF_RANGE = -222,
    ERR_TOO_MUCH_DATA = -223,
    ERR_ILLEGAL_VALUE = -224,
    ERR_DATA_STALE = -230,
    ERR_QUEUE_OVERFLOW = -350,
    ERR_QUERY_INTERRUPTED = -410,
};

const char* errorText(int number);

class Engine {
  public:
    explicit Engine(MeterOptions options);

    // Runs one message; false when rejected (the error is queued).
    bool execute(std::string_view message);

    // --- status model
    void pushError(int number);
    std::uint8_t statusByte() const;
    void raiseOperEvent(std::uint16_t bits);
    void raiseQuesEvent(std::uint16_t bits);
    void setEsr(std::uint8_t bits);
    // Sets RQS when a summary bit enabled for service request appears.
    void checkServiceRequest();
    std::uint16_t operCondition() const;

    // --- measurement engine (measure.cpp)
    void update();
    std::optional<std::int64_t> nextEventMs() const;
    void initiate();
    void abortMeasurement();
    int valueTimeMs() const;
    bool temperature(double& celsius) const;  // false: the source gives no valid temperature
    void completeMeasurement(std::int64_t atMs);
    void offerToLogger(double ohms, bool valid, bool fail, std::int64_t atMs);

    // --- clock and date (meter local time as ms since 1970)
    std::int64_t wallMs() const;
    std::int64_t wallMsAt(std::int64_t clockMs) const;
    void setWall(std::int64_t wallMsNow);

    // --- settings
    void resetSettings();
    int totalMemory() const;
    int usedMemory() const;

    MeterOptions opt;
    std::shared_ptr<Clock> clock;
    std::mt19937_64 rng;

    Settings s;
    std::array<Settings, STORE_COUNT> stores;
    std::array<std::string, STORE_COUNT> storeNames;
    std::array<LoggerBlock, BLOCK_COUNT> blocks;
    std::array<int, ACCESS_COUNT> access{};
    int outputRegister = 0;
    bool keyLock = false;
    bool printing = false;
    long printNumber = 0;
    Calibration cal;
    StatusRegisters st;
    MeasurementState m;
    bool remote = false;
    std::int64_t startMs = 0;  // clock time at power-on

    bool replyPending = false;
    std::string reply;

    static std::string twoDigitsOf(int n);

  private:
    std::int64_t wallOffsetMs_ = 0;  // wall = clock + offset
};

// --- value texts (value_text.cpp)
double rangeFullScale(int range);          // ohms
const char* rangeWord(int range);          // "200MOHM" .. "200KOHM"
int rangeFromWord(std::string_view word);  // 0 when unknown
std::string formatFixed(double value, int decimals);
// A reading in a range's unit and digits: "12.345MOHM", "1.2000OHM".
std::string formatReading(double ohms, int range, int resolution, bool sign = false);
// A value with five significant digits in the unit its size calls for:
// "150.00MOHM", "1.5000OHM", "2.0000KOHM".
std::string formatOhms(double ohms);

// The command lines that give a meter these settings (state_file.cpp).
std::vector<std::string> settingsCommands(const Settings& s);

}  // namespace metersim
