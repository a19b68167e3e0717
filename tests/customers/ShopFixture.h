#pragma once
// The floor fixture's shop (grid, tables, wallet, catalogue) with the customers' side added:
// spawner, popularity, the way points and the customers' parent sharing the grid frame.
#include "../floor/FloorFixture.h"
#include "CustomerFixture.h"

struct CustomerShop : fixture::Floor {
    AIController* spawner = nullptr;
    PopularityController* popularity = nullptr;
    GameObject* front = nullptr;
    GameObject* inShop = nullptr;
    GameObject* end = nullptr;
    GameObject* parent = nullptr;
    SpriteRef head = nullptr;

    // Without `withCustomers` only the floor is built (the scene's own builder adds the rest).
    explicit CustomerShop(int xSize = 6, int ySize = 5, bool withCustomers = true) : fixture::Floor(xSize, ySize) {
        if (!withCustomers) return;
        GameObject* c = scene->CreateObject("Customers");
        popularity = c->AddComponent<PopularityController>();
        popularity->chanceForBuying = 100;
        popularity->spawningRate = 5;
        popularity->buyingMultipleItemsChance = 0;
        spawner = c->AddComponent<AIController>();
        spawner->stop = true;
        auto point = [&](const char* name, Vector3 at) {
            GameObject* g = scene->CreateObject(name);
            g->transform().localPosition = at;
            return g;
        };
        spawner->startPoint = point("Start", {-6, -2.5f, 0});
        end = spawner->endPoint = point("End", {16, -2.5f, 0});
        front = spawner->frontShopPoint = point("Front", {2.5f, -2, 0});
        inShop = spawner->inShopPoint = point("InShop", {2.5f, -0.5f, 0});
        parent = spawner->AIParent = scene->CreateObject("AIParent");
        for (int i = 0; i < 2; ++i) {
            spawner->menHeads.push_back({content.NewSprite("hf"), content.NewSprite("hb")});
            spawner->menBody.push_back({content.NewSprite("bf"), content.NewSprite("bb"), content.NewSprite("l"),
                                        content.NewSprite("a")});
        }
    }

    // A table of `kind` in cell (x, y) showing `item` with `stock` units.
    TableComponnent* Table(int x, int y, ::Table* kind, Items* item, int stock) {
        grid->LoadTable({static_cast<float>(x), static_cast<float>(y), 0}, kind, item, stock, false, false);
        return grid->Cell(x, y)->table;
    }

    AI* Customer(Vector3 at) {
        GameObject* c = CustomerWorld::BuildCustomer(parent);
        c->transform().localPosition = at;
        AI* ai = c->GetComponent<AI>();
        ai->SetStart();
        ai->speed = 1.5f;
        return ai;
    }

    // Runs fixed steps until `done` or the limit; returns the steps taken.
    template <class F>
    int StepUntil(F done, int limit = 5000) {
        int n = 0;
        while (!done() && n < limit) {
            scene->Tick(Time::fixedDeltaTime);
            ++n;
        }
        return n;
    }
};
