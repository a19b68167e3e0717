/*
 * Checks promo codes with a web service and pays out the reward, and also runs the small
 * notification and the video link button. Try starts the GetData coroutine, which sends the
 * request and waits frame by frame; HandleReply then parses and validates the answer, and
 * SetResult pays the reward or picks a message. A code is recorded as used only together with its
 * payment, so the failures before that point leave it usable. Messages run through a chain of
 * tweens that grows, holds, shrinks and then hides the notification.
 */
#include "services/ApiController.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "platform/Analytics.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "services/ServiceSettings.h"

#include "persistence/SaveController.h"
#include "chests/LootboxController.h"
#include "economy/MoneyController.h"

namespace {
// A JSON number or numeric string holding a whole 32-bit value.
bool ReadAmount(const nlohmann::json& v, int& out) {
    long long n = 0;
    if (v.is_number_integer()) {
        n = v.get<long long>();
    } else if (v.is_number_unsigned()) {
        if (v.get<unsigned long long>() > static_cast<unsigned long long>(INT_MAX)) return false;
        n = static_cast<long long>(v.get<unsigned long long>());
    } else if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // The longest 32-bit value as text, "-2147483648", has 11 characters. This limit also
        // keeps std::stoll below from overflowing.
        if (s.empty() || s.size() > 11) return false;
        size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
        // A lone sign has no digits and is refused; "+5" passes and gives 5.
        if (i == s.size()) return false;
        for (size_t k = i; k < s.size(); ++k)
            if (s[k] < '0' || s[k] > '9') return false;
        n = std::stoll(s);
    } else {
        return false;
    }
    // Eleven characters can still exceed 32 bits, as "99999999999" does, so the range is tested
    // before the cast.
    if (n < INT_MIN || n > INT_MAX) return false;
    out = static_cast<int>(n);
    return true;
}

// Adds in 64 bits so the test itself can't wrap: 2147483000 + 1000 gives 2147484000, above
// 2147483647, so it does not fit. Only the upper end is checked, which is enough because SetResult
// sets negative amounts to 0 first.
bool AddFits(int32_t have, int32_t add) { return static_cast<int64_t>(have) + add <= INT32_MAX; }

// Whether the wallet and the key progress can take the amounts without wrapping around.
bool RewardFits(int32_t money, int32_t bitcoins, int32_t keys) {
    // A controller that is absent sets no limit.
    if (MoneyController* wallet = MoneyController::instance)
        if (!AddFits(wallet->money, money) || !AddFits(wallet->bitcoin, bitcoins)) return false;
    if (LootboxController* chests = LootboxController::instance)
        if (!AddFits(chests->progress, keys)) return false;
    return true;
}
}  // namespace

// Copies the listed members only. Any other member of this class starts from its default, so a new
// field that clones should carry has to be added here.
ApiController::ApiController(const ApiController& o)
    : Controller<ApiController>(o),
      jsonResult(o.jsonResult),
      ytVideoLink(o.ytVideoLink),
      videoButton(o.videoButton),
      notif(o.notif),
      notifText(o.notifText),
      ytText(o.ytText),
      promoInput(o.promoInput),
      promoUrl(o.promoUrl),
      httpOptions(o.httpOptions) {}

// The copied pointers still refer to the source's objects until they are remapped. A new object
// reference in the copy constructor needs a line here too.
void ApiController::RemapReferences(const CloneMap& m) {
    m.Remap(videoButton);
    m.Remap(notif);
    m.Remap(notifText);
    m.Remap(ytText);
    m.Remap(promoInput);
}

void ApiController::Awake() {
    if (!PublishInstanceNamed("ApiController")) return;
    const ServiceSettings& settings = ServiceSettings::current();
    // Values already set on this object win; the run's settings fill in an empty address and
    // timeouts that are not above zero.
    if (promoUrl.empty()) promoUrl = settings.promoUrl;
    if (httpOptions.connectTimeoutMs <= 0) httpOptions.connectTimeoutMs = settings.httpConnectTimeoutMs;
    if (httpOptions.totalTimeoutMs <= 0) httpOptions.totalTimeoutMs = settings.httpTimeoutMs;
}

// The code is simply put after the base, which works because GetData has checked that the address
// ends with "code=". Escaping keeps the code's own characters inside that one query value.
std::string ApiController::RequestUrl(const std::string& base, const std::string& code) {
    return base + Http::EscapeQueryValue(code);
}

// Tells whether SetResult can read the reply without further type checks. Amounts are required
// only for the state "ok": a reply with "State":"none" alone passes, while "ok" with Money but no
// Bitcoins is refused.
bool ApiController::ValidReply(const nlohmann::json& reply) {
    if (!reply.is_object()) {
        Debug::LogWarning("Promo service reply is not a JSON object; ignored");
        return false;
    }
    auto state = reply.find("State");
    if (state == reply.end() || !state->is_string()) {
        Debug::LogWarning("Promo service reply has no \"State\" text; ignored");
        return false;
    }
    if (state->get_ref<const std::string&>() == "ok") {
        for (const char* key : {"Money", "Bitcoins", "ProgressKeys"}) {
            int v;
            auto it = reply.find(key);
            if (it == reply.end() || !ReadAmount(*it, v)) {
                Debug::LogWarning(std::string("Promo service reply has no whole number \"") + key + "\"; ignored");
                return false;
            }
        }
    }
    return true;
}

// Returns without waiting for the answer; the outcome shows up later through SetResult or in the
// log.
void ApiController::Try(const std::string& key) { StartRoutine(this, GetData(key)); }

// The key is taken by value because the coroutine outlives the call, and a reference could dangle
// after the first wait. In the address check, the minimum length of 6 keeps the size() - 6 index
// in range.
Routine ApiController::GetData(std::string promoKey) {
    // The address must keep the code a query value: http(s), ending with "?code=" or "&code=".
    bool addressOk = Application::IsWebAddress(promoUrl) &&
                     promoUrl.find('#') == std::string::npos &&
                     promoUrl.size() >= 6 && promoUrl.compare(promoUrl.size() - 5, 5, "code=") == 0 &&
                     (promoUrl[promoUrl.size() - 6] == '?' || promoUrl[promoUrl.size() - 6] == '&');
    // An empty address fails the check above as well. It is tested first because it simply means
    // the feature is off, which deserves a plain log line and not an error.
    if (promoUrl.empty()) {
        Debug::Log("Promo codes are off: no promo service address is set");
        co_return;
    }
    if (!addressOk) {
        Debug::LogError("Promo service address must be an http(s) address ending with ?code=; codes are off");
        co_return;
    }
    IHttpClient* http = Http::client();
    if (!http) {
        Debug::LogWarning("Promo code not checked: no web client");
        co_return;
    }
    // The reply lands in a shared slot, so a controller gone in the meantime is never touched.
    std::shared_ptr<ReplySlot> slot = SendRequest(http, RequestUrl(promoUrl, promoKey), httpOptions);
    while (!slot->done) co_await NextFrame();
    // Counted before the reply is judged, so failed and refused answers count too.
    ++requestsFinished;
    HandleReply(promoKey, slot->response);
}

// The callback owns a share of the slot and captures nothing else, so a late answer has a valid
// place to land even when the waiting coroutine is gone.
std::shared_ptr<ApiController::ReplySlot> ApiController::SendRequest(IHttpClient* http, const std::string& url,
                                                                     const HttpOptions& options) {
    auto slot = std::make_shared<ReplySlot>();
    http->Get(url, options, [slot](HttpResponse got) {
        // The response is stored before done is set, because the waiting loop reads it as soon as
        // it sees done. If the client answers inside Get, the loop does not wait at all.
        slot->response = std::move(got);
        slot->done = true;
    });
    return slot;
}

// Sorts out a failed request, a body that is not JSON and a reply of the wrong shape, in that
// order. These cases are logged and show the player no message. With no error text the status is
// reported, for example "HTTP 404".
void ApiController::HandleReply(const std::string& promoKey, const HttpResponse& answer) {
    if (!answer.ok) {
        Debug::LogWarning("Promo service did not answer: " +
                          (answer.error.empty() ? "HTTP " + std::to_string(answer.status) : answer.error));
        return;
    }
    // Small scripts behind the promo address often send JSON as text/html; the body decides. The
    // client has already capped its size, and its content is checked below.
    auto parsed = nlohmann::json::parse(answer.body, nullptr, false);
    if (parsed.is_discarded()) {
        Debug::LogWarning("Promo service reply is not valid JSON (content type \"" + answer.contentType.substr(0, 64) +
                          "\"); ignored");
        return;
    }
    if (!ValidReply(parsed)) return;
    // Replaced only after validation, so a bad reply leaves the previous result in place.
    jsonResult = std::move(parsed);
    SetResult(promoKey);
}

void ApiController::Start() {
    // The saved game carries the address too; it follows the run's setting.
    if (SaveController::instance) SaveController::instance->url = promoUrl;
}

// Uses SaveController when there is one and the save store otherwise. SaveCode makes the same
// choice, and the two must stay in step or used codes would not be found again.
std::vector<std::string> ApiController::GetCodes() {
    if (SaveController::instance) return SaveController::instance->GetCodes();
    return SaveSystem::store().Load<std::vector<std::string>>("Codes", {});
}

void ApiController::SaveCode(const std::vector<std::string>& codes) {
    if (SaveController::instance) {
        SaveController::instance->SaveCode(codes);
        return;
    }
    SaveSystem::store().Save("Codes", codes);
}

void ApiController::SetResult(const std::string& promo) {
    // Checked again because this method works on the stored jsonResult and can be entered without
    // HandleReply. The reads below rely on it.
    if (!ValidReply(jsonResult)) return;
    const std::string state = jsonResult["State"].get<std::string>();
    Debug::Log(state);
    if (notif) notif->transform().localScale = {0, 0, 0};

    std::string message;
    if (state == "ok") {
        std::vector<std::string> codes = GetCodes();
        // The local list is consulted even though the service said "ok", so a code pays once per
        // saved game.
        if (std::find(codes.begin(), codes.end(), promo) == codes.end()) {
            // ValidReply has already read these three amounts successfully, so the results need no
            // check here. A reply with Money "50", Bitcoins -3 and ProgressKeys 2 ends up paying
            // 50, 0 and 2.
            int money = 0, bitcoins = 0, keys = 0;
            ReadAmount(jsonResult["Money"], money);
            ReadAmount(jsonResult["Bitcoins"], bitcoins);
            ReadAmount(jsonResult["ProgressKeys"], keys);
            // A reward never takes anything away: a negative amount is skipped, the rest is paid.
            for (auto [name, amount] : {std::pair<const char*, int*>{"Money", &money}, {"Bitcoins", &bitcoins},
                                        {"ProgressKeys", &keys}})
                if (*amount < 0) {
                    Debug::LogWarning(std::string("Promo service reply has a negative \"") + name + "\"; skipped");
                    *amount = 0;
                }
            if (LootboxController::instance) {
                // Has to come before BeginPromoPayout: on overflow nothing has been opened, paid
                // or recorded.
                if (!RewardFits(money, bitcoins, keys)) {
                    Debug::LogError("Promo reward would overflow the wallet or the keys; the code was not paid or recorded");
                    return;
                }
                // The reward and the record of the code go to disk as one step that a crash
                // can't split: see SaveController::PromoPayout.
                SaveController::BeginPromoPayout(promo, money, bitcoins, keys);
                LootboxController::instance->UnlockPromoBox(money, bitcoins, keys);
                // The code joins the list and is saved before EndPromoPayout, so the record
                // belongs to the same step as the reward.
                codes.push_back(promo);
                SaveCode(codes);
                SaveController::EndPromoPayout();
                // A paid code shows no text message; the chest presents the reward.
                return;
            }
            // Without the chest nothing can be paid; the code stays unused so it still counts later.
            Debug::LogError("Promo chest is missing; the accepted code was not paid or recorded");
            return;
        }
        message = "Code already used!";
    } else if (state == "none") {
        message = "Wrong promocode!";
    } else if (state == "used") {
        message = "No codes left!";
    } else {
        // An unknown state has been logged above and changes nothing else.
        return;
    }
    ShowMessage(message);
}

// Activates the notification at scale zero and grows it over 1 second. EndAnim then holds it for
// 1.5 seconds, shrinks it over 1 second and hides it, about 3.5 seconds in all.
void ApiController::ShowMessage(const std::string& message) {
    if (!notif) return;
    if (notifText) notifText->text = message;
    notif->SetActive(true);
    notif->transform().localScale = {0, 0, 0};
    Tween::Scale(notif, {1, 1, 1}, 1.f, Ease::OutBounce, [this] { EndAnim(); });
}

// The tween's callback is an ordinary function and can't wait, so the pause runs in a coroutine of
// its own.
void ApiController::EndAnim() { StartRoutine(this, StartEndAnim()); }

Routine ApiController::StartEndAnim() {
    co_await WaitForSeconds(1.5f);
    if (notif) Tween::Scale(notif, {0, 0, 0}, 1.f, Ease::OutBounce, [this] { EndAnimTwo(); });
}

// Hides the object after the shrink has finished; doing it earlier would cut the animation off.
void ApiController::EndAnimTwo() {
    if (notif) notif->SetActive(false);
}

// An empty link hides the button, so ShowYTvideo is offered only when there is something to open.
void ApiController::SetYtLink(const std::string& link) {
    ytVideoLink = link;
    if (videoButton) videoButton->SetActive(!link.empty());
}

void ApiController::SetYtText(bool enabled) {
    if (ytText) ytText->SetActive(enabled);
}

void ApiController::SetPromoInputShow(bool enabled) {
    if (promoInput) promoInput->SetActive(enabled);
}

void ApiController::ShowYTvideo() {
    Application::OpenURL(ytVideoLink);
    Analytics::CustomEvent("Youtube for free");
}
