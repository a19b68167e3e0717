#pragma once
#include <cstdint>
#include <vector>

#include "platform/Controller.h"
#include "platform/Math.h"
#include "platform/RemoteConfig.h"
#include "platform/Routine.h"

class Image;
class Text;
class Button;

// The bitcoin offer window (ads on a rising price ladder, the exchange for money, the video
// channel) and the remote settings fetched when the scene starts.
class BitcoinController : public Controller<BitcoinController> {
public:
    std::vector<Image*> labelsImage;
    std::vector<Text*> labelsText;
    Color watched = Color::FromHex(0x3FC1A5);
    Color notWatched = Color::FromHex(0x55606E);
    Button* changeButton = nullptr;
    GameObject* fbButton = nullptr;
    Text* watchButtonText = nullptr;
    int32_t actualPrice = 1;
    int32_t substractBitcoin = 1;
    int32_t addMoney = 15;

    BitcoinController() = default;
    BitcoinController(const BitcoinController& o) = default;
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;
    void Start() override;

    void FetchRemoteSettings();
    void ApplyRemoteSettings(ConfigOrigin configResponse);
    void ApplyKeys(const IRemoteConfig& config);
    void SetActualBitcoinsUI();
    void WatchAd();
    void AfterAd();
    void ChangeBtc();
    void ShowFB();
    void ShowYTonly();
    void ShowYtFromPop();

    // Price of ladder slot `slot` after `watchedAds` bitcoin ads.
    static int32_t LadderPrice(int32_t watchedAds, int slot);

private:
    Routine RefreshLater();
    bool OpenChannel();
    int fetchGeneration_ = 0;
    bool channelPaying_ = false;  // the channel reward is paid; its button waits for the refresh
    static inline int generations_ = 0;
};
