#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

enum class AdShowCompletion { Completed, Skipped, Unknown };
enum class AdError { NotInitialized, NoFill, NotReady, ShowFailed, Internal };

// The callbacks a real advertising network makes; all on the main thread.
class IAdListener {
public:
    virtual ~IAdListener() = default;
    virtual void OnInitializationComplete() {}
    virtual void OnInitializationFailed(AdError, const std::string&) {}
    virtual void OnAdLoaded(const std::string& placement) { (void)placement; }
    virtual void OnAdFailedToLoad(const std::string& placement, AdError, const std::string&) { (void)placement; }
    virtual void OnAdShowStart(const std::string& placement) { (void)placement; }
    virtual void OnAdShowComplete(const std::string& placement, AdShowCompletion) { (void)placement; }
    virtual void OnAdShowFailure(const std::string& placement, AdError, const std::string&) { (void)placement; }
};

class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;
    virtual void Initialize(const std::string& gameId, bool testMode, IAdListener* listener) = 0;
    virtual bool isInitialized() const = 0;
    virtual void Load(const std::string& placement) = 0;
    virtual void Show(const std::string& placement) = 0;
    virtual void ShowBanner(const std::string& placement) = 0;
    virtual void HideBanner() = 0;
    // Called every frame with unscaled time (ads run while game time is paused).
    virtual void Tick(float unscaledDt) { (void)unscaledDt; }
};

// Test double: answers as a script says. Each Load/Show pops the next scripted answer
// (default: loads fill, shows complete), delivering callbacks on the next Tick.
class ScriptedAdNetwork : public IAdNetwork {
public:
    enum class LoadAnswer { Fill, NoFill };
    enum class ShowAnswer { Completed, Skipped, Unknown, Fail };
    std::deque<LoadAnswer> loadAnswers;
    std::deque<ShowAnswer> showAnswers;
    bool initSucceeds = true;
    std::vector<std::string> calls;  // "init", "load:video", "show:video", "banner:...", "hidebanner"

    void Initialize(const std::string& gameId, bool testMode, IAdListener* listener) override;
    bool isInitialized() const override { return initialized_; }
    void Load(const std::string& placement) override;
    void Show(const std::string& placement) override;
    void ShowBanner(const std::string& placement) override { calls.push_back("banner:" + placement); }
    void HideBanner() override { calls.push_back("hidebanner"); }
    void Tick(float unscaledDt) override;

private:
    IAdListener* listener_ = nullptr;
    bool initialized_ = false;
    std::vector<std::function<void()>> pending_;
};

namespace Ads {
IAdNetwork* network();
void SetNetwork(IAdNetwork* n);
}  // namespace Ads
