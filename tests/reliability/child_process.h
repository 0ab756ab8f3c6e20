#pragma once
// A child process of the reliability tests: this same executable started with one of the child
// flags (see main.cpp), reporting 32-bit words on a pipe, killed with SIGKILL when the test says.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace reliability {

// Real time, for scheduling kills of a real process; the game's clock has no say over when the
// kernel runs the child.
int64_t monotonicMicros();

// The number of kills a test makes: RUNA_KILL_COUNT when set (a positive number), else
// `fallback`.
int killCount(int fallback);

// Sent first by every child once it is about to do what it is killed in.
inline constexpr uint32_t kChildReady = 0xFFFFFFFFu;

class Child {
  public:
    // Starts /proc/self/exe with `args` (the child flag first); its standard output is the
    // report pipe.
    explicit Child(const std::vector<std::string>& args);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads reports until `deadline` (monotonic µs) or until the pipe closes; false when the
    // pipe closed, i.e. the child is gone.
    bool readUntil(int64_t deadline);
    // Waits (at most `timeoutMillis`) for the first report, which must be kChildReady.
    bool waitUntilReady(int timeoutMillis);
    // Kills the child, reaps it and reads what it reported before it died; its wait status.
    int killAndReap();
    // Waits for the child to end by itself; its wait status.
    int wait();

    const std::vector<uint32_t>& reports() const { return reports_; }

  private:
    bool readOnce();

    pid_t pid_ = -1;
    int readFd_ = -1;
    std::string pending_;  // the start of a report cut by a read
    std::vector<uint32_t> reports_;
};

// Writes one report word on `fd`; false when the reader has gone.
bool report(int fd, uint32_t word);

}  // namespace reliability
