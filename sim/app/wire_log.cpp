/*
 * Writes byte chunks and notes as time-stamped lines appended to a file, with control bytes
 * spelled out. Every call does nothing until open() succeeds, and each line is flushed as it is
 * written.
 */
#include "wire_log.h"

#include <ctime>

namespace metersim::app {

// Backslash and bytes without a name become \xHH, so "A\\" logs as "A\x5C" and a literal backslash
// followed by 'r' is not mistaken for CR.
std::string spelled(std::string_view data) {
    static const char* const NAMES[] = {"<NUL>", "<SOH>", "<STX>", "<ETX>",
                                        "<EOT>", "<ENQ>", "<ACK>", "<BEL>"};
    std::string out;
    for (char ch : data) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 8) {
            out += NAMES[c];
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == 0x15) {
            out += "<NAK>";
        } else if (c == 0x1B) {
            out += "<ESC>";
        } else if (c < 0x20 || c >= 0x7F || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

WireLog::~WireLog() {
    if (file_) std::fclose(file_);
}

bool WireLog::open(const std::string& path) {
    // Append mode keeps the lines of earlier runs.
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

namespace {

timeval wallNow() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return tv;
}

}  // namespace

void WireLog::line(const char* link, const char* dir, const std::string& text, const timeval& tv) {
    if (!file_) return;
    tm local{};
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &local);
    // Milliseconds are truncated, not rounded: a tv_usec of 999999 prints as 999.
    std::fprintf(file_, "%02d:%02d:%02d.%03ld %-5s %s %s\n", local.tm_hour, local.tm_min,
                 local.tm_sec, static_cast<long>(tv.tv_usec / 1000), link, dir, text.c_str());
    // Flushing each line keeps everything logged so far even if the process is killed.
    std::fflush(file_);
}

void WireLog::bytes(const char* link, bool fromPc, std::string_view data) {
    // Empty chunks produce no line.
    if (!file_ || data.empty()) return;
    bytes(link, fromPc, data, wallNow());
}

void WireLog::bytes(const char* link, bool fromPc, std::string_view data, const timeval& when) {
    if (!file_ || data.empty()) return;
    // Both direction labels are six characters wide, so the text columns line up.
    line(link, fromPc ? "PC>   " : "METER>", spelled(data), when);
}

void WireLog::note(const char* link, std::string_view text) {
    if (!file_) return;
    line(link, "--    ", std::string(text), wallNow());
}

}  // namespace metersim::app
