// Copying the asset pack out of the application package: once per stamp, whole or not at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AssetPack.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;
using runa::android::PackInstall;

// A package as a map of file paths to bytes; folders are whatever the paths imply.
class FakePackage : public runa::android::AssetSource {
  public:
    std::map<std::string, std::string> files;
    // Checked before files, so a path named here fails to read although list() still names it: an
    // entry that is there but broken.
    std::set<std::string> unreadable;
    // Extra names listed in a folder, for entries no real package would have.
    std::map<std::string, std::vector<std::string>> extraNames;
    // Reads of paths the package does not hold give these bytes instead of failing, as a
    // package that resolves ".." itself would.
    std::optional<std::string> anythingElse;
    // Each path asked for, in order, failed reads included.
    std::vector<std::string> reads;

    // Gives the direct children of a folder, files and subfolders alike, without telling which is
    // which. For "res", the path "res/font/futura.fnt" leaves "font/futura.fnt" and is cut at the
    // slash to "font"; "res/box.plist" leaves no further slash, so find gives npos and substr
    // keeps "box.plist" whole.
    std::vector<std::string> list(const std::string& folder) override {
        // A set, because two files below one subfolder yield the same child name twice.
        std::set<std::string> names;
        // The slash matters: with a bare "res" as prefix, "res.stamp" would count as lying inside
        // the folder.
        const std::string prefix = folder + "/";
        for (const auto& [path, bytes] : files) {
            if (path.rfind(prefix, 0) == 0) {
                const std::string rest = path.substr(prefix.size());
                names.insert(rest.substr(0, rest.find('/')));
            }
        }
        std::vector<std::string> out(names.begin(), names.end());
        const auto extra = extraNames.find(folder);
        // Appended as they are, so a test can list names that no entry in files backs.
        if (extra != extraNames.end()) {
            out.insert(out.end(), extra->second.begin(), extra->second.end());
        }
        return out;
    }

    // An unreadable path wins over files, and files over anythingElse. That last one is nullopt
    // unless a test sets it, so an unknown path normally fails.
    std::optional<std::string> read(const std::string& file) override {
        reads.push_back(file);
        if (unreadable.count(file) != 0) {
            return std::nullopt;
        }
        const auto found = files.find(file);
        if (found == files.end()) {
            return anythingElse;
        }
        return found->second;
    }
};

// Each test starts with a fresh four-file package and no copy in place: SetUp creates filesDir but
// not destination. The destination lies one level down so that its siblings "pack.partial" and
// "pack.old" fall inside a folder the test can list.
class AssetPackTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        filesDir = dataDir + "/files";
        fs::create_directories(filesDir);
        destination = filesDir + "/pack";
        package.files = {
            {"res.stamp", "v1"},
            {"res/box.plist", "<plist>boxes</plist>"},
            {"res/font/futura.fnt", "info face=\"跑酷\"\n"},
            {"res/sound/jump.mp3", std::string("\0\x01\xff\xfe mp3", 8)},
        };
    }

    // Reads a file of the installed copy. nullopt means it could not be opened, which the tests
    // take as "not there"; an empty file gives an empty string instead. Binary mode keeps the
    // bytes comparable, as jump.mp3 begins with a zero byte.
    std::optional<std::string> onDisk(const std::string& relative) const {
        std::ifstream in(destination + "/" + relative, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Everything under the files folder, relative to it.
    std::set<std::string> everythingInFilesDir() const {
        std::set<std::string> out;
        // Folders are entries too, so expected sets must name "pack" and "pack/res" as well as the
        // files; generic_string() keeps the separator '/'.
        for (const auto& entry : fs::recursive_directory_iterator(filesDir)) {
            out.insert(fs::relative(entry.path(), filesDir).generic_string());
        }
        return out;
    }

    FakePackage package;
    std::string filesDir;
    std::string destination;
};

TEST_F(AssetPackTest, AFirstStartCopiesEveryFileByteForByte) {
    EXPECT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Copied);
    for (const auto& [path, bytes] : package.files) {
        EXPECT_EQ(onDisk(path), bytes) << path;
    }
    // The whole tree is compared, so a working folder left beside "pack" fails here too.
    EXPECT_EQ(everythingInFilesDir(),
              (std::set<std::string>{"pack", "pack/res.stamp", "pack/res", "pack/res/box.plist",
                                     "pack/res/font", "pack/res/font/futura.fnt", "pack/res/sound",
                                     "pack/res/sound/jump.mp3"}));
}

TEST_F(AssetPackTest, TheSameStampReadsNothingButTheStamp) {
    ASSERT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Copied);
    package.reads.clear();
    // The reads were cleared after the first install, so what is recorded now belongs to this call
    // alone.
    EXPECT_EQ(runa::android::installAssetPack(package, destination), PackInstall::UpToDate);
    EXPECT_EQ(package.reads, std::vector<std::string>{"res.stamp"});
}

TEST_F(AssetPackTest, ANewStampReplacesTheCopyAndDropsFilesThePackageNoLongerHas) {
    ASSERT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Copied);
    package.files.erase("res/font/futura.fnt");
    package.files["res/box.plist"] = "<plist>new boxes</plist>";
    package.files["res.stamp"] = "v2";
    EXPECT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Copied);
    EXPECT_EQ(onDisk("res/box.plist"), "<plist>new boxes</plist>");
    // Copying over the old tree would leave this file behind; its absence shows that the tree was
    // replaced.
    EXPECT_EQ(onDisk("res/font/futura.fnt"), std::nullopt);
    EXPECT_EQ(onDisk("res.stamp"), "v2");
}

TEST_F(AssetPackTest, AFileThatCannotBeReadKeepsTheOldCopyAndLeavesNoHalfCopy) {
    ASSERT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Copied);
    package.files["res/box.plist"] = "<plist>new boxes</plist>";
    package.files["res.stamp"] = "v2";
    package.unreadable.insert("res/sound/jump.mp3");
    // jump.mp3 is still listed but gives nullopt, and one such file is enough to fail the install.
    EXPECT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Failed);
    EXPECT_EQ(onDisk("res/box.plist"), "<plist>boxes</plist>");
    // The old stamp has to stay with the old files: with "v2" on disk, the next start would take
    // the old copy for the new one and not replace it.
    EXPECT_EQ(onDisk("res.stamp"), "v1");
    EXPECT_FALSE(fs::exists(destination + ".partial"));
    EXPECT_FALSE(fs::exists(destination + ".old"));
    EXPECT_EQ(logs->count("cannot read res/sound/jump.mp3"), 1u);
    // Once the package is readable again the new copy goes in.
    package.unreadable.clear();
    // Copied, not UpToDate, because the failed attempt left "v1" in place.
    EXPECT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Copied);
    EXPECT_EQ(onDisk("res/box.plist"), "<plist>new boxes</plist>");
}

TEST_F(AssetPackTest, WhatAKilledCopyLeftBehindIsCleanedUp) {
    // A start killed in the middle leaves a half copy, or the old copy moved aside and none in
    // place; the next start makes a whole copy either way.
    fs::create_directories(destination + ".partial/res");
    // The package has no such file, so it would show up in the pack if the half copy were carried
    // on instead of started afresh.
    std::ofstream(destination + ".partial/res/stale.png") << "half";
    fs::create_directories(destination + ".old/res");
    EXPECT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Copied);
    EXPECT_EQ(onDisk("res/stale.png"), std::nullopt);
    EXPECT_EQ(onDisk("res/box.plist"), "<plist>boxes</plist>");
    EXPECT_FALSE(fs::exists(destination + ".partial"));
    EXPECT_FALSE(fs::exists(destination + ".old"));
}

TEST_F(AssetPackTest, APackageWithoutAStampIsCopiedAtEveryStart) {
    package.files.erase("res.stamp");
    EXPECT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Copied);
    // The edit is a marker: only a real second copy brings the boxes back. The temporary stream
    // closes at the end of the statement, so the edit is on disk before the next install.
    std::ofstream(destination + "/res/box.plist") << "edited";
    EXPECT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Copied);
    EXPECT_EQ(onDisk("res/box.plist"), "<plist>boxes</plist>");
    EXPECT_EQ(logs->count("has no res.stamp"), 2u);
}

TEST_F(AssetPackTest, APackageWithoutResLeavesTheCopyInPlace) {
    ASSERT_EQ(runa::android::installAssetPack(package, destination), PackInstall::Copied);
    FakePackage empty;
    // "v9" differs from the installed "v1", so the install cannot stop at UpToDate and must look
    // for files.
    empty.files = {{"res.stamp", "v9"}};
    EXPECT_EQ(runa::android::installAssetPack(empty, destination), PackInstall::Failed);
    EXPECT_EQ(onDisk("res/box.plist"), "<plist>boxes</plist>");
    EXPECT_EQ(logs->count("holds no res/ folder"), 1u);
}

TEST_F(AssetPackTest, EntryNamesThatCouldLeaveTheDestinationFailTheCopy) {
    // The last name needs its length of 3: built from the bare literal, the string would end at
    // the zero byte and be a harmless "a".
    const std::vector<std::string> badNames = {
        "..", ".", "", "../../../../escaped", "a\\b", std::string("a\0b", 3)};
    for (const std::string& bad : badNames) {
        // A new copy each round, so that one bad name is tried at a time.
        FakePackage hostile = package;
        hostile.extraNames["res/font"] = {bad};
        // With this set, unknown paths read successfully, so the failure cannot come from a
        // missing file and must come from the name.
        hostile.anythingElse = "written where it should not be";
        EXPECT_EQ(runa::android::installAssetPack(hostile, destination), PackInstall::Failed)
            << bad;
        EXPECT_EQ(everythingInFilesDir(), std::set<std::string>{}) << bad;
        // Where "../../../../escaped" would land: from pack/res/font, four steps up pass res, pack
        // and files and reach dataDir.
        EXPECT_FALSE(fs::exists(dataDir + "/escaped")) << bad;
    }
    EXPECT_EQ(logs->count("holds an entry named"), badNames.size());
}

TEST_F(AssetPackTest, APackageThatListsAFolderInsideItselfForeverFails) {
    // Every folder lists a folder "d" that lists a folder "d" ...
    class Bottomless : public runa::android::AssetSource {
      public:
        // The folder asked for is ignored, so the walk never runs out of folders and has to stop
        // by its own depth limit.
        std::vector<std::string> list(const std::string&) override { return {"d"}; }
        std::optional<std::string> read(const std::string&) override { return std::nullopt; }
    } bottomless;
    EXPECT_EQ(runa::android::installAssetPack(bottomless, destination), PackInstall::Failed);
    // One line only: the levels above must not report the same failure again on the way out.
    EXPECT_EQ(logs->count("nested too deep"), 1u);
    EXPECT_EQ(everythingInFilesDir(), std::set<std::string>{});
}

}  // namespace
