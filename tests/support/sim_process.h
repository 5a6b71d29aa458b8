#pragma once
// A meter-sim process for whole-program tests: started with its arguments,
// its stdout read line by line; killed when the object goes.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace dlvtest {

class SimProcess {
  public:
    SimProcess(const std::string& program, std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            std::string path = program;
            std::vector<char*> argv{path.data()};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // The next line of stdout, "" after 5 s without a byte.
    std::string line() {
        std::string s;
        char ch = 0;
        while (true) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0 || read(out_, &ch, 1) != 1 || ch == '\n') break;
            s += ch;
        }
        return s;
    }
    // Everything until the process closes its stdout (at most 5 s between bytes).
    std::string rest() {
        std::string s;
        char buf[512];
        while (true) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) break;
            s.append(buf, static_cast<std::size_t>(n));
        }
        return s;
    }
    // SIGTERM and the exit status (-1 if it did not stop within 5 s).
    int stop() {
        kill(pid_, SIGTERM);
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            pollfd none{-1, 0, 0};
            poll(&none, 0, 10);
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

}  // namespace dlvtest
