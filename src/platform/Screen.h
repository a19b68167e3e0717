#pragma once

// Size of the drawable area in pixels, set by the backend every frame (bottom-left origin for
// all screen coordinates). `dpi` is the display density, 160 meaning one pixel per dp.
struct Screen {
    static inline int width = 1080;
    static inline int height = 1920;
    static inline float dpi = 160.f;
    static inline bool sleepTimeoutNever = false;  // keep the screen awake
};
