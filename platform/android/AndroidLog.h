#pragma once
// The engine's log on a phone: every line goes to the Android system log (logcat) with its tag
// and a priority that matches its level. Off the phone the same lines go to standard error in
// logcat's brief form ("D/main: text"), so the glue can be run and checked on a desktop JVM.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/Services.h"

namespace runa::android {

// Priorities as the Android log numbers them.
enum class LogPriority : int { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6, Fatal = 7 };

// Debug -> Debug, Info -> Info, Warning -> Warn, Error -> Error.
LogPriority priorityFor(engine::LogLevel level);
// logcat's letter for a priority: 'V', 'D', 'I', 'W', 'E', 'F' ('?' for anything else).
char priorityLetter(int priority);

// The system log keeps at most about 4 KiB of one entry and silently drops the rest, so longer
// messages are written as several entries of at most this many bytes.
inline constexpr std::size_t kMaxLogEntryBytes = 4000;
// The tag used when a message comes without one.
inline constexpr char kDefaultLogTag[] = "runa";

// Splits `text` into pieces of at most `maxBytes` bytes (at least 4) whose concatenation is
// `text`, never cutting a UTF-8 sequence in two. An empty text gives one empty piece.
std::vector<std::string> splitForLog(const std::string& text,
                                     std::size_t maxBytes = kMaxLogEntryBytes);

// Where log entries go: priority (LogPriority's numbers), tag, text (no trailing newline).
using LogWriter = void (*)(int priority, const char* tag, const char* text);

// The system log on Android; standard error ("D/tag: text\n") elsewhere.
void writeSystemLog(int priority, const char* tag, const char* text);
// Sends every AndroidLogSink's entries to `writer` from now on; nullptr restores
// writeSystemLog. Safe to call from any thread.
void setLogWriter(LogWriter writer);
LogWriter logWriter();

// The engine log sink installed by the Android entry point.
class AndroidLogSink : public engine::LogSink {
  public:
    // One entry per piece of splitForLog(message), all with the level's priority and `tag`
    // (kDefaultLogTag when `tag` is empty).
    void write(engine::LogLevel level, const std::string& tag, const std::string& message) override;
};

}  // namespace runa::android
