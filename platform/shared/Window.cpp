#include "Window.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "QuietStderr.h"
#include "engine/Services.h"
#include "engine/Stage.h"

namespace front {

namespace {

// Whether OpenGL can run on a graphics device here. Without one, every OpenGL is a software one.
bool hasGraphicsDevice() {
#if defined(__linux__) && !defined(__ANDROID__)
    std::error_code ignored;
    return std::filesystem::exists("/dev/dri", ignored);
#else
    return true;
#endif
}

// Whether the renderer draws with an OpenGL that runs on the processor, by the name the driver
// gives (Mesa's llvmpipe and softpipe, the generic software rasteriser).
bool drawsOnTheProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (std::strncmp(info.name, "opengl", 6) != 0) {
        return false;  // Direct3D, Metal and the like
    }
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software", "software", "swrast"}) {
        if (text.find(soft) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The rectangles of `size` outside `fit`: the bars.
std::vector<SDL_Rect> barsAround(const PictureFit& fit, int width, int height) {
    std::vector<SDL_Rect> bars;
    if (fit.y > 0) {
        bars.push_back({0, 0, width, fit.y});
    }
    if (fit.y + fit.height < height) {
        bars.push_back({0, fit.y + fit.height, width, height - fit.y - fit.height});
    }
    if (fit.x > 0) {
        bars.push_back({0, fit.y, fit.x, fit.height});
    }
    if (fit.x + fit.width < width) {
        bars.push_back({fit.x + fit.width, fit.y, width - fit.x - fit.width, fit.height});
    }
    return bars;
}

}  // namespace

// Stretches the picture (RGBA bytes, rows from the top) over its place in a 32-bit window
// surface of any size, nearest pixel, into the surface's own byte order, and paints the bars
// black. Surfaces of other layouts go through SDL's own scaled blit.
class Window::SurfaceStretch {
  public:
    explicit SurfaceStretch(const front::Image& picture) : picture_(picture) {}
    ~SurfaceStretch() {
        if (wrapped_ != nullptr) {
            SDL_FreeSurface(wrapped_);
        }
    }
    SurfaceStretch(const SurfaceStretch&) = delete;
    SurfaceStretch& operator=(const SurfaceStretch&) = delete;

    // False when SDL could not draw into the surface.
    bool draw(SDL_Surface* surface, const PictureFit& place) {
        for (const SDL_Rect& bar : barsAround(place, surface->w, surface->h)) {
            SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
        }
        const SDL_PixelFormat& f = *surface->format;
        const bool same = f.BytesPerPixel == 4 && f.Rmask == 0x000000FFu &&
                          f.Gmask == 0x0000FF00u && f.Bmask == 0x00FF0000u;
        const bool swapped = f.BytesPerPixel == 4 && f.Rmask == 0x00FF0000u &&
                             f.Gmask == 0x0000FF00u && f.Bmask == 0x000000FFu;
        // The place as it fits in the surface (a window shrunk between the fit and the draw).
        const int width = std::min(place.width, surface->w - place.x);
        const int height = std::min(place.height, surface->h - place.y);
        if (width <= 0 || height <= 0 || place.x < 0 || place.y < 0) {
            return true;
        }
        if (!same && !swapped) {
            return blitBySdl(surface, place);
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            return false;
        }
        fit(place.width, place.height);
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        auto* const out = static_cast<uint8_t*>(surface->pixels) +
                          static_cast<std::ptrdiff_t>(place.y) * surface->pitch + place.x * 4;
        for (int y = 0; y < height; ++y) {
            uint8_t* const row = out + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            if (y > 0 &&
                rows_[static_cast<std::size_t>(y)] == rows_[static_cast<std::size_t>(y) - 1]) {
                std::memcpy(row, row - surface->pitch, rowBytes);  // the same picture row again
                continue;
            }
            const uint8_t* const from = picture_.pixel(0, rows_[static_cast<std::size_t>(y)]);
            if (same) {
                copyRow(row, from, width);
            } else {
                swapRow(row, from, width);
            }
        }
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
        return true;
    }

  private:
    // The picture column and row of every column and row of the place, for the place's size.
    void fit(int width, int height) {
        if (width == width_ && height == height_) {
            return;
        }
        width_ = width;
        height_ = height;
        columns_.resize(static_cast<std::size_t>(width));
        rows_.resize(static_cast<std::size_t>(height));
        for (int x = 0; x < width; ++x) {
            columns_[static_cast<std::size_t>(x)] =
                static_cast<int>(static_cast<int64_t>(x) * picture_.width / width) * 4;
        }
        for (int y = 0; y < height; ++y) {
            rows_[static_cast<std::size_t>(y)] =
                static_cast<int>(static_cast<int64_t>(y) * picture_.height / height);
        }
        oneToOne_ = width == picture_.width;
        scratch_.resize(static_cast<std::size_t>(picture_.width) * 4);
    }

    void copyRow(uint8_t* out, const uint8_t* from, int width) const {
        if (oneToOne_) {
            std::memcpy(out, from, static_cast<std::size_t>(width) * 4);
            return;
        }
        for (int x = 0; x < width; ++x) {
            std::memcpy(out + x * 4, from + columns_[static_cast<std::size_t>(x)], 4);
        }
    }

    // Red and blue trade places: a word's lowest and third byte. The picture row is turned once
    // (a loop the compiler turns into vector code), then spread over the surface row.
    static uint32_t swapped(uint32_t p) {
        return (p & 0xFF00FF00u) | ((p & 0x000000FFu) << 16) | ((p >> 16) & 0x000000FFu);
    }
    void swapRow(uint8_t* out, const uint8_t* from, int width) {
        uint8_t* const turned = oneToOne_ ? out : scratch_.data();
        const int count = oneToOne_ ? width : picture_.width;
        for (int x = 0; x < count; ++x) {
            uint32_t p;
            std::memcpy(&p, from + x * 4, 4);
            p = swapped(p);
            std::memcpy(turned + x * 4, &p, 4);
        }
        if (!oneToOne_) {
            copyRow(out, turned, width);
        }
    }

    bool blitBySdl(SDL_Surface* surface, const PictureFit& place) {
        if (wrapped_ == nullptr) {
            // The picture's storage stays where it is for the renderer's lifetime.
            wrapped_ = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint8_t*>(picture_.rgba.data()), picture_.width, picture_.height, 32,
                picture_.width * 4, SDL_PIXELFORMAT_RGBA32);
            if (wrapped_ == nullptr) {
                return false;
            }
        }
        SDL_Rect to{place.x, place.y, place.width, place.height};
        return SDL_BlitScaled(wrapped_, nullptr, surface, &to) == 0;
    }

    const front::Image& picture_;
    SDL_Surface* wrapped_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool oneToOne_ = false;
    std::vector<int> columns_;  // byte offsets into a picture row
    std::vector<int> rows_;
    std::vector<uint8_t> scratch_;  // a picture row in the surface's byte order
};

Window::Window(const front::Image& picture, const WindowOptions& options)
    : picture_(picture), options_(options), stretch_(std::make_unique<SurfaceStretch>(picture)) {}

Window::~Window() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    if (started_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    }
}

std::unique_ptr<Window> Window::open(const front::Image& picture, const WindowOptions& options,
                                     std::string& error) {
    std::unique_ptr<Window> window(new Window(picture, options));
    if (!window->create(error)) {
        return nullptr;
    }
    return window;
}

bool Window::create(std::string& error) {
    {
        // The video library's own lines about a missing display: the caller says it in one.
        const QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("no window can be opened here: ") + SDL_GetError();
            return false;
        }
    }
    started_ = true;
    // Controllers are a bonus: the game plays without them.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        engine::logWith(engine::LogLevel::Info, "input", "no game controllers: %s", SDL_GetError());
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullScreen) {
        SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    window_ = SDL_CreateWindow(options_.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, options_.width), std::max(1, options_.height), flags);
    if (window_ == nullptr) {
        error = std::string("no window can be opened here: ") + SDL_GetError();
        return false;
    }
    // A render driver named in SDL's own setting is taken as asked for.
    const bool driverAsked = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (driverAsked || hasGraphicsDevice()) {
        openRenderer(driverAsked);
    }
    if (renderer_ == nullptr) {
        // Left to itself SDL would back the surface with an OpenGL texture again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(window_) == nullptr) {
            error = std::string("the window can show nothing: ") + SDL_GetError();
            return false;
        }
    }
    input_.openControllers();
    refit();
    due_ = SDL_GetPerformanceCounter();
    return true;
}

// A renderer that stretches the picture as a texture, unless it would draw on the processor
// (then nothing is kept and the window's surface is used) or `asked` insists on it.
void Window::openRenderer(bool asked) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr && asked) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer_ != nullptr && !asked && drawsOnTheProcessor(renderer_)) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        return;
    }
    if (renderer_ == nullptr) {
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                 picture_.width, picture_.height);
    if (texture_ == nullptr) {
        engine::logWith(engine::LogLevel::Warning, "window",
                        "no texture for the window (%s); drawing into it directly", SDL_GetError());
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
}

void Window::refit() {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // What is drawn may have more pixels than the window has points (a high-density screen).
    int drawW = w;
    int drawH = h;
    if (renderer_ != nullptr) {
        SDL_GetRendererOutputSize(renderer_, &drawW, &drawH);
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
        drawW = surface->w;
        drawH = surface->h;
    }
    const auto fitOf = [this](int width, int height) {
        return options_.fullScreen
                   ? PictureFit::stretched(width, height)
                   : PictureFit::shapeKept(width, height, picture_.width, picture_.height);
    };
    drawFit_ = fitOf(drawW, drawH);
    input_.setFit(fitOf(w, h), w, h);
    if (engine::View* view = engine::Stage::instance().view()) {
        view->setFrameSize(engine::Size(static_cast<float>(w), static_cast<float>(h)));
    }
}

bool Window::pollInput(FrameGame& game) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
        switch (input_.handle(ev, game)) {
            case SdlInput::Outcome::Quit:
                return false;
            case SdlInput::Outcome::Terminating:
                // What a phone saves on its way out; the front end flushes the store after.
                game.changeLifecycle(InputEvent::Kind::Background);
                terminated_ = true;
                return false;
            case SdlInput::Outcome::LowMemory:
                if (onLowMemory) {
                    onLowMemory();
                }
                break;
            case SdlInput::Outcome::Resized:
                refit();
                break;
            case SdlInput::Outcome::ScreenshotAsked:
                screenshotAsked_ = true;
                break;
            case SdlInput::Outcome::None:
                break;
        }
    }
    return true;
}

void Window::afterTick(FrameGame& game) {
    input_.afterFrame(game);
}

bool Window::takeScreenshotRequest() {
    const bool asked = screenshotAsked_;
    screenshotAsked_ = false;
    return asked;
}

void Window::present(bool inBackground) {
    if (!inBackground) {
        if (renderer_ != nullptr) {
            SDL_UpdateTexture(texture_, nullptr, picture_.rgba.data(), picture_.width * 4);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            const SDL_Rect to{drawFit_.x, drawFit_.y, drawFit_.width, drawFit_.height};
            SDL_RenderCopy(renderer_, texture_, nullptr, &to);
            SDL_RenderPresent(renderer_);
        } else {
            // Valid until the window's size changes; SDL hands out the new one then.
            SDL_Surface* surface = SDL_GetWindowSurface(window_);
            if ((surface == nullptr || !stretch_->draw(surface, drawFit_) ||
                 SDL_UpdateWindowSurface(window_) != 0) &&
                !surfaceFailed_) {
                surfaceFailed_ = true;
                engine::logWith(engine::LogLevel::Error, "window",
                                "the window's picture was not shown: %s", SDL_GetError());
            }
        }
    }
    paceFrame();
}

void Window::paceFrame() {
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t perFrame = frequency / static_cast<uint64_t>(std::max(1, options_.fps));
    due_ += perFrame;
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now < due_) {
        SDL_Delay(static_cast<Uint32>((due_ - now) * 1000 / frequency));
    } else if (now - due_ > perFrame * 5) {
        due_ = now;  // far behind (a debugger, a slow machine): do not race to catch up
    }
}

}  // namespace front
