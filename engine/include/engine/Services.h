#pragma once
// The injectable services of the engine: wall clock, random source, log, audio backend, host
// bridge and settings store. Front ends install real ones; tests install fakes; everything
// defaults to something that works headless.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// ---- clock --------------------------------------------------------------------------------
class Clock {
  public:
    virtual ~Clock() = default;
    // Wall-clock time since 1970 in microseconds.
    virtual int64_t nowMicros() = 0;
    // Day of the year in local time, 0 = 1 January.
    virtual int localDayOfYear() = 0;
};

// The machine's wall clock and local time zone.
class SystemClock : public Clock {
  public:
    int64_t nowMicros() override;
    int localDayOfYear() override;
};

// ---- random -------------------------------------------------------------------------------
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Uniform in [0, 1]; 1 itself can come out.
    virtual float uniform() = 0;
    virtual void seed(uint64_t seed) = 0;
};

// A seedable generator (64-bit state). uniform() draws 24 bits and divides by 2^24 - 1, so both
// ends are reachable.
class SeededRandom : public RandomSource {
  public:
    explicit SeededRandom(uint64_t seed = 1) { SeededRandom::seed(seed); }
    float uniform() override;
    // Restarts the sequence: the same seed always gives the same draws.
    void seed(uint64_t seed) override;
    // The next 64 raw bits.
    uint64_t next();

  private:
    uint64_t state_ = 0;  // set from the seed by the constructor
};

// The C library's 48-bit linear congruential generator, written out so that it is
// deterministic and shares no state with anything else in the process.
class Rand48 {
  public:
    // As srand48: only the low 32 bits of `seed` count.
    void seed(long seed);
    // Non-negative, 31 bits, as lrand48.
    long next();
    // [0, 1), as drand48.
    double nextDouble();

  private:
    uint64_t state_ = 0x1234ABCD330Eull;  // the customary state of a generator never seeded
};

// ---- log ----------------------------------------------------------------------------------
enum class LogLevel { Debug, Info, Warning, Error };

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, const std::string& tag, const std::string& message) = 0;
};

// One line per message on standard error: "[LEVEL] tag: message".
class StderrLogSink : public LogSink {
  public:
    void write(LogLevel level, const std::string& tag, const std::string& message) override;
};

// "DEBUG", "INFO", "WARNING" or "ERROR".
const char* logLevelName(LogLevel level);

// printf-style logging through the installed sink; messages of any length are kept whole.
// log() writes at Debug level with the tag "runa". Safe from any thread: the sink receives one
// message at a time.
//
// A line that repeats one already written (same level, tag and text) is counted instead of
// written again, so that a fault met every frame costs a few lines, not a flood: the count
// follows as "<text> … repeated N times" at most once per repeat interval of the engine's clock
// (one second by default), and whatever is still counted is written by writeRepeatedLogCounts(),
// which runs when the sink changes and at exit. A repeat after a quiet interval is written as it
// is. The latest 64 distinct lines are remembered.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWith(LogLevel level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Lines below `minimum` are dropped before they are counted or written. Debug (everything) by
// default; a front end sets it from its own options.
void setLogLevel(LogLevel minimum);
LogLevel logLevel();
// How long (engine clock, microseconds) a repeated line is counted before its count is written;
// 0 writes every line as it comes. One second by default.
void setLogRepeatInterval(int64_t micros);
// Writes the counts of repeated lines not written yet and forgets every line seen.
void writeRepeatedLogCounts();

// ---- host bridge --------------------------------------------------------------------------
// Calls into the app that hosts the game (the Android activity, the desktop front end).
class HostBridge {
  public:
    virtual ~HostBridge() = default;
    // Calls a static void method; returns false (and has no effect) when the host lacks it.
    virtual bool callStaticVoidMethod(const std::string& className, const std::string& method,
                                      const std::string& signature) = 0;
};

// Has no host: every call is without effect.
class NullHostBridge : public HostBridge {
  public:
    bool callStaticVoidMethod(const std::string&, const std::string&, const std::string&) override {
        return false;
    }
};

class AudioBackend;
class SettingsStore;

// ---- registry -----------------------------------------------------------------------------
// The process-wide set of services. Setters take ownership; passing nullptr puts the default
// back. Main thread only.
class Services {
  public:
    static Services& instance();

    Clock& clock() { return *clock_; }
    void setClock(std::unique_ptr<Clock> clock);
    RandomSource& random() { return *random_; }
    void setRandom(std::unique_ptr<RandomSource> random);
    Rand48& rand48() { return rand48_; }
    LogSink& logSink() { return *logSink_; }
    void setLogSink(std::unique_ptr<LogSink> sink);
    HostBridge& host() { return *host_; }
    void setHost(std::unique_ptr<HostBridge> host);
    AudioBackend& audio();
    void setAudio(std::unique_ptr<AudioBackend> audio);

    // Where the settings store lives; changing it closes the open store (flushing it). An
    // empty `dir` means defaultDataDirectory().
    void setDataDirectory(const std::string& dir);
    const std::string& dataDirectory() const { return dataDir_; }
    // Opened on first use as dataDirectory() + "/settings.txt", creating the directory. When
    // the directory cannot be created the store lives in memory only (one log line says so).
    SettingsStore& settings();
    // Flushes and closes the open store, if any; the next settings() opens it again.
    void closeSettings();
    // Closes the open store dropping whatever was not flushed, as a killed process would.
    void closeSettingsWithoutFlush();
    // Closes the open store (flushing it) and uses `store` until the next close; with a null
    // `store` the next settings() opens the data directory's file again.
    void useSettings(std::unique_ptr<SettingsStore> store);

    // Back to the defaults: system clock, SeededRandom(1), a fresh Rand48, stderr log, no host,
    // null audio, the default data directory, settings store closed (after a flush).
    void reset();

  private:
    Services();
    ~Services();

    std::unique_ptr<Clock> clock_;             // SystemClock
    std::unique_ptr<RandomSource> random_;     // SeededRandom(1)
    Rand48 rand48_;                            // never seeded
    std::unique_ptr<LogSink> logSink_;         // StderrLogSink
    std::unique_ptr<HostBridge> host_;         // NullHostBridge
    std::unique_ptr<AudioBackend> audio_;      // NullAudioBackend
    std::unique_ptr<SettingsStore> settings_;  // closed until settings() is first called
    std::string dataDir_;                      // defaultDataDirectory()
};

// The default per-user data directory: $XDG_DATA_HOME/runa, else $HOME/.local/share/runa,
// else "./runa-data" (unset and empty variables count as absent).
std::string defaultDataDirectory();

}  // namespace engine
