#pragma once
// What the fuzz targets share: a property check that stops the run, a
// platform that answers every question at once and never sleeps, a scripted
// serial port that hands the driver the bytes of a script, a scripted meter
// that answers queries with queued replies, and a scratch folder for files.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hv7418/transport/serial.h"
#include "platform/platform.h"
#include "platform/quiet_platform.h"

namespace dlvfuzz {

// Reports the broken property with the place it was checked and aborts, which
// libFuzzer records as a finding with the input that caused it.
[[noreturn]] void Fail(const char* property, const char* file, int line);

#define FUZZ_CHECK(cond)                                         \
    do {                                                         \
        if (!(cond)) ::dlvfuzz::Fail(#cond, __FILE__, __LINE__); \
    } while (0)

// The fuzz input as text.
inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A platform with no user whose messages are counted and whose program
// folder is a private one.
class QuietPlatform final : public dlv::QuietPlatform {
  public:
    int messages = 0;
    std::string lastMessage;

    void message(const std::string& title, const std::string& text) override;
    std::string programDirectory() override;
};

// A serial port that gives the bytes of a script, one per read, whatever the
// driver wrote or discarded; at the end of the script every read times out.
// What the driver wrote is kept.
struct ScriptedPortState {
    std::string script;
    std::size_t position = 0;
    std::string written;
};

class ScriptedPortBackend final : public hv7418::serial::SerialBackend {
  public:
    std::shared_ptr<ScriptedPortState> state = std::make_shared<ScriptedPortState>();
    int open(int portNumber, int baud, std::unique_ptr<hv7418::serial::SerialPort>& port) override;
};

// A meter at the far end of the RS-232 framing: every frame is acknowledged,
// EOT is answered with STX, the next queued reply, CR LF, ETX (EOT when none
// is left), the PC's ACK with a closing EOT. Reads with nothing to give time
// out at once; an input discard drops what waits for the PC.
struct ScriptedMeterState {
    std::deque<std::string> replies;
    std::vector<std::string> lines;  // command texts received, line feed removed
    std::string output;
    std::string frame;
    bool inFrame = false;

    void receive(std::string_view bytes);
};

class ScriptedMeterBackend final : public hv7418::serial::SerialBackend {
  public:
    std::shared_ptr<ScriptedMeterState> state = std::make_shared<ScriptedMeterState>();
    int open(int portNumber, int baud, std::unique_ptr<hv7418::serial::SerialPort>& port) override;
};

// Opens driver session 1 on COM1 through the installed back end (the meter
// must answer "*IDN?" first). Returns the handle, or 0 when the open failed.
int OpenSerialSession();

// A scripted meter installed as the serial back end (the driver reset
// first) with session 1 opened to it; handle receives the session, 0 when
// the open failed.
std::shared_ptr<ScriptedMeterBackend> OpenScriptedMeter(int& handle);

// The lines of the input as the meter's next replies, while it holds at most
// maxReplies, each cut to maxReply bytes. An ETX inside a reply is dropped:
// it would end the frame early, and the framing targets cover that.
void QueueReplies(ScriptedMeterState& state, std::string_view input, std::size_t maxReplies,
                  std::size_t maxReply);

// A folder of its own for this process (under the system's temporary folder,
// created once and removed at exit).
const std::string& ScratchFolder();
// Writes the bytes to the file (replacing it).
void WriteFile(const std::string& path, std::string_view bytes);
// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace dlvfuzz
