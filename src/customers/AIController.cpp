/*
 * Brings customers into the scene on a timer and picks the heads and bodies they wear. While stop
 * is clear, Update counts up, asks the pool for a customer and draws the next wait from the
 * popularity's spawningRate; a spawned customer is hung under AIParent and started through
 * SetStart. Hiding, ending move mode and clearing bubbles go through AIParent, so they reach just
 * the customers parented there.
 */
#include "customers/AIController.h"

#include "customers/AI.h"
#include "customers/CustomerStats.h"
#include "customers/ObjectPooler.h"
#include "customers/PopularityController.h"
#include "platform/Random.h"
#include "platform/Time.h"

void AIController::Awake() {
    if (!PublishInstanceNamed("AIController")) return;
}

void AIController::Update() {
    if (stop) return;
    time += Time::deltaTime();
    if (time >= timeToSpawn) {
        SpawnAI();
        // The wait restarts even when SpawnAI brought nobody, so a busy pool is asked again only
        // after another interval.
        time = 0;
        float rate = PopularityController::instance ? PopularityController::instance->spawningRate : 0.f;
        // A rate of 6.2 draws a wait between 4.2 and 6.2 seconds. Without a PopularityController
        // the range is -2 to 0, so the next unstopped Update is already due.
        timeToSpawn = Random::Range(rate - 2.f, rate);
    }
}

void AIController::SpawnAI() {
    if (!ObjectPooler::instance || !startPoint) return;
    GameObject* customer = ObjectPooler::instance->SpawnFromPool("ai", startPoint->transform().position(), Vector3::zero());
    if (!customer) return;
    customer->transform().SetParent(AIParent ? &AIParent->transform() : nullptr, true);
    customer->transform().localEulerAngles = {270, 0, 0};
    ++CustomerStats::run().customersSpawned;
    if (AI* ai = customer->GetComponent<AI>()) ai->SetStart();
}

int32_t AIController::GetRandomHead(bool men) {
    return Random::Range(0, static_cast<int32_t>(men ? menHeads.size() : womenHeads.size()));
}

int32_t AIController::GetRandomBody(bool men) {
    return Random::Range(0, static_cast<int32_t>(men ? menBody.size() : womenBody.size()));
}

AiHead AIController::getHead(bool men) {
    if (!men) {
        if (womenHeads.empty()) return {};
        return womenHeads[GetRandomHead(false)];
    }
    if (menHeads.empty()) return {};
    int32_t index = 0;
    // With a single head there is nothing to vary; drawing for a different one would never end.
    if (menHeads.size() >= 2) {
        // With three heads and previousHead at 1, this redraws until 0 or 2 comes up. The initial
        // 50 matches no index in a list of up to 50 heads, so the first draw stands.
        do index = GetRandomHead(true);
        while (index == previousHead);
    }
    previousHead = index;
    return menHeads[index];
}

AiBody AIController::getBody(bool men) {
    if (!men) {
        if (womenBody.empty()) return {};
        return womenBody[GetRandomBody(false)];
    }
    if (menBody.empty()) return {};
    int32_t index = 0;
    if (menBody.size() >= 2) {
        do index = GetRandomBody(true);
        while (index == previousBody);
    }
    previousBody = index;
    return menBody[index];
}

void AIController::HideStopAI() {
    // Update returns before adding to time, so the wait later resumes where it stood.
    stop = true;
    if (AIParent) AIParent->SetActive(false);
}

void AIController::ShowStartAI() {
    stop = false;
    if (AIParent) AIParent->SetActive(true);
    EndMoveMode();
    HideBubbles();
}

void AIController::EndMoveMode() {
    if (!AIParent) return;
    // A buyer that was frozen mid-purchase checks its table again: it may have moved or gone.
    for (auto& child : AIParent->children()) {
        AI* ai = child->GetComponent<AI>();
        if (ai && ai->state == ActualState::TakeProduct) ai->TakeProduct();
    }
}

void AIController::HideBubbles() {
    if (!AIParent) return;
    for (auto& child : AIParent->children())
        if (AI* ai = child->GetComponent<AI>()) ai->HideBubble();
}
