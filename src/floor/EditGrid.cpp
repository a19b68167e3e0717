/*
 * Each Update first reads the pointer and then moves the camera as the mode flags ask. A tap is
 * turned into a cell by a camera ray and kept in x and y, which the zoom, moving and selling all
 * work on. Focusing sets ZoomMode, which glides in until the camera arrives; CancelEditMode sets
 * UnFocusMode, which steps back out over several frames and hides the panel at the end. Move mode
 * instead drags objects from cell to cell, and leaving it saves the floor.
 */
#include "floor/EditGrid.h"

#include <cmath>

#include "floor/CreateGrid.h"
#include "floor/EditSetProducts.h"
#include "floor/Links.h"
#include "persistence/SaveController.h"
#include "persistence/SaveLinks.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "ui/ScaleGroup.h"
#include "ui/UIController.h"

namespace {
void NextTutorialStep() {
    if (Links::showTutorialStep) Links::showTutorialStep(Links::TutorialStep() + 1);
}
// The step number counts only while the tutorial runs, so normal play is not held up by a leftover
// step.
bool TutorialAt(int step) { return Links::TutorialRuns() && Links::TutorialStep() == step; }
}  // namespace

void EditGrid::RemapReferences(const CloneMap& m) {
    m.Remap(MoveModeUIScale);
    m.Remap(SecondUIScale);
    m.Remap(moneyLabel);
    m.Remap(bitcoinLabel);
}

void EditGrid::Awake() {
    if (!PublishInstanceNamed("EditGrid")) return;
    // Looks up `instance` at each call instead of capturing `this`, so it does nothing when no
    // EditGrid is published.
    Links::selectCell = [](int cx, int cy, bool focus) {
        if (instance) instance->SelectCell(cx, cy, focus);
    };
}

void EditGrid::Start() {
    if (!Camera::main) return;
    startCameraSize = Camera::main->orthographicSize;
    startCameraPosition = Camera::main->transform().position();
}

void EditGrid::Update() {
    ClickOnObject();
    if (ZoomMode) CameraZoomAndPosition();
    if (UnFocusMode) {
        // Unfocusing wins over a zoom still under way; with both flags set, the two would pull the
        // camera in opposite directions every frame.
        ZoomMode = false;
        CameraUnfocus();
    }
}

// Without `focus` the camera flags stay as they are. CameraFocus is not recorded here, which is
// why CameraUnfocus has to cope with a value of 0.
void EditGrid::SelectCell(int32_t cellX, int32_t cellY, bool focus) {
    x = cellX;
    y = cellY;
    if (focus) {
        ZoomMode = true;
        FocusMode = true;
    }
}

Vector2 EditGrid::PointerPosition() {
    // On a touch screen the pointer is the first finger.
    if (Input::touchCount() > 0) return Input::GetTouch(0).position;
    Vector3 m = Input::mousePosition();
    return {m.x, m.y};
}

bool EditGrid::CellUnder(Vector2 screen, int32_t& cellX, int32_t& cellY) {
    Camera* cam = Camera::main;
    if (!cam) return false;
    RaycastHit hit;
    if (!Physics::Raycast(cam->ScreenPointToRay(screen), hit) || !hit.gameObject()) return false;
    // A cell object at (2, 1) and a table standing in it at (2.3, 1.3) truncate to the same cell,
    // so it does not matter which of them the ray hits.
    Vector3 local = hit.gameObject()->transform().localPosition;
    cellX = Mathf::TruncToInt(local.x);
    cellY = Mathf::TruncToInt(local.y);
    return true;
}

// Tells a tap from a pan by comparing each axis with the position at the press. With the default
// tolerance of 0.5, a shift of 0.4 is still a tap and one of 0.6 is not.
bool EditGrid::CameraBarelyMoved() const {
    if (!Camera::main) return true;
    Vector3 p = Camera::main->transform().localPosition;
    return std::fabs(p.x - cameraStartPos.x) < tolerance && std::fabs(p.y - cameraStartPos.y) < tolerance;
}

void EditGrid::ClickOnObject() {
    Camera* cam = Camera::main;
    // Mouse path. A touch screen also reports touches as mouse presses; those are left to the
    // touch path below.
    if (Input::GetMouseButtonDown(0)) {
        if (cam) cameraStartPos = cam->transform().localPosition;
        // Marks the whole press until its release, so one that began on the UI and ends over the
        // floor selects nothing.
        if (EventSystem::IsPointerOverGameObject() || Input::touchCount() > 0)
            isUI = true;
        else if (MoveMode)
            FindOutPosition();
    }
    if (Input::GetMouseButton(0) && MovingObject && !isUI) {
        int32_t cx, cy;
        if (CellUnder(PointerPosition(), cx, cy)) MoveIt(cx, cy);
    }
    if (Input::GetMouseButtonUp(0)) {
        // Cleared before FindOutPosition is called, so the release ends the drag even when it also
        // counts as a tap.
        MovingObject = false;
        if (!EventSystem::IsPointerOverGameObject() && Input::touchCount() == 0 && !isUI && CameraBarelyMoved())
            FindOutPosition();
        isUI = false;
    }

    // Touch path.
    if (Input::touchCount() == 0) return;
    Touch touch = Input::GetTouch(0);
    if (touch.phase == TouchPhase::Began) {
        if (cam) cameraStartPos = cam->transform().localPosition;
        if (EventSystem::IsPointerOverGameObject(touch.fingerId))
            isUIAndroid = true;
        else if (MoveMode)
            FindOutPosition();
    }
    // A second finger bars the gesture from moving or selecting until the first one lifts, so a
    // pinch is not taken for a tap.
    if (Input::touchCount() >= 2) isUIAndroid = true;
    if (touch.phase == TouchPhase::Moved && MovingObject && !isUIAndroid) {
        int32_t cx, cy;
        if (CellUnder(PointerPosition(), cx, cy)) MoveIt(cx, cy);
    }
    if (touch.phase == TouchPhase::Ended) {
        MovingObject = false;
        if (!EventSystem::IsPointerOverGameObject(touch.fingerId) && !isUIAndroid && CameraBarelyMoved())
            FindOutPosition();
        isUIAndroid = false;
    }
}

void EditGrid::FindOutPosition() {
    if (TutorialAt(5)) return;
    if (Input::touchCount() > 0 && EventSystem::IsPointerOverGameObject(Input::GetTouch(0).fingerId)) return;
    if (isUI && isUIAndroid) return;
    CreateGrid* cg = CreateGrid::instance;
    if (!cg) return;
    int32_t cx, cy;
    if (!CellUnder(PointerPosition(), cx, cy)) return;
    Grid* cell = cg->Cell(cx, cy);
    if (!cell || cell->type == GridType::nothing) return;
    // Written only once the cell is known to hold something, so a tap on empty floor keeps the
    // earlier selection.
    x = cx;
    y = cy;
    // Only a press picks the object up. A release in move mode gets here too, and without this
    // test it would start the drag again right after ClickOnObject ended it.
    if (MoveMode && Input::GetMouseButtonDown(0)) MovingObject = true;
    if (MoveMode) {
        if (Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Began) MovingObject = true;
        return;
    }
    EditSetProducts* panel = EditSetProducts::instance;
    if (cell->type == GridType::table && cell->table) {
        Focus();
        if (panel) {
            panel->SetProducts(cell->table);
            panel->SetActiveItem();
        }
    } else if (cell->type == GridType::decor && cell->decoration) {
        Focus();
        if (panel) panel->SetDecor(cell->decoration);
    }
}

void EditGrid::Focus() {
    ZoomMode = true;
    // The size CameraUnfocus will step back to, taken before the zoom changes it.
    if (Camera::main) CameraFocus = Camera::main->orthographicSize;
    FocusMode = true;
    if (UIController::instance) UIController::instance->ShowEdit();
}

// Occupied cells are ignored, and so is the object's own, so dragging within one cell does
// nothing. x and y follow the object because the next move starts from them.
void EditGrid::MoveIt(int32_t newX, int32_t newY) {
    CreateGrid* cg = CreateGrid::instance;
    if (!cg || !cg->IsEmptyPos(newX, newY)) return;
    if (TutorialAt(6)) NextTutorialStep();
    cg->MoveCell({x, y}, {newX, newY});
    x = newX;
    y = newY;
}

void EditGrid::CameraZoomAndPosition() {
    Camera* cam = Camera::main;
    if (!cam) {
        ZoomMode = false;
        return;
    }
    // Aims at 2.95 so that the size really drops below 3; aiming at 3 itself would only creep
    // towards it. From size 5 with a 0.02 s frame the fraction is 0.11, giving about 4.77.
    if (cam->orthographicSize > 3.f)
        cam->orthographicSize = Mathf::Lerp(cam->orthographicSize, 2.95f, Time::deltaTime() * 5.5f);
    CreateGrid* cg = CreateGrid::instance;
    Grid* cell = cg ? cg->Cell(x, y) : nullptr;
    // Ends the glide when the selected cell has been emptied, for example by a sale.
    if (!cell || cell->type == GridType::nothing || !cell->obj) {
        ZoomMode = false;
        return;
    }
    Vector3 camPos = cam->transform().position();
    const Vector3 target = cell->obj->transform().position();
    if (!(camPos == target)) {
        // Covers 30% of the remaining way per frame whatever the frame time: a distance of 1
        // becomes 0.7, then 0.49.
        camPos = Vector3::Lerp(camPos, target, 0.3f);
        cam->transform().SetPosition(camPos);
    }
    const Vector3 d = camPos - target;
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (cam->orthographicSize <= 3.f && dist < 0.00001f) ZoomMode = false;
}

void EditGrid::CameraUnfocus() {
    Camera* cam = Camera::main;
    if (!cam) {
        UnFocusMode = ZoomMode = FocusMode = false;
        return;
    }
    // Without a recorded focus size the camera would stay zoomed in on the table; the scene's
    // own size brings the whole shop back (the pan bounds then place the camera).
    const bool backToStart = CameraFocus <= 0;
    const float target = backToStart ? startCameraSize : CameraFocus;
    const float size = cam->orthographicSize;
    // Steps back out to where the player was, however far that is (the largest shop zooms out
    // past 9; a fixed cap there left the panel up for good).
    if (size < target) cam->orthographicSize = size + 0.5f;
    bool placed = true;
    if (backToStart) {
        Vector3 p = cam->transform().position();
        const Vector3 d = startCameraPosition - p;
        // Compares squared distance, so the glide counts as finished within 0.01 units, and the
        // branch below then snaps to the exact start position.
        if (d.x * d.x + d.y * d.y > 0.0001f) {
            placed = false;
            cam->transform().SetPosition(Vector3::Lerp(p, startCameraPosition, 0.3f));
        } else if (!(p == startCameraPosition)) {
            cam->transform().SetPosition(startCameraPosition);
        }
    }
    // Waits for both size and position, so the panel stays up and the flags stay set until the
    // camera is back.
    if (cam->orthographicSize >= target && placed) {
        // The bitcoin offer may have replaced the panel already; its state stays.
        if (UIController* ui = UIController::instance) {
            if (ui->actualState == UIState::Edit)
                ui->HideEdit();
            else
                ui->SetEditShown(false);
        }
        UnFocusMode = false;
        ZoomMode = false;
        FocusMode = false;
    }
}

// Only raises the flag; Update does the camera work. Tutorial steps 3 and 4 refuse it, which keeps
// the panel open.
void EditGrid::CancelEditMode() {
    if (TutorialAt(3) || TutorialAt(4)) return;
    UnFocusMode = true;
}

void EditGrid::SellItem() {
    if (Links::TutorialRuns()) return;
    // Leaves x and y alone, so the sale below still finds the selected cell.
    CancelEditMode();
    if (CreateGrid::instance) CreateGrid::instance->SellItem(x, y);
    SaveLinks::SetPularityPoints();
}

void EditGrid::SellDecor() {
    CancelEditMode();
    if (CreateGrid::instance) CreateGrid::instance->SellDecor(x, y);
    // Comes after the sale so that it runs on a floor without the decoration.
    SaveLinks::SetPularityPoints();
}

void EditGrid::ScaleMoveModeGroups(float s) {
    ScaleGroup::Scale(MoveModeUIScale, s);
    ScaleGroup::Scale(SecondUIScale, s);
}

void EditGrid::SaveFloor() {
    if (SaveController::instance)
        SaveController::instance->SaveGrid();
    else
        Links::Call(Links::saveGrid);
}

// Enters move mode: the cell sprites are switched on, the other UI is scaled to 0 and the labels
// are hidden. With MoveMode set, presses pick objects up instead of opening their panel.
void EditGrid::MoveItem() {
    if (TutorialAt(5)) NextTutorialStep();
    ScaleMoveModeGroups(0);
    if (moneyLabel) moneyLabel->SetActive(false);
    if (bitcoinLabel) bitcoinLabel->SetActive(false);
    if (UIController::instance) UIController::instance->ShowMoveMode();
    if (CreateGrid::instance) CreateGrid::instance->HideOrShowGridSprites(true);
    MoveMode = true;
    SaveLinks::HideStopAI();
}

// Runs the parts that together undo MoveItem. The floor is saved in cancel22, before cancel4
// clears MoveMode.
void EditGrid::cancel0() {
    cancel1();
    cancel2();
    cancel22();
    cancel3();
    cancel4();
}

void EditGrid::cancel1() {
    if (CreateGrid::instance) CreateGrid::instance->HideOrShowGridSprites(false);
}

void EditGrid::cancel2() {
    ScaleMoveModeGroups(1);
    if (moneyLabel) moneyLabel->SetActive(true);
    if (bitcoinLabel) bitcoinLabel->SetActive(true);
}

void EditGrid::cancel22() {
    SaveLinks::ShowStartAI();
    SaveFloor();
}

void EditGrid::cancel3() {
    if (TutorialAt(7)) NextTutorialStep();
}

void EditGrid::cancel4() {
    // From here a tap focuses an object again instead of only selecting it.
    MoveMode = false;
    if (UIController::instance) UIController::instance->HideMoveMode();
}

void EditGrid::CancelMoveModeButton() {
    if (TutorialAt(7)) NextTutorialStep();
    MoveMode = false;
    if (UIController::instance) UIController::instance->HideMoveMode();
    ScaleMoveModeGroups(1);
    if (moneyLabel) moneyLabel->SetActive(true);
    SaveLinks::ShowStartAI();
    // Saved on leaving because MoveIt changes only the grid in memory during a drag.
    SaveFloor();
}

// Does the leaving in one call: the tutorial advances first, then the mode ends, the UI returns
// and the floor is saved last.
void EditGrid::CancelMoveMode() {
    Debug::Log("xxx");
    if (TutorialAt(7)) NextTutorialStep();
    Debug::Log("1");
    MoveMode = false;
    if (UIController::instance) UIController::instance->HideMoveMode();
    Debug::Log("3");
    ScaleMoveModeGroups(1);
    if (moneyLabel) moneyLabel->SetActive(true);
    if (bitcoinLabel) bitcoinLabel->SetActive(true);
    Debug::Log("2");
    SaveLinks::ShowStartAI();
    SaveFloor();
}
