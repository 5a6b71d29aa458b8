#pragma once
// The wire log of meter-sim: every chunk of bytes with a time stamp, the
// link and the direction, control bytes spelled out.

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
    void note(const char* link, std::string_view text);

  private:
    void line(const char* link, const char* dir, const std::string& text);
    std::FILE* file_ = nullptr;
};

std::string spelled(std::string_view data);

}  // namespace metersim::app
