// Parallax strips: scrolling, wrapping back with the overshoot kept, and changing the picture.

#include <cmath>
#include <string>

#include "world/VXAutoScrollLayer.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

using engine::Vec2;

// These tests run single background strips and a pair of them, checking how they move, wrap and
// change pictures. A strip moves by speed times frame time, and on reaching its aim position it
// continues from its back position. Most tests use the helper's strips, which wrap from -800 to
// 800 as the map's do. Single moves are checked by calling update directly, longer runs by adding
// the strips to control and stepping the stage.
class ParallaxTest : public WorldTest {
  protected:
    // Gives null when the picture can't be loaded, so callers have to check the result before
    // using it.
    static VXAutoScrollLayer* makeStrip(const std::string& file = "game/gd_zyj_0.png") {
        VXAutoScrollLayer* strip = VXAutoScrollLayer::create(file, Vec2(400.0f, 377.0f));
        if (strip != nullptr) {
            strip->setAimPos(Vec2(-800.0f, 0.0f));
            strip->setBackPos(Vec2(800.0f, 0.0f));
        }
        return strip;
    }
};

TEST_F(ParallaxTest, NewStripShowsItsPictureAndDrifts) {
    VXAutoScrollLayer* strip = VXAutoScrollLayer::create("game/gd_zj_1.png", Vec2(400.0f, 168.0f));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getFileName(), "game/gd_zj_1.png");
    EXPECT_FLOAT_EQ(strip->getSpeed(), 2.0f);
    // The direction does not turn the movement: with -1 here and a speed of 2, half a second still
    // ends at +1. The sign of the speed decides.
    EXPECT_EQ(strip->getMoveDirection(), -1);
    EXPECT_EQ(strip->getAimPos(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(strip->getBackPos(), Vec2(0.0f, 0.0f));
    ASSERT_NE(strip->getPicture(), nullptr);
    EXPECT_EQ(strip->getPicture()->getParent(), strip);
    EXPECT_EQ(strip->getPicture()->getPosition(), Vec2(400.0f, 168.0f));
    EXPECT_EQ(strip->getPicture()->getContentSize(), engine::Size(800.0f, 336.0f));

    control->addChild(strip);
    step(30);
    EXPECT_NEAR(strip->getPositionX(), 1.0f, 1e-4f) << "2 px a second to the right";

    EXPECT_EQ(VXAutoScrollLayer::create("game/none.png", Vec2()), nullptr);
    EXPECT_GE(logs->count("game/none.png"), 1u);
}

TEST_F(ParallaxTest, StripWrapsAtItsAimKeepingTheOvershoot) {
    struct Case {
        float x;
        float speed;
        float dt;
        float after;
    };
    // How far a strip runs past its aim is taken off the back position: -750 moves 200 px to -950,
    // which is 150 too far, so it continues at 800 - 150 = 650. Standing exactly on -800 already
    // counts as reached, even at speed 0.
    for (const Case& c :
         {Case{-799.9f, -12.0f, 1.0f / 60.0f, 799.9f}, Case{-700.0f, -60.0f, 1.0f / 60.0f, -701.0f},
          Case{0.0f, 0.0f, 1.0f / 60.0f, 0.0f}, Case{-800.0f, 0.0f, 0.5f, 800.0f},
          Case{-750.0f, -400.0f, 0.5f, 650.0f}, Case{100.0f, 30.0f, 1.0f, 130.0f},
          // No number anywhere: the strip stands, or starts over from its back position.
          Case{-700.0f, -60.0f, NAN, -700.0f}, Case{-700.0f, -60.0f, INFINITY, -700.0f},
          Case{-700.0f, NAN, 1.0f / 60.0f, -700.0f}, Case{-700.0f, -INFINITY, 0.0f, -700.0f},
          Case{NAN, -60.0f, 1.0f / 60.0f, 800.0f}}) {
        SCOPED_TRACE(std::to_string(c.x) + " at " + std::to_string(c.speed));
        VXAutoScrollLayer* strip = makeStrip();
        ASSERT_NE(strip, nullptr);
        strip->setPosition(c.x, 0.0f);
        strip->setSpeed(c.speed);
        // A step that is not finite is skipped, and that includes minus infinity times a time of
        // 0, which is NaN. A position that is NaN can't be moved on, so the strip starts again at
        // 800.
        strip->update(c.dt);
        EXPECT_NEAR(strip->getPositionX(), c.after, 1e-3f);
        EXPECT_FLOAT_EQ(strip->getPositionY(), 0.0f);
    }
}

TEST_F(ParallaxTest, PairOfStripsAlwaysCoversTwoScreenWidthsSeamlessly) {
    VXAutoScrollLayer* first = makeStrip();
    VXAutoScrollLayer* second = makeStrip();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The two pictures are 800 px wide, so this offset puts them edge to edge.
    second->setPositionX(800.0f);
    first->setSpeed(-80.0f);
    second->setSpeed(-80.0f);
    control->addChild(first);
    control->addChild(second);
    second->setVisible(false);  // hidden strips scroll all the same
    int wraps = 0;
    float last = first->getPositionX();
    // 30 seconds at 80 px a second are about 2400 px, while the first strip needs only 800 to
    // reach its first wrap.
    for (int i = 0; i < 60 * 30; ++i) {
        step();
        // The distance stays at 800 only because each wrap keeps the overshoot. Dropping it would
        // leave a gap or an overlap that grows with every wrap.
        const float gap = std::fabs(first->getPositionX() - second->getPositionX());
        ASSERT_NEAR(gap, 800.0f, 0.05f) << "frame " << i;
        ASSERT_GT(std::fmin(first->getPositionX(), second->getPositionX()), -800.0f);
        // The strip runs left, so its x can grow only in a frame in which it wraps.
        wraps += first->getPositionX() > last ? 1 : 0;
        last = first->getPositionX();
    }
    EXPECT_GE(wraps, 1);
}

TEST_F(ParallaxTest, ChangeViewSwapsTheImageKeepingSizeAndPlace) {
    VXAutoScrollLayer* strip = makeStrip("game/gd_zyj_0.png");
    ASSERT_NE(strip, nullptr);
    engine::Sprite* picture = strip->getPicture();
    const engine::Size size = picture->getContentSize();
    const Vec2 position = picture->getPosition();

    strip->changeView("game/gd_zyj_3.png");
    // The sprite itself is kept and only its texture changes, so pointers to the picture stay
    // good.
    EXPECT_EQ(strip->getPicture(), picture);
    EXPECT_NE(picture->getTexture()->path().find("game/gd_zyj_3.png"), std::string::npos);
    EXPECT_EQ(picture->getContentSize(), size);
    EXPECT_EQ(picture->getPosition(), position);
    EXPECT_EQ(picture->getTextureRect().origin, Vec2(0.0f, 0.0f));
    EXPECT_EQ(strip->getFileName(), "game/gd_zyj_0.png") << "the file name stays";

    // A picture too small for the strip, or none at all, leaves the old one showing.
    for (const char* file : {"game/line.png", "game/missing.png"}) {
        // Counted anew for each file, so that each refusal has to log a line of its own.
        const std::size_t before = logs->lines.size();
        strip->changeView(file);
        EXPECT_NE(picture->getTexture()->path().find("game/gd_zyj_3.png"), std::string::npos)
            << file;
        EXPECT_EQ(picture->getContentSize(), size) << file;
        EXPECT_GT(logs->lines.size(), before) << file << " says why";
    }
}

}  // namespace
}  // namespace worldtest
