/*
 * Keeps one process-wide pointer to the latest constructed Application; destroying an older one
 * leaves it untouched.
 */
#include "engine/Application.h"

namespace engine {

namespace {
Application* gApplication = nullptr;
}  // namespace

Application::Application() {
    gApplication = this;
}

Application::~Application() {
    if (gApplication == this) {
        gApplication = nullptr;
    }
}

Application* Application::getInstance() {
    return gApplication;
}

}  // namespace engine
