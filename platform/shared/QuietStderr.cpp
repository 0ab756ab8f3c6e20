/*
 * Swaps descriptor 2 for /dev/null and swaps it back on destruction; saved_ stays -1 when no swap
 * was made, and then nothing is undone.
 */
#include "QuietStderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/Services.h"

namespace front {

QuietStderr::QuietStderr() {
    if (engine::logLevel() == engine::LogLevel::Debug) {
        return;
    }
    // Flushed first, so lines buffered before the swap still come out.
    std::fflush(stderr);
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing < 0) {
        return;
    }
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0 && ::dup2(nothing, STDERR_FILENO) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(nothing);
}

QuietStderr::~QuietStderr() {
    if (saved_ < 0) {
        return;
    }
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

}  // namespace front
