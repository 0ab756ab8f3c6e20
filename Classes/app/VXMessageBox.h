#pragma once
// The modal backdrop: a full-screen layer that darkens what lies under it and claims every
// touch that reaches it. The caller adds its dialog (pictures, labels, buttons) as children,
// which are drawn above the backdrop and so are asked for touches first, and removes the box
// to close the dialog.

#include "engine/Node.h"

class VXMessageBox : public engine::Layer {
  public:
    // Every caller passes 0; the kind has no effect.
    static VXMessageBox* create(int kind);

    using engine::Layer::init;
    // Adds the black backdrop (alpha 160) and the swallowing touch listener.
    bool init(int kind);

    VXMessageBox() = default;
};
