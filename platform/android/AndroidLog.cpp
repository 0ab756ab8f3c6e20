#include "AndroidLog.h"

#include <atomic>
#include <cstdio>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace runa::android {

namespace {

std::atomic<LogWriter> gWriter{nullptr};

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// Bytes of the UTF-8 character a lead byte starts (1 for anything that is not a lead byte).
std::size_t sequenceLength(char c) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xE0u) == 0xC0u) {
        return 2;
    }
    if ((b & 0xF0u) == 0xE0u) {
        return 3;
    }
    if ((b & 0xF8u) == 0xF0u) {
        return 4;
    }
    return 1;
}

}  // namespace

LogPriority priorityFor(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Debug:
            return LogPriority::Debug;
        case engine::LogLevel::Info:
            return LogPriority::Info;
        case engine::LogLevel::Warning:
            return LogPriority::Warn;
        case engine::LogLevel::Error:
            return LogPriority::Error;
    }
    return LogPriority::Info;
}

char priorityLetter(int priority) {
    switch (static_cast<LogPriority>(priority)) {
        case LogPriority::Verbose:
            return 'V';
        case LogPriority::Debug:
            return 'D';
        case LogPriority::Info:
            return 'I';
        case LogPriority::Warn:
            return 'W';
        case LogPriority::Error:
            return 'E';
        case LogPriority::Fatal:
            return 'F';
    }
    return '?';
}

std::vector<std::string> splitForLog(const std::string& text, std::size_t maxBytes) {
    // A UTF-8 sequence is at most 4 bytes, so a piece of 4 can always hold one whole.
    if (maxBytes < 4) {
        maxBytes = 4;
    }
    std::vector<std::string> pieces;
    std::size_t start = 0;
    do {
        std::size_t end = start + maxBytes;
        if (end >= text.size()) {
            end = text.size();
        } else {
            // Back up to the first byte of the character that would be cut. Malformed text (a
            // continuation byte with no lead byte that reaches it) is cut where it is.
            std::size_t lead = end;
            while (lead > start && end - lead < 3 && isContinuationByte(text[lead])) {
                --lead;
            }
            if (lead > start && isContinuationByte(text[end]) &&
                lead + sequenceLength(text[lead]) > end) {
                end = lead;
            }
        }
        pieces.push_back(text.substr(start, end - start));
        start = end;
    } while (start < text.size());
    return pieces;
}

void writeSystemLog(int priority, const char* tag, const char* text) {
#ifdef __ANDROID__
    __android_log_write(priority, tag, text);
#else
    std::fprintf(stderr, "%c/%s: %s\n", priorityLetter(priority), tag, text);
#endif
}

void setLogWriter(LogWriter writer) {
    gWriter.store(writer);
}

LogWriter logWriter() {
    const LogWriter writer = gWriter.load();
    return writer != nullptr ? writer : &writeSystemLog;
}

void AndroidLogSink::write(engine::LogLevel level, const std::string& tag,
                           const std::string& message) {
    const LogWriter writer = logWriter();
    const int priority = static_cast<int>(priorityFor(level));
    const char* tagText = tag.empty() ? kDefaultLogTag : tag.c_str();
    for (const std::string& piece : splitForLog(message)) {
        writer(priority, tagText, piece.c_str());
    }
}

}  // namespace runa::android
