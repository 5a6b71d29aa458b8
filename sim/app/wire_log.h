#pragma once
// The wire log of meter-sim: every chunk of bytes with a time stamp, the
// link and the direction, control bytes spelled out.

#include <sys/time.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace metersim::app {

class WireLog {
  public:
    WireLog() = default;
    ~WireLog();
    WireLog(const WireLog&) = delete;
    WireLog& operator=(const WireLog&) = delete;

    bool open(const std::string& path);
    bool active() const { return file_ != nullptr; }
    // link: "RS232" or "GPIB"; fromPc: true for bytes from the PC.
    void bytes(const char* link, bool fromPc, std::string_view data);
    // The same stamped with the wall-clock time `when` (bytes logged after
    // the fact keep the time they crossed the wire).
    void bytes(const char* link, bool fromPc, std::string_view data, const timeval& when);
    void note(const char* link, std::string_view text);

  private:
    void line(const char* link, const char* dir, const std::string& text, const timeval& when);
    std::FILE* file_ = nullptr;
};

std::string spelled(std::string_view data);

}  // namespace metersim::app
