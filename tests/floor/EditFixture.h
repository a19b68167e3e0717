/*
 * Builds a playable floor with its editing interface and offers helpers that act as the player's
 * mouse or fingers. The constructor puts the canvas objects together, assigns them to the
 * components' fields, fills the preferences and then begins the game, an order that matters
 * because the start reads what was set up before. Afterwards a test changes the world through Put
 * and the pointer helpers, which feed Frame, and reads the results from the public fields, the
 * counters and the small query methods.
 */
#pragma once
// The test floor with edit mode, the stocking panel (table and decoration pages, carousel of
// product buttons), the change dialog and the saved game, driven by pointer frames through the
// interface's event pass. The tutorial is stood in for by a flag and a step.
#include <string>
#include <vector>

#include "../persistence/SaveFixture.h"
#include "floor/ChangeProduct.h"
#include "floor/EditGrid.h"
#include "floor/EditSetProducts.h"
#include "floor/EditUI.h"
#include "floor/ItemButton.h"
#include "platform/Input.h"
#include "scene/SceneBuilder.h"
#include "ui/ScrollController.h"

namespace editfx {

// dir is declared before game because game is constructed from it, and so it also outlives it;
// floor merely refers into game. The callbacks set up below capture this, so a Rig has to stay
// where it was built.
struct Rig {
    savefx::TempDir dir;
    savefx::Game game;
    fixture::Floor& floor;
    EventSystem events;
    EditGrid* edit = nullptr;
    EditSetProducts* panel = nullptr;
    ScrollController* scroll = nullptr;
    ChangeProduct* change = nullptr;
    GameObject* moveScale = nullptr;
    GameObject* secondScale = nullptr;
    GameObject* sellButtonObj = nullptr;
    std::vector<ItemButton*> buttons;
    bool tutorial = false;
    int tutorialStep = 0;
    int aiHidden = 0;
    int aiShown = 0;

    Rig() : game(dir), floor(game.floor) {
        Scene& scene = *floor.scene;
        GameObject* canvas = scene.Find("Canvas");
        auto* editGroup = floor.ui->Edit->GetComponent<CanvasGroup>();
        // A closed panel must let the pointer through, or its images would count as interface over
        // the floor and taps on cells would select nothing.
        editGroup->blocksRaycasts = false;
        editGroup->interactable = false;
        floor.ui->Edit->AddComponent<RectTransform>()->Stretch();
        floor.ui->Edit->AddComponent<EditUI>();
        floor.ui->MoneyLabel->GetComponent<RectTransform>()->SetAnchor({0.2f, 0.97f}, {0, 0}, {200, 60});
        floor.ui->BitcoinLabel->GetComponent<RectTransform>()->SetAnchor({0.8f, 0.97f}, {0, 0}, {200, 60});

        edit = scene.CreateObject("EditGrid")->AddComponent<EditGrid>();
        moveScale = Build::Rect(canvas, "MenuButtons", {0.5f, 0.05f}, {0, 0}, {1000, 100});
        secondScale = Build::Rect(canvas, "SideButtons", {0.95f, 0.5f}, {0, 0}, {100, 400});
        edit->MoveModeUIScale = moveScale;
        edit->SecondUIScale = secondScale;
        edit->moneyLabel = floor.ui->MoneyLabel;
        edit->bitcoinLabel = floor.ui->BitcoinLabel;

        GameObject* root = Build::Rect(floor.ui->Edit, "Panel", {0.5f, 0.2f}, {0, 0}, {1000, 600});
        panel = root->AddComponent<EditSetProducts>();
        panel->tableGO = Build::Stretch(root, "TablePage");
        panel->decorGO = Build::Stretch(root, "DecorPage");
        GameObject* t = panel->tableGO;
        panel->iconOfProduct = Build::AddImage(Build::Rect(t, "Icon", {0.1f, 0.8f}, {0, 0}, {100, 100}), "");
        panel->textOfProduct = Build::AddText(Build::Rect(t, "Name", {0.3f, 0.8f}, {0, 0}, {300, 60}), "", 30);
        auto button = [&](const std::string& name, Vector2 at, Button*& b, Text*& label) {
            GameObject* g = Build::Rect(t, name, at, {0, 0}, {150, 80});
            Build::AddImage(g, "");
            b = g->AddComponent<Button>();
            label = Build::AddText(Build::Stretch(g, "Text"), "", 30);
        };
        button("Refill", {0.2f, 0.2f}, panel->RefillButton, panel->RefillText);
        button("Add", {0.4f, 0.2f}, panel->AddButton, panel->AddText);
        button("Sell", {0.6f, 0.2f}, panel->SellButton, panel->SellTableText);
        sellButtonObj = panel->SellButton->gameObject;
        panel->ammountText = Build::AddText(Build::Rect(t, "Ammount", {0.6f, 0.8f}, {0, 0}, {150, 60}), "", 30);
        panel->buyPriceText = Build::AddText(Build::Rect(t, "Buy", {0.8f, 0.8f}, {0, 0}, {150, 60}), "", 30);
        panel->sellPriceText = Build::AddText(Build::Rect(t, "SellPrice", {0.8f, 0.6f}, {0, 0}, {150, 60}), "", 30);
        GameObject* toggle = Build::Rect(t, "AutoRefill", {0.8f, 0.2f}, {0, 0}, {80, 80});
        panel->refillToggle = toggle->AddComponent<Toggle>();
        panel->refillToggle->onValueChanged.AddListener([this](bool) { panel->AutoRefillToggle(); });
        panel->sellDecorPriceText =
            Build::AddText(Build::Rect(panel->decorGO, "Refund", {0.5f, 0.5f}, {0, 0}, {200, 60}), "", 30);

        GameObject* view = Build::Rect(t, "Products", {0.45f, 0.5f}, {0, 0}, {250, 500});
        GameObject* content = Build::Rect(view, "Content", {0.5f, 0.5f}, {0, 0}, {250, 250});
        GameObject* marker = Build::Rect(view, "Center", {0.5f, 0.5f}, {0, 0}, {10, 10});
        panel->productParent = content;
        for (int i = 0; i < 5; ++i) {
            // Buttons are 180 apart and 160 high, so 20 stays free between them: button 0 sits on
            // the centre marker and button 4 at -720.
            GameObject* b = Build::Rect(content, "Product" + std::to_string(i), {0.5f, 0.5f},
                                        {0, -180.f * static_cast<float>(i)}, {220, 160});
            auto* ib = b->AddComponent<ItemButton>();
            ib->myImg = Build::AddImage(b, "");
            b->AddComponent<CanvasGroup>();
            b->AddComponent<Button>()->onClick.AddListener([ib] { ib->OnClick(); });
            ib->price = Build::AddText(Build::Rect(b, "Price", {0.5f, 0.2f}, {0, 0}, {200, 40}), "", 24);
            ib->nameText = Build::AddText(Build::Rect(b, "Name", {0.5f, 0.8f}, {0, 0}, {200, 40}), "", 24);
            ib->sprite = Build::AddImage(Build::Rect(b, "Icon", {0.5f, 0.5f}, {0, 0}, {60, 60}), "");
            // The icon lies over the button's image; without this it would be the thing hit in the
            // middle of the button.
            ib->sprite->raycastTarget = false;
            buttons.push_back(ib);
            b->SetActive(false);
        }
        scroll = root->AddComponent<ScrollController>();
        scroll->parentContent = content;
        scroll->center = marker;
        scroll->speed = 8;
        panel->scrollScript = scroll;

        GameObject* dialog = Build::Rect(canvas, "ChangeProduct", {0.5f, 0.5f}, {0, 0}, {600, 400});
        fixture::AddWindowAnimator(dialog);
        change = dialog->AddComponent<ChangeProduct>();
        change->imageProduct1 = Build::AddImage(Build::Rect(dialog, "Old", {0.3f, 0.5f}, {0, 0}, {100, 100}), "");
        change->imageProduct2 = Build::AddImage(Build::Rect(dialog, "New", {0.7f, 0.5f}, {0, 0}, {100, 100}), "");
        change->imageProduct1->raycastTarget = change->imageProduct2->raycastTarget = false;

        // Selecting a cell records this size and the zoom-out returns to it, so tests compare
        // against 6.
        scene.Find("Main Camera")->GetComponent<Camera>()->orthographicSize = 6;
        savefx::MarkReturningPlayer(floor.prefs, 1000, 10);
        game.Begin();
        // Cells copied from an inactive template start hidden on some versions of the grid.
        for (auto& column : floor.grid->grid)
            for (auto& cell : column)
                if (cell.obj) cell.obj->SetActive(true);
        // The shop window is closed: its rows don't cover the floor.
        floor.shopContent->SetActive(false);
        // Wired after Begin, so calls made during the start are not counted by this rig.
        WireStandIns();
        Idle(1);
    }

    // The tutorial callbacks read and write the two plain fields, so a test can set tutorial and
    // tutorialStep itself and then see which step the code asked for.
    void WireStandIns() {
        Links::isTutorial = [this] { return tutorial; };
        Links::tutorialStep = [this] { return tutorialStep; };
        Links::showTutorialStep = [this](int s) { tutorialStep = s; };
        SaveLinks::hideStopAI = [this] { ++aiHidden; };
        SaveLinks::showStartAI = [this] { ++aiShown; };
    }

    // Input is static and outlives the rig; a finger or button left down here would still be down
    // in the next test.
    ~Rig() {
        Input::SetFrame(InputFrame{});
        Input::touchSupported = false;
    }

    // One frame with the given input: the interface's event pass, then the scene.
    void Frame(const InputFrame& f) {
        // The input goes in first, then the event pass, then the tick, so both see the same frame
        // and the scene's update runs after the interface has dealt with the pointer. A tick is
        // 1/60 s, which makes Idle(60) one second.
        Input::SetFrame(f);
        events.Process(*floor.scene);
        floor.scene->Tick(1 / 60.f);
    }
    void Idle(int frames) {
        for (int i = 0; i < frames; ++i) Frame(InputFrame{});
    }
    // Fills in button 0 alone. A press is down and held together, a drag is held alone, a release
    // is up alone.
    static InputFrame Mouse(Vector2 p, bool down, bool held, bool up) {
        InputFrame f;
        f.mousePosition = p;
        f.mouseDown[0] = down;
        f.mouseHeld[0] = held;
        f.mouseUp[0] = up;
        return f;
    }
    // The mouse is marked absent. Further fingers sit 300 pixels to the right of the one before
    // and share its phase: with two fingers and p.x = 400 the second is at 700.
    static InputFrame Finger(Vector2 p, TouchPhase phase, int fingers = 1) {
        InputFrame f;
        f.mousePresent = false;
        for (int i = 0; i < fingers; ++i) {
            Touch t;
            t.fingerId = i;
            t.position = p + Vector2{static_cast<float>(i) * 300.f, 0};
            t.phase = phase;
            f.touches.push_back(t);
        }
        return f;
    }
    void Press(Vector2 p, bool touch) { Frame(touch ? Finger(p, TouchPhase::Began) : Mouse(p, true, true, false)); }
    void MoveTo(Vector2 p, bool touch) { Frame(touch ? Finger(p, TouchPhase::Moved) : Mouse(p, false, true, false)); }
    void Release(Vector2 p, bool touch) { Frame(touch ? Finger(p, TouchPhase::Ended) : Mouse(p, false, false, true)); }
    // Two frames at one point, since a selection is made on the release.
    void Tap(Vector2 p, bool touch = false) {
        Press(p, touch);
        Release(p, touch);
    }

    // Screen point over the centre of cell (x, y), seen through the camera as it is now.
    static Vector2 CellPoint(int x, int y) {
        Vector3 s = Camera::main->WorldToScreenPoint({static_cast<float>(x), static_cast<float>(y), 0});
        return {s.x, s.y};
    }
    void TapCell(int x, int y, bool touch = false) { Tap(CellPoint(x, y), touch); }

    // An item brings its own kind of table; without one the shelf is used. It goes through
    // LoadTable, which selects nothing and refuses a taken cell, so on such a cell the result is
    // the table that was there before.
    TableComponnent* Put(int x, int y, Items* item, int stock, bool autoRefill = false) {
        floor.grid->LoadTable({static_cast<float>(x), static_cast<float>(y), 0}, item ? item->table : floor.shelf, item,
                              stock, autoRefill, false);
        return game.TableAt(x, y);
    }
    // Names follow the order in which the buttons were created, not their place on the screen; a
    // shown button without an item gives "?".
    std::vector<std::string> ShownProducts() const {
        std::vector<std::string> out;
        for (ItemButton* b : buttons)
            if (b->gameObject->activeSelf()) out.push_back(b->item ? b->item->Name : "?");
        return out;
    }
    int FlyingCoins() const {
        int n = 0;
        for (GameObject* c : floor.coins->pool) n += c->activeSelf();
        return n;
    }
    // Adds up the coins in flight by index, as money[i] belongs to pool[i]; together with
    // FlyingCoins it gives both the number of coins and their sum.
    int CoinMoney() const {
        int n = 0;
        for (size_t i = 0; i < floor.coins->pool.size(); ++i)
            if (floor.coins->pool[i]->activeSelf()) n += floor.coins->money[i];
        return n;
    }
};

}  // namespace editfx
