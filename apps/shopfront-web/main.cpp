// The browser game: the game scenes in the page's canvas, one frame per browser frame.
// The page (web/shell) mounts the save folder from IndexedDB before this starts, holds the lock
// that keeps a second tab from playing, and calls the exports below when it is hidden or shown,
// or when the phone's Back is pressed.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/RemoteConfig.h"
#include "platform/Runtime.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/web/FetchHttpClient.h"
#include "scene/Scenes.h"
#include "services/AnalyticsClient.h"
#include "services/InHouseAdNetwork.h"
#include "services/ServiceSettings.h"
#include "sim/SceneProbe.h"
#include "platform/SceneManager.h"
#include "platform/Screen.h"
#include "platform/UI.h"

extern "C" void shopfront_js_written(const char* path);
extern "C" void shopfront_js_open_url(const char* url);
extern "C" void shopfront_js_first_frame();
extern "C" void shopfront_js_text_input(int on);

namespace {
constexpr const char* kDataDir = "/data";  // mounted from IndexedDB by the page
constexpr const char* kAssetsDir = "/assets";

class WebApplicationHost : public IApplicationHost {
public:
    // A new tab, so the game stays where it is.
    void OpenURL(const std::string& url) override { shopfront_js_open_url(url.c_str()); }
    void Quit() override {}
};

struct WebGame {
    std::unique_ptr<SdlBackend> backend;
    std::unique_ptr<Runtime> runtime;
    FetchHttpClient* fetch = nullptr;
    double last = 0;
    bool hidden = false;
    bool drawn = false;
    bool textInput = false;
    double frameMs = 0;  // main-thread time in frames since the last read (benchmark)
    long frames = 0;
};
WebGame* g_game = nullptr;  // lives as long as the page

void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void PushAppEvent(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

void Frame(void*) {
    WebGame& g = *g_game;
    double now = emscripten_get_now();
    float dt = static_cast<float>((now - g.last) / 1000.0);
    g.last = now;
    g.runtime->Frame(dt);
    double spent = emscripten_get_now() - now;
    g.backend->SetFrameTime(static_cast<float>(spent / 1000.0));
    g.frameMs += spent;
    ++g.frames;
    // A phone shows its keyboard only for a page's own text box: the page puts one under the
    // finger while the game's input field has focus.
    if (bool on = SDL_IsTextInputActive() == SDL_TRUE; on != g.textInput) {
        g.textInput = on;
        shopfront_js_text_input(on ? 1 : 0);
    }
    if (!g.drawn) {
        g.drawn = true;
        shopfront_js_first_frame();
    }
}
}  // namespace

extern "C" {
// The page was hidden (visibilitychange, pagehide) or shown again. Hidden: the game pauses and
// saves now, inside the page's event, because a hidden page may get no further frames.
EMSCRIPTEN_KEEPALIVE void shopfront_set_hidden(int hidden) {
    if (!g_game || g_game->hidden == (hidden != 0)) return;
    g_game->hidden = hidden != 0;
    PushAppEvent(hidden ? SDL_APP_WILLENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND);
    if (hidden) {
        g_game->runtime->Frame(0);
        g_game->runtime->diskWriter().Flush();
    }
    g_game->last = emscripten_get_now();  // the time away is not game time
}

// The phone's Back (the page's history): the same as Escape on the desktop.
EMSCRIPTEN_KEEPALIVE void shopfront_back() { PushKey(SDLK_AC_BACK); }

// Text typed on the phone's keyboard (the page's text box); Backspace and Enter arrive as keys.
EMSCRIPTEN_KEEPALIVE void shopfront_type(const char* text) {
    if (!text) return;
    std::string t = text;
    for (size_t at = 0; at < t.size();) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // Whole UTF-8 characters, as many as fit in one event.
        size_t n = 0;
        while (at + n < t.size()) {
            size_t len = 1;
            unsigned char c = static_cast<unsigned char>(t[at + n]);
            if (c >= 0xF0) len = 4;
            else if (c >= 0xE0) len = 3;
            else if (c >= 0xC0) len = 2;
            if (n + len >= sizeof e.text.text) break;
            n += len;
        }
        if (n == 0) break;
        std::memcpy(e.text.text, t.data() + at, std::min(n, t.size() - at));
        SDL_PushEvent(&e);
        at += n;
    }
}

EMSCRIPTEN_KEEPALIVE void shopfront_key(int which) { PushKey(which == 1 ? SDLK_RETURN : SDLK_BACKSPACE); }

// Test hooks: where an object is on the canvas (0..1 from the top-left), and what it shows.
EMSCRIPTEN_KEEPALIVE int shopfront_point_of(const char* path, float* out) {
    Scene* scene = SceneManager::active();
    GameObject* o = scene ? scene->Find(path) : nullptr;
    if (!o || !o->activeInHierarchy() || Screen::width <= 0 || Screen::height <= 0) return 0;
    EventSystem::LayoutAll(*scene);
    Vector2 p;
    if (!HeadlessBackend::ScreenPointOf(o, p)) return 0;
    out[0] = p.x / Screen::width;
    out[1] = 1.f - p.y / Screen::height;
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* shopfront_text_of(const char* path) {
    static std::string text;
    text = SceneProbe::TextOf(path);
    return text.c_str();
}

// Mean main-thread milliseconds per frame since the last call (0 frames: -1).
EMSCRIPTEN_KEEPALIVE double shopfront_frame_ms() {
    if (!g_game || g_game->frames == 0) return -1;
    double mean = g_game->frameMs / g_game->frames;
    g_game->frameMs = 0;
    g_game->frames = 0;
    return mean;
}

// The main camera: x, y and the half height it shows (pinch and drag tests).
EMSCRIPTEN_KEEPALIVE int shopfront_camera(float* out) {
    if (!Camera::main) return 0;
    Vector3 p = Camera::main->transform().position();
    out[0] = p.x;
    out[1] = p.y;
    out[2] = Camera::main->orthographicSize;
    return 1;
}

EMSCRIPTEN_KEEPALIVE int shopfront_shown(const char* path) { return SceneProbe::Shown(path) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const char* shopfront_buttons() {
    static std::string list;
    list.clear();
    for (const std::string& p : SceneProbe::ShownButtons()) list += p + "\n";
    return list.c_str();
}
}

int main(int argc, char** argv) {
    ServiceSettings services = LoadServiceSettings(argc, argv, kAssetsDir);
    ServiceSettings::SetCurrent(services);

    double cssW = 412, cssH = 915;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    SdlBackendOptions bo;
    bo.width = std::max(64, static_cast<int>(cssW));
    bo.height = std::max(64, static_cast<int>(cssH));
    bo.assetsDir = kAssetsDir;
    bo.vsync = true;
    g_game = new WebGame;
    g_game->backend = std::make_unique<SdlBackend>(bo);
    if (!g_game->backend->ok()) return 1;
    g_game->backend->showFrameTime = services.showFps;

    RegisterGameScenes();
    RuntimeOptions ro;
    ro.dataDir = kDataDir;
    ro.assetsDir = kAssetsDir;
    // Writes are whole files in memory, done at once; the page copies them to IndexedDB.
    ro.writerMode = DiskWriter::Mode::Immediate;
    g_game->runtime = std::make_unique<Runtime>(*g_game->backend, ro);
    Runtime& rt = *g_game->runtime;
    auto fetch = std::make_unique<FetchHttpClient>();
    g_game->fetch = fetch.get();
    rt.http = std::move(fetch);
    rt.ads = std::make_unique<InHouseAdNetwork>();
    rt.remoteConfig = MakeRemoteConfig(services, kDataDir);
    rt.analytics = MakeAnalytics(services, kDataDir);
    if (auto* client = dynamic_cast<AnalyticsClient*>(rt.analytics.get())) {
        // Batches go out through fetch, without a thread.
        client->asyncSender = [](const std::string& url, const std::string& body, long connectMs, long totalMs,
                                 std::function<void(bool)> done) {
            HttpOptions o;
            o.connectTimeoutMs = connectMs;
            o.totalTimeoutMs = totalMs;
            if (!g_game || !g_game->fetch) return done(false);
            g_game->fetch->PostJson(url, body, o, [done = std::move(done)](HttpResponse r) { done(r.ok); });
        };
    }
    rt.appHost = std::make_unique<WebApplicationHost>();
    rt.diskWriter().OnDurable([](const std::string& path, const std::string&) { shopfront_js_written(path.c_str()); });
    if (!rt.Start()) return 1;
    g_game->last = emscripten_get_now();
    // The browser calls Frame once per display frame; main returns and the game lives on.
    emscripten_set_main_loop_arg(Frame, nullptr, 0, false);
    return 0;
}
