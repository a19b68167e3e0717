#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/AdNetwork.h"
#include "platform/Random.h"

class AdCard;
class Scene;

// Our own ad network. Loading takes a set time and fills with a set chance; a show plays the
// scene's AdCard. Every answer reaches the listener on a later Tick, on the main thread, as a
// real network's callbacks would.
class InHouseAdNetwork : public IAdNetwork {
public:
    struct Settings {
        float initSeconds = 0.2f;
        float loadSeconds = 1.0f;
        float fillRate = 1.0f;        // chance that a load fills, 0 … 1
        float videoSeconds = 15.f;    // length of the countdown
        float skipAfterSeconds = 5.f; // the skip button appears after this
        std::vector<std::string> placements{"video", "RealRewardedVideo"};
        uint32_t seed = 7;
    };

    explicit InHouseAdNetwork(Settings settings);
    InHouseAdNetwork() : InHouseAdNetwork(Settings{}) {}
    ~InHouseAdNetwork() override;

    void Initialize(const std::string& gameId, bool testMode, IAdListener* listener) override;
    bool isInitialized() const override { return initialized_; }
    void Load(const std::string& placement) override;
    void Show(const std::string& placement) override;
    void ShowBanner(const std::string& placement) override;
    void HideBanner() override;
    void Tick(float unscaledDt) override;

    const Settings& settings() const { return settings_; }
    bool IsLoaded(const std::string& placement) const { return loaded_.count(placement) > 0; }
    bool showing() const { return card_ != nullptr; }
    AdCard* card() const { return card_; }
    const std::string& banner() const { return banner_; }
    // Where shows are played; the running scene when not set.
    Scene* scene = nullptr;

private:
    void Post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }
    bool Known(const std::string& placement) const;
    AdCard* FindCard() const;

    struct PendingLoad {
        std::string placement;
        float left;
    };
    Settings settings_;
    RandomStream fill_;
    IAdListener* listener_ = nullptr;
    bool initialized_ = false;
    float initLeft_ = -1;
    std::vector<PendingLoad> loads_;
    std::set<std::string> loaded_;
    std::vector<std::function<void()>> posted_;
    AdCard* card_ = nullptr;
    std::string showing_;
    std::string banner_;
};
