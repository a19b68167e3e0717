/*
 * Runs the game's window on SDL: it turns events into input frames, draws scenes and presents
 * them. HandleEvent gathers input into a pending frame and some longer-lived state, and PollInput
 * hands that over once per frame. Render builds a draw list, draws it, adds the optional readout,
 * takes a requested capture and presents. While the app is suspended, WaitWhileSuspended pumps the
 * events instead of PollInput. Pointer positions are converted to drawable pixels with the origin
 * at the bottom-left, using the size that UpdateScreenSize last stored in Screen.
 */
#include "platform/sdl/SdlBackend.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Screen.h"
#include "platform/UI.h"
#include "platform/sdl/SdlAssetReader.h"

// Hints come before SDL_Init and the window, since several are read only when those are created. A
// failure returns early with renderer_ still null, which is what ok() reports and the drawing
// methods test.
SdlBackend::SdlBackend(SdlBackendOptions options) : options_(std::move(options)) {
    // Must come before the fonts and sounds are opened, because both load their files through the
    // shared asset reader.
    SdlAssetReader::Install();
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Touch reaches us as finger events only; mice stay mice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The Back button then arrives as a key event, which MapKey turns into Escape, instead of
    // leaving the app.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (options_.software) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        // Replaces the linear setting made above; textures pick up the scale quality when they are
        // created.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // Present straight to the window, not through a GL texture of it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Debug::LogError(std::string("SDL could not start: ") + SDL_GetError());
        return;
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (options_.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, options_.width), std::max(1, options_.height), flags);
    if (!window_) {
        Debug::LogError(std::string("No window: ") + SDL_GetError());
        return;
    }
    Uint32 rflags = options_.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    if (options_.vsync && !options_.software) rflags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window_, -1, rflags);
    // An accelerated renderer may be unavailable, so a software one is tried, without vsync,
    // before giving up.
    if (!renderer_ && !options_.software) {
        Debug::LogWarning(std::string("No accelerated renderer, using software: ") + SDL_GetError());
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        Debug::LogError(std::string("No renderer: ") + SDL_GetError());
        return;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) Debug::Log(std::string("Renderer: ") + info.name);
    IMG_Init(IMG_INIT_PNG);
    // SDL turns text entry on by default on desktops; it is on only while an input field has focus.
    SDL_StopTextInput();
#if defined(__ANDROID__) || defined(__IPHONEOS__)
    Input::touchSupported = true;
#endif

    fonts_.Open(AssetsDir());
    fontsTried_ = true;
    renderer2d_ = std::make_unique<SdlRenderer>(renderer_, fonts_);
    if (options_.audio) {
        // Sound is started apart from video, so a machine without audio still gets its window.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio_.Open(AssetsDir());
        else Debug::LogWarning(std::string("No sound: ") + SDL_GetError());
    }
    UpdateScreenSize();
}

// The order matters: the drawer goes while the SDL renderer it uses is alive. Audio and fonts are
// closed by hand because member destructors run only after this body, when TTF_Quit and SDL_Quit
// have already been called.
SdlBackend::~SdlBackend() {
    renderer2d_.reset();
    audio_.Close();
    fonts_.Close();
    if (TTF_WasInit()) TTF_Quit();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (textInputOn_) SDL_StopTextInput();
    IMG_Quit();
    SDL_Quit();
}

// An explicit option wins, then the application's path, then the runtime default. It is worked out
// on each call, so a path set later is picked up.
std::string SdlBackend::AssetsDir() const {
    if (!options_.assetsDir.empty()) return options_.assetsDir;
    if (!Application::assetsPath().empty()) return Application::assetsPath();
    return Runtime::DefaultAssetsDir();
}

// A 540-point window with a drawable 1080 pixels wide gives 2. Without a window or renderer the
// answer is 1.
float SdlBackend::pixelRatio() const {
    if (!window_ || !renderer_) return 1.f;
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    return ww > 0 ? static_cast<float>(pw) / ww : 1.f;
}

void SdlBackend::UpdateScreenSize() {
    if (!renderer_) return;
    int w = 0, h = 0;
    // A failed or zero size is ignored, so Screen keeps the last usable one.
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) {
        Screen::width = w;
        Screen::height = h;
    }
    float ddpi = 0;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // A display index below 0 means the lookup failed, and display 0 is asked instead. If no DPI
    // is known, 96 per point is assumed, so a pixel ratio of 2 gives 192.
    if (SDL_GetDisplayDPI(display < 0 ? 0 : display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen::dpi = ddpi;
    else Screen::dpi = 96.f * pixelRatio();
}

// Window points (top-left origin) to drawable pixels with the origin at the bottom-left.
Vector2 SdlBackend::WindowToScreen(float x, float y) const {
    // With a 540x960 window and a 1080x1920 drawable, the point (100, 200) becomes (200, 1520):
    // both are doubled, then y is taken from the height.
    int ww = 1, wh = 1;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(Screen::width) / ww : 1.f;
    float sy = wh > 0 ? static_cast<float>(Screen::height) / wh : 1.f;
    return {x * sx, Screen::height - y * sy};
}

void SdlBackend::SetSuspended(bool on) {
    // Entering the background can bring two events, will-enter and did-enter. The second stops
    // here, so the change is flagged and logged once.
    if (on == suspended_) return;
    suspended_ = on;
    if (on) pending_.backgrounded = true;
    else pending_.foregrounded = true;
    audio_.SetSuspended(on);
    Application::isFocused = !on;
    Debug::Log(on ? "App in the background: paused" : "App back in the foreground");
}

// Gives the index into the three-element button arrays. SDL numbers the middle button before the
// right one, so its values cannot simply be shifted down; -1 means the button is ignored.
static int MouseButtonIndex(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// On false, out is left untouched, so the result has to be tested before the key is used.
static bool MapKey(SDL_Keycode k, KeyCode& out) {
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: out = KeyCode::Escape; return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: out = KeyCode::Return; return true;
        case SDLK_BACKSPACE: out = KeyCode::Backspace; return true;
        case SDLK_UP: out = KeyCode::UpArrow; return true;
        case SDLK_DOWN: out = KeyCode::DownArrow; return true;
        case SDLK_LEFT: out = KeyCode::LeftArrow; return true;
        case SDLK_RIGHT: out = KeyCode::RightArrow; return true;
        case SDLK_SPACE: out = KeyCode::Space; return true;
        case SDLK_F1: out = KeyCode::F1; return true;
        case SDLK_F2: out = KeyCode::F2; return true;
        case SDLK_F3: out = KeyCode::F3; return true;
        default: return false;
    }
}

// Called from both PollInput and WaitWhileSuspended. Most input is only recorded for the next
// frame, but suspension, focus and dropped textures take effect at once.
void SdlBackend::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            pending_.quitRequested = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            SetSuspended(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetSuspended(false);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                minimized_ = true;
                SetSuspended(true);
            } else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
                // Shown and restored events also come without a minimise before them, so they lift
                // a suspension only if one was seen.
                if (minimized_) {
                    minimized_ = false;
                    SetSuspended(false);
                }
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                Application::isFocused = true;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                Application::isFocused = false;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            Debug::LogWarning("Render device reset: reloading textures");
            if (renderer2d_) renderer2d_->DropTextures();
            break;
        case SDL_MOUSEMOTION:
            // Skips mouse events that SDL makes up from touches; otherwise one tap would count as
            // both a finger and a click.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            touchLast_ = false;
            mouse_ = WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            touchLast_ = false;
            int b = MouseButtonIndex(e.button.button);
            mouse_ = WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (b < 0) break;
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                // Presses and releases are stored apart from the held state. A click that starts
                // and ends between two polls still reports both, though the button then reads as
                // not held.
                pending_.mouseDown[b] = true;
                mouseHeld_[b] = true;
            } else {
                pending_.mouseUp[b] = true;
                mouseHeld_[b] = false;
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // A flipped wheel reports reversed values, so they are turned back: -1 becomes 1.
            // Several wheel events before a poll add up.
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
            pending_.scrollDelta += Vector2{e.wheel.preciseX, e.wheel.preciseY} * dir;
            break;
        }
        case SDL_FINGERDOWN: {
            touchLast_ = true;
            // Finger numbers are the lowest free ones, as phones hand them out.
            int id = 0;
            // Starts again after each clash, because the map is not ordered by these numbers. With
            // 0 and 2 in use, 0 is taken, then 1 matches nothing and is chosen. A lifted finger
            // keeps its number until PollInput has reported it.
            for (bool taken = true; taken; ) {
                taken = false;
                for (auto& [k, f] : fingers_)
                    if (f.id == id) { taken = true; ++id; break; }
            }
            Finger f{id, {}, {}};
            // SDL gives finger positions as 0 to 1 from the top-left. On a 1080x1920 drawable,
            // (0.5, 0.25) becomes (540, 1440).
            f.position = f.last = {e.tfinger.x * Screen::width, (1.f - e.tfinger.y) * Screen::height};
            f.began = true;
            fingers_[e.tfinger.fingerId] = f;
            break;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            // A finger can be unknown here, for instance after WaitWhileSuspended cleared the map;
            // its later events are ignored.
            if (it == fingers_.end()) break;
            it->second.position = {e.tfinger.x * Screen::width, (1.f - e.tfinger.y) * Screen::height};
            // A lift only marks the finger. PollInput removes it after reporting it as ended.
            if (e.type == SDL_FINGERUP) it->second.ended = true;
            else it->second.moved = true;
            break;
        }
        case SDL_KEYUP:
            if (e.key.keysym.sym == SDLK_UP) upHeld_ = false;
            if (e.key.keysym.sym == SDLK_DOWN) downHeld_ = false;
            break;
        case SDL_KEYDOWN: {
            if (e.key.keysym.sym == SDLK_UP) upHeld_ = true;
            if (e.key.keysym.sym == SDLK_DOWN) downHeld_ = true;
            KeyCode k;
            bool repeatable = e.key.keysym.sym == SDLK_BACKSPACE;
            // Key repeat passes only for Backspace, so holding it keeps deleting while a held
            // Escape counts once.
            if ((e.key.repeat == 0 || repeatable) && MapKey(e.key.keysym.sym, k)) pending_.keysDown.push_back(k);
            break;
        }
        case SDL_TEXTINPUT:
            pending_.textInput += e.text.text;
            break;
        default:
            break;
    }
}

InputFrame SdlBackend::PollInput() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    UpdateScreenSize();

    // The pending frame is replaced by a fresh one, so each press, key and piece of text is
    // delivered once. Held buttons live outside it, since they must last across frames.
    InputFrame f = std::move(pending_);
    pending_ = InputFrame{};
    // A phone has no mouse: while the fingers are what is used, the game follows them (the shop
    // pans under a finger) and not a mouse pointer that does not move.
    f.mousePresent = !touchLast_;
    f.mousePosition = mouse_;
    for (int b = 0; b < 3; ++b) f.mouseHeld[b] = mouseHeld_[b];

    for (auto it = fingers_.begin(); it != fingers_.end();) {
        Finger& fg = it->second;
        Touch t;
        t.fingerId = fg.id;
        t.position = fg.position;
        // Measured from the last poll, so several motions merge: moves from 100 to 110 and then
        // 125 give a single delta of 25.
        t.deltaPosition = fg.position - fg.last;
        bool remove = false;
        // The order of these tests sets the priority. A finger that moved and lifted since the
        // last poll is reported as Ended, with its final position and delta.
        if (fg.began) {
            t.phase = TouchPhase::Began;
            t.deltaPosition = {0, 0};
            fg.began = false;  // a lift in the same frame is reported next frame
        } else if (fg.ended) {
            t.phase = TouchPhase::Ended;
            remove = true;
        } else if (fg.moved) {
            t.phase = TouchPhase::Moved;
        } else {
            t.phase = TouchPhase::Stationary;
        }
        fg.moved = false;
        fg.last = fg.position;
        f.touches.push_back(t);
        // erase returns the next element, which keeps the loop valid while fingers are removed.
        it = remove ? fingers_.erase(it) : std::next(it);
    }
    // The map is ordered by SDL's own finger ids, which need not follow the small numbers given
    // out here.
    std::sort(f.touches.begin(), f.touches.end(), [](const Touch& a, const Touch& b) { return a.fingerId < b.fingerId; });

    // Up and Down held together cancel to 0.
    f.verticalAxis = (upHeld_ ? 1.f : 0.f) - (downHeld_ ? 1.f : 0.f);

    bool wantText = InputField::focused != nullptr;
    // SDL is told only when the wish changes, not on every frame.
    if (wantText != textInputOn_) {
        if (wantText) SDL_StartTextInput();
        else SDL_StopTextInput();
        textInputOn_ = wantText;
    }
    return f;
}

// Returns at once when not suspended, but still clears held input, so it should be called only
// around a suspension.
void SdlBackend::WaitWhileSuspended() {
    SDL_Event e;
    // Sleeps until an event comes, at most 250 ms at a time. A quit ends the wait with the app
    // still marked suspended, and stays pending for the next PollInput.
    while (suspended_ && !pending_.quitRequested) {
        if (SDL_WaitEventTimeout(&e, 250)) HandleEvent(e);
    }
    // Fingers that were down when the app left are gone.
    fingers_.clear();
    // A release that happened while the app was away may never arrive, and the button or key would
    // stay held.
    for (bool& h : mouseHeld_) h = false;
    upHeld_ = downHeld_ = false;
}

void SdlBackend::Render(Scene& scene) {
    if (!renderer_) return;
    UpdateScreenSize();
    DrawList& list = drawList_;  // kept: its commands' storage is reused from frame to frame
    DrawList::Build(scene, fonts_, Screen::width, Screen::height, list);
    const SDL_Color bg = SdlRenderer::Background(list.clearColor);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(renderer_);
    // Compared in place: handing over a copy every frame would allocate.
    const std::string& assets = !options_.assetsDir.empty() ? options_.assetsDir : Application::assetsPath();
    // A known path is compared with the drawer's on each frame, so a change takes effect. With no
    // path set, the default is looked up only while the drawer has none.
    if (!assets.empty() ? renderer2d_->assetsDir() != assets : renderer2d_->assetsDir().empty()) renderer2d_->SetAssetsDir(AssetsDir());
    renderer2d_->Draw(list);

    if (showFrameTime && fonts_.ready()) {
        char buf[64];
        // The game's own readout shows the frame time at the top; this one adds what the
        // renderer did, down at the bottom so the two never cover each other.
        std::snprintf(buf, sizeof buf, "%d draw calls  %.1f ms CPU", renderer2d_->drawCalls(), frameTime_ * 1000.f);
        // One sixtieth of the height, but at least 12: a height of 1920 gives 32.
        int px = std::max(12, Screen::height / 60);
        if (SDL_Surface* s = fonts_.Render(buf, px, false)) {
            if (SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s)) {
                int outW = 0, outH = 0;
                SDL_GetRendererOutputSize(renderer_, &outW, &outH);
                // With a height of 1920 and text 38 high, top is 1874 and the 42-high box ends at
                // 1916, four pixels above the edge.
                int top = std::max(4, outH - s->h - 8);
                SDL_Rect bg{4, top, s->w + 8, s->h + 4}, dst{8, top + 2, s->w, s->h};
                SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 160);
                SDL_RenderFillRect(renderer_, &bg);
                // The text is rendered white, so this tint becomes its colour.
                SDL_SetTextureColorMod(t, 255, 255, 120);
                SDL_RenderCopy(renderer_, t, nullptr, &dst);
                SDL_DestroyTexture(t);
            }
            SDL_FreeSurface(s);
        }
    }

    // Pixels must be read before presenting, as the back buffer's contents are not dependable
    // afterwards. The readout, if shown, is part of the capture.
    if (captureNext_) {
        captureNext_ = false;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        capture_.assign(static_cast<size_t>(w) * h * 4, 0);
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, capture_.data(), w * 4) == 0) {
            captureW_ = w;
            captureH_ = h;
            for (size_t i = 3; i < capture_.size(); i += 4) capture_[i] = 255;  // the window is opaque
        } else {
            Debug::LogError(std::string("Could not read the frame: ") + SDL_GetError());
            // An empty buffer is how the other methods know there is no capture, so a failed read
            // leaves none behind.
            capture_.clear();
        }
    }
    SDL_RenderPresent(renderer_);
    // Measured once, after the first present call has returned.
    if (!presented_) {
        presented_ = true;
        LogLaunchTime();
    }
}

// A launcher that sets SHOPFRONT_LAUNCH_US to the wall clock (microseconds since the epoch) right
// before it starts the game gets the time from exec to the first shown frame in the log.
void SdlBackend::LogLaunchTime() {
    const char* env = std::getenv("SHOPFRONT_LAUNCH_US");
    if (!env || !*env) return;
    char* end = nullptr;
    long long launched = std::strtoll(env, &end, 10);
    // The whole text must be one positive decimal number: for 123abc, end stops at the a and the
    // value is refused.
    if (!end || *end || launched <= 0) {
        Debug::LogWarning("SHOPFRONT_LAUNCH_US is not a time in microseconds; no launch time measured");
        return;
    }
    timespec now{};
    // The launcher's time is wall-clock time, so the same clock is needed here; a monotonic clock
    // counts from another start.
    clock_gettime(CLOCK_REALTIME, &now);
    long long nowUs = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    char b[96];
    std::snprintf(b, sizeof b, "First frame presented %.1f ms after launch", static_cast<double>(nowUs - launched) / 1000.0);
    Debug::Log(b);
}

bool SdlBackend::CapturedPixel(int x, int y, uint8_t rgba[4]) const {
    if (capture_.empty() || x < 0 || y < 0 || x >= captureW_ || y >= captureH_) return false;
    // Rows are packed without padding: at width 540, pixel (10, 2) starts at byte (2 * 540 + 10) *
    // 4 = 4360. The cast makes the product size_t rather than int.
    std::memcpy(rgba, &capture_[(static_cast<size_t>(y) * captureW_ + x) * 4], 4);
    return true;
}

bool SdlBackend::SaveLastFrame(const std::string& path) const {
    if (capture_.empty()) {
        Debug::LogError("No frame captured to save as " + path);
        return false;
    }
    // The surface borrows the capture's memory without copying it, so freeing the surface leaves
    // the pixels in place.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(capture_.data()), captureW_, captureH_, 32,
                                                        captureW_ * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Debug::LogError("Could not write the screenshot " + path + ": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}
