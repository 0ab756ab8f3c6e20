// Assets missing from the pack while a scene runs: a picture, a sheet frame, a frame in the
// middle of an animation, a bitmap font or only its page picture, a particle file or only its
// texture, a character-map picture. Nothing crashes, what asked for the asset gets nothing or
// keeps what it showed, the scene goes on drawing, and each missing asset is one log line.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/FileSystem.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Particles.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSheet[] = "res/box.plist";
constexpr char kFrameA[] = "Plane22.png";
constexpr char kFrameB[] = "Stein.png";

class MissingAssetTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A pack holding real files whose pictures were not copied along, searched first.
        pack = dataDir + "/pack";
        copyFromRes("font/ziti_1.fnt");
        copyFromRes("lz/gold1.plist");
        engine::FileSystem::instance().addSearchPath(pack);
        ASSERT_TRUE(engine::FrameLibrary::instance().loadSheet(kSheet));
        scene = engine::Scene::create();
        engine::Stage::instance().runWithScene(scene);
        step();
        logs->lines.clear();
    }

    void copyFromRes(const std::string& name) {
        fs::create_directories(fs::path(pack + "/" + name).parent_path());
        fs::copy_file(sourceDir + "/res/" + name, pack + "/" + name);
    }

    std::string pack;
    engine::Scene* scene = nullptr;
};

struct MissingCase {
    const char* name;
    const char* logged;  // part of the one line expected
    // Asks for the asset inside `scene`; checks what it got there.
    std::function<void(engine::Scene* scene)> ask;
};

TEST_F(MissingAssetTest, EachMissingAssetIsOneLineAndNoCrash) {
    const std::vector<MissingCase> cases = {
        {"picture file", "nothing.png",
         [](engine::Scene*) { EXPECT_EQ(engine::Sprite::create("nothing.png"), nullptr); }},
        {"picture swapped in on a sprite", "nothing.png",
         [](engine::Scene* s) {
             engine::Sprite* sprite = engine::Sprite::create("res/box.png");
             ASSERT_NE(sprite, nullptr);
             s->addChild(sprite);
             engine::Texture* before = sprite->getTexture();
             const engine::Size size = sprite->getContentSize();
             EXPECT_FALSE(sprite->setTexture("nothing.png"));
             EXPECT_EQ(sprite->getTexture(), before);
             EXPECT_EQ(sprite->getContentSize(), size);
         }},
        {"sheet frame swapped in on a sprite", "Invalid spriteFrameName: nothing.png",
         [](engine::Scene* s) {
             engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(kFrameA);
             ASSERT_NE(sprite, nullptr);
             s->addChild(sprite);
             engine::SpriteFrame* before = sprite->getSpriteFrame();
             sprite->setSpriteFrame("nothing.png");
             EXPECT_EQ(sprite->getSpriteFrame(), before);
         }},
        {"frame in the middle of an animation", "Invalid spriteFrameName: nothing.png",
         [this](engine::Scene* s) {
             engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(kFrameA);
             ASSERT_NE(sprite, nullptr);
             s->addChild(sprite);
             engine::Animation* frames =
                 engine::Animation::create({kFrameA, "nothing.png", kFrameB}, 0.1f);
             sprite->runAction(engine::AnimateFrames::create(frames));
             stepSeconds(0.15);
             EXPECT_EQ(sprite->currentFrameName(), kFrameA) << "the missing frame changes nothing";
             stepSeconds(0.3);
             EXPECT_EQ(sprite->currentFrameName(), kFrameB) << "and the animation goes on";
         }},
        {"bitmap font file", "nothing.fnt",
         [](engine::Scene*) {
             EXPECT_EQ(engine::BitmapFontLabel::create("12", "font/nothing.fnt"), nullptr);
         }},
        {"page picture of a bitmap font", "ziti_1.png",
         [](engine::Scene*) {
             EXPECT_EQ(engine::BitmapFontLabel::create("12", "font/ziti_1.fnt"), nullptr);
         }},
        {"particle file", "nothing.plist",
         [](engine::Scene*) {
             EXPECT_EQ(engine::ParticleSystem::create("lz/nothing.plist"), nullptr);
         }},
        {"texture of a particle file", "gold.png",
         [](engine::Scene*) {
             EXPECT_EQ(engine::ParticleSystem::create("lz/gold1.plist"), nullptr);
         }},
        {"character-map picture", "nothing.png",
         [](engine::Scene*) {
             EXPECT_EQ(engine::CharMapLabel::create("12", "nothing.png", 10, 10, '0'), nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs->lines.clear();
        c.ask(scene);
        // The scene keeps running and drawing whatever it was left with.
        step(3);
        ASSERT_EQ(logs->lines.size(), 1u);
        EXPECT_NE(logs->lines[0].message.find(c.logged), std::string::npos)
            << logs->lines[0].message;
        scene->removeAllChildren();
        step();
    }
}

}  // namespace
