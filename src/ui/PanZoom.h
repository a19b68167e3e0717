#pragma once
#include "platform/Controller.h"
#include "platform/Math.h"

// Drags the shop view with one finger (or the mouse) and zooms with a pinch, the wheel or the
// up/down keys. The camera stays inside a rectangle that grows as the view zooms in.
class PanZoom : public Controller<PanZoom> {
public:
    Vector3 touchStart{};
    Vector3 touchEnd{};
    float zoomOutMin = 1.f;
    float zoomOutMax = 8.f;
    float minXminZoom = 0, maxXminZoom = 0, minYminZoom = 0, maxYminZoom = 0;
    float minXmaxZoom = 0, maxXmaxZoom = 0, minYmaxZoom = 0, maxYmaxZoom = 0;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool overUI = false;
    bool zooming = false;

    PanZoom() = default;
    PanZoom(const PanZoom& o) = default;

    void Awake() override;
    void Update() override;

    void PanZoomSystem();
    void ZoomAndPan();
    void zoom(float increment);
    void CalculatePosition();

private:
    static Vector3 PointerWorld();
};
