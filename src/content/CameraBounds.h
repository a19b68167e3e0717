#pragma once

// Camera limits: the orthographic half-height range and the camera-position rectangle at each
// end of it. Between the two sizes the rectangle is interpolated linearly.
struct CameraBounds {
    float zoomOutMin = 1;
    float zoomOutMax = 8;
    float minXminZoom = 0, maxXminZoom = 0, minYminZoom = 0, maxYminZoom = 0;
    float minXmaxZoom = 0, maxXmaxZoom = 0, minYmaxZoom = 0, maxYmaxZoom = 0;
    float startSize = 5;       // camera size when the scene starts
    float startX = 0, startY = 0;
};
