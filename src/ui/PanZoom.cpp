/*
 * Turns pointer, touch, wheel and key input into camera movement and zoom, then holds the camera
 * inside limits that depend on the zoom. A press records the world point under the pointer, and
 * dragging moves the camera to keep that point there. A press that begins on the interface sets
 * overUI, which blocks dragging until release. Edit mode can suspend the whole update.
 */
#include "ui/PanZoom.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/UI.h"

#include "floor/EditGrid.h"

namespace {
// A touch counts as the primary button, as it does on a phone.
bool PrimaryDown() {
    if (Input::GetMouseButtonDown(0)) return true;
    return Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Began;
}
bool PrimaryHeld() {
    if (Input::GetMouseButton(0)) return true;
    if (Input::touchCount() == 0) return false;
    TouchPhase p = Input::GetTouch(0).phase;
    return p != TouchPhase::Ended && p != TouchPhase::Canceled;
}
bool PrimaryUp() {
    if (Input::GetMouseButtonUp(0)) return true;
    if (Input::touchCount() == 0) return false;
    TouchPhase p = Input::GetTouch(0).phase;
    return p == TouchPhase::Ended || p == TouchPhase::Canceled;
}
// While this is true Update does nothing, so neither input nor the limits disturb a camera
// position set by edit mode.
bool EditModeOwnsCamera() {
    return EditGrid::instance && (EditGrid::instance->FocusMode || EditGrid::instance->MovingObject);
}
}  // namespace

void PanZoom::Awake() { PublishInstanceNamed("PanZoom"); }

Vector3 PanZoom::PointerWorld() {
    // On a touch screen the pointer follows the first finger.
    Vector3 screen = Input::mousePosition();
    if (Input::touchCount() > 0 && !Input::mousePresent()) {
        Vector2 p = Input::GetTouch(0).position;
        screen = {p.x, p.y, 0};
    }
    // Without a main camera the screen position is returned unconverted.
    return Camera::main ? Camera::main->ScreenToWorldPoint(screen) : screen;
}

void PanZoom::Update() {
    if (EditModeOwnsCamera()) return;
    PanZoomSystem();
    CalculatePosition();
}

void PanZoom::PanZoomSystem() {
    if (PrimaryDown()) {
        // A touch passes here even over the interface; the block for the first finger below then
        // sets overUI by finger id, so it has to run after this one.
        if (!EventSystem::IsPointerOverGameObject() || Input::touchCount() > 0) {
            overUI = false;
            touchStart = PointerWorld();
        } else {
            overUI = true;
        }
    } else if (PrimaryHeld() && !overUI) {
        ZoomAndPan();
    } else if (PrimaryUp()) {
        overUI = false;
        touchStart = touchEnd;
    }

    if (Input::touchCount() > 0) {
        Touch t = Input::GetTouch(0);
        if (EventSystem::IsPointerOverGameObject(t.fingerId) && t.phase == TouchPhase::Began) overUI = true;
        else if (t.phase == TouchPhase::Moved && !overUI) ZoomAndPan();
        else if (t.phase == TouchPhase::Ended) overUI = false;
    }

    if (!Camera::main) return;
    float before = Camera::main->orthographicSize;
    zoom(Input::GetAxis("Vertical") * 0.2f);
    zoom(Input::mouseScrollDelta().y * 0.2f);
    if (Camera::main->orthographicSize != before) CalculatePosition();
}

void PanZoom::ZoomAndPan() {
    if (!Camera::main) return;
    if (PrimaryDown()) touchStart = PointerWorld();

    if (Input::touchCount() == 2) {
        zooming = true;
        Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
        // Subtracting the deltas gives the finger positions before this movement. A gap growing
        // from 200 to 250 passes 0.5 to zoom, which shrinks the orthographic size by 0.5.
        float previous = ((a.position - a.deltaPosition) - (b.position - b.deltaPosition)).magnitude();
        float current = (a.position - b.position).magnitude();
        zoom((current - previous) * 0.01f);
    } else if (PrimaryHeld()) {
        // After a pinch the old grab point no longer matches the remaining finger; grabbing afresh
        // prevents a jump.
        if (zooming) {
            zooming = false;
            touchStart = PointerWorld();
        }
        Transform& cam = Camera::main->transform();
        // The camera moves by the gap between the grabbed point and the pointer, which brings that
        // point back under the pointer.
        Vector3 d = touchStart - PointerWorld();
        Vector3 p = cam.position();
        float nx = p.x + d.x, ny = p.y + d.y;
        bool xInside = minX < nx && nx < maxX;
        bool yInside = minY < ny && ny < maxY;
        bool xOutside = nx < minX || nx > maxX;
        bool yOutside = ny < minY || ny > maxY;
        // An axis that would leave the limits stays put while the other may still move, so a drag
        // slides along the edge. With x limits of -2 and 2, a target x of 2.5 leaves x alone and
        // moves y if it is inside.
        if (xInside && yInside) {
            cam.SetPosition({p.x + d.x, p.y + d.y, p.z});
        } else if (xOutside) {
            if (yInside) cam.SetPosition({p.x, p.y + d.y, p.z});
        } else if (yOutside) {
            // x is inside or on a border here; only a strictly inside x may move.
            if (xInside) cam.SetPosition({p.x + d.x, p.y, p.z});
        }
        touchEnd = touchStart - PointerWorld();
    }
}

// A positive increment zooms in, since a smaller orthographic size shows less of the floor.
void PanZoom::zoom(float increment) {
    if (!Camera::main) return;
    Camera::main->orthographicSize = std::clamp(Camera::main->orthographicSize - increment, zoomOutMin, zoomOutMax);
}

void PanZoom::CalculatePosition() {
    if (!Camera::main) return;
    float range = zoomOutMax - zoomOutMin;
    // Zero at the closest zoom and one at the farthest. With zoom limits 1 and 8, a size of 4.5
    // gives 0.5, so each limit lies halfway between its two configured values. Equal zoom limits
    // give 0 rather than a division by zero.
    float t = range != 0 ? (Camera::main->orthographicSize - zoomOutMin) / range : 0.f;
    minX = minXminZoom + (minXmaxZoom - minXminZoom) * t;
    maxX = maxXminZoom + (maxXmaxZoom - maxXminZoom) * t;
    minY = minYminZoom + (minYmaxZoom - minYminZoom) * t;
    maxY = maxYminZoom + (maxYmaxZoom - maxYminZoom) * t;

    Transform& cam = Camera::main->transform();
    Vector3 p = cam.position();
    if (p.x < minX) p.x = minX;
    else if (p.x > maxX) p.x = maxX;
    else if (p.y < minY) p.y = minY;
    else if (p.y > maxY) p.y = maxY;
    else return;
    cam.SetPosition(p);
}
