/*
 * The metersim meter is connected to the driver's GPIB and serial layers inside the process.
 * SimulatedMeter owns a virtual clock, the meter, its RS-232 link and its GPIB device. install
 * puts a SimGpibModel at address 5 on a new bus and sets SimSerialBackend as the serial back end.
 * These adapters log lines, advance the shared clock and pass bytes to the link objects. The
 * adapters hold references to the SimulatedMeter, so uninstall must detach them before it goes.
 * The fixture's SetUp resets, builds, installs, opens and clears the log, in that order.
 */
#include "simulated_meter.h"

#include <cstdint>

#include "hv7418/status.h"

namespace dlvtest {

class SimGpibModel final : public hv7418::gpib::GpibDeviceModel {
  public:
    explicit SimGpibModel(SimulatedMeter& sim) : sim_(sim) {}
    void write(const std::string& bytes) override {
        // Every GPIB write and read costs 1 ms of virtual time.
        sim_.clock_->advance(1);
        std::string line = bytes;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        sim_.gpibLines_.push_back(line);
        sim_.gpib_->write(bytes);
        // Last: the hook may detach this model from the bus.
        if (const auto hook = sim_.afterGpibLine) hook(line);
    }
    bool read(std::string& out, std::size_t maxBytes, int eosByte, bool& end) override {
        sim_.clock_->advance(1);
        return sim_.gpib_->read(out, maxBytes, eosByte, end);
    }
    std::uint8_t serialPoll() override { return sim_.gpib_->serialPoll(); }
    bool waitForServiceRequest(int timeoutMs) override {
        return sim_.gpib_->waitForServiceRequest(timeoutMs);
    }
    void deviceClear() override { sim_.gpib_->deviceClear(); }
    void goToLocal() override { sim_.gpib_->goToLocal(); }

  private:
    SimulatedMeter& sim_;
};

class SimSerialPort final : public hv7418::serial::SerialPort {
  public:
    explicit SimSerialPort(SimulatedMeter& sim) : sim_(sim) {}
    int setTimeout(double seconds) override {
        // The value is truncated, not rounded: 0.9999 s becomes 999 ms.
        timeoutMs_ = static_cast<long>(seconds * 1000);
        return 0;
    }
    // As meter-sim's pty does: an answer the link holds back (a late reply,
    // a stall) comes that much later; once the PC speaks again, what it did
    // not take of a held-back answer is gone; a cable pulled by the link is
    // out (nothing goes either way) for its replug time.
    int write(const char* data, std::size_t size) override {
        // Wire time is charged before the unplug check, so a write made while unplugged still
        // spends time even though nothing arrives.
        advanceWire(static_cast<long>(size));
        logFrames(std::string_view(data, size));
        if (sim_.clock_->nowMs() < unpluggedUntilMs_) return 0;
        if (heldBack_) output_.clear();
        // The flag is cleared before receive so that only the answer to this write can be held
        // back.
        heldBack_ = false;
        const std::string answer = sim_.rs232_->receive(std::string_view(data, size));
        const int delayMs = sim_.rs232_->takeDelayMs();
        // On a pull request the answer is dropped, and until unpluggedUntilMs_ every write returns
        // early.
        if (sim_.rs232_->takePullRequest()) {
            unpluggedUntilMs_ = sim_.clock_->nowMs() + sim_.rs232_->chaos().replugMs;
            return 0;
        }
        // A delay with an empty answer holds nothing back.
        if (delayMs > 0 && !answer.empty()) {
            heldBack_ = true;
            readyAtMs_ = sim_.clock_->nowMs() + delayMs;
        }
        output_ += answer;
        return 0;
    }
    int readByte(unsigned char& byte) override {
        // For example, with readyAt 1500, now 1000 and a 300 ms timeout, the gap of 500 exceeds
        // 300: the clock moves 300 and the read times out, with the answer still held. With a 1000
        // ms timeout, the read waits until 1500 and then delivers.
        if (heldBack_ && sim_.clock_->nowMs() < readyAtMs_) {
            if (readyAtMs_ - sim_.clock_->nowMs() > timeoutMs_) {
                sim_.clock_->advance(timeoutMs_);
                return hv7418::SERIAL_ERR_TIMEOUT;
            }
            sim_.clock_->waitUntil(readyAtMs_);
        }
        if (output_.empty()) {
            // A silent meter: the read waits out its timeout in virtual time
            // (and whatever the test makes it wait for first).
            if (sim_.beforeSilentRead) sim_.beforeSilentRead();
            sim_.clock_->advance(timeoutMs_);
            return hv7418::SERIAL_ERR_TIMEOUT;
        }
        // Each byte read is charged wire time as well.
        advanceWire(1);
        byte = static_cast<unsigned char>(output_.front());
        output_.erase(0, 1);
        return 0;
    }
    void discardInput() override { output_.clear(); }
    int close() override { return 0; }

  private:
    void logFrames(std::string_view bytes) {
        for (char b : bytes) {
            // An ETX outside a frame is ignored, and an STX inside a frame starts the frame over.
            if (b == '\x02') {
                frame_.clear();
                inFrame_ = true;
            } else if (b == '\x03' && inFrame_) {
                inFrame_ = false;
                if (!frame_.empty() && frame_.back() == '\n') frame_.pop_back();
                sim_.serialLines_.push_back(frame_);
            } else if (inFrame_) {
                frame_.push_back(b);
            }
        }
    }
    // 10 bits per byte at 9600 baud, in whole microseconds kept as a carry.
    void advanceWire(long bytes) {
        sim_.serialBytes_ += bytes;
        // Take one byte: 10*1000000/9600 is 1041 µs, so the clock moves 1 ms and 41 µs carry over.
        // Twelve bytes make 12500 µs, which is 12 ms with 500 µs carried.
        carryUs_ += bytes * 10 * 1000000L / 9600;
        sim_.clock_->advance(carryUs_ / 1000);
        carryUs_ %= 1000;
    }
    SimulatedMeter& sim_;
    std::string output_;
    std::string frame_;
    bool inFrame_ = false;
    long timeoutMs_ = 1000;
    long carryUs_ = 0;
    bool heldBack_ = false;
    std::int64_t readyAtMs_ = 0;
    std::int64_t unpluggedUntilMs_ = 0;
};

namespace {

class SimSerialBackend final : public hv7418::serial::SerialBackend {
  public:
    explicit SimSerialBackend(SimulatedMeter& sim) : sim_(sim) {}
    int open(int, int, std::unique_ptr<hv7418::serial::SerialPort>& port) override {
        // Every open builds a new port, so its output, timeout and carry start fresh. The port
        // number and baud are ignored.
        port = std::make_unique<SimSerialPort>(sim_);
        return 0;
    }

  private:
    SimulatedMeter& sim_;
};

}  // namespace

SimulatedMeter::SimulatedMeter(metersim::MeterOptions options) {
    // The clock starts at 0 and reaches the meter through options, so the meter and the adapters
    // share one time.
    clock_ = std::make_shared<metersim::VirtualClock>(0);
    options.clock = clock_;
    // A start year of 0 counts as no start given and is replaced by a fixed start time.
    if (options.start.year == 0) options.start = metersim::DateTime{2026, 12, 13, 9, 30, 0};
    measurementTimeMs_ = options.measurementTimeMs;
    meter_ = std::make_unique<metersim::Meter>(options);
    rs232_ = std::make_unique<metersim::Rs232Link>(*meter_);
    // The meter is built before the two link objects, which take it by reference.
    gpib_ = std::make_unique<metersim::GpibDevice>(*meter_);
}

void SimulatedMeter::meterDoes(const std::string& message) {
    // EXPECT rather than ASSERT is used, so a refused command is reported with its text and the
    // later steps still run.
    EXPECT_TRUE(meter_->execute(message)) << message;
    meter_->dropReply();
}

void SimulatedMeter::recordValues(int block, int n) {
    // The ASSERT returns from this void function when no measurement time is set. For example, 100
    // ms and n 5 advance the clock 500 ms between IN and AB.
    ASSERT_GT(measurementTimeMs_, 0) << "recording needs a fixed measurement time";
    meterDoes("DAT:SEL:BLOCK " + std::to_string(block));
    meterDoes("DAT:STAT 1");
    meterDoes("init:cont on");
    meterDoes("IN");
    clock_->advance(static_cast<std::int64_t>(measurementTimeMs_) * n);
    meterDoes("AB");
    meterDoes("DAT:STAT 0");
}

SimulatedMeter::~SimulatedMeter() {
    // Uninstalling here keeps the driver from holding back ends that point into a destroyed
    // simulator.
    uninstall();
}

void SimulatedMeter::install() {
    bus_ = std::make_shared<hv7418::gpib::InProcessGpibBus>();
    bus_->attach(5, std::make_shared<SimGpibModel>(*this));
    hv7418::gpib::Gpib_SetBackend(bus_);
    hv7418::serial::Serial_SetBackend(std::make_shared<SimSerialBackend>(*this));
}

void SimulatedMeter::gpibCable(bool in) {
    if (in) {
        // A replug attaches a fresh model at the same address. Unplugging leaves address 5 empty
        // on the bus.
        bus_->attach(5, std::make_shared<SimGpibModel>(*this));
    } else {
        bus_->detach(5);
    }
}

void SimulatedMeter::uninstall() {
    // bus_ is set only between install and uninstall. The later call from the destructor, after
    // TearDown has already uninstalled, therefore does nothing.
    if (!bus_) return;
    hv7418::Meter_ResetForTests();
    hv7418::gpib::Gpib_SetBackend(nullptr);
    hv7418::serial::Serial_SetBackend(nullptr);
    bus_.reset();
}

hv7418::MeterStatus SimulatedMeter::open(SimLink link, hv7418::MeterHandle& handle,
                                         std::string* identification) {
    std::string idn;
    // GPIB address 5 matches the attach in install. The serial port number and 9600 baud are
    // ignored by SimSerialBackend; the 1.0 s value is a timeout.
    const hv7418::MeterStatus status = link == SimLink::Gpib
                                           ? hv7418::Meter_InitGpib(5, 13, 0, idn, handle)
                                           : hv7418::Meter_InitSerial(1, 9600, 1.0, idn, 0, handle);
    // The identification is optional; it is copied out only when a pointer is given.
    if (identification) *identification = idn;
    return status;
}

metersim::MeterOptions SimulatedMeterFixture::meterOptions() const {
    // This returns default-constructed options, and SetUp passes whatever it returns to the
    // simulator.
    return {};
}

void SimulatedMeterFixture::SetUp() {
    hv7418::Meter_ResetForTests();
    sim = std::make_unique<SimulatedMeter>(meterOptions());
    sim->install();
    // The open's own lines are then cleared, so tests see only the traffic they cause.
    ASSERT_EQ(sim->open(link(), handle, &identification), hv7418::METER_SUCCESS);
    sim->clearLog();
}

void SimulatedMeterFixture::TearDown() {
    // uninstall runs before the reset, and the destructor's second call finds bus_ empty.
    if (sim) sim->uninstall();
    sim.reset();
}

}  // namespace dlvtest
