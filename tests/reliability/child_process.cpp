/*
 * Runs a second copy of this executable and collects the 32-bit words it writes, so that a test
 * can kill it at a chosen moment and see how far it got. The constructor starts the copy with a
 * pipe as its standard output, readUntil and waitUntilReady take in words while it runs, and wait
 * reaps it and reads the rest. The child's side of the pipe is served by report.
 */
#include "child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace reliability {

int64_t monotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

int killCount(int fallback) {
    const char* text = std::getenv("RUNA_KILL_COUNT");
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // Trailing text leaves end before the terminator, and a number too large for strtol comes back
    // as LONG_MAX, which the upper bound rejects.
    if (*end != '\0' || n <= 0 || n > 1000000) {
        ADD_FAILURE() << "RUNA_KILL_COUNT must be a positive number, not \"" << text << "\"";
        return fallback;
    }
    return static_cast<int>(n);
}

bool report(int fd, uint32_t word) {
    const char* bytes = reinterpret_cast<const char*>(&word);
    std::size_t done = 0;
    while (done < sizeof word) {
        const ssize_t n = ::write(fd, bytes + done, sizeof word - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Child::Child(const std::vector<std::string>& args) {
    int fds[2];
    // With O_CLOEXEC the child loses both pipe ends at exec and keeps only the copy that dup2
    // makes as its standard output.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<std::string> words = {"/proc/self/exe"};
    // A cross build's tests run under qemu-user (scripts/test-arm), where the kernel cannot
    // start an ARM program by itself: the copy is then started through the emulator too.
    const char* emulator = std::getenv("RUNA_CHILD_EMULATOR");
    if (emulator != nullptr && *emulator != '\0') {
        char self[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        words = {emulator, n > 0 ? std::string(self, static_cast<std::size_t>(n)) : words[0]};
    }
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here until the spawn.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end is closed by now; while it stayed open, a read would never see the
    // end of the pipe after the child's death.
    readFd_ = fds[0];
    if (error != 0) {
        ADD_FAILURE() << "cannot start the child: " << std::strerror(error);
        pid_ = -1;
    }
}

Child::~Child() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (readFd_ >= 0) {
        ::close(readFd_);
    }
}

bool Child::readUntil(int64_t deadline) {
    for (;;) {
        const int64_t left = deadline - monotonicMicros();
        if (left <= 0) {
            return true;
        }
        pollfd p{readFd_, POLLIN, 0};
        // Rounded up to whole milliseconds: with 1 µs left, poll waits 1 ms instead of spinning
        // with a timeout of 0.
        const int ready = ::poll(&p, 1, static_cast<int>((left + 999) / 1000));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return true;
        }
        if (!readOnce()) {
            return false;
        }
    }
}

bool Child::waitUntilReady(int timeoutMillis) {
    const int64_t giveUp = monotonicMicros() + int64_t{timeoutMillis} * 1000;
    while (reports_.empty() && monotonicMicros() < giveUp) {
        // readUntil goes on to its deadline even after a report, so slices of 10 ms let the loop
        // notice the first one soon.
        if (!readUntil(std::min(giveUp, monotonicMicros() + 10000))) {
            break;
        }
    }
    return !reports_.empty() && reports_.front() == kChildReady;
}

int Child::killAndReap() {
    ::kill(pid_, SIGKILL);
    const int status = wait();
    return status;
}

int Child::wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the pid may be reused by the kernel, so the destructor must not signal it.
    pid_ = -1;
    // Words written before the child died are still in the pipe and are read up to its end.
    while (readOnce()) {
    }
    return status;
}

bool Child::readOnce() {
    char buffer[4096];
    const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
        return true;
    }
    if (n <= 0) {
        return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    std::size_t used = 0;
    // Only whole words are taken: of 6 pending bytes, 4 become a report and 2 wait for the next
    // read.
    for (; used + 4 <= pending_.size(); used += 4) {
        uint32_t word = 0;
        std::memcpy(&word, pending_.data() + used, 4);
        reports_.push_back(word);
    }
    pending_.erase(0, used);
    return true;
}

}  // namespace reliability
