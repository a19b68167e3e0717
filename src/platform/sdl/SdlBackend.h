#pragma once
#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/sdl/SdlAudioDevice.h"
#include "platform/sdl/SdlFonts.h"
#include "platform/sdl/SdlRenderer.h"

struct SdlBackendOptions {
    int width = 540;   // window size in screen points; the drawable may be larger (high DPI)
    int height = 960;
    std::string title = "Shopfront";
    std::string assetsDir;  // empty: the application's assets folder at first use
    bool vsync = true;
    bool software = false;  // the software renderer (screenshot tests)
    bool hidden = false;
    bool audio = true;
    bool resizable = true;
};

// The real game's front end: an SDL window, its renderer, touch, mouse and keys, SDL_mixer sound
// and SDL_ttf text.
class SdlBackend : public IBackend {
public:
    explicit SdlBackend(SdlBackendOptions options = {});
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // False (with a log line) when no window could be made.
    bool ok() const { return renderer_ != nullptr; }

    InputFrame PollInput() override;
    void Render(Scene& scene) override;
    IAudioDevice& audio() override { return audio_; }
    const IFontMetrics* fontMetrics() override { return fonts_.ready() ? &fonts_ : nullptr; }

    // While the app is in the background (or the window minimised) the game is not run: this
    // waits for events until it comes back, or a quit.
    bool suspended() const { return suspended_; }
    void WaitWhileSuspended();

    // The next Render keeps a copy of the frame; SaveLastFrame writes it as PNG.
    void CaptureNextFrame() { captureNext_ = true; }
    bool hasCapture() const { return !capture_.empty(); }
    bool SaveLastFrame(const std::string& path) const;
    // RGBA of the captured frame at pixel (x, y), top-left origin.
    bool CapturedPixel(int x, int y, uint8_t rgba[4]) const;
    int captureWidth() const { return captureW_; }
    int captureHeight() const { return captureH_; }

    // Frame-time readout in the top-left corner.
    bool showFrameTime = false;
    void SetFrameTime(float seconds) { frameTime_ = seconds; }

    int drawCalls() const { return renderer2d_ ? renderer2d_->drawCalls() : 0; }
    SdlRenderer* drawer() { return renderer2d_.get(); }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // Pixels per window point (2 on a typical high-DPI screen).
    float pixelRatio() const;

private:
    struct Finger {
        int id;
        Vector2 position, last;
        bool began = false, moved = false, ended = false;
    };
    void HandleEvent(const SDL_Event& e);
    void UpdateScreenSize();
    Vector2 WindowToScreen(float x, float y) const;
    std::string AssetsDir() const;
    void SetSuspended(bool on);

    SdlBackendOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SdlFonts fonts_;
    SdlAudioDevice audio_;
    std::unique_ptr<SdlRenderer> renderer2d_;
    DrawList drawList_;
    bool fontsTried_ = false;

    // Input gathered since the last poll.
    InputFrame pending_;
    bool mouseHeld_[3] = {false, false, false};
    Vector2 mouse_;
    std::map<SDL_FingerID, Finger> fingers_;
    bool upHeld_ = false, downHeld_ = false;
    bool touchLast_ = false;  // the last pointer input was a finger, not a mouse
    bool textInputOn_ = false;
    bool suspended_ = false;
    bool minimized_ = false;
    float frameTime_ = 0;

    bool captureNext_ = false;
    std::vector<uint8_t> capture_;
    int captureW_ = 0, captureH_ = 0;
    void LogLaunchTime();
    bool presented_ = false;
};
