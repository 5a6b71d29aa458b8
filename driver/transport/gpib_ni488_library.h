#pragma once
// The entry points of the system's NI-488.2-compatible library, loaded at run
// time with our own declarations of them.
//
// Which library:
//   - the environment variable DLV7418_GPIB_LIBRARY, when set, names the file
//     to load instead of the system's (a full path; on Windows a name
//     containing "ni4882" is taken as that library's flavour, any other as
//     gpib-32's);
//   - Linux: linux-gpib's "libgpib.so.0";
//   - Windows: "ni4882.dll", then "gpib-32.dll" (both __stdcall).
// Byte counts are long in linux-gpib and gpib-32 and size_t in ni4882. The
// status, error and count of the calling thread come from ThreadIbsta,
// ThreadIberr and ThreadIbcntl, or ThreadIbcnt where ThreadIbcntl is missing.

#include <memory>
#include <string>
#include <vector>

namespace hv7418::gpib {

inline constexpr const char* GPIB_LIBRARY_ENV = "DLV7418_GPIB_LIBRARY";

enum class Ni488Flavour {
    LinuxGpib,  // cdecl, long counts
    Gpib32,     // __stdcall, long counts
    Ni4882,     // __stdcall, size_t counts
};

struct Ni488Candidate {
    std::string file;  // a path, or a name the system's loader searches for
    int version = -1;  // the major version of a Unix shared library, -1 for none
    Ni488Flavour flavour = Ni488Flavour::LinuxGpib;
};

// The files to try, in order: the override alone when DLV7418_GPIB_LIBRARY is
// set, else the platform's list.
std::vector<Ni488Candidate> ni488Candidates();

// One loaded library. The calls go straight through; status, error and count
// of the last call are read with the thread functions.
class Ni488Library {
  public:
    virtual ~Ni488Library() = default;
    virtual int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) = 0;
    virtual int ibonl(int ud, int v) = 0;
    virtual int ibtmo(int ud, int code) = 0;
    virtual int ibeos(int ud, int v) = 0;
    virtual int ibconfig(int ud, int option, int value) = 0;
    virtual int ibpad(int ud, int pad) = 0;
    virtual int ibwrt(int ud, const void* data, long count) = 0;
    virtual int ibrd(int ud, void* buffer, long count) = 0;
    virtual int ibwait(int ud, int mask) = 0;
    virtual int ibrsp(int ud, char* statusByte) = 0;
    virtual int ibclr(int ud) = 0;
    virtual int ibloc(int ud) = 0;
    // The board descriptor of "gpib0"; -1 when the library has no ibfind or
    // the board is unknown.
    virtual int ibfindBoard() = 0;
    virtual int threadIbsta() = 0;
    virtual int threadIberr() = 0;
    virtual long threadIbcntl() = 0;
    // The file that was loaded.
    virtual std::string fileName() const = 0;
};

// Loads one candidate; nullptr and an explanation in error when the file does
// not load or lacks an entry point.
std::unique_ptr<Ni488Library> loadNi488Library(const Ni488Candidate& candidate, std::string& error);
// Tries ni488Candidates() in order; the explanation names every file tried.
std::unique_ptr<Ni488Library> loadNi488Library(std::string& error);

}  // namespace hv7418::gpib
