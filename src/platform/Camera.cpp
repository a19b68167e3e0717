/*
 * Converts between screen pixels and world units for an orthographic view centred on the camera,
 * going through a -1..1 range on each axis. The first camera to wake takes `main` and gives it up
 * when destroyed; a camera that is already awake does not step in by itself.
 */
#include "platform/Camera.h"

#include "platform/Screen.h"

Camera::~Camera() {
    if (main == this) main = nullptr;
}

void Camera::Awake() {
    if (!main) main = this;
}

float Camera::aspect() const {
    return Screen::height > 0 ? static_cast<float>(Screen::width) / Screen::height : 1.f;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Vector3 cam = transform().position();
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    // At a width of 800, x = 600 gives 600 / 800 * 2 - 1 = 0.5, halfway from centre to right edge.
    float nx = Screen::width > 0 ? screen.x / Screen::width * 2.f - 1.f : 0.f;
    float ny = Screen::height > 0 ? screen.y / Screen::height * 2.f - 1.f : 0.f;
    return {cam.x + nx * halfW, cam.y + ny * halfH, cam.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 cam = transform().position();
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    float nx = halfW > 0 ? (world.x - cam.x) / halfW : 0.f;
    float ny = halfH > 0 ? (world.y - cam.y) / halfH : 0.f;
    return {(nx + 1.f) * 0.5f * Screen::width, (ny + 1.f) * 0.5f * Screen::height, world.z - cam.z};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    return {ScreenToWorldPoint({screen.x, screen.y, 0}), {0, 0, 1}};
}

Rect Camera::ViewRect() const {
    Vector3 cam = transform().position();
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    return {cam.x - halfW, cam.y - halfH, 2 * halfW, 2 * halfH};
}
