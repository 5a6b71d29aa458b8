/*
 * Gives the fuzz targets the pieces they share: an abort that libFuzzer records as a finding, a
 * platform that counts messages, two serial back ends, and a scratch folder. Each back end owns a
 * shared state object and hands every opened port a pointer to it, so the target can still read
 * what the driver wrote after the driver owns the port. OpenScriptedMeter resets the driver,
 * installs a meter back end and queues the identification reply before it opens the session.
 */
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "hv7418/session.h"
#include "hv7418/status.h"

namespace dlvfuzz {

// abort does not flush stdio streams, so the report is flushed first or it could be lost.
void Fail(const char* property, const char* file, int line) {
    std::fprintf(stderr, "\n== fuzz property broken: %s\n   at %s:%d\n", property, file, line);
    std::fflush(stderr);
    std::abort();
}

// Only counts the message and keeps its text; the title is ignored and nothing waits for a user.
void QuietPlatform::message(const std::string&, const std::string& text) {
    ++messages;
    lastMessage = text;
}

// Files that the code under test puts in its program folder land in the process's scratch folder.
std::string QuietPlatform::programDirectory() {
    return ScratchFolder();
}

namespace {

class ScriptedPort final : public hv7418::serial::SerialPort {
  public:
    explicit ScriptedPort(std::shared_ptr<ScriptedPortState> state) : state_(std::move(state)) {}
    int setTimeout(double) override { return 0; }
    int write(const char* data, std::size_t size) override {
        state_->written.append(data, size);
        return 0;
    }
    // Every successful read advances the position by one, so once the whole script has been read,
    // every later read times out; discardInput does not skip any of the script.
    int readByte(unsigned char& byte) override {
        if (state_->position >= state_->script.size()) return hv7418::SERIAL_ERR_TIMEOUT;
        byte = static_cast<unsigned char>(state_->script[state_->position++]);
        return 0;
    }
    void discardInput() override {}
    int close() override { return 0; }

  private:
    std::shared_ptr<ScriptedPortState> state_;
};

class MeterPort final : public hv7418::serial::SerialPort {
  public:
    explicit MeterPort(std::shared_ptr<ScriptedMeterState> state) : state_(std::move(state)) {}
    int setTimeout(double) override { return 0; }
    int write(const char* data, std::size_t size) override {
        state_->receive(std::string_view(data, size));
        return 0;
    }
    int readByte(unsigned char& byte) override {
        if (state_->output.empty()) return hv7418::SERIAL_ERR_TIMEOUT;
        byte = static_cast<unsigned char>(state_->output.front());
        // Removing the front byte makes output a first-in, first-out queue of what the meter has
        // sent.
        state_->output.erase(0, 1);
        return 0;
    }
    void discardInput() override { state_->output.clear(); }
    int close() override { return 0; }

  private:
    std::shared_ptr<ScriptedMeterState> state_;
};

}  // namespace

// Port number and baud are ignored; a reopened port shares the same state, so the script continues
// where it stopped.
int ScriptedPortBackend::open(int, int, std::unique_ptr<hv7418::serial::SerialPort>& port) {
    port = std::make_unique<ScriptedPort>(state);
    return 0;
}

// Framing state machine: STX starts a frame and clears any earlier text, bytes up to ETX are
// collected, and ETX stores the command and queues an ACK. For example STX "*IDN?\n" ETX adds
// "*IDN?" to lines and ACK to output; an STX inside a frame is kept as text, and stray bytes
// outside a frame are ignored.
void ScriptedMeterState::receive(std::string_view bytes) {
    for (char c : bytes) {
        if (inFrame) {
            if (c == '\x03') {
                inFrame = false;
                // Only one trailing line feed is removed; a carriage return before it stays in the
                // line.
                if (!frame.empty() && frame.back() == '\n') frame.pop_back();
                lines.push_back(frame);
                output.push_back('\x06');
            } else {
                frame.push_back(c);
            }
        } else if (c == '\x02') {
            inFrame = true;
            frame.clear();
        } else if (c == '\x04') {
            if (replies.empty()) {
                output.push_back('\x04');
            } else {
                // For example the reply "DELVAMETRA,7418,0,1.00" goes out as STX, that text, CR
                // LF, ETX.
                output += '\x02' + replies.front() + "\r\n\x03";
                replies.pop_front();
            }
        } else if (c == '\x06') {
            output.push_back('\x04');
        }
    }
}

int ScriptedMeterBackend::open(int, int, std::unique_ptr<hv7418::serial::SerialPort>& port) {
    port = std::make_unique<MeterPort>(state);
    return 0;
}

int OpenSerialSession() {
    std::string identification;
    hv7418::MeterHandle handle = 0;
    if (hv7418::Meter_InitSerial(1, 9600, 1.0, identification, 0, handle) != 0) return 0;
    return handle;
}

std::shared_ptr<ScriptedMeterBackend> OpenScriptedMeter(int& handle) {
    auto backend = std::make_shared<ScriptedMeterBackend>();
    hv7418::Meter_ResetForTests();
    hv7418::serial::Serial_SetBackend(backend);
    // Queued before the open so that the open's first query finds it at the front of the replies.
    backend->state->replies.push_back("DELVAMETRA,7418,0,1.00");
    handle = OpenSerialSession();
    return backend;
}

// Because start may equal the input size, a trailing line feed yields a final empty reply:
// "a\nb\n" gives "a", "b" and "". Empty input gives one empty reply. The limit counts replies
// already queued.
void QueueReplies(ScriptedMeterState& state, std::string_view input, std::size_t maxReplies,
                  std::size_t maxReply) {
    for (std::size_t start = 0; start <= input.size() && state.replies.size() <= maxReplies;) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        std::string reply(input.substr(start, std::min(end - start, maxReply)));
        std::erase(reply, '\x03');
        state.replies.push_back(std::move(reply));
        start = end + 1;
    }
}

// The statics are built on first call; QTemporaryDir removes the folder when it is destroyed at
// exit. The path uses the local file name encoding, which WriteFile and ReadFile decode back.
const std::string& ScratchFolder() {
    static QTemporaryDir folder(QDir::tempPath() + "/dlvfuzz-XXXXXX");
    static const std::string path = QFile::encodeName(folder.path()).toStdString();
    return path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    QFile file(QFile::decodeName(path.c_str()));
    // A scratch file that cannot be written aborts the run like a broken property.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Fail("scratch file writable", __FILE__, __LINE__);
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size()))
        Fail("scratch file written", __FILE__, __LINE__);
}

std::string ReadFile(const std::string& path) {
    QFile file(QFile::decodeName(path.c_str()));
    // A missing or unreadable file reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

}  // namespace dlvfuzz
