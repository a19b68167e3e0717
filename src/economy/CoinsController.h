#pragma once
#include <cstdint>
#include <vector>

#include "platform/Controller.h"
#include "platform/Math.h"

// Flying coins: a small coin image flies from where money was earned to the money label; the
// amount it carries is credited when it lands. A fixed pool, a coin is free while hidden.
// Coins are interface elements under this controller's object, which covers the screen; their
// positions are kept in screen pixels.
class CoinsController : public Controller<CoinsController> {
public:
    int32_t prefabsCount = 5;
    GameObject* prefab = nullptr;
    std::vector<GameObject*> pool;
    std::vector<int32_t> money;
    // The target of every coin (the money label).
    GameObject* coinsPos = nullptr;
    float speed = 5.f;

    CoinsController() = default;
    CoinsController(const CoinsController& o);
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    // Credits what every flying coin carries; `land` also hides them and refreshes the label.
    void PayCoinsInFlight(bool land);
    // What the coins in the air carry, not yet in the wallet.
    int64_t MoneyInFlight() const;

    // Launches a free coin from the screen point of world position `pos`, carrying `_money`.
    void SetCoin(Vector3 pos, int32_t _money);
    // Index of the first free coin, or -5 when every coin is flying.
    int32_t GetCoin() const;

    // Screen position of coin i, and of the target.
    Vector2 CoinScreenPosition(int i) const { return screenPos_[i]; }
    Vector2 TargetScreenPosition() const;

private:
    void PlaceCoin(int i, Vector2 screen);
    std::vector<Vector2> screenPos_;
};
