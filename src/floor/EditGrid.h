#pragma once
#include <cstdint>

#include "platform/Controller.h"
#include "platform/Math.h"

// Edit mode: turns pointer input on the shop floor into selecting, focusing and moving placed
// objects, and drives the camera while an object is in focus.
class EditGrid : public Controller<EditGrid> {
public:
    bool ZoomMode = false;
    bool FocusMode = false;
    bool UnFocusMode = false;
    bool MoveMode = false;
    bool MovingObject = false;
    GameObject* MoveModeUIScale = nullptr;
    GameObject* SecondUIScale = nullptr;
    GameObject* moneyLabel = nullptr;
    GameObject* bitcoinLabel = nullptr;
    float CameraFocus = 0;
    // The camera's size when the scene started: the zoom-out goes back to it when no focus size
    // was recorded (the first table is placed before any tap on the floor).
    float startCameraSize = 0;
    // Where the camera stood then: the same zoom-out glides back to it, so a table moved away
    // from where it was first placed (the tutorial does this) leaves the shop framed as at start.
    Vector3 startCameraPosition{};
    int32_t x = 0;
    int32_t y = 0;
    float tolerance = 0.5f;

    EditGrid() = default;
    EditGrid(const EditGrid& o) = default;
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;
    void Start() override;
    void Update() override;

    void ClickOnObject();
    void FindOutPosition();
    void MoveIt(int32_t newX, int32_t newY);
    void CameraZoomAndPosition();
    void CameraUnfocus();
    void CancelEditMode();
    void SellItem();
    void SellDecor();
    void MoveItem();
    void cancel0();
    void cancel1();
    void cancel2();
    void cancel22();
    void cancel3();
    void cancel4();
    void CancelMoveModeButton();
    void CancelMoveMode();

    // Selects cell (x, y); with `focus` also starts the glide (placing a new table does this).
    void SelectCell(int32_t cellX, int32_t cellY, bool focus);

private:
    // The cell under a screen point, through a ray from the main camera.
    static bool CellUnder(Vector2 screen, int32_t& cellX, int32_t& cellY);
    static Vector2 PointerPosition();
    bool CameraBarelyMoved() const;
    void Focus();
    void ScaleMoveModeGroups(float s);
    void SaveFloor();

    Vector3 cameraStartPos{0, 0, 0};
    bool isUI = false;
    bool isUIAndroid = false;
};
