/*
 * Smooths the real frame time and writes it, with the matching frame rate, into a text on its own
 * object. Awake adds the rectangle and text if they are missing; Update then feeds the running
 * average through Format.
 */
#include "ui/FPS.h"

#include <cmath>
#include <cstdio>

#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"

void FPS::Awake() {
    // A label assigned beforehand keeps its own layout.
    if (label) return;
    auto* rt = gameObject->GetComponent<RectTransform>();
    if (!rt) rt = gameObject->AddComponent<RectTransform>();
    // Top left, as wide as the screen.
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {0, 0};
    rt->sizeDelta = {0, 80};
    label = gameObject->GetComponent<Text>();
    if (!label) label = gameObject->AddComponent<Text>();
    label->alignment = TextAnchor::UpperLeft;
    label->richText = false;
    label->color = Color{0, 0, 0.5f, 1};
}

std::string FPS::Format(float smoothedDelta) {
    double ms = smoothedDelta * 1000.0;
    // 0.0123 s reads "12.3 ms (81 fps)"; a delta of zero shows 0 fps instead of dividing by it.
    double fps = smoothedDelta > 0 ? 1.0 / smoothedDelta : 0.0;
    char buf[64];
    // Halves away from zero, as the readout has always shown them.
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", std::round(ms * 10.0) / 10.0, std::round(fps));
    return buf;
}

void FPS::Update() {
    // Moves a tenth of the way to the newest frame, so a single slow frame barely shakes the
    // readout.
    deltaTime += (Time::unscaledDeltaTime() - deltaTime) * 0.1f;
    if (!label) return;
    auto* rt = gameObject->GetComponent<RectTransform>();
    float scale = rt && rt->canvasScale > 0 ? rt->canvasScale : 1.f;
    // Dividing by the canvas scale keeps the text near two percent of the screen height.
    label->fontSize = static_cast<float>(Screen::height * 2 / 100) / scale;
    label->color = Color{0, 0, 0.5f, 1};
    label->text = Format(deltaTime);
}
