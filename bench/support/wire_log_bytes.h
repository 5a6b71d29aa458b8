#pragma once
// Bytes of the serial link counted from meter-sim's wire log, where every
// chunk is one line "HH:MM:SS.mmm RS232 PC>    data" or "... METER> data"
// with control bytes spelled out ("<STX>", "\r", "\x1F" are one byte each).
// A PC's byte 0x3C ('<') followed by "STX>" would count as a frame: the
// meter's command texts hold no such thing.

#include <fstream>
#include <string>

namespace dlvbench {

// Bytes in one spelled chunk of the wire log.
inline long SpelledBytes(const std::string& text) {
    static const char* const names[] = {"<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>",
                                        "<ENQ>", "<ACK>", "<BEL>", "<NAK>", "<ESC>"};
    long n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) {
        if (text[i] == '<') {
            bool named = false;
            for (const char* name : names) {
                if (text.compare(i, 5, name) == 0) {
                    i += 5;
                    named = true;
                    break;
                }
            }
            if (named) continue;
        }
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'x') {
            i += 4;
        } else if (text[i] == '\\') {
            i += 2;
        } else {
            ++i;
        }
    }
    return n;
}

// Bytes of the serial link in both directions so far.
inline long WireBytes(const std::string& logPath) {
    std::ifstream in(logPath);
    long bytes = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" RS232 ") == std::string::npos) continue;
        for (const char* dir : {" PC>    ", " METER> "}) {
            const std::size_t at = line.find(dir);
            if (at != std::string::npos) {
                bytes += SpelledBytes(line.substr(at + 8));
                break;
            }
        }
    }
    return bytes;
}

// Frames the PC sent so far (each exchange starts with one): the STX bytes
// of its chunks.
inline long PcFrames(const std::string& logPath) {
    std::ifstream in(logPath);
    long frames = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(" RS232 PC>    ");
        if (at == std::string::npos) continue;
        for (std::size_t i = line.find("<STX>", at); i != std::string::npos;
             i = line.find("<STX>", i + 5)) {
            ++frames;
        }
    }
    return frames;
}

// Answers the meter sent so far: one chunk each in the wire log.
inline long MeterAnswers(const std::string& logPath) {
    std::ifstream in(logPath);
    long answers = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" RS232 METER> ") != std::string::npos) ++answers;
    }
    return answers;
}

}  // namespace dlvbench
