#include "engine/Services.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/Audio.h"
#include "engine/Settings.h"

namespace engine {

// ---- clock --------------------------------------------------------------------------------
int64_t SystemClock::nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemClock::localDayOfYear() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // localtime_r need not notice a change of time zone by itself; the day must follow it.
    tzset();
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return local.tm_yday;
}

// ---- random -------------------------------------------------------------------------------
void SeededRandom::seed(uint64_t seed) {
    state_ = seed;
}

// splitmix64: every seed, zero included, gives a full-period, well-mixed sequence.
uint64_t SeededRandom::next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float SeededRandom::uniform() {
    // 24 bits fit a float's mantissa exactly; dividing by 2^24 - 1 lets 1.0 come out.
    constexpr float kTop = 16777215.0f;
    return static_cast<float>(next() >> 40) / kTop;
}

namespace {
constexpr uint64_t kRand48Multiplier = 0x5DEECE66Dull;
constexpr uint64_t kRand48Increment = 0xBull;
constexpr uint64_t kRand48Mask = (1ull << 48) - 1;
}  // namespace

void Rand48::seed(long seed) {
    const uint64_t low32 = static_cast<uint64_t>(seed) & 0xFFFFFFFFull;
    state_ = (low32 << 16) | 0x330Eull;
}

long Rand48::next() {
    state_ = (kRand48Multiplier * state_ + kRand48Increment) & kRand48Mask;
    return static_cast<long>(state_ >> 17);
}

double Rand48::nextDouble() {
    state_ = (kRand48Multiplier * state_ + kRand48Increment) & kRand48Mask;
    return static_cast<double>(state_) / static_cast<double>(1ull << 48);
}

// ---- log ----------------------------------------------------------------------------------
const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "DEBUG";
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warning:
            return "WARNING";
        case LogLevel::Error:
            return "ERROR";
    }
    return "UNKNOWN";
}

void StderrLogSink::write(LogLevel level, const std::string& tag, const std::string& message) {
    std::fprintf(stderr, "[%s] %s: %s\n", logLevelName(level), tag.c_str(), message.c_str());
}

namespace {

constexpr int64_t kDefaultLogRepeatMicros = 1000000;

// False once the registry has been destroyed at process exit; later log calls (from other
// static destructors) go straight to standard error.
bool gServicesAlive = false;

// Loader threads log too; one message at a time reaches the sink. Recursive, so that a sink
// that itself logs does not deadlock.
std::recursive_mutex& logMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::string formatMessage(const char* format, va_list args) {
    if (format == nullptr) {
        return "(null log format)";
    }
    char small[256];
    va_list first;
    va_copy(first, args);
    const int needed = std::vsnprintf(small, sizeof small, format, first);
    va_end(first);
    if (needed < 0) {
        return std::string("(unformattable log message) ") + format;
    }
    if (static_cast<std::size_t>(needed) < sizeof small) {
        return std::string(small, static_cast<std::size_t>(needed));
    }
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    va_list second;
    va_copy(second, args);
    std::vsnprintf(text.data(), text.size(), format, second);
    va_end(second);
    text.resize(static_cast<std::size_t>(needed));
    return text;
}

// The lines already written, so that repeats are counted instead of written. Guarded by
// logMutex().
class RepeatGate {
  public:
    static constexpr std::size_t kRemembered = 64;

    LogLevel minimum = LogLevel::Debug;
    int64_t intervalMicros = kDefaultLogRepeatMicros;

    // Passes `message` on to `write(level, tag, text)` now, as it is or as its count, or holds
    // it back to be counted. `now` is the engine clock.
    template <typename Write>
    void pass(LogLevel level, const std::string& tag, const std::string& message, int64_t now,
              Write write) {
        ++sequence_;
        if (intervalMicros <= 0) {
            write(level, tag, message);
            return;
        }
        std::string key = keyOf(level, tag, message);
        const auto it = lines_.find(key);
        if (it == lines_.end()) {
            if (lines_.size() >= kRemembered) {
                forgetOldest(write);
            }
            lines_.emplace(std::move(key), Seen{level, tag, message, 0, now, sequence_});
            write(level, tag, message);
            return;
        }
        Seen& seen = it->second;
        seen.lastUse = sequence_;
        ++seen.held;
        // A clock set back counts as time gone by: the count must not wait for the old time.
        if (now >= seen.shownAt && now - seen.shownAt < intervalMicros) {
            return;
        }
        write(level, tag, countText(seen));
        seen.held = 0;
        seen.shownAt = now;
    }

    // Writes every count not written yet, then forgets every line.
    template <typename Write>
    void drain(Write write) {
        std::map<std::string, Seen> lines;
        lines.swap(lines_);
        for (const auto& entry : lines) {
            if (entry.second.held > 0) {
                write(entry.second.level, entry.second.tag, countText(entry.second));
            }
        }
    }

  private:
    struct Seen {
        LogLevel level;
        std::string tag, message;
        uint64_t held;     // repeats since the line or its count was last written
        int64_t shownAt;   // engine clock when it was last written
        uint64_t lastUse;  // sequence number of its latest occurrence
    };

    static std::string keyOf(LogLevel level, const std::string& tag, const std::string& message) {
        std::string key;
        key.reserve(tag.size() + message.size() + 2);
        key += static_cast<char>('0' + static_cast<int>(level));
        key += tag;
        key += '\0';
        key += message;
        return key;
    }

    // A single repeat reads as the line itself.
    static std::string countText(const Seen& seen) {
        if (seen.held == 1) {
            return seen.message;
        }
        return seen.message + " \u2026 repeated " + std::to_string(seen.held) + " times";
    }

    template <typename Write>
    void forgetOldest(Write write) {
        auto oldest = lines_.begin();
        for (auto it = lines_.begin(); it != lines_.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse) {
                oldest = it;
            }
        }
        if (oldest->second.held > 0) {
            write(oldest->second.level, oldest->second.tag, countText(oldest->second));
        }
        lines_.erase(oldest);
    }

    std::map<std::string, Seen> lines_;
    uint64_t sequence_ = 0;
};

RepeatGate& repeatGate() {
    static RepeatGate gate;
    return gate;
}

// The engine clock as the main thread last read it: other threads never call into the clock,
// which the main thread may be replacing or moving.
std::atomic<int64_t> gLogClock{0};
std::thread::id gMainThread;

void writeToSink(LogLevel level, const std::string& tag, const std::string& text) {
    if (!gServicesAlive) {
        StderrLogSink().write(level, tag, text);
        return;
    }
    Services::instance().logSink().write(level, tag, text);
}

void emit(LogLevel level, const char* tag, const std::string& message) {
    const std::string tagText = tag != nullptr ? tag : "runa";
    const std::lock_guard<std::recursive_mutex> lock(logMutex());
    RepeatGate& gate = repeatGate();
    if (static_cast<int>(level) < static_cast<int>(gate.minimum)) {
        return;
    }
    if (!gServicesAlive) {
        StderrLogSink().write(level, tagText, message);
        return;
    }
    if (std::this_thread::get_id() == gMainThread) {
        gLogClock.store(Services::instance().clock().nowMicros(), std::memory_order_relaxed);
    }
    gate.pass(level, tagText, message, gLogClock.load(std::memory_order_relaxed), writeToSink);
}

}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = formatMessage(format, args);
    va_end(args);
    emit(LogLevel::Debug, "runa", message);
}

void logWith(LogLevel level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = formatMessage(format, args);
    va_end(args);
    emit(level, tag, message);
}

void setLogLevel(LogLevel minimum) {
    const std::lock_guard<std::recursive_mutex> lock(logMutex());
    repeatGate().minimum = minimum;
}

LogLevel logLevel() {
    const std::lock_guard<std::recursive_mutex> lock(logMutex());
    return repeatGate().minimum;
}

void setLogRepeatInterval(int64_t micros) {
    const std::lock_guard<std::recursive_mutex> lock(logMutex());
    repeatGate().intervalMicros = micros;
}

void writeRepeatedLogCounts() {
    const std::lock_guard<std::recursive_mutex> lock(logMutex());
    repeatGate().drain(writeToSink);
}

// ---- registry -----------------------------------------------------------------------------
Services& Services::instance() {
    static Services services;
    return services;
}

Services::Services() {
    gMainThread = std::this_thread::get_id();
    reset();
    gServicesAlive = true;
}

Services::~Services() {
    // The store's last flush may log, so it goes while the sink is still there.
    closeSettings();
    writeRepeatedLogCounts();
    gServicesAlive = false;
}

void Services::setClock(std::unique_ptr<Clock> clock) {
    clock_ = clock ? std::move(clock) : std::make_unique<SystemClock>();
}

void Services::setRandom(std::unique_ptr<RandomSource> random) {
    random_ = random ? std::move(random) : std::make_unique<SeededRandom>(1);
}

void Services::setLogSink(std::unique_ptr<LogSink> sink) {
    const std::lock_guard<std::recursive_mutex> lock(logMutex());
    // Counts belong to the sink that saw the lines; the new one starts with nothing seen.
    if (logSink_) {
        repeatGate().drain([this](LogLevel level, const std::string& tag, const std::string& text) {
            logSink_->write(level, tag, text);
        });
    }
    logSink_ = sink ? std::move(sink) : std::make_unique<StderrLogSink>();
}

void Services::setHost(std::unique_ptr<HostBridge> host) {
    host_ = host ? std::move(host) : std::make_unique<NullHostBridge>();
}

AudioBackend& Services::audio() {
    return *audio_;
}

void Services::setAudio(std::unique_ptr<AudioBackend> audio) {
    audio_ = audio ? std::move(audio) : std::make_unique<NullAudioBackend>();
}

void Services::setDataDirectory(const std::string& dir) {
    closeSettings();
    dataDir_ = dir.empty() ? defaultDataDirectory() : dir;
}

SettingsStore& Services::settings() {
    if (settings_) {
        return *settings_;
    }
    std::error_code error;
    std::filesystem::create_directories(dataDir_, error);
    if (error || !std::filesystem::is_directory(dataDir_, error)) {
        logWith(LogLevel::Warning, "runa",
                "settings: cannot use data directory %s (%s); settings are kept in memory only",
                dataDir_.c_str(), error ? error.message().c_str() : "not a directory");
        settings_ = std::make_unique<SettingsStore>(std::string());
    } else {
        settings_ = std::make_unique<SettingsStore>(dataDir_ + "/settings.txt");
    }
    return *settings_;
}

void Services::closeSettings() {
    // Detach first, so that anything logged while flushing sees a consistent registry.
    std::unique_ptr<SettingsStore> closing = std::move(settings_);
    closing.reset();
}

void Services::useSettings(std::unique_ptr<SettingsStore> store) {
    closeSettings();
    settings_ = std::move(store);
}

void Services::closeSettingsWithoutFlush() {
    if (settings_) {
        settings_->discardUnwritten();
    }
    settings_.reset();
}

void Services::reset() {
    closeSettings();
    setLogLevel(LogLevel::Debug);
    setLogRepeatInterval(kDefaultLogRepeatMicros);
    clock_ = std::make_unique<SystemClock>();
    random_ = std::make_unique<SeededRandom>(1);
    rand48_ = Rand48{};
    setLogSink(nullptr);
    host_ = std::make_unique<NullHostBridge>();
    audio_ = std::make_unique<NullAudioBackend>();
    dataDir_ = defaultDataDirectory();
}

std::string defaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg != '\0') {
        return std::string(xdg) + "/runa";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return std::string(home) + "/.local/share/runa";
    }
    return "./runa-data";
}

}  // namespace engine
