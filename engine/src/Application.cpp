#include "engine/Application.h"

namespace engine {

namespace {
Application* gApplication = nullptr;
GLContextAttrs gAttrs;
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
void Application::setGLContextAttrs(const GLContextAttrs& attrs) {
    gAttrs = attrs;
}
GLContextAttrs Application::getGLContextAttrs() {
    return gAttrs;
}

}  // namespace engine
