// The RS-232 reply reader: the fuzz input is everything the meter sends, byte
// by byte, to a driver that opens a session and then queries until the bytes
// run out. Properties: a reply the driver returns as a success is a run of
// bytes the meter sent, ended on the line by CR LF ETX, and fits the reply
// buffer; one query never takes more
// bytes off the line than a full buffer and its framing bytes; every frame
// the driver writes is well formed.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "hv7418/session.h"

namespace {

constexpr std::size_t MAX_QUERIES = 64;
// Acknowledge, the noise dropped before the start byte, start byte, the
// reply buffer, closing byte.
constexpr std::size_t MAX_BYTES_PER_QUERY =
    hv7418::METER_BUFFER_SIZE + hv7418::METER_SERIAL_NOISE_MAX + 3;

void CheckReply(const dlvfuzz::ScriptedPortState& port, std::size_t before,
                const std::string& reply) {
    FUZZ_CHECK(reply.size() < static_cast<std::size_t>(hv7418::METER_BUFFER_SIZE));
    const std::string_view taken =
        std::string_view(port.script).substr(before, port.position - before);
    FUZZ_CHECK(taken.find(reply + "\r\n\x03") != std::string_view::npos);
}

// What the driver writes is a sequence of frames STX text LF ETX and the single
// control bytes EOT and ACK; no text holds a control character.
void CheckWritten(const std::string& written) {
    std::size_t i = 0;
    while (i < written.size()) {
        const char c = written[i];
        if (c == '\x04' || c == '\x06') {
            ++i;
            continue;
        }
        FUZZ_CHECK(c == '\x02');
        const std::size_t end = written.find('\x03', i);
        FUZZ_CHECK(end != std::string::npos && end > i + 1 && written[end - 1] == '\n');
        for (std::size_t k = i + 1; k + 1 < end; ++k)
            FUZZ_CHECK(static_cast<unsigned char>(written[k]) >= 0x20 && written[k] != '\x7f');
        i = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto backend = std::make_shared<dlvfuzz::ScriptedPortBackend>();
    backend->state->script = dlvfuzz::Text(data, size);
    hv7418::Meter_ResetForTests();
    hv7418::serial::Serial_SetBackend(backend);
    const dlvfuzz::ScriptedPortState& port = *backend->state;

    std::string identification;
    hv7418::MeterHandle handle = 0;
    std::size_t before = port.position;
    const hv7418::MeterStatus opened =
        hv7418::Meter_InitSerial(1, 9600, 1.0, identification, 0, handle);
    FUZZ_CHECK(port.position - before <= MAX_BYTES_PER_QUERY);
    if (opened == hv7418::METER_SUCCESS) {
        FUZZ_CHECK(handle >= 1 && handle <= hv7418::METER_MAX_SESSIONS);
        CheckReply(port, before, identification);
        for (std::size_t q = 0; q < MAX_QUERIES && port.position < port.script.size(); ++q) {
            std::string reply;
            before = port.position;
            const hv7418::MeterStatus status = hv7418::Meter_Query(handle, "FE?", reply);
            FUZZ_CHECK(port.position - before <= MAX_BYTES_PER_QUERY);
            if (status == hv7418::METER_SUCCESS) CheckReply(port, before, reply);
        }
    }
    CheckWritten(port.written);
    hv7418::Meter_ResetForTests();
    hv7418::serial::Serial_SetBackend(nullptr);
    return 0;
}
