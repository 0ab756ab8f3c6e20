// Resources: search paths, property lists, texture sizes and sprite frames, read from small files
// written into the test's own folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/PropertyList.h"
#include "engine/Ref.h"
#include "engine/SpriteFrames.h"
#include "engine/Texture.h"
#include "testkit.h"

using engine::FileSystem;
using engine::FrameLibrary;
using engine::PlistValue;
using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::Texture;
using engine::TextureLibrary;
using engine::Vec2;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Bit by bit, independent of the table-driven checksum the engine uses.
uint32_t slowCrc32(const std::string& bytes) {
    // The CRC-32 of the PNG format: the register starts with all bits set and is inverted at the
    // end. Leaving out either step gives a checksum that the header check refuses.
    uint32_t crc = 0xFFFFFFFFu;
    // The loop variable is unsigned, since a negative char would be sign-extended and flip the
    // upper 24 bits of the register.
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // Works from the lowest bit up, so the register shifts right and the polynomial is in
            // its bit-reversed form. It is applied just when the bit shifted out was set.
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 800 is 0x320 and becomes the bytes 00 00 03
// 20.
std::string bigEndian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
            static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// Holds no NUL, so the plain literal arrives whole. The hex escape ends at the P, which is no hex
// digit.
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// The start of a PNG: signature and IHDR (8-bit RGBA), followed by a little of what comes next.
std::string pngHead(uint32_t width, uint32_t height) {
    // The type and its 13 bytes of data: width, height and five single-byte fields. The s suffix
    // is needed because a plain literal would stop at its first NUL.
    const std::string chunk =
        "IHDR" + bigEndian(width) + bigEndian(height) + "\x08\x06\x00\x00\x00"s;
    // The length 13 counts the data without the type, while the checksum covers type and data but
    // not the length. Signature, length, chunk and checksum take 8 + 4 + 17 + 4 = 33 bytes, and
    // the damaged cases below count their offsets from this layout.
    return kPngSignature + bigEndian(13) + chunk + bigEndian(slowCrc32(chunk)) + "\0\0\0\0IEND"s;
}

// Wraps a body in the usual XML prologue. The body is pasted in as it is, so a damaged body stays
// damaged and special characters must already be escaped.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// A sheet with the given <frames> entries and <metadata> contents (no metadata when empty).
std::string sheet(const std::string& frames, const std::string& metadata) {
    // Both parts are raw key and value text, which lets a test pass entries that no proper writer
    // would produce.
    std::string body = "<dict><key>frames</key><dict>" + frames + "</dict>";
    if (!metadata.empty()) {
        body += "<key>metadata</key><dict>" + metadata + "</dict>";
    }
    return plist(body + "</dict>");
}

// One frame entry with the format 2 key names. With an empty sourceSize the key is left out
// altogether, which is how the tests reach the fallback to the rectangle's own size.
std::string frame2(const std::string& name, const std::string& rect, bool rotated = false,
                   const std::string& offset = "{0,0}", const std::string& sourceSize = "") {
    std::string entry = "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
                        "</string><key>offset</key><string>" + offset +
                        "</string><key>rotated</key>" + (rotated ? "<true/>" : "<false/>");
    if (!sourceSize.empty()) {
        entry += "<key>sourceSize</key><string>" + sourceSize + "</string>";
    }
    return entry + "</dict>";
}

// Shared by the tests whose sheet is box.plist with box.png beside it; the size text agrees with
// the 64 x 32 header most of them write.
const std::string kBoxMetadata =
    "<key>format</key><integer>2</integer><key>textureFileName</key><string>box.png</string>"
    "<key>size</key><string>{64,32}</string>";

// The file system and the two libraries are process-wide singletons, so state would leak from one
// test into the next. The fixture empties them on both sides of a test and points the root at the
// test's own folder.
class ResourcesTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The reset comes before setRoot because it puts the root back to "."; the other way round
        // the tests would look in the working directory.
        FileSystem::instance().reset();
        FileSystem::instance().setRoot(dataDir);
        TextureLibrary::instance().clear();
        FrameLibrary::instance().clear();
    }
    void TearDown() override {
        // Frames go before the textures they refer to, then the pool lets go of what was still
        // waiting there, all before the base fixture is torn down.
        FrameLibrary::instance().clear();
        TextureLibrary::instance().clear();
        engine::AutoreleasePool::instance().drain();
        FileSystem::instance().reset();
        EngineTest::TearDown();
    }

    // ASSERT_TRUE leaves just this helper on failure. The calling test is marked failed but runs
    // on.
    void write(const std::string& relative, const std::string& bytes) const {
        const fs::path path = fs::path(dataDir) / relative;
        // Makes the folders on the way, so a test can write "res/effect/x" without preparing it;
        // for a plain name the parent is dataDir itself.
        fs::create_directories(path.parent_path());
        // Binary mode keeps line ends and NUL bytes as given, and trunc makes a second write
        // replace the first instead of leaving an old tail.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << relative;
    }

    // Normalised and with forward slashes, because the tests compare this text for equality with
    // the paths the engine returns.
    std::string absolute(const std::string& relative) const {
        return (fs::path(dataDir) / relative).lexically_normal().generic_string();
    }

    // Counts all captured lines whatever they say. A test that wants the count of one step clears
    // logs->lines just before it.
    std::size_t warnings() const { return logs->lines.size(); }
};

// ---- file system --------------------------------------------------------------------------

struct LookupCase {
    const char* label;
    // Written afresh for the case, after the root folder has been emptied.
    std::vector<std::pair<std::string, std::string>> files;  // relative path -> contents
    std::vector<std::string> searchPaths;                    // "@x": the absolute path of x
    std::string name;                                        // "@x": the absolute path of x
    std::optional<std::string> expected;                     // contents read, nullopt: missing
};

// Each case builds a small tree, asks for one name and checks that readFile, exists and
// fullPathFor agree on the answer. The contents name the place a file was written to, so a wrong
// pick shows up in the text read.
TEST_F(ResourcesTest, SearchPathsAreTriedInOrderThenTheRoot) {
    // Two cases need a second look. A folder called a.txt in a search path is passed over, as it
    // is no file. And "res/a.txt" does not fall back to the root's a.txt: the name is used whole,
    // without stripping a prefix that matches a search path.
    const std::vector<LookupCase> cases = {
        {"root only", {{"a.txt", "root"}}, {"res"}, "a.txt", "root"},
        {"search path only", {{"res/a.txt", "res"}}, {"res"}, "a.txt", "res"},
        {"search path before root",
         {{"a.txt", "root"}, {"res/a.txt", "res"}},
         {"res"},
         "a.txt",
         "res"},
        {"first search path wins",
         {{"hd/a.txt", "hd"}, {"res/a.txt", "res"}},
         {"hd", "res"},
         "a.txt",
         "hd"},
        {"order as added",
         {{"hd/a.txt", "hd"}, {"res/a.txt", "res"}},
         {"res", "hd"},
         "a.txt",
         "res"},
        {"sub folder", {{"res/effect/e.plist", "e"}}, {"res"}, "effect/e.plist", "e"},
        {"prefixed name through the root",
         {{"res/sound/x.mp3", "x"}},
         {"res"},
         "res/sound/x.mp3",
         "x"},
        {"folder of that name skipped",
         {{"res/a.txt/inner", "no"}, {"a.txt", "root"}},
         {"res"},
         "a.txt",
         "root"},
        {"absolute name", {{"deep/a.txt", "abs"}}, {"res"}, "@deep/a.txt", "abs"},
        {"absolute search path", {{"elsewhere/a.txt", "else"}}, {"@elsewhere"}, "a.txt", "else"},
        {"missing everywhere", {{"res/b.txt", "b"}}, {"res"}, "a.txt", std::nullopt},
        {"prefixed name missing under its prefix",
         {{"a.txt", "root"}},
         {"res"},
         "res/a.txt",
         std::nullopt},
    };
    // The test's folder is known only at run time, so the table marks absolute paths with "@" and
    // they are expanded here. rfind with position 0 looks at the start alone, which makes it a
    // prefix test.
    auto resolve = [&](const std::string& text) {
        return text.rfind('@', 0) == 0 ? absolute(text.substr(1)) : text;
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ignored;
        // Empties the root but leaves the folder itself, which the file system still points to.
        // The error_code overload reports trouble through its argument instead of throwing.
        for (const auto& entry : fs::directory_iterator(dataDir)) {
            fs::remove_all(entry.path(), ignored);
        }
        for (const auto& [path, contents] : c.files) {
            write(path, contents);
        }
        FileSystem& files = FileSystem::instance();
        // Besides replacing the list, this makes the file system forget earlier answers. Most
        // cases ask for the same name, a.txt, over a different tree.
        files.clearSearchPaths();
        for (const std::string& path : c.searchPaths) {
            files.addSearchPath(resolve(path));
        }
        logs->lines.clear();

        const std::string name = resolve(c.name);
        // Compares optionals, so a missing file has to give nullopt and not an empty string.
        EXPECT_EQ(files.readFile(name), c.expected);
        EXPECT_EQ(files.exists(name), c.expected.has_value());
        if (c.expected) {
            // The full path goes back in as a name, which shows that an absolute name bypasses the
            // search paths.
            const std::string full = files.fullPathFor(name);
            EXPECT_TRUE(fs::path(full).is_absolute()) << full;
            EXPECT_EQ(files.readFile(full), c.expected) << "a full path reads the same file";
            EXPECT_EQ(warnings(), 0u);
        } else {
            EXPECT_EQ(files.fullPathFor(name), "");
            // Of the three lookups just readFile logs. exists and fullPathFor stay quiet, so one
            // line in total is right.
            EXPECT_EQ(logs->count("file not found: " + name), 1u);
            EXPECT_EQ(warnings(), 1u);
        }
    }
}

// Lookups are remembered; what changes under them must still be seen.
TEST_F(ResourcesTest, RememberedLookupsFollowTheFilesAndTheSearchPaths) {
    // Runs as one long story on a single tree, where each step depends on the files and the
    // remembered answers left by the steps before it.
    FileSystem& files = FileSystem::instance();
    files.addSearchPath("res");
    const std::string inRes = absolute("res/a.txt");
    const std::string inRoot = absolute("a.txt");
    const std::string inHd = absolute("hd/a.txt");

    // This miss must not be remembered, or the file written next would stay invisible.
    EXPECT_EQ(files.fullPathFor("a.txt"), "") << "a miss before the file exists";
    write("res/a.txt", "res");
    EXPECT_EQ(files.fullPathFor("a.txt"), inRes) << "a file that appeared later";
    EXPECT_EQ(files.fullPathFor("a.txt"), inRes) << "the same answer remembered";

    // The new root file alone changes nothing. It takes over once the remembered res/a.txt is
    // gone, because a remembered path is checked for existence before it is given out.
    write("a.txt", "root");
    std::error_code ignored;
    fs::remove(fs::path(dataDir) / "res/a.txt", ignored);
    EXPECT_EQ(files.fullPathFor("a.txt"), inRoot) << "a removed file is searched again";
    EXPECT_EQ(files.readFile("a.txt"), "root");
    fs::remove(fs::path(dataDir) / "a.txt", ignored);
    EXPECT_EQ(files.fullPathFor("a.txt"), "") << "gone everywhere";

    write("a.txt", "root");
    EXPECT_EQ(files.fullPathFor("a.txt"), inRoot);
    // The root's a.txt is still there, so the old answer would still pass an existence check. Only
    // dropping it when the search paths change brings up the hd copy.
    write("hd/a.txt", "hd");
    files.clearSearchPaths();
    files.addSearchPath("hd");
    EXPECT_EQ(files.fullPathFor("a.txt"), inHd) << "new search paths forget the old answers";

    write("res/a.txt", "res");
    files.clearSearchPaths();
    files.addSearchPath("res");
    EXPECT_EQ(files.fullPathFor("a.txt"), inRes);
    // The search path "res" is relative to the root and now means hd/res, which does not exist.
    // The answer therefore comes from the new root itself.
    files.setRoot(absolute("hd"));
    EXPECT_EQ(files.fullPathFor("a.txt"), inHd) << "a new root forgets the old answers";

    // A file that shadows a remembered one is seen after forgetResolvedPaths.
    files.setRoot(dataDir);
    files.clearSearchPaths();
    files.addSearchPath("hd");
    // With the hd copy gone the root's a.txt is found and remembered.
    fs::remove(fs::path(dataDir) / "hd/a.txt", ignored);
    EXPECT_EQ(files.fullPathFor("a.txt"), inRoot);
    // The remembered root file still exists, so a check for existence cannot notice that a better
    // match has appeared in hd. That needs the explicit call below.
    write("hd/a.txt", "hd");
    files.forgetResolvedPaths();
    EXPECT_EQ(files.fullPathFor("a.txt"), inHd);
}

// With the files fixed every answer is kept as found, a miss too: the same answers a fresh
// lookup gives, and a file gone since is still a clean failure with a line naming it.
TEST_F(ResourcesTest, FixedFilesAreLookedUpOnce) {
    // With the files declared fixed, the file system may skip the existence checks. The test first
    // shows that the answers do not change, then alters the disk to show that they really are
    // kept.
    write("res/a.txt", "res");
    write("b.txt", "root");
    write("deep/c.txt", "abs");
    FileSystem& files = FileSystem::instance();
    files.addSearchPath("res");
    // One name for each kind of answer: found in a search path, found in the root, absolute,
    // missing, and prefixed through the root.
    const std::vector<std::string> names = {"a.txt", "b.txt", absolute("deep/c.txt"), "none.txt",
                                            "res/a.txt"};
    std::vector<std::string> fresh;
    // These answers are taken before the files are fixed and serve as the reference for the passes
    // below.
    for (const std::string& name : names) {
        fresh.push_back(files.fullPathFor(name));
    }
    // Guards the reference: if all the lookups had failed, the comparisons below would pass
    // without showing anything.
    ASSERT_EQ(fresh[0], absolute("res/a.txt"));
    ASSERT_EQ(fresh[3], "");

    // From here on the disk is not consulted again for a name that has an answer, until something
    // makes the file system forget.
    files.setFilesFixed(true);
    EXPECT_TRUE(files.filesFixed());
    // The second pass is sure to meet answers kept by the first one, and both must match the
    // reference.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i] + " pass " + std::to_string(pass));
            EXPECT_EQ(files.fullPathFor(names[i]), fresh[i]);
            EXPECT_EQ(files.exists(names[i]), !fresh[i].empty());
        }
    }
    logs->lines.clear();
    // A kept miss must not silence the log: two failed reads give two lines, and the two good
    // reads of a.txt add none.
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(files.readFile("none.txt"), std::nullopt);
        EXPECT_EQ(files.readFile("a.txt"), "res");
    }
    EXPECT_EQ(logs->count("file not found: none.txt"), 2u) << "every failed read says so";
    EXPECT_EQ(warnings(), 2u);

    // The disk changes under the kept answers: a kept miss stays a miss, a kept file that went
    // fails its read cleanly, and forgetting looks again.
    write("none.txt", "late");
    // A fresh lookup would now find both names in the root. Getting neither shows that the kept
    // answers are in use.
    std::error_code ignored;
    fs::remove(fs::path(dataDir) / "res/a.txt", ignored);
    write("a.txt", "root a");
    logs->lines.clear();
    EXPECT_EQ(files.fullPathFor("none.txt"), "");
    // The kept path still says res/a.txt, so the read fails on opening and the line names that
    // full path, not "file not found".
    EXPECT_EQ(files.readFile("a.txt"), std::nullopt);
    EXPECT_EQ(logs->count("could not open " + absolute("res/a.txt")), 1u);
    EXPECT_EQ(warnings(), 1u);
    // Lets a holder of derived data notice that answers may have changed. The test asks only that
    // the number differs, not how it moves.
    const uint64_t before = files.generation();
    files.forgetResolvedPaths();
    EXPECT_NE(files.generation(), before);
    EXPECT_EQ(files.readFile("none.txt"), "late");
    EXPECT_EQ(files.readFile("a.txt"), "root a");

    // New search paths and leaving the fixed files both drop the kept answers.
    fs::remove(fs::path(dataDir) / "none.txt", ignored);
    // Changing the list drops the kept "late" answer, so this lookup sees that the file is gone
    // and keeps the miss in its place.
    files.addSearchPath("hd");
    EXPECT_EQ(files.fullPathFor("none.txt"), "");
    write("none.txt", "again");
    // Without this the miss kept two lines above would hide the file just written.
    files.setFilesFixed(false);
    EXPECT_EQ(files.readFile("none.txt"), "again");
    fs::remove(fs::path(dataDir) / "a.txt", ignored);
    EXPECT_EQ(files.fullPathFor("a.txt"), "") << "not fixed: a kept file is checked again";
    files.setFilesFixed(true);
    // The flag is part of what a reset undoes; otherwise one test's fixed files would carry over
    // into the next.
    files.reset();
    EXPECT_FALSE(files.filesFixed());
}

// A shared tree of fixed files is the same tree until the file system forgets, then the file's
// present version.
TEST_F(ResourcesTest, SharedPropertyListOfFixedFilesIsKeptUntilForgotten) {
    // While the files are fixed, the shared tree goes by the file system's forgetting and not by
    // the file on disk.
    write("res/s.plist", plist("<dict><key>a</key><string>b</string></dict>"));
    FileSystem& files = FileSystem::instance();
    files.addSearchPath("res");
    files.setFilesFixed(true);
    const auto first = engine::sharedPropertyList("s.plist");
    ASSERT_NE(first, nullptr);
    // Compares the pointers, so this asks for the same tree and not merely an equal one.
    EXPECT_EQ(engine::sharedPropertyList("s.plist"), first);
    // The file on disk now differs, yet the old tree must still be handed out.
    write("res/s.plist", plist("<dict><key>a</key><string>changed one</string></dict>"));
    EXPECT_EQ(engine::sharedPropertyList("s.plist"), first);
    files.forgetResolvedPaths();
    // The first tree is still held by this test, so the second one must be a new object with the
    // new text.
    const auto second = engine::sharedPropertyList("s.plist");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->stringFor("a"), "changed one");
    EXPECT_EQ(engine::sharedPropertyList("s.plist"), second);
    // A missing file gives a null pointer and one log line, in the fixed mode as well.
    EXPECT_EQ(engine::sharedPropertyList("q.plist"), nullptr);
    EXPECT_EQ(logs->count("file not found: q.plist"), 1u);
}

TEST_F(ResourcesTest, ReadsFilesByteForByte) {
    // Line ends, a NUL and bytes above 0x7F are what text mode or C string handling would spoil.
    // The s suffix keeps the part after the NUL.
    std::string bytes = "line\r\nnul\0byte\xff\x80"s;
    while (bytes.size() < 100000) {  // longer than one read chunk
        // The size grows by one each time and 7 is odd, so the value modulo 256 runs through all
        // 256 byte values before it repeats.
        bytes += static_cast<char>(bytes.size() * 7);
    }
    write("blob.bin", bytes);
    write("empty.bin", "");
    FileSystem& files = FileSystem::instance();

    EXPECT_EQ(files.readFile("blob.bin"), bytes);
    // An empty file is a successful read of nothing, distinct from the nullopt of a missing one.
    EXPECT_EQ(files.readFile("empty.bin"), std::string());
    EXPECT_EQ(files.readFileHead("blob.bin", 10), bytes.substr(0, 10));
    EXPECT_EQ(files.readFileHead("blob.bin", 0), std::string());
    EXPECT_EQ(files.readFileHead("empty.bin", 33), std::string());
    // Asks for 1048576 bytes of a file of 100000. The count is an upper limit, so the whole file
    // comes back without padding or failure.
    EXPECT_EQ(files.readFileHead("blob.bin", 1u << 20), bytes);
    EXPECT_EQ(files.readFileHead("none.bin", 10), std::nullopt);
    EXPECT_EQ(logs->count("file not found: none.bin"), 1u);
}

// An empty name and names with a NUL inside have to fail in each lookup, whatever files lie
// around.
TEST_F(ResourcesTest, UnusableNamesFindNothing) {
    // Both places hold a file that a shortened name would hit, so an unwanted match would be seen.
    write("a", "a");
    write("res/a", "res a");
    FileSystem::instance().addSearchPath("res");
    // A name cut at its NUL would open "a"; it must not.
    for (const std::string& name : {""s, "a\0b"s, "\0"s}) {
        // PrintToString writes the NUL as an escape; printed as it is, the name would look cut off
        // in the failure message.
        SCOPED_TRACE(testing::PrintToString(name));
        logs->lines.clear();
        EXPECT_EQ(FileSystem::instance().fullPathFor(name), "");
        EXPECT_FALSE(FileSystem::instance().exists(name));
        EXPECT_EQ(FileSystem::instance().readFile(name), std::nullopt);
        // Again just readFile speaks up, so three lookups give one line.
        EXPECT_EQ(logs->count("file not found"), 1u);
        EXPECT_EQ(warnings(), 1u);
    }
}

// A trailing slash does not make a new path, and a repeat leaves the first one in its place. Empty
// text and "." both mean the root, which is tried last anyway, so they are not listed.
TEST_F(ResourcesTest, SearchPathListKeepsEachPathOnce) {
    FileSystem& files = FileSystem::instance();
    files.addSearchPath("res");
    files.addSearchPath("res/");
    files.addSearchPath("");
    files.addSearchPath(".");
    files.addSearchPath("hd");
    files.addSearchPath("res");
    EXPECT_EQ(files.searchPaths(), (std::vector<std::string>{"res", "hd"}));

    files.reset();
    EXPECT_EQ(files.root(), ".");
    EXPECT_TRUE(files.searchPaths().empty());
    // An empty root is taken as the current folder, so the root is not left blank.
    files.setRoot("");
    EXPECT_EQ(files.root(), ".");
}

// Needs no fixture, as the helpers work on strings and the paths do not have to exist.
TEST(PathHelpers, WorkOnTheTextAlone) {
    struct Case {
        std::string path, directory, png;
    };
    // The edge cases are about which dot counts: the last one of the last part. A dot in a folder
    // name (dir.v2/noext) or at the start of a file name (.hidden) is no extension, so the new one
    // is appended.
    const std::vector<Case> cases = {
        {"box.plist", "", "box.png"},
        {"effect/effects.plist", "effect", "effect/effects.png"},
        {"/abs/dir/sheet.plist", "/abs/dir", "/abs/dir/sheet.png"},
        {"/sheet.plist", "/", "/sheet.png"},
        {"noext", "", "noext.png"},
        {"dir.v2/noext", "dir.v2", "dir.v2/noext.png"},
        {"dir/.hidden", "dir", "dir/.hidden.png"},
        {"a.b.plist", "", "a.b.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileSystem::directoryOf(c.path), c.directory);
        EXPECT_EQ(FileSystem::replaceExtension(c.path, ".png"), c.png);
    }
    // One slash between the parts whether or not the folder ends in one, none for an empty folder,
    // and an absolute second part replaces the first.
    EXPECT_EQ(FileSystem::join("a/b", "c.png"), "a/b/c.png");
    EXPECT_EQ(FileSystem::join("a/b/", "c.png"), "a/b/c.png");
    EXPECT_EQ(FileSystem::join("", "c.png"), "c.png");
    EXPECT_EQ(FileSystem::join("a/b", "/abs/c.png"), "/abs/c.png");
}

// ---- property lists -----------------------------------------------------------------------

TEST_F(ResourcesTest, PropertyListReadsEveryKind) {
    // One document holds each kind of value plus the awkward forms: an escaped character, an empty
    // element, spaces round a number, a plus sign, the largest 64-bit integer, split base64 text,
    // a repeated key and non-ASCII text.
    const std::optional<PlistValue> root = engine::parsePropertyList(plist(R"(
<dict>
  <key>name</key><string>  spaced &amp; escaped  </string>
  <key>empty</key><string/>
  <key>count</key><integer> -42 </integer>
  <key>plus</key><integer>+7</integer>
  <key>big</key><integer>9223372036854775807</integer>
  <key>ratio</key><real>1.5e2</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>blob</key><data>
    SGVs
    bG8=
  </data>
  <key>list</key><array><integer>1</integer><dict><key>k</key><string>v</string></dict><array/></array>
  <key>count</key><integer>5</integer>
  <key>中文</key><string>跑酷</string>
</dict>)"));
    ASSERT_TRUE(root.has_value());
    ASSERT_EQ(root->kind(), PlistValue::Kind::Dict);
    // This also shows that " -42 " was accepted with its spaces, which cannot be seen from the
    // values, since the later count of 5 replaces it.
    EXPECT_EQ(warnings(), 0u);

    std::vector<std::string> keys;
    for (const auto& entry : *root->asDict()) {
        keys.push_back(entry.first);
    }
    // Document order, and a repeated key keeps its first place with its last value.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "empty", "count", "plus", "big", "ratio",
                                              "on", "off", "blob", "list", "中文"}));
    // Unlike numbers, strings keep their outer spaces, and the escape is resolved.
    EXPECT_EQ(root->stringFor("name"), "  spaced & escaped  ");
    // The key is there with an empty value, so the fallback must not step in.
    EXPECT_EQ(root->stringFor("empty", "fallback"), "");
    EXPECT_EQ(root->find("count")->asInteger(), 5);
    EXPECT_EQ(root->find("plus")->asInteger(), 7);
    // Must not pass through a double on the way: 9223372036854775807 would round up to a value
    // that no longer fits.
    EXPECT_EQ(root->find("big")->asInteger(), INT64_MAX);
    EXPECT_EQ(root->find("ratio")->asNumber(), 150.0);
    // A real is not offered as an integer even when it is whole, as 150.0 is here. The other way
    // round works: the integer count reads as 5.0.
    EXPECT_EQ(root->find("ratio")->asInteger(), std::nullopt);
    EXPECT_EQ(root->numberFor("count"), 5.0);
    EXPECT_TRUE(root->booleanFor("on"));
    // The fallback is true on purpose, so false can come only from the document.
    EXPECT_FALSE(root->booleanFor("off", true));
    EXPECT_EQ(root->stringFor("中文"), "跑酷");

    const PlistValue* blob = root->find("blob");
    ASSERT_NE(blob, nullptr);
    ASSERT_NE(blob->asData(), nullptr);
    // The line breaks and indentation are dropped, but the text stays base64 and is not decoded.
    EXPECT_EQ(*blob->asData(), "SGVsbG8=");
    EXPECT_EQ(blob->asString(), nullptr) << "data is not a string";
    EXPECT_EQ(root->stringFor("blob", "fallback"), "fallback");

    const engine::PlistArray* list = root->find("list")->asArray();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].asInteger(), 1);
    EXPECT_EQ((*list)[1].stringFor("k"), "v");
    EXPECT_TRUE((*list)[2].asArray()->empty());

    // Lookups on the wrong kind or a missing key fall back instead of failing.
    EXPECT_EQ(root->find("missing"), nullptr);
    // Asking an array for a key gives null, so chained lookups need a check for null but not one
    // for the kind first.
    EXPECT_EQ(root->find("list")->find("k"), nullptr);
    EXPECT_EQ(root->numberFor("name", -1.0), -1.0);
    EXPECT_EQ(root->find("on")->asNumber(), std::nullopt);

    // A bare value without the <plist> wrapper is a property list too.
    const std::optional<PlistValue> bare = engine::parsePropertyList("<array><true/></array>");
    ASSERT_TRUE(bare.has_value());
    ASSERT_EQ(bare->asArray()->size(), 1u);
    EXPECT_EQ(bare->asArray()->front().asBoolean(), true);
}

// The xml is the whole document here, not just a part of one.
struct DamagedDocument {
    const char* label;
    std::string xml;
};

// Damage to the document or to its root value makes the whole parse fail, unlike a bad entry
// further in, which the next test covers.
TEST_F(ResourcesTest, DamagedPropertyListsGiveNothing) {
    std::string deep;
    // Far more open elements than a real list has. A parser that recursed without a limit could
    // run out of stack here instead of returning.
    for (int i = 0; i < 5000; ++i) {
        deep += "<array>";
    }
    const std::vector<DamagedDocument> cases = {
        {"empty", ""},
        {"not XML", "frames = { a = 1 }"},
        {"truncated", plist("<dict><key>frames</key><dict><key>a</key>")},
        {"unclosed element", "<plist><dict><key>a</key><string>b</string>"},
        {"mismatched tags", "<plist><dict></array></plist>"},
        {"plist without a value", "<plist version=\"1.0\"></plist>"},
        {"root is no value", "<html><body/></html>"},
        {"bare value root, damaged", "<integer>1.5</integer>"},
        {"root value damaged", "<plist><integer>twelve</integer></plist>"},
        {"nested past any sensible depth", "<plist>" + deep},
        {"binary junk", "\x00\x01\x02\xff\xfe"s},
    };
    for (const DamagedDocument& c : cases) {
        SCOPED_TRACE(c.label);
        logs->lines.clear();
        // The second argument is the name for the log; the text is parsed from memory and no such
        // file exists.
        EXPECT_EQ(engine::parsePropertyList(c.xml, "sheet.plist"), std::nullopt);
        // One line per document, even where the damage sits several levels down and could be
        // noticed at each of them.
        EXPECT_EQ(warnings(), 1u);
        EXPECT_EQ(logs->count("sheet.plist"), 1u) << "the line names the file";
    }
}

struct BadEntry {
    const char* label;
    std::string entries;  // inside a <dict>, next to a good key "ok"
};

// The parser skips what it cannot use, logs one line for it and carries on with the next entry.
TEST_F(ResourcesTest, BadEntriesAreLeftOutAndTheRestKept) {
    // The limits are those of the types: 99999999999999999999 is above the 64-bit maximum and
    // 1e999 above the largest double. In the case of a key followed by a key, "bad" is dropped for
    // lack of a value, while "ok2" still gets its own.
    const std::vector<BadEntry> cases = {
        {"integer with junk", "<key>bad</key><integer>12abc</integer>"},
        {"integer too large", "<key>bad</key><integer>99999999999999999999</integer>"},
        {"integer empty", "<key>bad</key><integer/>"},
        {"integer signed twice", "<key>bad</key><integer>+-1</integer>"},
        {"real not a number", "<key>bad</key><real>nan</real>"},
        {"real infinite", "<key>bad</key><real>1e999</real>"},
        {"real text", "<key>bad</key><real>one</real>"},
        {"unknown element", "<key>bad</key><date>2026-01-01T00:00:00Z</date>"},
        {"key without a value at the end", "<key>bad</key>"},
        {"key followed by a key", "<key>bad</key><key>ok2</key><true/>"},
        {"value without a key", "<string>orphan</string>"},
    };
    for (const BadEntry& c : cases) {
        SCOPED_TRACE(c.label);
        logs->lines.clear();
        const std::optional<PlistValue> root = engine::parsePropertyList(
            plist("<dict><key>ok</key><integer>1</integer>" + c.entries + "</dict>"), "t.plist");
        // The document as a whole must survive, with the good entry in front of the bad one
        // untouched.
        ASSERT_TRUE(root.has_value());
        EXPECT_EQ(root->find("ok")->asInteger(), 1);
        EXPECT_EQ(root->find("bad"), nullptr);
        EXPECT_EQ(warnings(), 1u);
        EXPECT_EQ(logs->count("t.plist"), 1u);
    }
    // In an array only the bad item goes.
    logs->lines.clear();
    const std::optional<PlistValue> list = engine::parsePropertyList(
        plist("<array><integer>1</integer><integer>x</integer><integer>3</integer></array>"));
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->asArray()->size(), 2u);
    // The bad item leaves no gap: the 3 moves up from the third place to the second, so positions
    // in a damaged array can shift.
    EXPECT_EQ((*list->asArray())[1].asInteger(), 3);
    EXPECT_EQ(warnings(), 1u);
}

// The name is looked up like that of any other file, so "p.plist" is found under res, and a
// missing file is reported by the file system's own line.
TEST_F(ResourcesTest, PropertyListFileGoesThroughSearchPaths) {
    write("res/p.plist", plist("<dict><key>a</key><string>b</string></dict>"));
    FileSystem::instance().addSearchPath("res");
    const std::optional<PlistValue> found = engine::readPropertyList("p.plist");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->stringFor("a"), "b");

    EXPECT_EQ(engine::readPropertyList("q.plist"), std::nullopt);
    EXPECT_EQ(logs->count("file not found: q.plist"), 1u);
}

// Shared trees: the second reader gets the first one's tree without a parse (a damaged entry
// is said once), until the file changes on disk.
TEST_F(ResourcesTest, SharedPropertyListIsParsedOncePerVersionOfTheFile) {
    // The bad integer is a marker: it is logged whenever the text is parsed, so the count of that
    // line tells how many parses took place.
    write("res/s.plist", plist("<dict><key>a</key><string>b</string><key>n</key>"
                               "<integer>x</integer></dict>"));
    FileSystem::instance().addSearchPath("res");
    const auto first = engine::sharedPropertyList("s.plist");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->stringFor("a"), "b");
    EXPECT_EQ(engine::sharedPropertyList("s.plist"), first);
    // Two requests but one line, so the second was served without a parse.
    EXPECT_EQ(logs->count("not a valid number"), 1u);

    // The files are not fixed here, so the change on disk is enough and forgetResolvedPaths is not
    // called.
    write("res/s.plist", plist("<dict><key>a</key><string>changed</string></dict>"));
    const auto second = engine::sharedPropertyList("s.plist");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->stringFor("a"), "changed");
    // The old tree is not altered in place, so values read through it stay valid while its reader
    // holds it.
    EXPECT_EQ(first->stringFor("a"), "b") << "a reader keeps the tree it was given";

    EXPECT_EQ(engine::sharedPropertyList("q.plist"), nullptr);
    EXPECT_EQ(logs->count("file not found: q.plist"), 1u);
}

// ---- textures -----------------------------------------------------------------------------

TEST_F(ResourcesTest, TextureSizeComesFromThePngHeader) {
    // A 1x1 PNG as image tools write it: its checksum was not computed by this test.
    const std::string onePixel =
        "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89"s;
    // This file checks the helpers as much as the engine: if slowCrc32 and the engine shared a
    // mistake, the other files would pass and this one would fail.
    write("one.png", onePixel);
    write("res/wide.png", pngHead(800, 480));
    // The largest side allowed must still load. The test of damaged files has its counterpart, one
    // pixel more.
    write("res/max.png", pngHead(Texture::kMaxSide, 1));
    FileSystem::instance().addSearchPath("res");

    struct Case {
        std::string name;
        uint32_t width, height;
    };
    for (const Case& c : std::vector<Case>{
             {"one.png", 1, 1}, {"wide.png", 800, 480}, {"max.png", Texture::kMaxSide, 1}}) {
        SCOPED_TRACE(c.name);
        Texture* texture = Texture::createWithFile(c.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->pixelsWide(), c.width);
        EXPECT_EQ(texture->pixelsHigh(), c.height);
        EXPECT_EQ(texture->contentSize(),
                  Size(static_cast<float>(c.width), static_cast<float>(c.height)));
        // The texture keeps the resolved path and not the name it was asked for with, which is how
        // the library can tell that two names mean one file.
        EXPECT_EQ(texture->path(), FileSystem::instance().fullPathFor(c.name));
    }
    EXPECT_EQ(warnings(), 0u);
}

// One broken PNG and the reason the log should give, so a file refused for some other reason does
// not pass as correct.
struct DamagedPng {
    const char* label;
    std::string bytes;
    const char* why;  // part of the log line
};

// Each variant is the good header with one thing changed, to reach one particular check in the
// reader.
TEST_F(ResourcesTest, DamagedPngsGiveNoTexture) {
    const std::string good = pngHead(64, 32);
    std::string badCrc = good;
    // The checksum follows 8 + 4 + 17 = 29 bytes, so index 30 lies inside it. Flipping one bit
    // there leaves the size fields intact.
    badCrc[30] = static_cast<char>(badCrc[30] ^ 0x01);
    std::string wrongLength = good;
    // Index 11 is the low byte of the chunk length, which turns 13 into 14.
    wrongLength[11] = 14;
    std::string idatFirst = good;
    // Bytes 12 to 15 hold the chunk type. The checksum no longer fits either, but the expected
    // message shows that the type is checked first.
    idatFirst.replace(12, 4, "IDAT");

    // The files that are no PNG are padded with 40 zero bytes so that they pass the length check
    // and fail on the signature. The header needs 33 bytes, so 32 is the longest file that is
    // still too short. Sides such as 0xFFFFFFFF must be seen as too large, not wrapped to a
    // negative number.
    const std::vector<DamagedPng> cases = {
        {"empty file", "", "shorter than its header"},
        {"signature only, cut", good.substr(0, 7), "shorter than its header"},
        {"header cut by one byte", good.substr(0, 32), "shorter than its header"},
        {"not a PNG", "GIF89a" + std::string(40, '\0'), "no PNG signature"},
        {"JPEG", "\xff\xd8\xff\xe0"s + std::string(40, '\0'), "no PNG signature"},
        {"IHDR of the wrong length", wrongLength, "no IHDR chunk first"},
        {"another chunk first", idatFirst, "no IHDR chunk first"},
        {"checksum broken", badCrc, "checksum"},
        {"zero width", pngHead(0, 32), "zero width"},
        {"zero height", pngHead(64, 0), "zero width"},
        {"one past the largest side", pngHead(Texture::kMaxSide + 1, 8), "larger than"},
        {"huge height", pngHead(8, 0x7FFFFFFF), "larger than"},
        {"all bits set", pngHead(0xFFFFFFFF, 0xFFFFFFFF), "larger than"},
    };
    for (const DamagedPng& c : cases) {
        SCOPED_TRACE(c.label);
        write("bad.png", c.bytes);
        logs->lines.clear();
        EXPECT_EQ(Texture::createWithFile("bad.png"), nullptr);
        // The library goes through the same checks and must not keep an entry for a file that
        // failed.
        EXPECT_EQ(TextureLibrary::instance().load("bad.png"), nullptr);
        EXPECT_EQ(TextureLibrary::instance().size(), 0u);
        EXPECT_EQ(warnings(), 2u) << "one line per attempt";
        EXPECT_EQ(logs->count(c.why), 2u);
        EXPECT_EQ(logs->count("bad.png"), 2u);
    }
}

// Follows one texture through the library: how it is shared, who keeps it alive, and what happens
// after a clear.
TEST_F(ResourcesTest, TheTextureLibraryKeepsOneTexturePerFile) {
    write("res/box.png", pngHead(64, 32));
    FileSystem::instance().addSearchPath("res");
    TextureLibrary& cache = TextureLibrary::instance();

    // find looks only at what is loaded already. It does not read the file, although box.png
    // exists.
    EXPECT_EQ(cache.find("box.png"), nullptr) << "not loaded yet";
    Texture* box = cache.load("box.png");
    ASSERT_NE(box, nullptr);
    // Three spellings, one object: the library goes by the resolved file, not by the text of the
    // name.
    EXPECT_EQ(cache.load("res/box.png"), box);
    EXPECT_EQ(cache.load(absolute("res/box.png")), box);
    EXPECT_EQ(cache.find("box.png"), box);
    EXPECT_EQ(cache.size(), 1u);

    // The library, not the autorelease pool, keeps it alive.
    engine::AutoreleasePool::instance().drain();
    // Once the pool has let go, the one reference left is the library's.
    EXPECT_EQ(box->referenceCount(), 1u);
    // Taken before the clear, which would otherwise drop the last reference and leave box
    // dangling.
    engine::RefPtr<Texture> held(box);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(held->pixelsWide(), 64u) << "still alive for whoever holds it";
    EXPECT_EQ(cache.find("box.png"), nullptr);
    // Comparing the addresses is sound because held still keeps the old texture in memory, so the
    // new one cannot be placed there.
    EXPECT_NE(cache.load("box.png"), box) << "reloaded after clear";

    logs->lines.clear();
    // A failed load is not remembered: the second attempt looks again and logs again.
    EXPECT_EQ(cache.load("nothing.png"), nullptr);
    EXPECT_EQ(cache.load("nothing.png"), nullptr);
    EXPECT_EQ(logs->count("file not found: nothing.png"), 2u);
    EXPECT_EQ(cache.find("nothing.png"), nullptr);
}

// ---- sprite frames ------------------------------------------------------------------------

TEST_F(ResourcesTest, SheetRegistersEveryFrameWithItsGeometry) {
    // Under res, while the sheet is asked for by its bare name, so both sheet and texture are
    // resolved through the search path.
    write("res/box.png", pngHead(64, 32));
    // The three entries differ on purpose: the first is trimmed and has a source size, the second
    // is turned and has spaces inside its braces, and the third has just a rectangle.
    write("res/box.plist",
          sheet(frame2("a.png", "{{0,0},{10,20}}", false, "{1,-2}", "{12,24}") +
                    frame2("b.png", "{ { 10 , 0 } , { 20 , 40 } }", true, "{0.5,0}") +
                    frame2("TileMap_0_0.png", "{{30,0},{34,32}}"),
                kBoxMetadata));
    FileSystem::instance().addSearchPath("res");
    FrameLibrary& cache = FrameLibrary::instance();

    ASSERT_TRUE(cache.loadSheet("box.plist"));
    EXPECT_EQ(warnings(), 0u);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_TRUE(cache.isSheetLoaded("box.plist"));

    SpriteFrame* a = cache.frame("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect(), Rect(0, 0, 10, 20));
    EXPECT_FALSE(a->isRotated());
    // Negative parts are allowed in an offset, while a negative origin or size of the rectangle is
    // refused.
    EXPECT_EQ(a->offset(), Vec2(1, -2));
    EXPECT_EQ(a->originalSize(), Size(12, 24));
    EXPECT_EQ(a->texturePath(), absolute("res/box.png"));
    EXPECT_EQ(a->texture(), TextureLibrary::instance().load("box.png"));

    // Rotated: 40 across and 20 down in a 64 x 32 texture, which only fits turned.
    SpriteFrame* b = cache.frame("b.png");
    ASSERT_NE(b, nullptr);
    // The rectangle keeps its upright size of 20 x 40. In the sheet it covers x 10 to 50 and y 0
    // to 20; taken upright it would reach y = 40 in a texture 32 high.
    EXPECT_EQ(b->rect(), Rect(10, 0, 20, 40));
    EXPECT_TRUE(b->isRotated());
    EXPECT_EQ(b->offset(), Vec2(0.5f, 0));
    EXPECT_EQ(b->originalSize(), Size(20, 40)) << "untrimmed: the rectangle's size";

    SpriteFrame* tile = cache.frame("TileMap_0_0.png");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->originalSize(), Size(34, 32));
    EXPECT_EQ(tile->texture(), a->texture()) << "one texture for the whole sheet";

    // Frames outlive the frame they were loaded in, and the library's end.
    engine::AutoreleasePool::instance().drain();
    // The library's reference alone is left, so the raw pointers a, b and tile hold good until
    // cache.clear().
    EXPECT_EQ(a->referenceCount(), 1u);
    // With the libraries cleared and the pool drained, this is the last owner. The frame in turn
    // must keep its texture alive for the check that follows.
    engine::RefPtr<SpriteFrame> held(a);
    cache.clear();
    TextureLibrary::instance().clear();
    engine::AutoreleasePool::instance().drain();
    EXPECT_EQ(held->texture()->pixelsHigh(), 32u);
    EXPECT_EQ(cache.size(), 0u);
    // Clearing forgets the sheet as well as its frames, so a later loadSheet reads it again.
    EXPECT_FALSE(cache.isSheetLoaded("box.plist"));
}

// Format 3 uses other key names for the same geometry and can give a frame further names. The
// second frame has a rectangle and nothing else, which checks the defaults.
TEST_F(ResourcesTest, SheetInFormatThreeWithAliases) {
    write("res/effect/effects.png", pngHead(128, 64));
    write("res/effect/effects.plist",
          sheet(R"(
<key>spark.png</key><dict>
  <key>aliases</key><array><string>spark_alias.png</string><integer>3</integer></array>
  <key>spriteOffset</key><string>{-1,1}</string>
  <key>spriteSize</key><string>{30,20}</string>
  <key>spriteSourceSize</key><string>{32,22}</string>
  <key>textureRect</key><string>{{2,4},{30,20}}</string>
  <key>textureRotated</key><true/>
</dict>
<key>plain.png</key><dict><key>textureRect</key><string>{{40,0},{8,8}}</string></dict>)",
                "<key>format</key><integer>3</integer>"
                "<key>textureFileName</key><string>effects.png</string>"));
    FileSystem::instance().addSearchPath("res");
    FrameLibrary& cache = FrameLibrary::instance();

    ASSERT_TRUE(cache.loadSheet("effect/effects.plist"));
    // The number among the aliases is skipped without a line, unlike a damaged frame entry.
    EXPECT_EQ(warnings(), 0u);
    SpriteFrame* spark = cache.frame("spark.png");
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->rect(), Rect(2, 4, 30, 20));
    // Turned, the 30 x 20 frame covers x 2 to 22 and y 4 to 34.
    EXPECT_TRUE(spark->isRotated());
    EXPECT_EQ(spark->offset(), Vec2(-1, 1));
    EXPECT_EQ(spark->originalSize(), Size(32, 22));
    EXPECT_EQ(spark->texturePath(), absolute("res/effect/effects.png"));
    // An alias leads to the same object and is not a copy.
    EXPECT_EQ(cache.frame("spark_alias.png"), spark);

    SpriteFrame* plain = cache.frame("plain.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isRotated());
    EXPECT_EQ(plain->offset(), Vec2(0, 0));
    EXPECT_EQ(plain->originalSize(), Size(8, 8));
    // Two frames, but the table counts names: spark.png, its alias and plain.png.
    EXPECT_EQ(cache.size(), 3u);
}

struct TextureLocation {
    const char* label;
    std::string sheetName;              // under res/
    // Pasted into the sheet as raw text, so a case can also give a key a value of the wrong type.
    std::string metadata;               // contents of <metadata>, "" for none
    std::vector<std::string> textures;  // PNGs written, under res/
    std::string expected;               // the one the frames use, under res/
};

// The candidates are tried in order: textureFileName, then realTextureFileName, then the sheet's
// own name with .png. The extra PNGs are decoys that a wrong order would pick.
TEST_F(ResourcesTest, SheetFindsItsTextureBesideItself) {
    // In the case of a sheet in a folder, effects.png also lies straight under res, where the
    // search path would find it. The one next to the sheet has to win.
    const std::vector<TextureLocation> cases = {
        {"textureFileName",
         "box.plist",
         "<key>textureFileName</key><string>art.png</string>"
         "<key>realTextureFileName</key><string>real.png</string>",
         {"art.png", "real.png", "box.png"},
         "art.png"},
        {"realTextureFileName",
         "box.plist",
         "<key>realTextureFileName</key><string>real.png</string>",
         {"real.png", "box.png"},
         "real.png"},
        {"named texture missing, the real one used",
         "box.plist",
         "<key>textureFileName</key><string>gone.png</string>"
         "<key>realTextureFileName</key><string>real.png</string>",
         {"real.png"},
         "real.png"},
        {"no metadata: the sheet's own name", "box.plist", "", {"box.png"}, "box.png"},
        {"texture name of the wrong type",
         "box.plist",
         "<key>textureFileName</key><integer>5</integer>",
         {"box.png"},
         "box.png"},
        {"beside a sheet in a folder",
         "effect/effects.plist",
         "<key>textureFileName</key><string>effects.png</string>",
         {"effects.png", "effect/effects.png"},
         "effect/effects.png"},
        {"relative to the sheet's folder",
         "effect/effects.plist",
         "<key>textureFileName</key><string>../shared/fx.png</string>",
         {"shared/fx.png"},
         "shared/fx.png"},
    };
    FileSystem::instance().addSearchPath("res");
    for (const TextureLocation& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ignored;
        fs::remove_all(fs::path(dataDir) / "res", ignored);
        // The sheet names repeat from case to case. Without this clear a sheet would count as
        // loaded already, and the frames of the case before would be checked.
        FrameLibrary::instance().clear();
        TextureLibrary::instance().clear();
        for (const std::string& texture : c.textures) {
            write("res/" + texture, pngHead(16, 16));
        }
        write("res/" + c.sheetName, sheet(frame2("f.png", "{{0,0},{4,4}}"), c.metadata));
        logs->lines.clear();

        ASSERT_TRUE(FrameLibrary::instance().loadSheet(c.sheetName));
        SpriteFrame* frame = FrameLibrary::instance().frame("f.png");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->texturePath(), absolute("res/" + c.expected));
        // Falling back to the next candidate is normal and stays quiet, even when a named texture
        // is missing.
        EXPECT_EQ(warnings(), 0u);
    }
}

// frame logs each failed lookup, so a repeated mistake shows up as often as it happens; has is the
// quiet way to ask.
TEST_F(ResourcesTest, MissingFrameIsLoggedOnEveryLookup) {
    write("box.png", pngHead(8, 8));
    write("box.plist", sheet(frame2("here.png", "{{0,0},{8,8}}"), kBoxMetadata));
    FrameLibrary& cache = FrameLibrary::instance();
    ASSERT_TRUE(cache.loadSheet("box.plist"));

    EXPECT_EQ(cache.frame("gone.png"), nullptr);
    EXPECT_EQ(cache.frame("gone.png"), nullptr);
    EXPECT_EQ(cache.frame(""), nullptr);
    EXPECT_NE(cache.frame("here.png"), nullptr);
    EXPECT_FALSE(cache.has("gone.png"));
    EXPECT_EQ(logs->count("Invalid spriteFrameName: gone.png"), 2u);
    // count matches part of a line, so this total takes in the two lines for gone.png and the one
    // for the empty name.
    EXPECT_EQ(logs->count("Invalid spriteFrameName: "), 3u);
    EXPECT_EQ(warnings(), 3u) << "a found frame logs nothing, and has stays quiet";
}

// A loaded sheet is not read again, even when the file has changed, until clear is called.
TEST_F(ResourcesTest, SheetIsReadOnceUntilRemoveAll) {
    write("res/box.png", pngHead(64, 32));
    write("res/box.plist", sheet(frame2("old.png", "{{0,0},{8,8}}"), kBoxMetadata));
    FileSystem::instance().addSearchPath("res");
    FrameLibrary& cache = FrameLibrary::instance();

    ASSERT_TRUE(cache.loadSheet("box.plist"));
    // Kept as a bare pointer, which is valid while the library holds the frame, that is up to the
    // clear below.
    SpriteFrame* old = cache.frame("old.png");
    write("res/box.plist", sheet(frame2("new.png", "{{0,0},{8,8}}"), kBoxMetadata));
    // True means that the sheet is available, not that it was read by this call: the file already
    // lists new.png, but the library does not.
    EXPECT_TRUE(cache.loadSheet("box.plist"));
    EXPECT_TRUE(cache.loadSheet("res/box.plist")) << "same file, other spelling";
    EXPECT_EQ(cache.frame("old.png"), old);
    EXPECT_FALSE(cache.has("new.png"));
    EXPECT_EQ(cache.size(), 1u);

    cache.clear();
    ASSERT_TRUE(cache.loadSheet("box.plist"));
    EXPECT_TRUE(cache.has("new.png"));
    EXPECT_FALSE(cache.has("old.png"));
}

// Names are shared by all the sheets, so the order of loading decides which frame a name gives.
TEST_F(ResourcesTest, LaterFramesReplaceFramesOfTheSameName) {
    write("one.png", pngHead(8, 8));
    write("two.png", pngHead(16, 16));
    // With no metadata each sheet takes the PNG of its own name, so the texture path tells which
    // sheet a frame came from.
    write("one.plist", sheet(frame2("shared.png", "{{0,0},{8,8}}"), ""));
    write("two.plist", sheet(frame2("shared.png", "{{0,0},{16,16}}"), ""));
    FrameLibrary& cache = FrameLibrary::instance();
    ASSERT_TRUE(cache.loadSheet("one.plist"));
    ASSERT_TRUE(cache.loadSheet("two.plist"));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.frame("shared.png")->texturePath(), absolute("two.png"));

    // Frames made in code join the same table.
    Texture* texture = TextureLibrary::instance().load("one.png");
    SpriteFrame* made = SpriteFrame::create(texture, Rect(0, 0, 4, 4));
    // The name to register is given here, since a frame made in code comes from no sheet entry. It
    // replaces the loaded frame just as a later sheet would.
    cache.add(made, "shared.png");
    // A null frame is ignored, so has does not report a name that leads nowhere.
    cache.add(nullptr, "nothing.png");
    EXPECT_EQ(cache.frame("shared.png"), made);
    EXPECT_FALSE(cache.has("nothing.png"));
}

struct FrameInCode {
    const char* label;
    // When false, create is given a null texture in place of the 64 x 32 one.
    bool withTexture;
    Rect rect;
    bool rotated;
};

// create applies the limits itself, so a frame made in code cannot reach outside its texture any
// more than one from a sheet.
TEST_F(ResourcesTest, FramesMadeInCodeMustLieInsideATexture) {
    write("t.png", pngHead(64, 32));
    Texture* texture = TextureLibrary::instance().load("t.png");
    ASSERT_NE(texture, nullptr);
    // One unit too far is enough: 60 + 5 = 65 passes the width of 64, and 30 + 3 = 33 the height
    // of 32. Turned, the full 64 x 32 frame would need 64 rows.
    const std::vector<FrameInCode> cases = {
        {"no texture", false, Rect(0, 0, 4, 4), false},
        {"negative origin", true, Rect(-1, 0, 4, 4), false},
        {"negative size", true, Rect(0, 0, -4, 4), false},
        {"past the right edge", true, Rect(60, 0, 5, 4), false},
        {"past the bottom edge", true, Rect(0, 30, 4, 3), false},
        {"fits upright, not turned", true, Rect(0, 0, 64, 32), true},
    };
    for (const FrameInCode& c : cases) {
        SCOPED_TRACE(c.label);
        logs->lines.clear();
        EXPECT_EQ(SpriteFrame::create(c.withTexture ? texture : nullptr, c.rect, c.rotated),
                  nullptr);
        EXPECT_EQ(warnings(), 1u);
    }
    // The edges themselves are allowed: a frame may cover the texture exactly.
    SpriteFrame* whole = SpriteFrame::create(texture, Rect(0, 0, 64, 32));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->originalSize(), Size(64, 32));
}

// What lies at box.png during a case: a proper 64 x 32 header, no file at all, or the first four
// bytes of a signature.
enum class TextureFile { Good, Missing, Damaged };

// A sheet and texture pair that cannot be loaded, with part of the line that should explain it.
struct DamagedSheet {
    const char* label;
    std::string plistText;  // "" writes no sheet at all
    TextureFile texture;
    const char* logged;  // part of the one log line
};

// Damage to the sheet as a whole gives nothing at all, even if its frame entries are good. Damage
// to one entry is the subject of the last test.
TEST_F(ResourcesTest, DamagedSheetsLoadNothing) {
    const std::string goodFrames = frame2("a.png", "{{0,0},{8,8}}");
    const std::vector<DamagedSheet> cases = {
        {"sheet missing", "", TextureFile::Good, "file not found: box.plist"},
        {"truncated XML",
         [&] {
             // The last 40 characters are the size text {64,32} and all the closing tags behind
             // it, so the document breaks off inside an open string element.
             const std::string full = sheet(goodFrames, kBoxMetadata);
             return full.substr(0, full.size() - 40);
         }(),
         TextureFile::Good, "not a readable property list"},
        {"root is an array", plist("<array><string>a</string></array>"), TextureFile::Good,
         "no \"frames\""},
        {"no frames", plist("<dict><key>metadata</key><dict/></dict>"), TextureFile::Good,
         "no \"frames\""},
        {"frames is an array", plist("<dict><key>frames</key><array/></dict>"), TextureFile::Good,
         "no \"frames\""},
        {"format 0", sheet(goodFrames, "<key>format</key><integer>0</integer>"), TextureFile::Good,
         "unsupported sprite sheet format"},
        {"format as text", sheet(goodFrames, "<key>format</key><string>2</string>"),
         TextureFile::Good, "unsupported sprite sheet format"},
        {"texture missing", sheet(goodFrames, kBoxMetadata), TextureFile::Missing,
         "texture \"box.png\""},
        {"texture damaged", sheet(goodFrames, kBoxMetadata), TextureFile::Damaged,
         "not a usable PNG"},
    };
    for (const DamagedSheet& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ignored;
        // Both files go first, as a case may write neither and must not meet those of the case
        // before.
        fs::remove(fs::path(dataDir) / "box.plist", ignored);
        fs::remove(fs::path(dataDir) / "box.png", ignored);
        if (!c.plistText.empty()) {
            write("box.plist", c.plistText);
        }
        if (c.texture == TextureFile::Good) {
            write("box.png", pngHead(64, 32));
        } else if (c.texture == TextureFile::Damaged) {
            write("box.png", "\x89PNG");
        }
        logs->lines.clear();

        EXPECT_FALSE(FrameLibrary::instance().loadSheet("box.plist"));
        // No frame may be left behind from a sheet that failed, and the libraries need no clearing
        // between the cases for that reason.
        EXPECT_EQ(FrameLibrary::instance().size(), 0u);
        // A failed sheet does not count as loaded, so it can be tried again once its files are in
        // order.
        EXPECT_FALSE(FrameLibrary::instance().isSheetLoaded("box.plist"));
        // A failure passes through several layers, such as the property list and the sheet, but
        // gives one line.
        EXPECT_EQ(warnings(), 1u);
        EXPECT_EQ(logs->count(c.logged), 1u);
    }
}

// One entry that the sheet loader must drop while it keeps the entries around it.
struct DamagedFrame {
    const char* label;
    std::string entry;  // one entry of <frames>, named "bad.png"
};

// The counterpart of the test above: a bad entry costs its own frame and one line, and the sheet
// still loads.
TEST_F(ResourcesTest, DamagedFrameEntriesAreLeftOut) {
    // The value is pasted in before the closing tag of the entry, so a case can add further keys,
    // such as rotated or offset, after the rectangle.
    auto withFrame = [](const std::string& value) {
        return "<key>bad.png</key><dict><key>frame</key>" + value + "</dict>";
    };
    // The two turned cases fail on swapped sides in the 64 x 32 texture: 40 x 10 turned needs 40
    // rows, and 20 x 30 turned at x = 40 reaches 40 + 30 = 70 across. A bad optional key, such as
    // offset or source size, drops the whole frame; it is not replaced by its default.
    const std::vector<DamagedFrame> cases = {
        {"entry is no dictionary", "<key>bad.png</key><string>{{0,0},{8,8}}</string>"},
        {"no rectangle", "<key>bad.png</key><dict><key>offset</key><string>{0,0}</string></dict>"},
        {"rectangle of the wrong type", withFrame("<integer>8</integer>")},
        {"rectangle missing a number", withFrame("<string>{{0,0},{8}}</string>")},
        {"rectangle with trailing junk", withFrame("<string>{{0,0},{8,8}}x</string>")},
        {"rectangle not braced", withFrame("<string>0,0,8,8</string>")},
        {"rectangle empty", withFrame("<string/>")},
        {"rectangle with nan", withFrame("<string>{{nan,0},{8,8}}</string>")},
        {"rectangle huge", withFrame("<string>{{0,0},{1e30,8}}</string>")},
        {"negative origin", withFrame("<string>{{-1,0},{8,8}}</string>")},
        {"negative size", withFrame("<string>{{0,0},{-8,8}}</string>")},
        {"past the texture's edge", withFrame("<string>{{60,0},{8,8}}</string>")},
        {"fits only upright", frame2("bad.png", "{{0,0},{40,10}}", true)},
        {"turned too wide", frame2("bad.png", "{{40,0},{20,30}}", true)},
        {"rotated flag as text",
         withFrame("<string>{{0,0},{8,8}}</string><key>rotated</key><string>true</string>")},
        {"offset not a point",
         withFrame("<string>{{0,0},{8,8}}</string><key>offset</key><string>{1}</string>")},
        {"offset with trailing junk",
         withFrame("<string>{{0,0},{8,8}}</string><key>offset</key><string>{1,2}}</string>")},
        {"offset huge",
         withFrame("<string>{{0,0},{8,8}}</string><key>offset</key><string>{1e30,0}</string>")},
        {"offset of the wrong type",
         withFrame("<string>{{0,0},{8,8}}</string><key>offset</key><real>1</real>")},
        {"source size negative",
         withFrame("<string>{{0,0},{8,8}}</string><key>sourceSize</key><string>{-1,8}</string>")},
        {"format 3 rectangle damaged",
         "<key>bad.png</key><dict><key>textureRect</key><string>{{0,0}}</string></dict>"},
    };
    write("box.png", pngHead(64, 32));
    for (const DamagedFrame& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case writes the same box.plist, which would not be read again while it counts as
        // loaded.
        FrameLibrary::instance().clear();
        // The bad entry sits between two good ones: good.png shows that what was read before it is
        // kept, and after.png that reading goes on behind it.
        write("box.plist", sheet(frame2("good.png", "{{0,0},{8,8}}") + c.entry +
                                     frame2("after.png", "{{8,0},{8,8}}"),
                                 kBoxMetadata));
        logs->lines.clear();

        EXPECT_TRUE(FrameLibrary::instance().loadSheet("box.plist"));
        EXPECT_TRUE(FrameLibrary::instance().has("good.png"));
        EXPECT_TRUE(FrameLibrary::instance().has("after.png"));
        EXPECT_FALSE(FrameLibrary::instance().has("bad.png"));
        EXPECT_EQ(warnings(), 1u);
        // The one line names both the frame and the sheet, so the entry can be found among many
        // sheets.
        EXPECT_EQ(logs->count("frame \"bad.png\""), 1u);
        EXPECT_EQ(logs->count("box.plist"), 1u);
    }
}

}  // namespace
