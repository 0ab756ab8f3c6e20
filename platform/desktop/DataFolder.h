#pragma once
// Where a session keeps its save. A window plays on the player's own save (the per-user folder)
// unless told otherwise; everything else gets a folder of its own, so that tests, benchmarks and
// replays never change a player's progress: a headless session a new temporary folder, a replay
// a temporary folder holding the save its recording started from.

#include <optional>
#include <string>

#include "Recording.h"

namespace desktop {

class DataFolder {
  public:
    // `path` as it is ("" = the per-user folder), kept at the end.
    static DataFolder given(std::string path);
    // A new empty folder under $TMPDIR (else /tmp), removed with everything in it at the end;
    // nullopt (with `error` set) when none can be made.
    static std::optional<DataFolder> temporary(std::string& error);

    DataFolder(DataFolder&& other) noexcept;
    DataFolder& operator=(DataFolder&& other) noexcept;
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    ~DataFolder();

    const std::string& path() const { return path_; }
    bool isTemporary() const { return temporary_; }

    // Puts `save` in place of the folder's settings file: its text for a loaded or damaged save,
    // no file for an absent one, a file the store cannot use for a refused one. False (with
    // `error` set) when the folder cannot take it.
    bool holdSave(const RecordedSave& save, std::string& error) const;
    // Copies the settings file of the folder `from`, if it has one.
    bool copySaveFrom(const std::string& from, std::string& error) const;

  private:
    DataFolder(std::string path, bool temporary) : path_(std::move(path)), temporary_(temporary) {}
    void removeIfTemporary();

    std::string path_;
    bool temporary_ = false;
};

// The settings file of the data folder `dir`.
std::string settingsFileIn(const std::string& dir);

// Why the existing folder `dir` cannot be written ("Permission denied"); "" when it can, or when
// it does not exist yet.
std::string unwritableFolderReason(const std::string& dir);

}  // namespace desktop
