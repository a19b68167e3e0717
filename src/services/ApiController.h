#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Controller.h"
#include "platform/Http.h"
#include "platform/Routine.h"

class Text;

// Checks promo codes with the promo web service and pays an accepted one through the promo
// chest, once per installation. Also carries the free-video button and the promo field's
// visibility, both switched by the remote settings.
class ApiController : public Controller<ApiController> {
public:
    nlohmann::json jsonResult;
    std::string ytVideoLink;
    GameObject* videoButton = nullptr;
    GameObject* notif = nullptr;
    Text* notifText = nullptr;
    GameObject* ytText = nullptr;
    GameObject* promoInput = nullptr;

    // Base address of the promo service, ending with "?code="; empty switches codes off.
    // Filled from the run's settings when the controller wakes, unless the scene set one.
    std::string promoUrl;
    // Limits of a request; a timeout of 0 takes the run's setting when the controller wakes.
    HttpOptions httpOptions{0, 0, 16 * 1024};

    ApiController() = default;
    ApiController(const ApiController& o);
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;
    void Start() override;

    void Try(const std::string& key);
    Routine GetData(std::string promoKey);
    void SetResult(const std::string& promo);
    void EndAnim();
    Routine StartEndAnim();
    void EndAnimTwo();
    void SetYtLink(const std::string& link);
    void SetYtText(bool enabled);
    void SetPromoInputShow(bool enabled);
    void ShowYTvideo();

    // The request address for a code: the base with the code percent-encoded as its value.
    static std::string RequestUrl(const std::string& base, const std::string& code);
    // Checks a parsed reply; false (with a log line) when the game must not act on it.
    static bool ValidReply(const nlohmann::json& reply);
    // The codes redeemed on this installation (save store "Codes").
    static std::vector<std::string> GetCodes();
    static void SaveCode(const std::vector<std::string>& codes);

    int requestsFinished = 0;  // for tests and reports

private:
    struct ReplySlot {
        bool done = false;
        HttpResponse response;
    };
    // Plain functions on purpose: the routine above only waits (GCC 12 coroutines mishandle
    // lambdas and reference locals in their frames).
    static std::shared_ptr<ReplySlot> SendRequest(IHttpClient* http, const std::string& url, const HttpOptions& options);
    void HandleReply(const std::string& promoKey, const HttpResponse& answer);
    void ShowMessage(const std::string& message);
};
