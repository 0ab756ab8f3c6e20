#include "AssetPack.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/Services.h"

namespace runa::android {

namespace fs = std::filesystem;

namespace {

constexpr char kLogTag[] = "assets";
// Far deeper than any real pack; it stops a package that lists a file as its own folder.
constexpr int kMaxFolderDepth = 32;

bool isSafeEntryName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

bool writeWholeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

// Copies the package folder `folder` into `target`; on failure `problem` says what went wrong.
bool copyFolder(AssetSource& source, const std::string& folder, const fs::path& target,
                std::string& problem, int depth = 0) {
    if (depth > kMaxFolderDepth) {
        problem = "the package folder " + folder + " is nested too deep";
        return false;
    }
    std::error_code error;
    fs::create_directories(target, error);
    if (error) {
        problem = "cannot create " + target.string() + ": " + error.message();
        return false;
    }
    for (const std::string& name : source.list(folder)) {
        if (!isSafeEntryName(name)) {
            problem = "the package folder " + folder + " holds an entry named \"" + name + "\"";
            return false;
        }
        const std::string entry = folder + "/" + name;
        // The package lists a file and an empty folder alike (as nothing); empty folders are
        // not packaged, so an entry that lists nothing is a file.
        if (!source.list(entry).empty()) {
            if (!copyFolder(source, entry, target / name, problem, depth + 1)) {
                return false;
            }
            continue;
        }
        const std::optional<std::string> bytes = source.read(entry);
        if (!bytes) {
            problem = "cannot read " + entry + " from the package";
            return false;
        }
        if (!writeWholeFile(target / name, *bytes)) {
            problem = "cannot write " + (target / name).string();
            return false;
        }
    }
    return true;
}

// Puts the complete copy `partial` where `dest` is. The old copy is moved aside first and put
// back if the new one cannot take its place, so a failure leaves the old copy in use.
bool swapIntoPlace(const fs::path& partial, const fs::path& dest, std::string& problem) {
    fs::path aside = dest;
    aside += ".old";
    std::error_code error;
    fs::remove_all(aside, error);
    const bool hadOld = fs::exists(dest, error);
    if (hadOld) {
        fs::rename(dest, aside, error);
        if (error) {
            problem = "cannot move the old copy " + dest.string() + " aside: " + error.message();
            return false;
        }
    }
    fs::rename(partial, dest, error);
    if (error) {
        problem = "cannot move the new copy into " + dest.string() + ": " + error.message();
        if (hadOld) {
            fs::rename(aside, dest, error);
        }
        return false;
    }
    fs::remove_all(aside, error);
    return true;
}

}  // namespace

PackInstall installAssetPack(AssetSource& source, const std::string& destination) {
    const fs::path dest(destination);
    const std::optional<std::string> stamp = source.read(kPackStamp);
    if (stamp) {
        const std::optional<std::string> installed = readWholeFile(dest / kPackStamp);
        std::error_code error;
        if (installed && *installed == *stamp && fs::is_directory(dest / kPackFolder, error)) {
            return PackInstall::UpToDate;
        }
    } else {
        engine::logWith(engine::LogLevel::Warning, kLogTag,
                        "the package has no %s beside %s/; copying the asset pack at every start",
                        kPackStamp, kPackFolder);
    }

    if (source.list(kPackFolder).empty()) {
        engine::logWith(engine::LogLevel::Error, kLogTag,
                        "the package holds no %s/ folder; the asset pack in %s is left as it is",
                        kPackFolder, destination.c_str());
        return PackInstall::Failed;
    }

    fs::path partial = dest;
    partial += ".partial";
    std::error_code error;
    fs::remove_all(partial, error);
    std::string problem;
    bool ok = copyFolder(source, kPackFolder, partial / kPackFolder, problem);
    if (ok && stamp && !writeWholeFile(partial / kPackStamp, *stamp)) {
        ok = false;
        problem = "cannot write " + (partial / kPackStamp).string();
    }
    if (ok) {
        ok = swapIntoPlace(partial, dest, problem);
    }
    if (!ok) {
        fs::remove_all(partial, error);
        engine::logWith(engine::LogLevel::Error, kLogTag, "asset pack not copied: %s",
                        problem.c_str());
        return PackInstall::Failed;
    }
    return PackInstall::Copied;
}

}  // namespace runa::android
