// Every screen and dialog with the values players reach (gold 9 999 999, prop counts 999, scores
// 9 999 999, distances 99 999 m), read back from what is drawn: no text may cover another text,
// run past the panel or card it stands on, or hide under something drawn after it, and no label
// may cover an icon. The words and icons drawn into the pack's pictures, the pictures' visible
// parts and which of them are panels come from res/marks.json, which the generator writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GameData.h"
#include "HelloWorld.h"
#include "LifeCD.h"
#include "VXGameSave.h"
#include "engine/Armature.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Render.h"
#include "engine/Stage.h"
#include "engine/Widgets.h"
#include "hud_fixture.h"
#include "menus/AchievementScene.h"
#include "menus/Hero.h"
#include "menus/Pet.h"
#include "menus/PropScene.h"
#include "menus/VXSet.h"
#include "menus/VXSign.h"
#include "menus/VXStart.h"

namespace hudtest {
namespace {

using engine::Rect;
using engine::Vec2;

constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 480.0f;
// Rectangles closer than this are taken as touching, not covering: the outlines of glyphs and
// pictures are soft.
constexpr float kSlack = 1.0f;

constexpr int kTopGold = 9999999;
constexpr int kTopCount = 999;
constexpr int kTopScore = 9999999;
constexpr int kTopDistance = 99999;

// ---- what the pack says about its pictures ----------------------------------------------------

struct Region {
    Rect rect;  // in the texture, pixels, origin top left
    std::optional<Rect> ink;
    bool panel = false;
    bool seeThrough = false;
    std::vector<Rect> words;
    std::vector<Rect> marks;
};

Rect rectFrom(const nlohmann::json& a) {
    return Rect(a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>(),
                a.at(3).get<float>());
}

const std::map<std::string, std::vector<Region>>& packMarks() {
    static const std::map<std::string, std::vector<Region>> marks = [] {
        std::map<std::string, std::vector<Region>> out;
        std::ifstream in(std::string(RUNA_SOURCE_DIR) + "/res/marks.json");
        const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_discarded() || !doc.contains("textures")) {
            ADD_FAILURE() << "res/marks.json is missing or damaged";
            return out;
        }
        for (const auto& [texture, regions] : doc["textures"].items()) {
            for (const auto& r : regions) {
                Region region;
                region.rect = rectFrom(r["rect"]);
                if (!r["ink"].is_null()) {
                    region.ink = rectFrom(r["ink"]);
                }
                region.panel = r["panel"].get<bool>();
                region.seeThrough = r["seeThrough"].get<bool>();
                for (const auto& w : r["words"]) {
                    region.words.push_back(rectFrom(w));
                }
                for (const auto& m : r["marks"]) {
                    region.marks.push_back(rectFrom(m));
                }
                out[texture].push_back(region);
            }
        }
        return out;
    }();
    return marks;
}

// The texture's name under res/, as the marks name it.
std::string packName(const std::string& path) {
    const std::size_t at = path.rfind("res/");
    return at == std::string::npos ? path : path.substr(at + 4);
}

const Region* regionOf(const engine::DrawCommand& cmd) {
    const auto found = packMarks().find(packName(cmd.texture));
    if (found == packMarks().end()) {
        return nullptr;
    }
    const Vec2 centre(cmd.textureRect.midX(), cmd.textureRect.midY());
    for (const Region& region : found->second) {
        if (region.rect.containsPoint(centre)) {
            return &region;
        }
    }
    return nullptr;
}

// ---- geometry ---------------------------------------------------------------------------------

Rect boundsOf(const engine::Transform& t, const Rect& local) {
    const Vec2 corners[4] = {t.apply(local.origin), t.apply({local.maxX(), local.minY()}),
                             t.apply({local.minX(), local.maxY()}),
                             t.apply({local.maxX(), local.maxY()})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect unite(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.minX(), b.minX());
    const float y0 = std::min(a.minY(), b.minY());
    return Rect(x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0);
}

bool covers(const Rect& a, const Rect& b) {
    return std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX()) > kSlack &&
           std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY()) > kSlack;
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.minX() >= outer.minX() - kSlack && inner.maxX() <= outer.maxX() + kSlack &&
           inner.minY() >= outer.minY() - kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

const Rect kScreen(0, 0, kScreenWidth, kScreenHeight);

// A rectangle given in a region's texture pixels (origin top left), on screen.
Rect onScreen(const engine::DrawCommand& cmd, const Rect& inTexture) {
    const Rect& tr = cmd.textureRect;
    const float sx = cmd.size.width / tr.size.width;
    const float sy = cmd.size.height / tr.size.height;
    const Rect local((inTexture.minX() - tr.minX()) * sx, (tr.maxY() - inTexture.maxY()) * sy,
                     inTexture.size.width * sx, inTexture.size.height * sy);
    return boundsOf(cmd.transform, local);
}

std::string describe(const Rect& r) {
    std::ostringstream out;
    out << "(" << std::lround(r.minX()) << ".." << std::lround(r.maxX()) << ", "
        << std::lround(r.minY()) << ".." << std::lround(r.maxY()) << ")";
    return out.str();
}

// ---- the screen as drawn ----------------------------------------------------------------------

bool isText(const engine::Node* node) {
    return dynamic_cast<const engine::Label*>(node) != nullptr ||
           dynamic_cast<const engine::Text*>(node) != nullptr ||
           dynamic_cast<const engine::BitmapText*>(node) != nullptr;
}

std::string textOf(const engine::Node* node) {
    if (const auto* label = dynamic_cast<const engine::Label*>(node)) {
        return label->getString();
    }
    if (const auto* text = dynamic_cast<const engine::Text*>(node)) {
        return text->label()->getString();
    }
    if (const auto* text = dynamic_cast<const engine::BitmapText*>(node)) {
        return text->label() != nullptr ? text->label()->getString() : "";
    }
    return "";
}

bool isUnder(const engine::Node* node, const engine::Node* ancestor) {
    for (; node != nullptr; node = node->getParent()) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

// One thing on screen: a text (a label, or a word drawn into a picture), a picture, or an icon
// drawn into a picture.
struct Item {
    enum class Kind { Label, Word, Picture, Icon };
    Kind kind;
    Rect box;
    std::size_t order = 0;               // first draw command
    const engine::Node* node = nullptr;  // the label, or the node that drew the picture
    std::string name;
    bool panel = false;
    bool seeThrough = false;
};

// Draws the running scene the way the stage does, keeping for every command the node that drew
// it, and sorts what is drawn into texts, pictures and icons. Subtrees in `world` (the scrolling
// track, the hero) are drawn but not judged: they move under the screens.
class DrawnScreen {
  public:
    DrawnScreen(engine::Node* root, std::vector<const engine::Node*> world) : world_(world) {
        walk(root, engine::Transform::identity(), 1.0f);
        sort();
        dropHidden();
    }

    std::size_t commandCount() const { return list_.size(); }
    const engine::DrawList& list() const { return list_; }

    // Every fault of the screen, one line each.
    std::vector<std::string> faults() const {
        std::vector<std::string> out;
        std::vector<const Item*> texts, pictures, icons;
        for (const Item& item : items_) {
            if (item.kind == Item::Kind::Label || item.kind == Item::Kind::Word) {
                texts.push_back(&item);
            } else if (item.kind == Item::Kind::Picture) {
                pictures.push_back(&item);
            } else {
                icons.push_back(&item);
            }
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const Item& t = *texts[i];
            // Words ride on their pictures, which may cross the screen's edge (a banner passing).
            if (t.kind == Item::Kind::Label && !inside(t.box, kScreen)) {
                out.push_back(t.name + " " + describe(t.box) + " runs off the screen");
            }
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                if (covers(t.box, texts[j]->box) &&
                    !(t.kind == Item::Kind::Word && texts[j]->kind == Item::Kind::Word &&
                      t.order == texts[j]->order)) {
                    out.push_back(t.name + " " + describe(t.box) + " and " + texts[j]->name + " " +
                                  describe(texts[j]->box) + " cover each other");
                }
            }
            if (t.kind == Item::Kind::Label) {
                const Item* panel = panelOf(t);
                const Rect room = panel != nullptr ? panel->box : kScreen;
                if (!inside(t.box, room)) {
                    out.push_back(t.name + " " + describe(t.box) + " runs past " +
                                  (panel != nullptr ? panel->name : "the screen") + " " +
                                  describe(room));
                }
            }
            for (const Item* p : pictures) {
                if (p->seeThrough || !covers(t.box, p->box) || standsOn(t, *p) || hidden(*p, t)) {
                    continue;
                }
                out.push_back(p->order > t.order
                                  ? p->name + " " + describe(p->box) + " is drawn over " + t.name +
                                        " " + describe(t.box)
                                  : t.name + " " + describe(t.box) + " covers " + p->name + " " +
                                        describe(p->box));
            }
            for (const Item* icon : icons) {
                if (covers(t.box, icon->box) &&
                    !(t.kind == Item::Kind::Word && icon->order == t.order) && !hidden(*icon, t)) {
                    out.push_back(t.name + " " + describe(t.box) + " covers " + icon->name + " " +
                                  describe(icon->box));
                }
            }
        }
        return out;
    }

    // The texts now shown, for a test that wants to be sure its values are on screen.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const Item& item : items_) {
            if (item.kind == Item::Kind::Label) {
                out.push_back(textOf(item.node));
            }
        }
        return out;
    }

  private:
    struct Owner {
        const engine::Node* node;
        bool world;
    };

    void walk(engine::Node* node, const engine::Transform& parent, float parentOpacity) {
        if (!node->isVisible()) {
            return;
        }
        if (std::find(world_.begin(), world_.end(), node) != world_.end()) {
            // Drawn as the stage draws it (roads draw only their tiles on screen).
            const std::size_t begin = list_.size();
            node->visit(list_, parent, parentOpacity);
            owners_.resize(owners_.size() + (list_.size() - begin), Owner{node, true});
            return;
        }
        const engine::Transform transform = parent * node->nodeToParentTransform();
        const float opacity = parentOpacity * static_cast<float>(node->getOpacity()) / 255.0f;
        const float childOpacity = node->isCascadeOpacityEnabled() ? opacity : parentOpacity;
        node->sortChildrenIfNeeded();
        const auto& children = node->getChildren();
        std::size_t i = 0;
        for (; i < children.size() && children.at(i)->getLocalZOrder() < 0; ++i) {
            walk(children.at(i), transform, childOpacity);
        }
        const std::size_t begin = list_.size();
        node->draw(list_, transform, opacity);
        for (std::size_t k = begin; k < list_.size(); ++k) {
            owners_.push_back({node, false});
        }
        for (; i < children.size(); ++i) {
            walk(children.at(i), transform, childOpacity);
        }
    }

    void sort() {
        const auto commands = list_.commands();
        std::map<const engine::Node*, std::size_t> labelAt;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const engine::DrawCommand& cmd = commands[i];
            const Owner& owner = owners_[i];
            if (owner.world || cmd.color.a == 0) {
                continue;
            }
            const Rect box = boundsOf(cmd.transform, Rect(0, 0, cmd.size.width, cmd.size.height));
            if (!covers(box, kScreen)) {
                continue;
            }
            const bool fullScreen = inside(kScreen, box);
            if (cmd.kind == engine::DrawCommand::Kind::Rect) {
                if (fullScreen) {
                    // A backdrop: what lies under it belongs to the screen below the dialog.
                    items_.clear();
                    labelAt.clear();
                } else {
                    items_.push_back({Item::Kind::Picture, box, i, owner.node, "a colour rectangle",
                                      false, false});
                }
                continue;
            }
            if (cmd.kind == engine::DrawCommand::Kind::Text || isText(owner.node)) {
                const auto found = labelAt.find(owner.node);
                if (found == labelAt.end()) {
                    labelAt[owner.node] = items_.size();
                    items_.push_back({Item::Kind::Label, box, i, owner.node,
                                      "label \"" + textOf(owner.node) + "\"", false, false});
                } else {
                    items_[found->second].box = unite(items_[found->second].box, box);
                }
                continue;
            }
            const Region* region = regionOf(cmd);
            const std::string name = packName(cmd.texture);
            Item picture{Item::Kind::Picture, box, i, owner.node, name, false, cmd.additive};
            if (region != nullptr) {
                picture.panel = region->panel;
                picture.seeThrough = picture.seeThrough || region->seeThrough;
                if (!region->ink) {
                    continue;
                }
                picture.box = onScreen(cmd, *region->ink);
            }
            if (fullScreen && !picture.seeThrough && inside(kScreen, picture.box)) {
                items_.clear();
                labelAt.clear();
            }
            items_.push_back(picture);
            if (region == nullptr || picture.seeThrough) {
                continue;
            }
            for (std::size_t w = 0; w < region->words.size(); ++w) {
                items_.push_back({Item::Kind::Word, onScreen(cmd, region->words[w]), i, owner.node,
                                  "word " + std::to_string(w + 1) + " of " + name, false, false});
            }
            for (std::size_t m = 0; m < region->marks.size(); ++m) {
                items_.push_back({Item::Kind::Icon, onScreen(cmd, region->marks[m]), i, owner.node,
                                  "icon " + std::to_string(m + 1) + " of " + name, false, false});
            }
        }
    }

    // What a panel drawn later hides entirely is not on screen (a banner frozen under a
    // dialog that paused the run).
    void dropHidden() {
        std::vector<Item> shown;
        for (const Item& item : items_) {
            const bool gone = std::any_of(items_.begin(), items_.end(), [&](const Item& cover) {
                return cover.kind == Item::Kind::Picture && cover.panel && !cover.seeThrough &&
                       cover.order > item.order && inside(item.box, cover.box);
            });
            if (!gone) {
                shown.push_back(item);
            }
        }
        items_ = std::move(shown);
    }

    // The panel a label stands on: the last panel drawn before it under its centre.
    const Item* panelOf(const Item& text) const {
        const Item* panel = nullptr;
        const Vec2 centre(text.box.midX(), text.box.midY());
        for (const Item& item : items_) {
            if (item.kind == Item::Kind::Picture && item.panel && item.order < text.order &&
                item.box.containsPoint(centre)) {
                panel = &item;
            }
        }
        return panel;
    }

    // Whether `below` is hidden, where it meets `text`, by a panel drawn between the two.
    bool hidden(const Item& below, const Item& text) const {
        const float x0 = std::max(below.box.minX(), text.box.minX());
        const float y0 = std::max(below.box.minY(), text.box.minY());
        const Rect meet(x0, y0, std::min(below.box.maxX(), text.box.maxX()) - x0,
                        std::min(below.box.maxY(), text.box.maxY()) - y0);
        for (const Item& item : items_) {
            if (item.kind == Item::Kind::Picture && item.panel && !item.seeThrough &&
                item.order > below.order && item.order < text.order && inside(meet, item.box)) {
                return true;
            }
        }
        return false;
    }

    // A text may lie on the pictures it was put on: its parents, and panels drawn before it. A
    // word also lies on the other pictures of the widget that draws it (a switch's two states).
    static bool standsOn(const Item& text, const Item& picture) {
        if (text.kind == Item::Kind::Word) {
            return picture.order == text.order || picture.node == text.node ||
                   (picture.order < text.order &&
                    (picture.panel || isUnder(text.node, picture.node)));
        }
        return (picture.order < text.order && picture.panel) ||
               (picture.node != text.node && isUnder(text.node, picture.node));
    }

    std::vector<const engine::Node*> world_;
    engine::DrawList list_;
    std::vector<Owner> owners_;  // one per command
    std::vector<Item> items_;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += "\n  " + line;
    }
    return out;
}

// ---- the screens ------------------------------------------------------------------------------

class ScreenLayoutTest : public HudTest {
  protected:
    // A player at the top of every count.
    void seedTopPlayer() {
        seedStore(2, 0, -1, kTopGold);
        for (int id : kPropStoreId) {
            VXGameSave::updateValue(id, kTopCount);
        }
        VXGameSave::updateValue(StoreId::kBestScore, kTopScore);
        VXGameSave::updateValue(StoreId::kRankScore, kTopScore);
        VXGameSave::updateValue(StoreId::kBestDistance, kTopDistance);
        VXGameSave::updateValue(StoreId::kTotalDistance, 999999);
        for (int mode = 0; mode < 3; ++mode) {
            VXGameSave::updateValue(StoreId::kModeUnlockedFirst + mode, 1);
        }
        VXGameSave::updateValue(StoreId::kBountyRulesShown, 1);
        // Today's sign-in counted: no offer over the pre-run scene.
        VXGameSave::updateValue(StoreId::kSignLastDay, clock->localDayOfYear());
        VXGameSave::updateValue(StoreId::kSignOffered, 7);
    }
    void setLevels(int hero0, int hero1, int hero2, int pet0, int pet1, int pet2) {
        const int levels[6] = {hero0, hero1, hero2, pet0, pet1, pet2};
        for (int i = 0; i < 6; ++i) {
            VXGameSave::updateValue(StoreId::kHeroLevelFirst + i, levels[i]);
        }
    }

    void show(engine::Scene* made) {
        ASSERT_NE(made, nullptr);
        scene = made;
        engine::Stage& stage = engine::Stage::instance();
        if (stage.getRunningScene() == nullptr) {
            stage.runWithScene(made);
        } else {
            stage.replaceScene(made);
        }
        step();
    }

    // Draws the running scene and reports every fault. `world` names subtrees that move under
    // the screen and are not judged.
    void expectClean(const std::string& screen, std::vector<const engine::Node*> world = {}) {
        engine::Node* running = engine::Stage::instance().getRunningScene();
        ASSERT_NE(running, nullptr);
        const DrawnScreen drawn(running, std::move(world));
        // The walk must draw what the stage drew in the frame that just ended.
        EXPECT_EQ(drawn.commandCount(), engine::Stage::instance().lastDrawList().commands().size())
            << screen;
        const std::vector<std::string> faults = drawn.faults();
        EXPECT_TRUE(faults.empty()) << screen << ":" << joined(faults);
    }
    std::vector<const engine::Node*> runWorld() const {
        std::vector<const engine::Node*> world = {map, hero};
        if (control->getArmaturePet() != nullptr) {
            world.push_back(control->getArmaturePet());
        }
        return world;
    }
};

TEST_F(ScreenLayoutTest, LoadingScene) {
    seedTopPlayer();
    show(HelloWorld::createScene());
    stepSeconds(0.5);
    expectClean("loading scene");
}

TEST_F(ScreenLayoutTest, StartMenuAndItsDialogs) {
    seedTopPlayer();
    setLife(3);
    show(VXStart::createScene());
    auto* menu = dynamic_cast<VXStart*>(scene->getChildren().at(0));
    ASSERT_NE(menu, nullptr);
    stepSeconds(1.2);
    ASSERT_FALSE(menu->getCountdownLabel()->getString().empty());
    expectClean("start menu");

    // A locked mode button, then the dialog's OK button (touch space).
    for (int mode : {2, 3}) {
        VXGameSave::updateValue(StoreId::kModeUnlockedFirst + mode - 1, 0);
        tapNode(engine::findWidget(menu->getLayoutRoot(), "btn_mode_" + std::to_string(mode)));
        ASSERT_NE(menu->getChildByTag(VXStart::kUnlockDialogTag), nullptr);
        expectClean("unlock dialog of mode " + std::to_string(mode));
        tap({480, 320});
        ASSERT_EQ(menu->getChildByTag(VXStart::kUnlockDialogTag), nullptr);
        expectClean("mode " + std::to_string(mode) + " unlocked");
        stepSeconds(2.5);
    }

    auto* settings = VXSet::create();
    menu->addChild(settings, VXStart::kDialogZOrder);
    settings->bornOnScene();
    stepSeconds(0.3);
    expectClean("settings");
    settings->removeFromParent();

    auto* sign = VXSign::create();
    menu->addChild(sign, VXStart::kDialogZOrder);
    sign->bornOnScene();
    stepSeconds(0.3);
    expectClean("sign-in, seen from the menu");
    sign->removeFromParent();
}

TEST_F(ScreenLayoutTest, AchievementPagesInEveryState) {
    seedTopPlayer();
    // Page 1 claimable, page 2 open, page 3 claimed.
    VXGameSave::updateValue(StoreId::kRevivalsBought, 11);
    for (int id = 0; id < 9; ++id) {
        VXGameSave::updateValue(StoreId::kAchievementClaimedFirst + id, id >= 6 ? 1 : 0);
    }
    show(VXStart::createScene());
    auto* menu = scene->getChildren().at(0);
    auto* panel = AchievementScene::create();
    menu->addChild(panel, VXStart::kDialogZOrder);
    panel->bornOnScene();
    stepSeconds(0.3);
    for (int page = 0; page < 3; ++page) {
        expectClean("achievements page " + std::to_string(page + 1));
        panel->adjustScrollView(-100.0f);
        stepSeconds(0.3);
    }
}

TEST_F(ScreenLayoutTest, PreRunSceneWithEveryHeroAndItsPanels) {
    seedTopPlayer();
    setLevels(30, 40, 60, 30, 50, 80);
    setLife(2);
    for (int heroType = 0; heroType < 3; ++heroType) {
        VXGameSave::updateHeroSelect(heroType);
        VXGameSave::updateHeroPet(heroType);
        show(PropScene::createScene());
        // Once the rows have slid in, through a second of the hero's run.
        stepSeconds(PropScene::kRowSlideSeconds + 0.1);
        for (int frame = 0; frame < 60; frame += 6) {
            stepSeconds(0.1);
            expectClean("pre-run scene, hero " + std::to_string(heroType) + ", frame " +
                        std::to_string(frame));
        }
    }
    auto* layer = scene->getChildren().at(0);
    auto* heroes = Hero::create();
    layer->addChild(heroes, PropScene::kDialogZOrder);
    heroes->bornOnScene();
    stepSeconds(0.3);
    expectClean("hero panel at the top levels");
    heroes->removeFromParent();
    auto* pets = Pet::create();
    layer->addChild(pets, PropScene::kDialogZOrder);
    pets->bornOnScene();
    stepSeconds(0.3);
    expectClean("pet panel at the top levels");
    pets->removeFromParent();

    VXGameSave::updateValue(StoreId::kSignLastDay, clock->localDayOfYear() - 1);
    VXGameSave::updateValue(StoreId::kSignStreak, 6);
    show(PropScene::createScene());
    stepSeconds(1.0);
    expectClean("sign-in offer of the eighth day");
}

TEST_F(ScreenLayoutTest, RunHudAtTopValues) {
    for (int mode : {0, 2}) {
        seedTopPlayer();
        startStill(mode);
        hud->updateScores(kTopScore);
        hud->updateDistance(kTopDistance);
        if (mode != 2) {
            hud->updateBest(kTopDistance);
        }
        step();
        expectClean("run HUD in mode " + std::to_string(mode), runWorld());
        engine::Stage::instance().replaceScene(engine::Scene::create());
        step();
    }
}

TEST_F(ScreenLayoutTest, StartBannerPassesTheFlyPropOffer) {
    seedTopPlayer();
    startRun(0);
    map->setIsMapStop(true);
    ASSERT_NE(hud->getChildByTag(kHudFlyPropTag), nullptr);
    // The banner comes in after half a second, stands in the middle for 0.6 s and goes.
    for (int tenth = 0; tenth < 19; ++tenth) {
        stepSeconds(0.1);
        expectClean("start banner after " + std::to_string(tenth + 1) + " tenths", runWorld());
    }
}

TEST_F(ScreenLayoutTest, DistanceBanners) {
    seedTopPlayer();
    VXGameSave::updateValue(StoreId::kBestDistance, 60);
    startStill(0);
    reachDistance(61);
    stepSeconds(1.0);
    expectClean("own-record banner", runWorld());
    stepSeconds(2.0);
    control->nextMilestone = 99;
    reachDistance(99000);
    stepSeconds(1.0);
    expectClean("99000 m banner", runWorld());
}

TEST_F(ScreenLayoutTest, PauseRevivalAndResults) {
    seedTopPlayer();
    startStill(0);
    hud->updateScores(kTopScore);
    hud->updateDistance(kTopDistance);
    hud->pauseCallBack(nullptr);
    stepSeconds(0.3);
    expectClean("paused", runWorld());
    hud->pauseCallBack(nullptr);
    stepSeconds(0.3);

    killHero();
    stepSeconds(0.5);
    ASSERT_NE(messageBox(), nullptr);
    expectClean("revival offer", runWorld());
    hud->removeChildByTag(kHudMessageBoxTag);

    // The largest final score a panel shows, with a new best distance: 2 × 4 750 000 +
    // 5 × 99 999 = 9 999 995, in fast mode for the most gold.
    VXGameSave::updateValue(StoreId::kBestScore, 0);
    VXGameSave::updateValue(StoreId::kBestDistance, 0);
    g_nCurMode = 1;
    hud->showGameOverMsg(4750000, kTopDistance);
    step();
    ASSERT_TRUE(hud->newBestDistance);
    expectClean("results panel", runWorld());

    hud->removeChildByTag(kHudMessageBoxTag);
    // The rival may be any made-up player the draw can give, the longest names (twelve
    // characters) among them: the rival's loss, avatar and name are drawn in that order.
    for (int name = 1; name <= kRankRivalNames + 1; ++name) {
        SCOPED_TRACE(kMadeUpNames[name]);
        const float draw =
            name > kRankRivalNames ? 1.0f : (static_cast<float>(name) - 0.5f) / kRankRivalNames;
        random->script({0.5f, 0.5f, draw});
        hud->upateRank();
        step();
        expectClean(std::string("rank-up against ") + kMadeUpNames[name], runWorld());
        hud->removeChildByTag(kHudRankOverlayTag);
        hud->unschedule("backForRank");
    }
}

TEST_F(ScreenLayoutTest, BountyRulesOfTheFirstBountyRun) {
    seedTopPlayer();
    VXGameSave::updateValue(StoreId::kBountyRulesShown, 0);
    startRun(2);
    map->setIsMapStop(true);
    for (int frame = 0; frame < 300 && hud->rulesPanel == nullptr; ++frame) {
        step();
    }
    ASSERT_NE(hud->rulesPanel, nullptr);
    expectClean("bounty rules", runWorld());
}

TEST_F(ScreenLayoutTest, BountyRewards) {
    // Rewards come long after the fly-prop offer has gone.
    seedTopPlayer();
    VXGameSave::updateValue(StoreId::kFlyProps, 0);
    startStill(2);
    for (int task = 0; task < kBountyTaskCount; ++task) {
        hud->showGoldView(task);
        step();
        expectClean("bounty reward of task " + std::to_string(task), runWorld());
        hud->gold_ok(nullptr);
        step();
    }
}

TEST_F(ScreenLayoutTest, TutorialTips) {
    seedStore(1);
    startRun(0);
    // Each tip waits for a tap on its copy of the button; the guide's own timing brings the next.
    for (int second = 1; second <= 30; ++second) {
        stepSeconds(1.0);
        if (gameScene->getChildByTag(kGuideLayerTag) == nullptr) {
            break;
        }
        expectClean("tutorial after " + std::to_string(second) + " s", runWorld());
    }
}

}  // namespace
}  // namespace hudtest
