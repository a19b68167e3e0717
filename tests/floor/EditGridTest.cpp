/*
 * Drives edit mode from the player's side: selecting cells, gliding the camera onto them, closing
 * the panel, moving and selling. A test builds a Rig, puts tables or plants on the floor, sends
 * pointer frames or calls EditGrid directly, and lets frames pass where the camera has to travel.
 * Three flags describe the state: FocusMode while something is selected, ZoomMode while the camera
 * glides in, and UnFocusMode while it zooms back out. FocusMode stays set until the zoom-out has
 * finished, so checks made right after closing differ from checks made some frames later.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "ui/BackButton.h"

using editfx::Rig;

namespace {
// Looked up at each call, as a new Rig brings a new scene with its own camera; a stored pointer
// would outlive it.
Camera* Cam() { return Camera::main; }
// Shifts the camera directly, without a drag, so a test can choose how far it travels between
// press and release; z is kept.
void PanCamera(float dx, float dy) {
    Vector3 p = Cam()->transform().localPosition;
    Cam()->transform().localPosition = {p.x + dx, p.y + dy, p.z};
}
}  // namespace

TEST(EditGrid, TapSelectsOnReleaseOnlyWithoutPanningOverTheFloor) {
    struct Case {
        const char* what;
        bool touch;
        float pan;
        bool selects;
    };
    // The limit lies between 0.4 and 0.6 units of camera travel. The pointer itself doesn't move
    // in these cases, so the camera's path alone decides between a tap and a pan.
    const std::vector<Case> cases = {
        {"mouse tap", false, 0.f, true},       {"finger tap", true, 0.f, true},
        {"mouse, pan 0.4", false, 0.4f, true}, {"finger, pan 0.4", true, 0.4f, true},
        {"mouse, pan 0.6", false, 0.6f, false}, {"finger, pan 0.6", true, 0.6f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        TableComponnent* t = r.Put(1, 0, r.floor.apple, 2);
        // Computed once, before the pan, so press and release hit the same pixel while the floor
        // shifts under it.
        const Vector2 at = Rig::CellPoint(1, 0);
        r.Press(at, c.touch);
        EXPECT_FALSE(r.edit->FocusMode);  // nothing happens on the press
        PanCamera(c.pan, 0);
        r.Release(at, c.touch);
        EXPECT_EQ(r.edit->FocusMode, c.selects);
        EXPECT_EQ(r.panel->tableComp == t, c.selects);
        if (c.selects) {
            EXPECT_TRUE(r.edit->ZoomMode);
            EXPECT_EQ(r.edit->x, 1);
            // The camera size at the moment of the tap, 6 from the Rig; closing the panel zooms
            // back out to it.
            EXPECT_EQ(r.edit->CameraFocus, 6.f);
            EXPECT_EQ(r.floor.ui->actualState, UIState::Edit);
            EXPECT_EQ(r.floor.ui->Edit->GetComponent<CanvasGroup>()->alpha, 1.f);
            EXPECT_TRUE(r.panel->tableGO->activeSelf());
            EXPECT_FALSE(r.panel->decorGO->activeSelf());
        }
    }
}

TEST(EditGrid, TapsThatSelectNothing) {
    {
        Rig r;  // an empty cell
        r.TapCell(2, 1);
        EXPECT_FALSE(r.edit->FocusMode);
    }
    {
        Rig r;  // two fingers
        r.Put(1, 0, r.floor.apple, 1);
        const Vector2 at = Rig::CellPoint(1, 0);
        r.Frame(Rig::Finger(at, TouchPhase::Began, 2));
        // One finger is left when the touch ends, but the press began with two, so it still
        // doesn't count as a tap.
        r.Frame(Rig::Finger(at, TouchPhase::Ended, 1));
        EXPECT_FALSE(r.edit->FocusMode);
        // The flag clears with the release: the next tap works.
        r.TapCell(1, 0, true);
        EXPECT_TRUE(r.edit->FocusMode);
    }
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch);
        Rig r;  // over an interface element
        r.Put(1, 0, r.floor.apple, 1);
        const Vector2 at = Rig::CellPoint(1, 0);
        GameObject* canvas = r.floor.scene->Find("Canvas");
        // Anchored to the lower left corner, so its offset is a plain pixel position and the cover
        // is centred on the tapped point.
        GameObject* cover = Build::Rect(canvas, "Cover", {0, 0}, {at.x, at.y}, {100, 100});
        Build::AddImage(cover, "");
        r.Tap(at, touch);
        EXPECT_FALSE(r.edit->FocusMode);
        cover->SetActive(false);
        r.Tap(at, touch);
        EXPECT_TRUE(r.edit->FocusMode);
    }
}

TEST(EditGrid, DecorationOpensTheDecorationPage) {
    Rig r;
    r.floor.grid->PlaceDecor(r.floor.plant, {2, 1, 0}, false);
    r.TapCell(2, 1);
    EXPECT_TRUE(r.edit->FocusMode);
    EXPECT_FALSE(r.panel->tableGO->activeSelf());
    EXPECT_TRUE(r.panel->decorGO->activeSelf());
    EXPECT_EQ(r.panel->decorComp, r.game.DecorAt(2, 1));
    EXPECT_EQ(r.panel->sellDecorPriceText->text, "190$");  // 200 * 0.95
}

TEST(EditGrid, GlideOntoTheTableAndZoomBackOut) {
    Rig r;
    TableComponnent* t = r.Put(2, 1, r.floor.apple, 1);
    r.TapCell(2, 1);
    ASSERT_TRUE(r.edit->ZoomMode);
    const Vector3 target = t->transform().position();
    float lastSize = Cam()->orthographicSize;
    int frames = 0;
    // 600 frames are ten seconds; the limit turns a glide that never ends into a failed check
    // instead of a hanging test.
    while (r.edit->ZoomMode && frames < 600) {
        r.Idle(1);
        ++frames;
        EXPECT_LE(Cam()->orthographicSize, lastSize);
        lastSize = Cam()->orthographicSize;
        if (r.edit->ZoomMode) {
            // Still set: either not small enough yet or not quite there.
            const Vector3 d = Cam()->transform().position() - target;
            // The glide may end when both conditions are met: the size is down to 3 and the
            // squared distance is under 1e-10, which means the camera is within 0.00001 units of
            // the table.
            EXPECT_TRUE(Cam()->orthographicSize > 3.f || d.x * d.x + d.y * d.y + d.z * d.z >= 1e-10f);
        }
    }
    EXPECT_FALSE(r.edit->ZoomMode);
    EXPECT_LE(Cam()->orthographicSize, 3.f);
    EXPECT_GT(Cam()->orthographicSize, 2.95f);
    EXPECT_NEAR(Cam()->transform().position().x, target.x, 1e-4f);
    EXPECT_NEAR(Cam()->transform().position().y, target.y, 1e-4f);
    EXPECT_TRUE(r.edit->FocusMode);

    const Vector3 whereItStopped = Cam()->transform().position();
    r.edit->CancelEditMode();
    float size = Cam()->orthographicSize;
    while (r.edit->UnFocusMode) {
        r.Idle(1);
        if (r.edit->UnFocusMode) {
            // While it runs, the size grows by 0.5 a frame. Starting from 2.97 it reads 3.47, 3.97
            // and so on up to 5.97 and 6.47, the first size not below 6, so the end lies between 6
            // and 6.5.
            EXPECT_NEAR(Cam()->orthographicSize, size + 0.5f, 1e-5f);
        }
        size = Cam()->orthographicSize;
        // A zoom-out that misses its end would loop here forever; growing to 20 stops the test.
        ASSERT_LT(size, 20.f);
    }
    EXPECT_GE(size, 6.f);
    EXPECT_LE(size, 6.5f);
    EXPECT_FALSE(r.edit->FocusMode);
    EXPECT_FALSE(r.edit->ZoomMode);
    EXPECT_EQ(r.floor.ui->Edit->GetComponent<CanvasGroup>()->alpha, 0.f);
    EXPECT_EQ(r.floor.ui->actualState, UIState::none);
    EXPECT_EQ(Cam()->transform().position().x, whereItStopped.x);  // only the size returns
}

TEST(EditGrid, GlideStopsWhenTheCellEmptiesAndAFirstTableZoomsBackToTheStartingSize) {
    {
        Rig r;
        r.Put(2, 1, r.floor.apple, 0);
        r.TapCell(2, 1);
        // Sold in the middle of the glide: with the cell empty there is nothing left to glide to,
        // so ZoomMode has to drop on the next frame.
        r.floor.grid->SellItem(2, 1);
        r.Idle(1);
        EXPECT_FALSE(r.edit->ZoomMode);
    }
    // Placing a table focuses it without recording the camera size. With CameraFocus still 0
    // the zoom-out goes back to the size the scene started with, not to "already there".
    Rig r;
    r.Idle(1);
    const float start = Cam()->orthographicSize;
    const Vector3 startPos = Cam()->transform().position();
    r.floor.wallet->money = 5000;
    r.floor.grid->PlaceTable(r.floor.shelf);
    EXPECT_TRUE(r.edit->ZoomMode);
    EXPECT_TRUE(r.edit->FocusMode);
    // 0 stands for no recorded size. Taken as a real target it would end the zoom-out at once,
    // since the zoomed-in size of about 3 is already larger.
    EXPECT_EQ(r.edit->CameraFocus, 0.f);
    r.Idle(200);
    EXPECT_LE(Cam()->orthographicSize, 3.f);
    r.edit->CancelEditMode();
    r.Idle(1);
    // One step leads from about 3 to about 3.5, far from 6, so the zoom-out must still be running
    // and the selection still held.
    EXPECT_TRUE(r.edit->UnFocusMode);
    EXPECT_TRUE(r.edit->FocusMode);
    r.Idle(30);
    EXPECT_FALSE(r.edit->UnFocusMode);
    EXPECT_FALSE(r.edit->FocusMode);
    EXPECT_GE(Cam()->orthographicSize, start);
    EXPECT_LE(Cam()->orthographicSize, start + 0.5f);
    // and to where it stood, wherever the table has gone since
    EXPECT_NEAR(Cam()->transform().position().x, startPos.x, 1e-4f);
    EXPECT_NEAR(Cam()->transform().position().y, startPos.y, 1e-4f);
    EXPECT_EQ(r.floor.ui->Edit->GetComponent<CanvasGroup>()->alpha, 0.f);

    // A recorded focus size still wins: a tap made while zoomed in ends its zoom-out at once.
    r.edit->CameraFocus = 2.f;
    // 2.5 is already above the recorded 2, so the first frame ends the zoom-out and leaves the
    // size alone.
    Cam()->orthographicSize = 2.5f;
    r.edit->CancelEditMode();
    r.Idle(1);
    EXPECT_FALSE(r.edit->UnFocusMode);
    EXPECT_EQ(Cam()->orthographicSize, 2.5f);
}

// The largest shop zooms out further than the smaller ones: closing a panel opened from there
// must still end the zoom-back and hide the panel, or it stays up over the bottom menu.
TEST(EditGrid, ClosingThePanelFromFarZoomOutHidesIt) {
    for (float size : {6.f, 9.5f, 10.f}) {
        SCOPED_TRACE(size);
        Rig r;
        r.Put(1, 0, r.floor.apple, 2);
        r.Idle(1);
        // Set before the tap, because the tap both aims through this camera and records its size.
        Cam()->orthographicSize = size;
        r.TapCell(1, 0);
        ASSERT_EQ(r.edit->CameraFocus, size);
        r.Idle(200);
        r.edit->CancelEditMode();
        // The longest way, from 3 to 10, takes about 14 steps of 0.5, well within 60 frames.
        r.Idle(60);
        EXPECT_FALSE(r.edit->UnFocusMode);
        EXPECT_FALSE(r.edit->FocusMode);
        EXPECT_GE(Cam()->orthographicSize, size);
        EXPECT_LE(Cam()->orthographicSize, size + 0.5f);
        auto* group = r.floor.ui->Edit->GetComponent<CanvasGroup>();
        // An invisible panel that still caught the pointer would block what lies under it, so both
        // are checked.
        EXPECT_EQ(group->alpha, 0.f);
        EXPECT_FALSE(group->blocksRaycasts);
        EXPECT_EQ(r.floor.ui->actualState, UIState::none);
    }
}

// The panel's close button, Back, and the bitcoin offer that replaces the panel after a refill
// the wallet cannot pay: each ends the selection with the zoom-out, so pan and zoom come back
// and a drag over the floor is a pan again, not a tap on a table.
TEST(EditGrid, EveryWayOfClosingThePanelEndsTheSelection) {
    struct Case {
        const char* name;
        void (*close)(Rig&, BackButton*);
        UIState after;
    };
    const Case cases[] = {
        {"close button", [](Rig& r, BackButton*) { r.edit->CancelEditMode(); }, UIState::none},
        {"Back", [](Rig&, BackButton* back) { back->Back(); }, UIState::none},
        {"bitcoin offer", [](Rig& r, BackButton*) {
             r.floor.wallet->money = 0;
             r.panel->RefillAllProducts();
         }, UIState::BitcoinAdd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        auto* back = r.floor.scene->CreateObject("Back")->AddComponent<BackButton>();
        const float start = Cam()->orthographicSize;
        r.Put(2, 1, r.floor.apple, 1);
        r.TapCell(2, 1);
        r.Idle(120);
        ASSERT_TRUE(r.edit->FocusMode);
        ASSERT_EQ(r.floor.ui->actualState, UIState::Edit);
        c.close(r, back);
        r.Idle(30);
        EXPECT_FALSE(r.edit->FocusMode);
        EXPECT_FALSE(r.edit->UnFocusMode);
        EXPECT_GE(Cam()->orthographicSize, start);
        EXPECT_EQ(r.floor.ui->Edit->GetComponent<CanvasGroup>()->alpha, 0.f);
        EXPECT_EQ(r.floor.ui->actualState, c.after);
    }
}

// The bitcoin offer closes whatever is open; in move mode that is move mode's full way out, or
// the customers would stay frozen and the menu shrunk away under the offer.
TEST(EditGrid, TheBitcoinOfferEndsMoveModeCompletely) {
    Rig r;
    r.edit->MoveItem();
    ASSERT_TRUE(r.edit->MoveMode);
    r.floor.ui->ShowBitcoinAddUI();
    EXPECT_FALSE(r.edit->MoveMode);
    EXPECT_EQ(r.aiShown, 1);
    EXPECT_EQ(r.moveScale->transform().localScale.x, 1.f);
    // MoveItem hides this label and CancelMoveModeButton would leave it hidden, so seeing it here
    // rules that exit out.
    EXPECT_TRUE(r.floor.ui->BitcoinLabel->activeSelf());
    EXPECT_EQ(r.floor.ui->actualState, UIState::BitcoinAdd);
}

TEST(EditGrid, DragInMoveModeOnlyOverEmptyCells) {
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch);
        Rig r;
        // Tables are told apart by pointer, so the checks prove that this one moved and wasn't
        // replaced.
        TableComponnent* moving = r.Put(0, 0, r.floor.apple, 1);
        r.Put(1, 0, r.floor.apple, 1);
        r.edit->MoveItem();
        r.Press(Rig::CellPoint(0, 0), touch);
        EXPECT_TRUE(r.edit->MovingObject);
        EXPECT_FALSE(r.edit->FocusMode);  // no selection in move mode
        r.MoveTo(Rig::CellPoint(1, 0), touch);
        EXPECT_EQ(r.game.TableAt(0, 0), moving);
        // The table follows during the drag, before the release. It goes from (0, 0) straight to
        // (2, 0); the taken cell between them refused it but didn't end the drag.
        r.MoveTo(Rig::CellPoint(2, 0), touch);
        EXPECT_EQ(r.game.TableAt(2, 0), moving);
        EXPECT_EQ(r.game.TableAt(0, 0), nullptr);
        EXPECT_EQ(r.edit->x, 2);
        r.Release(Rig::CellPoint(2, 0), touch);
        EXPECT_FALSE(r.edit->MovingObject);
        EXPECT_FALSE(r.edit->FocusMode);
        // A press on an empty cell picks nothing up.
        r.Press(Rig::CellPoint(3, 2), touch);
        EXPECT_FALSE(r.edit->MovingObject);
        r.Release(Rig::CellPoint(3, 2), touch);
    }
}

TEST(EditGrid, EnteringMoveModeAndItsThreeExits) {
    auto linesShown = [](Rig& r) { return r.floor.grid->grid[0][0].sprite->enabled; };
    {
        Rig r;
        r.Put(0, 0, r.floor.apple, 1);
        r.edit->MoveItem();
        EXPECT_TRUE(r.edit->MoveMode);
        // The menus are shrunk to scale 0 while the labels are deactivated, so a way out has to
        // undo both kinds.
        EXPECT_EQ(r.moveScale->transform().localScale.x, 0.f);
        EXPECT_EQ(r.secondScale->transform().localScale.x, 0.f);
        EXPECT_FALSE(r.floor.ui->MoneyLabel->activeSelf());
        EXPECT_FALSE(r.floor.ui->BitcoinLabel->activeSelf());
        EXPECT_TRUE(r.floor.ui->MoveMode->activeSelf());
        EXPECT_TRUE(linesShown(r));
        EXPECT_EQ(r.aiHidden, 1);
    }
    struct Exit {
        const char* name;
        void (EditGrid::*run)();
        bool linesHidden;
        bool bitcoinShown;
    };
    // The exits differ in three checked points: cancel0 is the one that hides the grid lines,
    // CancelMoveModeButton the one that leaves the bitcoin label hidden, and CancelMoveMode the
    // one that writes the log lines compared at the end.
    for (const Exit& e : std::vector<Exit>{{"cancel0", &EditGrid::cancel0, true, true},
                                           {"CancelMoveModeButton", &EditGrid::CancelMoveModeButton, false, false},
                                           {"CancelMoveMode", &EditGrid::CancelMoveMode, false, true}}) {
        SCOPED_TRACE(e.name);
        Rig r;
        r.Put(0, 0, r.floor.apple, 1);
        r.edit->MoveItem();
        r.edit->MoveIt(3, 2);
        // Counted after the move, so the one extra write is the save made by the exit.
        const int writes = r.game.store.writes();
        LogCapture cap;
        (r.edit->*e.run)();
        EXPECT_FALSE(r.edit->MoveMode);
        EXPECT_FALSE(r.floor.ui->MoveMode->activeSelf());
        EXPECT_EQ(r.floor.ui->actualState, UIState::none);
        EXPECT_EQ(linesShown(r), !e.linesHidden);
        EXPECT_EQ(r.moveScale->transform().localScale.x, 1.f);
        EXPECT_EQ(r.secondScale->transform().localScale.x, 1.f);
        EXPECT_TRUE(r.floor.ui->MoneyLabel->activeSelf());
        EXPECT_EQ(r.floor.ui->BitcoinLabel->activeSelf(), e.bitcoinShown);
        EXPECT_EQ(r.aiShown, 1);
        EXPECT_EQ(r.game.store.writes(), writes + 1);
        auto saved = r.game.Json("Grid");
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0]["x"], 3);
        EXPECT_EQ(saved[0]["y"], 2);
        std::vector<std::string> lines;
        for (const LogLine& l : cap.lines())
            if (l.text == "xxx" || l.text == "1" || l.text == "2" || l.text == "3") lines.push_back(l.text);
        if (std::string(e.name) == "CancelMoveMode")
            EXPECT_EQ(lines, (std::vector<std::string>{"xxx", "1", "3", "2"}));
        else
            EXPECT_TRUE(lines.empty());
    }
}

TEST(EditGrid, TutorialBlocksAndSteps) {
    Rig r;
    r.Put(0, 0, r.floor.apple, 1);
    r.tutorial = true;
    r.tutorialStep = 5;
    r.TapCell(0, 0);
    EXPECT_FALSE(r.edit->FocusMode);  // step 5 wants the move button
    r.edit->MoveItem();
    EXPECT_EQ(r.tutorialStep, 6);
    r.edit->MoveIt(0, 0);  // own cell: no move, no step
    EXPECT_EQ(r.tutorialStep, 6);
    // The first real move takes step 6 to 7. The next one leaves it at 7, so moving again doesn't
    // skip ahead, and the cancel button then leads to 8.
    r.edit->MoveIt(1, 0);
    EXPECT_EQ(r.tutorialStep, 7);
    r.edit->MoveIt(2, 0);
    EXPECT_EQ(r.tutorialStep, 7);
    r.edit->CancelMoveModeButton();
    EXPECT_EQ(r.tutorialStep, 8);

    // Steps 3 and 4 keep the panel open.
    for (int step : {3, 4}) {
        r.tutorialStep = step;
        r.edit->CancelEditMode();
        EXPECT_FALSE(r.edit->UnFocusMode);
    }
    // Selling a table waits for the end of the tutorial; a decoration can be sold.
    r.tutorialStep = 8;
    // x and y name the selected cell, and SellItem and SellDecor act on it. Setting them by hand
    // replaces a tap; the table was moved to (2, 0) above.
    r.edit->x = 2;
    r.edit->y = 0;
    r.edit->SellItem();
    EXPECT_NE(r.game.TableAt(2, 0), nullptr);
    r.floor.grid->PlaceDecor(r.floor.plant, {3, 0, 0}, false);
    r.edit->x = 3;
    r.edit->SellDecor();
    EXPECT_EQ(r.game.DecorAt(3, 0), nullptr);
    EXPECT_TRUE(r.edit->UnFocusMode);
}

TEST(EditGrid, SellingTheSelectedTableRefundsItsStockAndSaves) {
    Rig r;
    r.Put(1, 0, r.floor.apple, 3);
    r.TapCell(1, 0);
    ASSERT_EQ(r.panel->tableComp, r.game.TableAt(1, 0));
    // Emptied here so that the call found below comes from the sale and not from the selection.
    r.game.world.calls.clear();
    r.edit->SellItem();
    EXPECT_EQ(r.game.TableAt(1, 0), nullptr);
    EXPECT_EQ(r.FlyingCoins(), 4);
    EXPECT_EQ(r.CoinMoney(), 3 * 9 + 95);
    EXPECT_TRUE(r.edit->UnFocusMode);
    // The sale saves by itself, and with the one table gone the saved grid is empty.
    EXPECT_TRUE(r.game.Json("Grid").empty());
    EXPECT_TRUE(r.game.Called("SetPularityPoints"));
}

TEST(EditControllers, SecondInstancesLogTheirLine) {
    Rig r;
    struct Case {
        std::string line;
        std::function<void(GameObject*)> add;
    };
    // EditUI reports itself with the same text as EditSetProducts, so the log alone can't tell
    // which of the two was doubled.
    const std::vector<Case> cases = {
        {"instance EditGrid is used", [](GameObject* g) { g->AddComponent<EditGrid>(); }},
        {"instance EditSetProducts is used", [](GameObject* g) { g->AddComponent<EditSetProducts>(); }},
        {"instance EditSetProducts is used", [](GameObject* g) { g->AddComponent<EditUI>(); }},
        {"instance ChangeProduct is used", [](GameObject* g) { g->AddComponent<ChangeProduct>(); }},
        {"instance ScrollController is used", [](GameObject* g) { g->AddComponent<ScrollController>(); }},
        {"instance SaveController is used", [](GameObject* g) { g->AddComponent<SaveController>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture cap;
        c.add(r.floor.scene->CreateObject("Second"));
        r.Idle(1);
        EXPECT_TRUE(cap.Contains(c.line));
    }
    // The newcomers report themselves and leave the shared pointers on the first objects.
    EXPECT_EQ(EditGrid::instance, r.edit);
    EXPECT_EQ(EditSetProducts::instance, r.panel);
    EXPECT_EQ(SaveController::instance, r.game.save);
}
