#pragma once
// Makes the system refuse file writes past a size, for the lifetime of the
// object: the process's file size limit (RLIMIT_FSIZE) with SIGXFSZ ignored,
// so a write that would pass the limit writes up to it and the next one fails
// (as on a full disk). Only regular files are limited; pipes and terminals
// are not.

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace dlvtest {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::size_t bytes) {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the system refused the limit (the test cannot prove anything).
    bool active() const { return active_; }

  private:
    rlimit previous_{};
    void (*previousSignal_)(int) = SIG_DFL;
    bool active_ = false;
};

}  // namespace dlvtest
