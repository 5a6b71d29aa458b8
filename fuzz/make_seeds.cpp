// Writes the seed corpora of the fuzz targets from a simulated meter: the
// bytes it sends over RS-232, its replies to the queries each parser target
// makes, data-logger chunks, a configuration and a backup file read from it,
// and the interface and folder settings files the program writes. The format
// files are copied from data/format.for by scripts/fuzz --seeds.
//
//   fuzz_make_seeds CORPUS_ROOT
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/core/interface_settings.h"
#include "config/config_files.h"
#include "config/config_record.h"
#include "config/readout_buffer.h"
#include "files/file_paths.h"
#include "fuzz_support.h"
#include "hv7418/hv7418.h"
#include "logger/readout.h"
#include "metersim/clock.h"
#include "metersim/meter.h"
#include "metersim/options.h"
#include "metersim/rs232_link.h"

namespace {

std::string root;

void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const QString folder = QString::fromStdString(root + "/" + target);
    QDir().mkpath(folder);
    QFile file(folder + "/" + QString::fromStdString(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
        std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
}

// The simulator behind the serial layer; every byte it sends is kept.
struct SimWire {
    std::shared_ptr<metersim::VirtualClock> clock = std::make_shared<metersim::VirtualClock>();
    std::unique_ptr<metersim::Meter> meter;
    std::unique_ptr<metersim::Rs232Link> link;
    std::string pending;
    std::string sent;  // all bytes from the meter

    explicit SimWire(metersim::Firmware firmware) {
        metersim::MeterOptions options;
        options.clock = clock;
        options.firmware = firmware;
        options.start = metersim::DateTime{2024, 3, 14, 9, 26, 53};
        meter = std::make_unique<metersim::Meter>(options);
        link = std::make_unique<metersim::Rs232Link>(*meter);
    }
};

class SimPort final : public hv7418::serial::SerialPort {
  public:
    explicit SimPort(SimWire& wire) : wire_(wire) {}
    int setTimeout(double) override { return 0; }
    int write(const char* data, std::size_t size) override {
        wire_.clock->advance(static_cast<std::int64_t>(size) + 1);
        wire_.meter->update();
        const std::string out = wire_.link->receive(std::string_view(data, size));
        wire_.pending += out;
        wire_.sent += out;
        return 0;
    }
    int readByte(unsigned char& byte) override {
        if (wire_.pending.empty()) return hv7418::SERIAL_ERR_TIMEOUT;
        byte = static_cast<unsigned char>(wire_.pending.front());
        wire_.pending.erase(0, 1);
        return 0;
    }
    void discardInput() override { wire_.pending.clear(); }
    int close() override { return 0; }

  private:
    SimWire& wire_;
};

class SimBackend final : public hv7418::serial::SerialBackend {
  public:
    explicit SimBackend(SimWire& wire) : wire_(wire) {}
    int open(int, int, std::unique_ptr<hv7418::serial::SerialPort>& port) override {
        port = std::make_unique<SimPort>(wire_);
        return 0;
    }

  private:
    SimWire& wire_;
};

// The reply texts inside the bytes the meter sent (STX text CR LF ETX).
std::vector<std::string> Replies(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = bytes.find('\x02', at)) != std::string::npos) {
        const std::size_t end = bytes.find("\r\n\x03", at);
        if (end == std::string::npos) break;
        out.push_back(bytes.substr(at + 1, end - at - 1));
        at = end + 3;
    }
    return out;
}

std::string Join(const std::vector<std::string>& replies) {
    std::string text;
    for (std::size_t i = 0; i < replies.size(); ++i) text += (i ? "\n" : "") + replies[i];
    return text;
}

hv7418::MeterHandle Open(SimWire& wire) {
    hv7418::Meter_ResetForTests();
    hv7418::serial::Serial_SetBackend(std::make_shared<SimBackend>(wire));
    const hv7418::MeterHandle handle = dlvfuzz::OpenSerialSession();
    if (handle <= 0) {
        std::fprintf(stderr, "the simulator did not answer\n");
        std::exit(1);
    }
    return handle;
}

// Fills logger block 0 with measured values.
void Record(SimWire& wire, hv7418::MeterHandle h) {
    for (const char* command :
         {"DAT:SIZE 0,40", "DAT:SEL:BLOCK 0", "DAT:STAT 1", "init:cont on", "IN"}) {
        if (hv7418::Meter_WriteCommand(h, command) != 0)
            std::fprintf(stderr, "the simulator refused %s\n", command);
    }
    for (int i = 0; i < 60; ++i) {
        wire.clock->advance(1000);
        wire.meter->update();
    }
}

void SerialAndParserSeeds(metersim::Firmware firmware, const std::string& tag) {
    SimWire wire(firmware);
    const hv7418::MeterHandle h = Open(wire);
    Record(wire, h);

    // The reply reader: the bytes of an open and a few queries.
    wire.sent.clear();
    std::string reply;
    hv7418::Meter_Query(h, "*IDN?", reply);
    hv7418::Meter_Query(h, "FE?", reply);
    hv7418::Meter_Query(h, "CALC:LIM:REP?", reply);
    hv7418::Meter_Query(h, "DV? 0,1", reply);
    Seed("fuzz_serial_reply", "queries_" + tag, wire.sent);
    wire.sent.clear();
    hv7418::Meter_WriteCommand(h, "NO:SUCH:COMMAND");
    hv7418::Meter_Query(h, "DA? 0,1", reply);
    Seed("fuzz_serial_reply", "nak_and_chunk_" + tag, wire.sent);

    // The parsers: each selector's operation against the simulator.
    hv7418::Meter_WriteCommand(h, "CALC:LIM:STAT 1");
    hv7418::Meter_WriteCommand(h, "SENS:ENV:STAT 1");
    for (unsigned selector = 0; selector < 16; ++selector) {
        wire.sent.clear();
        int i[24] = {};
        double d[8] = {};
        std::string s[4];
        switch (selector) {
            case 0:
                hv7418::Meter_GetResistanceStatus(h, i[0]);
                break;
            case 1:
                hv7418::Meter_GetTwoLimitReport(h, i[0], i[1], i[2]);
                break;
            case 2:
                hv7418::Meter_GetFourLimitReport(h, i[0], i[1], i[2], i[3], i[4]);
                break;
            case 3:
                hv7418::Meter_GetEnvelopeReport(h, s[0], s[1], s[2]);
                break;
            case 4:
                hv7418::Meter_ReadLoggerRecord(h, 0, 1, s[0], s[1], s[2]);
                break;
            case 5:
                hv7418::Meter_GetMeasurementConfig(h, i[0], i[1], i[2], i[3], i[4], i[5], i[6]);
                break;
            case 6:
                hv7418::Meter_GetRange(h, i[0]);
                hv7418::Meter_GetAutoRangeLimits(h, i[1], i[2]);
                break;
            case 7:
                hv7418::Meter_GetMathConfig(h, i[0], d[0], i[1]);
                break;
            case 8:
                hv7418::Meter_GetLimitCheckConfig(h, i[0], i[1], i[2]);
                break;
            case 9:
                hv7418::Meter_GetLoggerFilter(h, 3, i[0], i[1], i[2], i[3], i[4], d[0]);
                break;
            case 10:
                hv7418::Meter_GetTempCompensation(h, i[0], i[1], d[0], d[1]);
                break;
            case 11:
                hv7418::Meter_GetLoggerBlockName(h, 4, s[0]);
                hv7418::Meter_GetStoreName(h, 4, s[1]);
                break;
            case 12:
                hv7418::Meter_FetchValue(h, d[0], s[0]);
                break;
            case 13:
                hv7418::Meter_GetTwoLimits(h, d[0], d[1]);
                hv7418::Meter_GetFourLimits(h, d[0], d[1], d[2], d[3]);
                hv7418::Meter_GetPt100Scaling(h, d[0], d[1], d[2]);
                hv7418::Meter_GetInputScaling(h, 1, d[0], d[1], d[2], d[3]);
                hv7418::Meter_GetDisplayContrast(h, d[4]);
                hv7418::Meter_ReadTemperature(h, d[5]);
                break;
            case 14:
                hv7418::Meter_GetAccessRights(h, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7],
                                              i[8], i[9], i[10], i[11], i[12], i[13], i[14], i[15],
                                              i[16], i[17], i[18]);
                hv7418::Meter_GetPrinterConfig(h, i[0], i[1], i[2], i[3], i[4], i[5], s[0], i[6],
                                               i[7], i[8]);
                hv7418::Meter_GetInputRegister(h, i[0], i[1], i[2], i[3]);
                hv7418::Meter_GetDisplayConfig(h, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7]);
                break;
            default:
                hv7418::Meter_GetLoggerStatistics(h, 0, s[0], s[1], s[2], s[3]);
                hv7418::Meter_CheckDeviceError(h);
                hv7418::Meter_GetLoggerBlockSize(h, 0, i[0]);
                hv7418::Meter_GetLoggerCount(h, 0, i[1]);
                hv7418::Meter_GetSelectedLoggerBlock(h, i[2]);
                break;
        }
        Seed("fuzz_reply_parsers", "op" + std::to_string(selector) + "_" + tag,
             std::string(1, static_cast<char>(selector)) + Join(Replies(wire.sent)));
    }

    // The chunk parsers: selector bit 0 the firmware, bit 1 the parser,
    // bits 2.. the records wanted less one.
    const char ext = firmware == metersim::Firmware::Extended ? 1 : 0;
    hv7418::Meter_Query(h, "DV? 0,1", reply);
    Seed("fuzz_logger_chunks", "dated_" + tag,
         std::string(1, static_cast<char>(ext | (6 << 2))) + reply);
    hv7418::Meter_Query(h, "DA? 0,1", reply);
    Seed("fuzz_logger_chunks", "values_" + tag,
         std::string(1, static_cast<char>(ext | 2 | (19 << 2))) + reply);
    hv7418::Meter_Query(h, "DV? 0,35", reply);
    Seed("fuzz_logger_chunks", "dated_past_count_" + tag,
         std::string(1, static_cast<char>(ext | (6 << 2))) + reply);

    // A configuration file and a backup file of this meter.
    dlvfuzz::QuietPlatform platform;
    dlv::DeviceConfig config;
    double estimate = 0;
    dlv::TransferContext context{platform, h, config, estimate};
    context.clockSeconds = [] { return 0.0; };
    wire.sent.clear();
    dlv::ReadDeviceState(context, 1);
    // The read-all: selector bit 0 the firmware, bit 1 the logger part.
    Seed("fuzz_read_all", "with_logger_" + tag,
         std::string(1, static_cast<char>(ext | 2)) + Join(Replies(wire.sent)));
    const dlv::ConfigRecord image = dlv::EncodeConfigRecord(config);
    const std::string cfg(image.begin(), image.end());
    Seed("fuzz_config_file", "read_" + tag + ".cfg", cfg);
    // The backup target repeats its input to a whole file; odd: taken as is.
    Seed("fuzz_backup_file", "repeated_" + tag, std::string(1, '\0') + cfg);
    Seed("fuzz_backup_file", "short_" + tag, std::string(1, '\1') + cfg);

    // The read-out: selector bit 0 values only, bit 1 the statistics, bit 2
    // the extended firmware, bits 3.. the records less one; the replies of a
    // read-out of the recorded block.
    {
        dlvfuzz::QuietPlatform quiet;
        dlv::DeviceConfig model;
        model.identity.extendedFirmware = ext;
        double seconds = 0;
        dlv::TransferContext readout{quiet, h, model, seconds};
        struct Shape {
            const char* name;
            bool valuesOnly;
            bool statistics;
            int count;
        };
        for (const Shape& shape :
             {Shape{"dated_15_", false, true, 15}, Shape{"values_23_", true, false, 23},
              Shape{"values_32_statistics_", true, true, 32}, Shape{"dated_1_", false, false, 1}}) {
            wire.sent.clear();
            dlv::ReadoutBuffer buffer;
            dlv::RunReadout(readout, {0, 1, shape.count, shape.valuesOnly, shape.statistics},
                            buffer);
            const int selector = (shape.valuesOnly ? 1 : 0) | (shape.statistics ? 2 : 0) |
                                 (ext ? 4 : 0) | ((shape.count - 1) << 3);
            Seed("fuzz_readout", shape.name + tag,
                 std::string(1, static_cast<char>(selector)) + Join(Replies(wire.sent)));
        }
    }
    hv7418::Meter_ResetForTests();
}

void SettingsSeeds() {
    dlv::InterfaceSettings rs232;
    rs232.interfaceKind = dlv::INTERFACE_RS232;
    rs232.comPort = 1;
    rs232.baudRate = 9600;
    rs232.setPrintDefaults();
    dlv::InterfaceSettings gpib;
    gpib.interfaceKind = dlv::INTERFACE_GPIB;
    gpib.gpibAddress = 5;
    gpib.setPrintDefaults();
    for (const auto& [name, settings] : {std::pair{"rs232", rs232}, std::pair{"gpib", gpib}}) {
        const auto bytes = dlv::EncodeInterfaceSettings(settings);
        Seed("fuzz_com_stp", name, std::string(bytes.begin(), bytes.end()));
    }

    dlv::FilePathSet paths;
    const char* folders[] = {"/data/Backup", "/data/Config", "/data/Measurement Values",
                             "/data/Datalogger"};
    for (int i = 0; i < dlv::FILE_PATH_COUNT; ++i)
        paths.path[static_cast<std::size_t>(i)] = folders[i];
    const auto bytes = dlv::EncodeFilePaths(paths);
    Seed("fuzz_paths_stp", "absolute", std::string(bytes.begin(), bytes.end()));
    paths.path[2] = "Measurement Values";
    const auto relative = dlv::EncodeFilePaths(paths);
    Seed("fuzz_paths_stp", "one_relative", std::string(relative.begin(), relative.end()));
    // A relative path that fills its whole field, with no room for the terminator.
    auto full = relative;
    std::fill(full.begin() + 3 * dlv::FILE_PATH_FIELD_SIZE, full.end(), 'd');
    Seed("fuzz_paths_stp", "field_without_terminator", std::string(full.begin(), full.end()));
}

// The GPIB-Ethernet controller's answers: byte 0 chooses the calls (two bits
// each: 0 query and reply, 1 reply in small reads, 2 serial poll, 3 service
// request), answers split at 0xFF, 0xFE alone closes the connection.
void ControllerSeeds() {
    const std::string split(1, '\xFF');
    // Query and reply four times: a value, a comparator word, a reply longer
    // than the buffer, a reply without its line end.
    Seed("fuzz_prologix", "replies",
         std::string(1, '\x00') + "1.2345 Ohm\r\n" + split + "PASS\r\n" + split +
             std::string(400, '9') + "\n" + split + "2.5000 O");
    // A reply read 7 bytes at a time, a serial poll, the service request
    // polled until it comes, another poll.
    Seed("fuzz_prologix", "small_reads_poll_srq",
         std::string(1, static_cast<char>(1 | 2 << 2 | 3 << 4 | 2 << 6)) + "0.012345 kOhm\n" +
             split + "80\n" + split + "0\n" + split + "1\n" + split + "16\n");
    // The connection closed in a reply and again in a poll; the calls after
    // each find the controller again.
    Seed("fuzz_prologix", "closed_and_back",
         std::string(1, static_cast<char>(0 | 0 << 2 | 2 << 4 | 2 << 6)) + "\xFE" + split +
             "1.0 Ohm\n" + split + "\xFE" + split + "64\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS_ROOT\n");
        return 2;
    }
    root = argv[1];
    SerialAndParserSeeds(metersim::Firmware::Extended, "extended");
    SerialAndParserSeeds(metersim::Firmware::Older, "older");
    SettingsSeeds();
    ControllerSeeds();
    return 0;
}
