/*
 * Moves earned money to the wallet by way of a pool of coin images. SetCoin loads a hidden coin
 * with an amount and shows it, Update glides it to the target, and landing hides it and credits
 * MoneyController. pool, money and screenPos_ run in parallel by index and are filled together in
 * Start. MoneyController::Save adds MoneyInFlight to the balance it stores, so an amount must
 * leave its coin before it is credited.
 */
#include "economy/CoinsController.h"

#include "economy/MoneyController.h"
#include "floor/Links.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/UI.h"

// The pool and its two parallel vectors are left out on purpose: Start appends to them, so a copy
// must begin empty.
CoinsController::CoinsController(const CoinsController& o)
    : Controller<CoinsController>(o),
      prefabsCount(o.prefabsCount),
      prefab(o.prefab),
      coinsPos(o.coinsPos),
      speed(o.speed) {}

void CoinsController::RemapReferences(const CloneMap& m) {
    m.Remap(prefab);
    m.Remap(coinsPos);
}

// The coins publish without a duplicate check: the latest one wins.
void CoinsController::Awake() { instance = this; }

void CoinsController::Start() {
    if (!prefab) return;
    for (int32_t i = 0; i < prefabsCount; ++i) {
        GameObject* coin = Instantiate(*prefab, gameObject);
        coin->name = "Coin " + std::to_string(i);
        if (auto* rt = coin->GetComponent<RectTransform>()) {
            // Anchoring to the lower left corner makes anchoredPosition an offset from the screen
            // origin, as PlaceCoin needs.
            rt->anchorMin = rt->anchorMax = {0, 0};
        }
        coin->SetActive(false);
        pool.push_back(coin);
        money.push_back(0);
        screenPos_.push_back({0, 0});
    }
}

int32_t CoinsController::GetCoin() const {
    for (size_t i = 0; i < pool.size(); ++i)
        if (!pool[i]->activeSelf()) return static_cast<int32_t>(i);
    return -5;
}

Vector2 CoinsController::TargetScreenPosition() const {
    if (!coinsPos) return {0, 0};
    if (auto* rt = coinsPos->GetComponent<RectTransform>()) return rt->ScreenCenter();
    Vector3 p = coinsPos->transform().position();
    return {p.x, p.y};
}

void CoinsController::PlaceCoin(int i, Vector2 screen) {
    screenPos_[i] = screen;
    if (auto* rt = pool[i]->GetComponent<RectTransform>()) {
        // Converts pixels to canvas units: at a scale of 2, pixel 300 becomes 150. A scale of zero
        // or less counts as 1.
        const float scale = rt->canvasScale > 0 ? rt->canvasScale : 1.f;
        rt->anchoredPosition = {screen.x / scale, screen.y / scale};
    }
}

void CoinsController::SetCoin(Vector3 pos, int32_t _money) {
    const int32_t i = GetCoin();
    if (i == -5) {
        Debug::LogError("došli coiny?!!!!!!!!!!");
        // The amount would be lost with the coin; pay it out at once instead.
        if (_money != 0 && MoneyController::instance) MoneyController::instance->AddMoney(_money);
        return;
    }
    money[i] = _money;
    Vector2 screen{pos.x, pos.y};
    if (Camera::main) {
        Vector3 s = Camera::main->WorldToScreenPoint(pos);
        screen = {s.x, s.y};
    }
    PlaceCoin(i, screen);
    pool[i]->SetActive(true);
}

void CoinsController::Update() {
    const Vector2 target = TargetScreenPosition();
    for (size_t i = 0; i < pool.size(); ++i) {
        if (!pool[i]->activeSelf()) continue;
        // Each frame covers a share of the remaining distance. At speed 5 and 0.02 s frames that
        // is a tenth, so a coin 1000 pixels away needs 44 frames to come within the 10 pixel
        // landing radius; it would hardly ever hit the target exactly.
        const float t = speed * Time::deltaTime();
        const Vector2 p = screenPos_[i];
        PlaceCoin(static_cast<int>(i), {Mathf::Lerp(p.x, target.x, t), Mathf::Lerp(p.y, target.y, t)});
        const float dx = screenPos_[i].x - target.x, dy = screenPos_[i].y - target.y;
        if (dx * dx + dy * dy < 100.f) {
            // Hide and empty the coin before paying. AddMoney saves at once, and with 100 in the
            // wallet a coin still carrying 15 would be counted twice and stored as 130.
            pool[i]->SetActive(false);
            const int32_t amount = money[i];
            money[i] = 0;
            if (MoneyController::instance) MoneyController::instance->AddMoney(amount);
            Links::Call(Links::playCoin);
        }
    }
}

int64_t CoinsController::MoneyInFlight() const {
    int64_t sum = 0;
    for (size_t i = 0; i < pool.size() && i < money.size(); ++i)
        if (pool[i] && pool[i]->activeSelf()) sum += money[i];
    return sum;
}

void CoinsController::PayCoinsInFlight(bool land) {
    int64_t sum = 0;
    for (size_t i = 0; i < pool.size() && i < money.size(); ++i) {
        if (!pool[i] || !pool[i]->activeSelf()) continue;
        sum += money[i];
        // Emptied before the credit for the same reason as in Update; with land false the coin
        // stays visible, so this zero alone prevents double counting.
        money[i] = 0;
        if (land) pool[i]->SetActive(false);
    }
    if (!MoneyController::instance) return;
    if (land)
        MoneyController::instance->AddMoney(static_cast<int32_t>(sum));
    else if (sum != 0)
        MoneyController::instance->AddMoneyWithoutUpdate(static_cast<int32_t>(sum));
}

void CoinsController::OnApplicationPause(bool paused) {
    // A phone may end the app while it is in the background: what the coins carry is paid now.
    if (paused) PayCoinsInFlight(true);
}

void CoinsController::OnDestroy() {
    // Quitting or leaving the scene with coins in the air must not lose the money they carry.
    PayCoinsInFlight(false);
}
