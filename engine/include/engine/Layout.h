#pragma once
// Screens from layout files (.csb, our own JSON format: docs/formats/ui-layout.md).
//
// A layout becomes a tree of widgets (engine/Widgets.h) whose root is usually a Panel of the
// design size; the caller adds the root to a layer and finds the widgets it binds by name.
// Reading never throws and never crashes: a file that is missing, no JSON, of another format or
// version, or without a root gives nullptr and one log line; smaller faults (a key of the wrong
// type, an unknown widget type, a missing picture) are logged and the rest of the layout loads.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Services.h"
#include "engine/Widgets.h"

namespace engine {

// A layout file as read: its document, checked for format, version and root. Const and shared
// by every screen built from the file.
class LayoutDefinition;

class LayoutReader {
  public:
    // Deeper widget trees are refused (the layout does not load), so hostile files cannot
    // exhaust the stack.
    static constexpr int kMaxDepth = 64;

    // Reads `fileName` through the search paths. Autoreleased root, or nullptr (logged). The file
    // is read once (again only when it changes on disk); every load builds new widgets.
    static Widget* load(const std::string& fileName);
    // The same from bytes in memory; `sourceName` only names them in log lines.
    static Widget* parse(std::string_view bytes, const std::string& sourceName = "<memory>");

    // The definition load() builds from; nullptr (logged) when the file cannot be read.
    static std::shared_ptr<const LayoutDefinition> definition(const std::string& fileName);
    // A new widget tree from a definition, as load() makes it.
    static Widget* build(const LayoutDefinition& layout, const std::string& sourceName);
};

// The first widget named `name` in the subtree of `root`, `root` included; nullptr when `root`
// is null or has none.
Widget* findWidget(Node* root, const std::string& name);

// The same, of type T; logs one line and gives nullptr when there is none or it is of another
// type, so a screen whose layout lacks a widget can skip it instead of crashing.
template <typename T>
T* findWidgetAs(Node* root, const std::string& name) {
    Widget* widget = findWidget(root, name);
    T* typed = dynamic_cast<T*>(widget);
    if (typed == nullptr) {
        logWith(LogLevel::Warning, "layout", "%s \"%s\" not found in the layout",
                widget == nullptr ? "widget" : "widget of the expected type", name.c_str());
    }
    return typed;
}

}  // namespace engine
