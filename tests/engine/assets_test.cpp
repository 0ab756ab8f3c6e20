// The asset pack: every resource the game names is found through the search paths and loads,
// every frame it names is in the sheets, and every bitmap-font text it shows has its glyphs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Particles.h"
#include "engine/SpriteFrames.h"
#include "engine/Texture.h"
#include "testkit.h"

namespace {

// Builds lists of resource names and runs each name through the engine loader for its kind,
// collecting those that fail instead of stopping at the first. Two free functions supply the
// picture files and the sheet frames, while the other names stand in the tests themselves. The
// fixture's failures helper ties a name, its lookup and its loader together and adds what was
// logged. The frame test needs both sheets loaded before it asks for a frame, and the glyph test
// decodes each text and looks up every code point in its font.
std::string format(const char* pattern, int n) {
    // The terminator counts towards the 128 bytes, and snprintf cuts a longer result short instead
    // of overrunning. The patterns passed in this file give names well below that.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

// Every picture file the game loads by name (sprite-sheet frames are below).
std::vector<std::string> pictureFiles() {
    std::vector<std::string> names = {
        "box.png",
        "brevola/btn_home_start.png",
        "brevola/gameTitleBg.png",
        "count/count_an.png",
        "count/count_db.png",
        "count/count_new.png",
        "game/eff_scene.png",
        "game/game_best.png",
        "game/game_bf.png",
        "game/game_bx.png",
        "game/game_hx.png",
        "game/game_hx_0.png",
        "game/game_jdt.png",
        "game/game_jdt1.png",
        "game/game_jl.png",
        "game/game_ty.png",
        "game/game_ty_0.png",
        "game/game_zjm.png",
        "game/game_zt.png",
        "game/hero.png",
        "game/line.png",
        "game/sky_bg.png",
        // The parallax strips, loaded from "game/%s".
        "game/gd_zyj_0.png",
        "game/gd_zyj_1.png",
        "game/gd_zyj_2.png",
        "game/gd_zyj_3.png",
        "game/gd_zj_0.png",
        "game/gd_zj_1.png",
        "game/gd_zj_2.png",
        "game/jk_yj.png",
        "guide/game_yxks.png",
        "guide/help_Index1.png",
        "guide/help_Index2.png",
        "heart/bank_db.png",
        "hero/stage_lvxt.png",
        "hero/stage_lvxtk.png",
        "lz/cloud.png",
        "lz/fire.png",
        "lz/glasspiece1.png",
        "lz/gold.png",
        "lz/gq.png",
        "lz/star2.png",
        "lz/star3a.png",
        "lz/stars2.png",
        "lz/stone_1.png",
        "lz/stone_2.png",
        "lz/woodpiece1.png",
        "lz/woodpiece2.png",
        "new/new_tools_1.png",
        "new/new_tools_2.png",
        "new/new_tools_no_1.png",
        "new/new_tools_no_2.png",
        "rank/phb_db.png",
        "rank/phb_jp.png",
        "rank/phb_k.png",
        "rank/phb_tp.png",
        "rank/phb_yp.png",
        "share_button/btn_buy.png",
        "share_button/btn_cancel.png",
        "share_button/btn_close.png",
        "share_button/btn_get_no.png",
        "share_button/btn_get_yes.png",
        "share_button/btn_ok.png",
        "share_button/common_bg.png",
        "share_button/msg.png",
        "start/start_x.png",
    };
    for (int avatar = 1; avatar <= 5; ++avatar) {
        names.push_back(format("rank/phb_tx%d.png", avatar));
    }
    // The page numbers are listed because they have a gap: a counting loop from 0 to 7 would also
    // demand pages 2 to 5.
    for (int page : {0, 1, 6, 7}) {
        names.push_back(format("guide/set_xs_wz%d.png", page));
    }
    return names;
}

// Frames the game takes from the shared frame library.
std::vector<std::string> sheetFrames() {
    std::vector<std::string> names = {
        "PPlane11.png",
        "Plane22.png",
        "Stein.png",
        "TileMap_0_0.png",
        "block-bounce-stone01.png",
        "block-bounce-stone02.png",
        "block-bounce-stone03.png",
        "coin01_0000.png",
        "eff_herogq.png",
        "eff_stufffly.png",
        "eff_stufffly_1.png",
        "eff_wz_cjjl0.png",
        "eff_wz_cjjl1.png",
        "fireball_normal.png",
        "game_dj_juli.png",
        "game_dj_mb.png",
        "game_dj_ys.png",
        "jk_zj_0.png",
        "jk_zj_1.png",
        "jk_zj_2.png",
        "jk_zyj_0.png",
        "za_D_1.png",
        "za_D_2.png",
        "za_boli.png",
        "za_zhangai_1.png",
        "za_zhangai_2.png",
        "za_zhangai_3.png",
        "za_zhuan.png",
    };
    for (int prop = 1; prop <= 4; ++prop) {
        names.push_back(format("phb_tx%d.png", prop));
    }
    // Road tiles: both caps and the two middle tiles of each road that is built.
    for (const char* prefix : {"TileMap", "TileMap_gold"}) {
        // Tiles 0 and 3 are the caps, 1 and 2 the middles, so the second prefix gives
        // TileMap_gold_0_0.png to TileMap_gold_0_3.png. TileMap_0_0.png is in the fixed list too,
        // which only means that it would be reported twice if it were missing.
        for (int tile = 0; tile <= 3; ++tile) {
            names.push_back(std::string(prefix) + format("_0_%d.png", tile));
        }
    }
    return names;
}

class AssetsTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::FileSystem::instance().addSearchPath("res");
        // Fonts and armatures are held by shared libraries. Emptying them first makes the loads
        // below start afresh instead of finding what an earlier test left behind.
        engine::FontLibrary::instance().clear();
        engine::ArmatureLibrary::instance().reset();
    }
    void TearDown() override {
        engine::FontLibrary::instance().clear();
        engine::ArmatureLibrary::instance().reset();
        EngineTest::TearDown();
    }

    // Names from `names` that `load` cannot use, with what the log said about them.
    template <typename Load>
    std::vector<std::string> failures(const std::vector<std::string>& names, Load load) {
        std::vector<std::string> failed;
        for (const std::string& name : names) {
            // Remembers where the log stands before this name is tried, so that only lines written
            // from here on are blamed on it.
            const std::size_t before = logs->lines.size();
            const bool found = !engine::FileSystem::instance().fullPathFor(name).empty();
            // The loader is not called for a name that was not found, so a wrong path and a file
            // that cannot be read are reported differently.
            if (!found || !load(name)) {
                std::string why = found ? " (does not load" : " (not found";
                // An entry reads like "a.png (does not load: first message: second message)", or
                // just "a.png (not found)" when nothing was logged.
                for (std::size_t i = before; i < logs->lines.size(); ++i) {
                    why += ": " + logs->lines[i].message;
                }
                failed.push_back(name + why + ")");
            }
        }
        return failed;
    }
};

// Each group goes through the loader of its own kind and is compared with an empty list, so a
// failure prints every bad name of that group at once. These are EXPECT checks, so one bad group
// does not keep the later ones from being tried.
TEST_F(AssetsTest, EveryNamedFileIsFoundAndLoads) {
    auto& textures = engine::TextureLibrary::instance();
    EXPECT_EQ(
        failures(pictureFiles(), [&](const std::string& n) { return textures.load(n) != nullptr; }),
        std::vector<std::string>{});

    EXPECT_EQ(failures({"box.plist", "effect/effects.plist"},
                       [](const std::string& n) {
                           return engine::FrameLibrary::instance().loadSheet(n);
                       }),
              std::vector<std::string>{});

    EXPECT_EQ(
        failures({"lz/woodbreak.plist", "lz/woodbreak2.plist", "lz/stonebreak.plist",
                  "lz/stonebreak2.plist", "lz/eatgolda1.plist", "lz/eatgolda2.plist",
                  "lz/eatgolda3.plist", "lz/eatgolda4.plist", "lz/glassbreak.plist",
                  "lz/smoke1.plist", "lz/gold1.plist", "lz/gold2.plist"},
                 [](const std::string& n) { return engine::ParticleSystem::create(n) != nullptr; }),
        std::vector<std::string>{});

    EXPECT_EQ(failures({"font/ziti_1.fnt", "font/ziti_2.fnt", "font/ziti_3.fnt", "font/ziti_5.fnt",
                        "font/power_time.fnt"},
                       [](const std::string& n) {
                           return engine::FontLibrary::instance().load(n) != nullptr;
                       }),
              std::vector<std::string>{});

    EXPECT_EQ(
        failures({"MainScene.csb", "PropScene.csb", "HeroLayer.csb", "PetLayer.csb", "SetLayer.csb",
                  "signLayer.csb"},
                 [](const std::string& n) { return engine::LayoutReader::load(n) != nullptr; }),
        std::vector<std::string>{});

    std::vector<std::string> armatures;
    // The same six armatures that the loader-wait test queues, here loaded directly so that the
    // result is known at once.
    for (const char* name : {"09_nan", "07_nv", "08_nv", "pet1", "pet2", "pet3"}) {
        armatures.push_back(std::string("armature/") + name + ".ExportJson");
    }
    EXPECT_EQ(
        failures(armatures,
                 [](const std::string& n) { return engine::ArmatureLibrary::instance().load(n); }),
        std::vector<std::string>{});

    // Sounds are named from the root with their folder. Headless there is no decoder, so the
    // check is that each is an MP3 stream: an ID3 tag or a frame sync at the start.
    EXPECT_EQ(failures({"res/sound/background.mp3", "res/sound/bgm_point.mp3", "res/sound/die.mp3",
                        "res/sound/eat_gold.mp3", "res/sound/eat_prop.mp3",
                        "res/sound/fly_begin.mp3", "res/sound/heart.mp3", "res/sound/hit.mp3",
                        "res/sound/hugeOver.mp3", "res/sound/jump.mp3", "res/sound/main.mp3",
                        "res/sound/over.mp3", "res/sound/plane.mp3", "res/sound/press.mp3"},
                       [](const std::string& n) {
                           // Three bytes are enough for both forms: the tag needs all three and
                           // the frame sync the first two. A file that cannot be read or is
                           // shorter counts as a failure, which also keeps the indexing below in
                           // range.
                           const auto head = engine::FileSystem::instance().readFileHead(n, 3);
                           if (!head || head->size() < 3) {
                               return false;
                           }
                           // Plain char may be signed, and then a 0xFF byte would read as -1 and
                           // never equal 0xFF, hence the casts.
                           const auto b0 = static_cast<unsigned char>((*head)[0]);
                           const auto b1 = static_cast<unsigned char>((*head)[1]);
                           // Searching backwards from position 0 can match only at the start, so
                           // this is a prefix test. A frame sync is eleven set bits: all of the
                           // first byte and the top three of the second. For example 0xFF 0xFB
                           // passes, since 0xFB & 0xE0 is 0xE0, while 0xFF 0x1B gives 0x00 and
                           // fails.
                           return head->rfind("ID3", 0) == 0 || (b0 == 0xFF && (b1 & 0xE0) == 0xE0);
                       }),
              std::vector<std::string>{});
}

TEST_F(AssetsTest, EveryNamedFrameIsInTheSheets) {
    auto& frames = engine::FrameLibrary::instance();
    // Frames can be looked up by name only once their sheets are in. If either fails to load the
    // test ends here, rather than listing nearly every name as missing.
    ASSERT_TRUE(frames.loadSheet("box.plist"));
    ASSERT_TRUE(frames.loadSheet("effect/effects.plist"));
    std::vector<std::string> missing;
    for (const std::string& name : sheetFrames()) {
        const engine::SpriteFrame* frame = frames.frame(name);
        // A frame that exists but has no area would draw nothing, so it is reported like a missing
        // one. The null test must come first because the others read through the pointer.
        if (frame == nullptr || frame->rect().size.width <= 0 || frame->rect().size.height <= 0) {
            missing.push_back(name);
        }
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
    // The two caps of a road must be equally high, or the road's top would step.
    for (const char* prefix : {"TileMap", "TileMap_gold"}) {
        // Tile 0 is the left cap and tile 3 the right one. Their originalSize is compared, not the
        // rect used for the area check above.
        const auto* left = frames.frame(std::string(prefix) + "_0_0.png");
        const auto* right = frames.frame(std::string(prefix) + "_0_3.png");
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(left->originalSize().height, right->originalSize().height) << prefix;
    }
}

// Works through the texts one code point at a time and gathers every gap of a font before
// comparing, so one run shows all the characters it lacks.
TEST_F(AssetsTest, BitmapFontTextsHaveEveryGlyph) {
    struct Case {
        const char* font;
        std::vector<std::string> texts;
    };
    // What each font shows: fixed texts as they stand, formatted ones with every character
    // their values can bring (digits, the separators of the formats).
    const std::vector<Case> cases = {
        {"font/ziti_1.fnt",
         {"任务:", "排名上升", "马上复活", "花费2000金币", "赏金模式规则", "任务奖励",
          "0123456789金币解锁", "新模式已解锁"}},
        {"font/ziti_2.fnt", {"0123456789", "*1"}},
        {"font/ziti_3.fnt",
         {"0123456789",
          "1/3",
          "...",
          "赏金模式需花费3000金币",
          "完成任务越多奖励道具越多",
          "1500米",
          "获得金币1000",
          "成就1",
          "成就2",
          "成就3",
          "成就4",
          "成就5",
          "成就6",
          "成就7",
          "成就8",
          "成就9",
          "解锁第2个人物",
          "解锁第3个人物",
          "解锁第1个宠物",
          "解锁第2个宠物",
          "解锁第3个宠物",
          "复活10次",
          "总里程500000",
          "单次米数10000",
          "单次分数1000000"}},
        {"font/ziti_5.fnt", {"0123456789"}},
        {"font/power_time.fnt", {"0123456789:", "00:09:59"}},
    };
    // Every font also carries printable ASCII, so numbers, signs and Latin text always show.
    std::string ascii;
    // Runs from 0x20 to 0x7E, which is 95 characters. Stopping at '~' keeps ch below 127, so the
    // increment cannot overflow even where char is signed.
    for (char ch = ' '; ch <= '~'; ++ch) {
        ascii += ch;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const engine::BitmapFont* font = engine::FontLibrary::instance().load(c.font);
        // A font that does not load ends the whole test, so the fonts after it in the table are
        // not checked in that run.
        ASSERT_NE(font, nullptr);
        // A copy, because the cases are const and the ASCII row is added for each font.
        std::vector<std::string> texts = c.texts;
        texts.push_back(ascii);
        std::vector<std::string> missing;
        for (const std::string& text : texts) {
            // The texts are UTF-8, where a Chinese character takes several bytes, so they have to
            // be decoded before the lookup: 金 is three bytes but the single code U+91D1.
            for (const uint32_t code : engine::decodeUtf8(text)) {
                if (font->glyph(code) == nullptr) {
                    char hex[16];
                    // Pads to at least four hex digits, so a missing '*' shows as U+002A. The text
                    // is put in front because the same character can be missing from several
                    // texts, and each place is listed.
                    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
                    missing.push_back("\"" + text + "\": " + hex);
                }
            }
        }
        EXPECT_EQ(missing, std::vector<std::string>{});
    }
}

}  // namespace
