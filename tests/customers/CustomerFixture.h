/*
 * Builds a small street in which spawner, popularity and customer tests run without the full game.
 * The constructor wires one spawner, one popularity component, four way points and an empty parent
 * into a scene, but does not begin it, so a test can still change fields or add a pool first.
 * Customers then come from the spawner or from Customer(), and the scene is advanced with Tick or
 * Steps. The static figure builder needs no world object, so another fixture can reuse it.
 */
#pragma once
#include <memory>
#include <vector>

#include "customers/AI.h"
#include "customers/AIController.h"
#include "customers/ObjectPooler.h"
#include "customers/PopularityController.h"
#include "platform/Animator.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/Time.h"

// A street with the spawner's way points, popularity and an empty customers' parent whose frame
// is the grid frame (here the world frame). Customers are made by hand or through the pool.
struct CustomerWorld {
    Scene scene{1, "customers"};
    GameObject* controllers = nullptr;
    AIController* spawner = nullptr;
    PopularityController* popularity = nullptr;
    GameObject* start = nullptr;
    GameObject* end = nullptr;
    GameObject* front = nullptr;
    GameObject* inShop = nullptr;
    GameObject* parent = nullptr;
    // Owns the pictures. Each sits behind its own unique_ptr, so the raw pointers handed out by
    // NewSprite stay valid when the vector grows.
    std::vector<std::unique_ptr<Sprite>> sprites;

    explicit CustomerWorld(bool spawning = false) {
        // Clock and random generator are static state shared by all tests in the process.
        // Resetting them and using a fixed seed keeps one test's leftovers out of the next and
        // makes its draws repeatable.
        Time::Reset();
        Time::timeScale = 1;
        Random::InitState(7);
        controllers = scene.CreateObject("Controllers");
        popularity = controllers->AddComponent<PopularityController>();
        popularity->chanceForBuying = 100;
        popularity->spawningRate = 5;
        popularity->buyingMultipleItemsChance = 0;
        spawner = controllers->AddComponent<AIController>();
        // Stopped unless asked for, so customers made by hand are not joined by spawned ones.
        spawner->stop = !spawning;
        start = Point("Start", {-6, -2.5f, 0});
        end = Point("End", {16, -2.5f, 0});
        front = Point("Front", {2.5f, -2.f, 0});
        inShop = Point("InShop", {2.5f, -0.5f, 0});
        parent = scene.CreateObject("AIParent");
        spawner->startPoint = start;
        spawner->endPoint = end;
        spawner->frontShopPoint = front;
        spawner->inShopPoint = inShop;
        spawner->AIParent = parent;
        for (int i = 0; i < 3; ++i) {
            spawner->menHeads.push_back({NewSprite("head_f"), NewSprite("head_b")});
            spawner->menBody.push_back({NewSprite("body_f"), NewSprite("body_b"), NewSprite("leg"), NewSprite("arm")});
        }
    }

    SpriteRef NewSprite(const std::string& name) {
        sprites.push_back(std::make_unique<Sprite>());
        // The number is the count after the push, which keeps names unique: the first head pair
        // becomes head_f1 and head_b2, the first body starts at body_f3.
        sprites.back()->name = name + std::to_string(sprites.size());
        return sprites.back().get();
    }

    GameObject* Point(const std::string& name, Vector3 at) {
        GameObject* g = scene.CreateObject(name);
        g->transform().localPosition = at;
        return g;
    }

    // A customer figure: the agent, the figure's animator, a bubble with icon and markers, and
    // one renderer per body part.
    static GameObject* BuildCustomer(GameObject* parent, const std::string& name = "Customer") {
        GameObject* c = parent->CreateChild(name);
        AI* ai = c->AddComponent<AI>();
        ai->animator = c->AddComponent<Animator>();
        ai->animator->AddState("Walk", nullptr);
        GameObject* bubble = c->CreateChild("Bubble");
        bubble->AddComponent<Animator>()->AddState("Hidden", nullptr);
        ai->bubbleParent = bubble;
        ai->bubbleSprite = bubble->CreateChild("Icon")->AddComponent<SpriteRenderer>();
        ai->correct = bubble->CreateChild("Correct");
        ai->wrong = bubble->CreateChild("Wrong");
        ai->questionMark = bubble->CreateChild("Question");
        auto part = [&](const char* n) { return c->CreateChild(n)->AddComponent<SpriteRenderer>(); };
        ai->frontHead = {part("HeadFront")};
        ai->backHead = {part("HeadBack")};
        ai->bodyFront = {part("BodyFront")};
        ai->bodyBack = {part("BodyBack")};
        ai->legs = {part("LegL"), part("LegR")};
        ai->arms = {part("ArmL"), part("ArmR")};
        return c;
    }

    // A customer already under the customers' parent, started at `at`.
    AI* Customer(Vector3 at) {
        GameObject* c = BuildCustomer(parent);
        c->transform().localPosition = at;
        AI* ai = c->GetComponent<AI>();
        // Begin runs once, on the first customer made, and before SetStart, because the
        // controllers' static instances are set when the scene begins.
        if (!scene.begun()) scene.Begin();
        ai->SetStart();
        return ai;
    }

    // Each tick lasts exactly one fixed step, so n ticks advance the scene by n times
    // fixedDeltaTime.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.Tick(Time::fixedDeltaTime);
    }
};
