// The layout reader on any document, with the screens' own use of what it returns: the tree is
// walked, looked up by name, laid out on a scene and torn down again.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Widgets.h"
#include "fuzz_support.h"

namespace {

// Depth of the tree under `node`, checking each child's link back to its parent on the way.
int walk(engine::Node* node, int depth) {
    int deepest = depth;
    for (engine::Node* child : node->getChildren()) {
        FUZZ_CHECK(child != nullptr && child->getParent() == node);
        const int below = walk(child, depth + 1);
        deepest = below > deepest ? below : deepest;
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    engine::Widget* root = engine::LayoutReader::parse(bytes, "fuzz input");
    if (root != nullptr) {
        // Widgets count their depth from the root; the reader refuses anything deeper.
        FUZZ_CHECK(walk(root, 1) <= engine::LayoutReader::kMaxDepth + 1);
        FUZZ_CHECK(engine::findWidget(root, root->getName()) != nullptr);
        // The names the screens look up, found or not.
        for (const char* name : {"root", "Button_1", "Image_1", "", "no such widget"}) {
            if (engine::Widget* found = engine::findWidget(root, name)) {
                FUZZ_CHECK(found->getName() == name);
            }
        }
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(root);
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
        scene->onExit();
        scene->removeAllChildren();
    }
    engine::AutoreleasePool::instance().drain();
    return 0;
}
