#pragma once
// The game reads its asset pack ("res/...") from files, but on a phone the pack ships inside the
// application package. At start the pack is copied out of the package into the app's private
// files, once per version of the pack: the package carries a stamp file beside res/ (written by
// the Android build from the pack's contents), and the copy is made again only when the stamp in
// the package differs from the one stored with the last copy.
//
// A copy is built in a folder of its own and renamed into place only when it is complete, so a
// kill in the middle leaves the previous copy (or none) and the next start simply copies again.

#include <optional>
#include <string>
#include <vector>

namespace runa::android {

// The pack's folder in the package, and the stamp file beside it.
inline constexpr char kPackFolder[] = "res";
inline constexpr char kPackStamp[] = "res.stamp";

// Read access to the files of the application package.
class AssetSource {
  public:
    virtual ~AssetSource() = default;
    // Names (not paths) of the entries of a folder ("res", "res/font"); empty for a file and for
    // a folder that is not there.
    virtual std::vector<std::string> list(const std::string& folder) = 0;
    // The bytes of a file, or nullopt when it cannot be read.
    virtual std::optional<std::string> read(const std::string& file) = 0;
};

enum class PackInstall {
    Copied,    // a new copy is in place
    UpToDate,  // the copy in place has the package's stamp; nothing was read
    Failed,    // the copy in place, if any, is kept (one log line says why)
};

// Makes `destination` hold "res/..." and "res.stamp" as the package has them. A package without
// a stamp is copied at every call (and says so in the log). Entry names that could leave the
// destination ("..", names with '/' or '\\' or NUL) fail the copy.
PackInstall installAssetPack(AssetSource& source, const std::string& destination);

}  // namespace runa::android
