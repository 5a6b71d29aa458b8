/*
 * Loads an NI-488.2-compatible shared library with QLibrary and exposes its entry points through
 * the Ni488Library interface as typed function pointers. ni488Candidates picks the files: the
 * environment override alone when it is set, else the platform's list. loadNi488Library(candidate)
 * picks the template instantiation whose byte-count and ThreadIbcnt types match the candidate's
 * flavour. loadNi488Library(error) tries the candidates in order and returns the first that loads,
 * or one message naming every failure. LoadedLibrary is built only by tryLoad, which hands it out
 * only after load() has resolved every required entry point.
 */
#include "gpib_ni488_library.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <cstddef>
#include <limits>
#include <type_traits>

// The libraries' own calling convention: __stdcall on Windows, the platform's
// C convention elsewhere.
#ifdef _WIN32
#define DLV_GPIB_CALL __stdcall
#else
#define DLV_GPIB_CALL
#endif

namespace hv7418::gpib {

namespace {

// Count: the type of a byte count argument. IbcntResult: what ThreadIbcnt
// returns. ThreadIbcntl, where it exists, returns long.
template <typename Count, typename IbcntResult>
class LoadedLibrary final : public Ni488Library {
  public:
    // Given only a file name, QLibrary adds the platform's prefix and suffix. With a version,
    // setFileNameAndVersion makes it look for the versioned Unix name, so file "gpib" with version
    // 0 is searched as libgpib.so.0.
    explicit LoadedLibrary(const Ni488Candidate& candidate)
        : lib_(QString::fromStdString(candidate.file)) {
        if (candidate.version >= 0)
            lib_.setFileNameAndVersion(QString::fromStdString(candidate.file), candidate.version);
    }

    bool load(std::string& error) {
        if (!lib_.load()) {
            error = lib_.errorString().toStdString();
            return false;
        }
        std::string missing;
        // The resolved address is cast to the pointer's own type through decltype, so one lambda
        // serves every signature. Each null result is appended to the comma-separated missing
        // list.
        const auto need = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib_.resolve(name));
            if (!fn) missing += std::string(missing.empty() ? "" : ", ") + name;
        };
        need(ibdev_, "ibdev");
        need(ibonl_, "ibonl");
        need(ibtmo_, "ibtmo");
        need(ibeos_, "ibeos");
        need(ibconfig_, "ibconfig");
        need(ibpad_, "ibpad");
        need(ibwrt_, "ibwrt");
        need(ibrd_, "ibrd");
        need(ibwait_, "ibwait");
        need(ibrsp_, "ibrsp");
        need(ibclr_, "ibclr");
        need(ibloc_, "ibloc");
        need(sta_, "ThreadIbsta");
        need(err_, "ThreadIberr");
        // ibfind and ThreadIbcntl are optional. Without ibfind, ibfindBoard answers -1.
        // ThreadIbcnt becomes required only when ThreadIbcntl is absent.
        ibfind_ = reinterpret_cast<FindFn>(lib_.resolve("ibfind"));
        cntl_ = reinterpret_cast<LongFn>(lib_.resolve("ThreadIbcntl"));
        if (!cntl_) need(cnt_, "ThreadIbcnt");
        if (!missing.empty()) {
            error = fileName() + ": missing " + missing;
            return false;
        }
        return true;
    }

    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override {
        return ibdev_(board, pad, sad, tmo, eot, eos);
    }
    int ibonl(int ud, int v) override { return ibonl_(ud, v); }
    int ibtmo(int ud, int code) override { return ibtmo_(ud, code); }
    int ibeos(int ud, int v) override { return ibeos_(ud, v); }
    int ibconfig(int ud, int option, int value) override { return ibconfig_(ud, option, value); }
    int ibpad(int ud, int pad) override { return ibpad_(ud, pad); }
    int ibwrt(int ud, const void* data, long count) override {
        // The long count is converted to the library's own Count type (long or size_t) before the
        // call.
        return ibwrt_(ud, data, static_cast<Count>(count));
    }
    int ibrd(int ud, void* buffer, long count) override {
        return ibrd_(ud, buffer, static_cast<Count>(count));
    }
    int ibwait(int ud, int mask) override { return ibwait_(ud, mask); }
    int ibrsp(int ud, char* statusByte) override { return ibrsp_(ud, statusByte); }
    int ibclr(int ud) override { return ibclr_(ud); }
    int ibloc(int ud) override { return ibloc_(ud); }
    int ibfindBoard() override { return ibfind_ ? ibfind_("gpib0") : -1; }
    int threadIbsta() override { return sta_(); }
    int threadIberr() override { return err_(); }
    // ThreadIbcntl is used when present. Otherwise the ThreadIbcnt result is widened to long. An
    // unsigned result (size_t for ni4882) above LONG_MAX is clamped to LONG_MAX rather than cast
    // into a negative count. A signed int result always fits.
    long threadIbcntl() override {
        if (cntl_) return cntl_();
        const IbcntResult n = cnt_();
        if constexpr (std::is_unsigned_v<IbcntResult>) {
            if (n > static_cast<IbcntResult>(std::numeric_limits<long>::max()))
                return std::numeric_limits<long>::max();
        }
        return static_cast<long>(n);
    }
    std::string fileName() const override { return lib_.fileName().toStdString(); }

  private:
    using DevFn = int(DLV_GPIB_CALL*)(int, int, int, int, int, int);
    using UdFn = int(DLV_GPIB_CALL*)(int);
    using UdIntFn = int(DLV_GPIB_CALL*)(int, int);
    using ConfigFn = int(DLV_GPIB_CALL*)(int, int, int);
    using WrtFn = int(DLV_GPIB_CALL*)(int, const void*, Count);
    using RdFn = int(DLV_GPIB_CALL*)(int, void*, Count);
    using RspFn = int(DLV_GPIB_CALL*)(int, char*);
    using FindFn = int(DLV_GPIB_CALL*)(const char*);
    using IntFn = int(DLV_GPIB_CALL*)();
    using LongFn = long(DLV_GPIB_CALL*)();
    using CntFn = IbcntResult(DLV_GPIB_CALL*)();

    QLibrary lib_;
    DevFn ibdev_ = nullptr;
    UdIntFn ibonl_ = nullptr;
    UdIntFn ibtmo_ = nullptr;
    UdIntFn ibeos_ = nullptr;
    ConfigFn ibconfig_ = nullptr;
    UdIntFn ibpad_ = nullptr;
    WrtFn ibwrt_ = nullptr;
    RdFn ibrd_ = nullptr;
    UdIntFn ibwait_ = nullptr;
    RspFn ibrsp_ = nullptr;
    UdFn ibclr_ = nullptr;
    UdFn ibloc_ = nullptr;
    FindFn ibfind_ = nullptr;
    IntFn sta_ = nullptr;
    IntFn err_ = nullptr;
    LongFn cntl_ = nullptr;
    CntFn cnt_ = nullptr;
};

// On failure the half-loaded object is destroyed and error holds the reason given by load().
template <typename Count, typename IbcntResult>
std::unique_ptr<Ni488Library> tryLoad(const Ni488Candidate& candidate, std::string& error) {
    auto lib = std::make_unique<LoadedLibrary<Count, IbcntResult>>(candidate);
    if (!lib->load(error)) return nullptr;
    return lib;
}

// The file name as the user knows it ("libgpib.so.0", "gpib-32").
std::string displayName(const Ni488Candidate& candidate) {
#ifdef _WIN32
    // On Windows the name is shown exactly as tried.
    return candidate.file;
#else
    // An unversioned candidate, such as the override path, is shown as given. A versioned one is
    // shown as the file the loader looks for: "gpib" with version 0 becomes "libgpib.so.0".
    if (candidate.version < 0) return candidate.file;
    return "lib" + candidate.file + ".so." + std::to_string(candidate.version);
#endif
}

// Only Windows distinguishes flavours by name: "NI4882.DLL" contains "ni4882" case-insensitively
// and gives Ni4882, while any other name gives Gpib32.
Ni488Flavour overrideFlavour([[maybe_unused]] const QString& file) {
#ifdef _WIN32
    return file.contains(QStringLiteral("ni4882"), Qt::CaseInsensitive) ? Ni488Flavour::Ni4882
                                                                        : Ni488Flavour::Gpib32;
#else
    return Ni488Flavour::LinuxGpib;
#endif
}

}  // namespace

std::vector<Ni488Candidate> ni488Candidates() {
    // A non-empty variable replaces the whole list. Version -1 makes the value load as given,
    // without a versioned name.
    const QString file = qEnvironmentVariable(GPIB_LIBRARY_ENV);
    if (!file.isEmpty()) return {{file.toStdString(), -1, overrideFlavour(file)}};
#ifdef _WIN32
    return {{"ni4882", -1, Ni488Flavour::Ni4882}, {"gpib-32", -1, Ni488Flavour::Gpib32}};
#else
    return {{"gpib", 0, Ni488Flavour::LinuxGpib}};
#endif
}

std::unique_ptr<Ni488Library> loadNi488Library(const Ni488Candidate& candidate,
                                               std::string& error) {
    // The template arguments are the byte-count type, then ThreadIbcnt's return type.
    switch (candidate.flavour) {
        case Ni488Flavour::LinuxGpib:
        case Ni488Flavour::Gpib32:
            // linux-gpib's ThreadIbcnt and gpib-32's return int.
            return tryLoad<long, int>(candidate, error);
        case Ni488Flavour::Ni4882:
            // ni4882 uses size_t both for byte counts and for ThreadIbcnt's result.
            return tryLoad<std::size_t, std::size_t>(candidate, error);
    }
    // Reached only for a value outside the enumerators.
    error = "unknown library flavour";
    return nullptr;
}

std::unique_ptr<Ni488Library> loadNi488Library(std::string& error) {
    std::string explanation;
    for (const Ni488Candidate& candidate : ni488Candidates()) {
        std::string why;
        if (auto lib = loadNi488Library(candidate, why)) return lib;
        // Each failed candidate adds "name: reason", joined by "; ", e.g. "ni4882: <reason>;
        // gpib-32: <reason>".
        explanation += (explanation.empty() ? "" : "; ") + displayName(candidate) + ": " + why;
    }
    error = "no NI-488.2-compatible GPIB library: " + explanation;
    return nullptr;
}

}  // namespace hv7418::gpib
