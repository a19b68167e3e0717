/*
 * Pays bitcoins for rewarded ads and channel visits, trades them for money and hands remotely
 * fetched settings to other controllers. The ad counter in PlayerPrefs drives the price:
 * SetActualBitcoinsUI turns it into slot colours, labels and actualPrice, and AfterAd pays that
 * amount before counting the ad. Balances live in MoneyController. Settings pass from
 * FetchRemoteSettings through ApplyRemoteSettings to ApplyKeys, which skips a target controller
 * that is absent.
 */
#include "economy/BitcoinController.h"

#include "economy/MoneyController.h"
#include "ui/UIController.h"

#include <algorithm>

#include "platform/Math.h"
#include "platform/Analytics.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "services/AdsController.h"
#include "services/ApiController.h"
#include "services/ServiceSettings.h"
#include "ui/RatingController.h"

#include "persistence/SaveController.h"
#include "platform/SaveTogether.h"

namespace {
const char* kSlotSprite = "<sprite name=\"btc\" color=#919191>";
const char* kButtonSprite = "<sprite name=\"btc\" color=#E6FFEE>";

void AddBitcoin(int32_t amount) {
    if (MoneyController::instance) MoneyController::instance->AddBitcoin(amount);
}
}  // namespace

// The default copy constructor copies these pointers unchanged, so a new pointer member needs its
// own line here.
void BitcoinController::RemapReferences(const CloneMap& m) {
    for (auto*& i : labelsImage) m.Remap(i);
    for (auto*& t : labelsText) m.Remap(t);
    m.Remap(changeButton);
    m.Remap(fbButton);
    m.Remap(watchButtonText);
}

void BitcoinController::Awake() { PublishInstanceNamed("BitcoinController"); }

void BitcoinController::Start() {
    FetchRemoteSettings();
    SetActualBitcoinsUI();
}

void BitcoinController::FetchRemoteSettings() {
    // These values hold while the request runs, and stay when there is no config.
    if (ApiController* api = ApiController::instance) {
        api->SetYtLink("");
        api->SetPromoInputShow(false);
        api->SetYtText(false);
    }
    IRemoteConfig* config = RemoteSettings::config();
    if (!config) {
        Debug::Log("No Setting Loaded this session; using default values");
        return;
    }
    // A reply that arrives after the scene was rebuilt belongs to the old controller: dropped.
    int generation = fetchGeneration_ = ++generations_;
    // generations_ is shared by all controller objects, so a rebuilt one gets a new number: a late
    // reply carrying 1 finds 2 and does nothing. Capturing the number instead of this keeps the
    // callback off a destroyed controller.
    config->FetchConfigs([generation](ConfigOrigin origin) {
        BitcoinController* self = BitcoinController::instance;
        if (self && self->fetchGeneration_ == generation) self->ApplyRemoteSettings(origin);
    });
}

void BitcoinController::ApplyRemoteSettings(ConfigOrigin configResponse) {
    ApiController* api = ApiController::instance;
    switch (configResponse) {
        case ConfigOrigin::Remote:
            if (IRemoteConfig* config = RemoteSettings::config()) ApplyKeys(*config);
            break;
        case ConfigOrigin::Cached:
            Debug::Log("No settings loaded this session; using cached values from a previous session.");
            if (api) {
                api->SetYtLink("");
                api->SetPromoInputShow(false);
                api->SetYtText(false);
            }
            break;
        case ConfigOrigin::Default:
            Debug::Log("No Setting Loaded this session; using default values");
            if (api) api->SetYtLink("");
            break;
    }
}

void BitcoinController::ApplyKeys(const IRemoteConfig& config) {
    std::string cheat = config.GetString("cheatString", "");
    int moneyCheat = config.GetInt("moneyCheat", 0);
    int bitcoinCheat = config.GetInt("bitcoinCheat", 0);
    if (SaveController* save = SaveController::instance) {
        save->cheatString = cheat;
        save->moneyCheat = moneyCheat;
        save->bitcoinCheat = bitcoinCheat;
    }
    if (ApiController* api = ApiController::instance) {
        api->SetYtLink(config.GetString("ytLink", ""));
        api->SetPromoInputShow(config.GetBool("ShowPromoInput", false));
        api->SetYtText(config.GetBool("ShowPromoText", false));
    }
    // Read for completeness; nothing in this game uses them.
    (void)config.GetBool("ShowFbButton", false);
    (void)config.GetString("FbId", "");
    (void)config.GetInt("achievementID", 0);
    bool showYtPop = config.GetBool("ShowYtPop", false);
    if (RatingController::instance) RatingController::instance->showYtPop = showYtPop;
}

// Five ads make a round and each round raises the base by one. After 7 ads the base is 7 / 5 + 1 =
// 2, so slots 0 to 4 are priced 2, 2, 3, 3, 4. From 55 ads on every slot stands at the cap of 12.
int32_t BitcoinController::LadderPrice(int32_t watchedAds, int slot) {
    static const int steps[] = {0, 0, 1, 1, 2};
    int32_t base = watchedAds / 5 + 1;
    int32_t step = slot >= 0 && slot < 5 ? steps[slot] : 0;
    // Large counters would overflow the sum; every such price is the cap anyway.
    if (base > 12) return 12;
    return std::min(base + step, 12);
}

void BitcoinController::SetActualBitcoinsUI() {
    int32_t a = PlayerPrefs::GetCount("watchedAdsBTC");
    // The slot of the ad now on offer: after 7 ads it is 2, so slots 0 to 2 get the watched colour
    // and actualPrice becomes 3.
    int32_t pos = a % 5;
    size_t slots = std::max(labelsImage.size(), labelsText.size());
    for (size_t i = 0; i < slots; ++i) {
        int slot = static_cast<int>(i);
        int32_t price = LadderPrice(a, slot);
        if (i < labelsImage.size() && labelsImage[i]) labelsImage[i]->color = slot <= pos ? watched : notWatched;
        if (i < labelsText.size() && labelsText[i]) labelsText[i]->text = std::to_string(price) + kSlotSprite;
        if (slot == pos) actualPrice = price;
    }
    // With no slots wired up the loop never sets the price, so the button and AfterAd would use an
    // old one.
    if (slots == 0) actualPrice = LadderPrice(a, pos);
    if (watchButtonText) watchButtonText->text = "Watch ad for " + std::to_string(actualPrice) + kButtonSprite;
    if (changeButton) {
        changeButton->interactable = MoneyController::instance && MoneyController::instance->bitcoin >= 1;
    }
    if (fbButton) fbButton->SetActive(false);
}

void BitcoinController::WatchAd() {
    SetActualBitcoinsUI();
    AdsController* ads = AdsController::instance;
    if (!ads) {
        Debug::LogWarning("No ad controller; bitcoin ad not shown");
        return;
    }
    // Must be set before the ad is shown. The controller is looked up when the reward arrives, not
    // when the ad starts.
    ads->myRewardedDelegate = [] {
        if (BitcoinController::instance) BitcoinController::instance->AfterAd();
    };
    ads->ShowRewardedAd(adType::btc);
}

void BitcoinController::AfterAd() {
    // Payment comes before counting. At 8 ads the price is 3; counting and refreshing first would
    // move on to slot 4 and pay 4. The clamped add keeps the counter from wrapping to a negative
    // slot.
    AddBitcoin(actualPrice);
    Analytics::CustomEvent("Bitcoin Ad Watched");
    PlayerPrefs::SetInt("watchedAdsBTC", Mathf::AddClamped(PlayerPrefs::GetCount("watchedAdsBTC"), 1));
    SetActualBitcoinsUI();
}

void BitcoinController::ChangeBtc() {
    MoneyController* money = MoneyController::instance;
    if (!money) return;
    SaveTogether together;  // both sides of the exchange
    // The bitcoin is taken first and money follows only if that worked; on a short balance
    // SubstractBitcoin itself opens the offer window.
    if (money->SubstractBitcoin(substractBitcoin)) {
        money->AddMoney(addMoney);
        SetActualBitcoinsUI();
    }
}

bool BitcoinController::OpenChannel() {
    const std::string& url = ServiceSettings::current().channelUrl;
    if (url.empty()) {
        Debug::Log("Video channel link is not set; channel offer is off");
        return false;
    }
    Application::OpenURL(url);
    return true;
}

void BitcoinController::ShowFB() {
    // One reward per press: the button stays up until the refresh, a second press waits for it.
    if (channelPaying_) return;
    if (!OpenChannel()) return;
    channelPaying_ = true;
    if (fbButton) fbButton->SetActive(false);
    AddBitcoin(4);
    PlayerPrefs::SetInt("yt", 1);
    StartRoutine(this, RefreshLater());
    Analytics::CustomEvent("Youtube for btc");
}

Routine BitcoinController::RefreshLater() {
    co_await WaitForSeconds(1.5f);
    // Lets ShowFB pay again; without this, one press would block the channel reward for as long as
    // this controller lives.
    channelPaying_ = false;
    SetActualBitcoinsUI();
}

void BitcoinController::ShowYTonly() {
    if (!OpenChannel()) return;
    Analytics::CustomEvent("Youtube for free");
}

void BitcoinController::ShowYtFromPop() {
    // The link is tested up front because here the reward and the yt flag are given before the
    // channel opens.
    if (ServiceSettings::current().channelUrl.empty()) {
        Debug::Log("Video channel link is not set; channel offer is off");
        if (UIController::instance) UIController::instance->HideYtUI();
        return;
    }
    AddBitcoin(5);
    PlayerPrefs::SetInt("yt", 1);
    if (UIController::instance) UIController::instance->HideYtUI();
    OpenChannel();
    Analytics::CustomEvent("Youtube from popup");
}
