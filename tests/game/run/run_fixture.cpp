/*
 * Steps the run scene into a known state and reads it back for the tests. Freezing stops the map,
 * while landing steps frames until the hero runs on the ground.
 */
#include "run_fixture.h"

#include "engine/Label.h"
#include "engine/Stage.h"

namespace runtest {

void RunTest::freezeWorld() {
    map->setIsMapStop(true);
}

std::size_t RunTest::claimedTouches() const {
    return engine::Stage::instance().events().claimedTouchCount();
}

std::vector<std::string> RunTest::bannerTexts() const {
    std::vector<std::string> texts;
    for (engine::Node* child : control->getChildren()) {
        if (child->getLocalZOrder() != kBannerZOrder) {
            continue;
        }
        for (engine::Node* inner : child->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(inner)) {
                texts.push_back(label->getString());
            }
        }
    }
    return texts;
}

void RunTest::landHero() {
    // Stops at the first frame that finds the hero on land and in state 4, running. After 120
    // frames it gives up, and the checks below report the failure. They leave this function alone,
    // so the calling test carries on.
    for (int i = 0; i < 120 && !(hero->getIsOnLand() && hero->getActorState() == 4); ++i) {
        step();
    }
    ASSERT_TRUE(hero->getIsOnLand());
    ASSERT_EQ(hero->getActorState(), 4);
}

}  // namespace runtest
