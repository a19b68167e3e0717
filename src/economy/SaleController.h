#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "economy/InSale.h"
#include "economy/SaleComponent.h"
#include "platform/Controller.h"

class Text;
class Slider;
struct Items;

// Timed sales: a short list of products that customers ask for more often and that pay more.
// Free sales from the sale window, premium ones for an ad or 5 bitcoins. Kept in memory only.
class SaleController : public Controller<SaleController> {
public:
    struct IntRange {
        int32_t min, max;  // both included
    };
    struct FloatRange {
        float min, max;  // both included
    };
    // One row of a strength table.
    struct Strength {
        IntRange products;
        IntRange keys;
        FloatRange money;
    };

    std::vector<InSale> itemsInSale;
    float actualSaleTime = 180;
    float saleTime = 180;
    float premiumSaleTime = 180;
    float timer = 0;
    bool activeTimer = false;
    std::vector<SaleComponent*> saleComps;
    std::vector<SaleComponent*> saleCompsLabel;
    Text* timerText = nullptr;
    Slider* timerSlider = nullptr;
    std::vector<GameObject*> actualSaleGO;
    std::vector<GameObject*> changeSaleGO;

    // Sales started over the whole run, for the run report.
    static inline int salesStarted = 0;

    SaleController() = default;
    SaleController(const SaleController&) = default;
    void RemapReferences(const CloneMap& m) override;

    void Awake() override;
    void Start() override;
    void Update() override;

    void GenerateSale();
    void ClickedAdSale();
    void ClickedBitcoinSale();
    void GeneratePremiumSale();
    const InSale* GetInSaleItem(const Items* item) const;

    void SetSaleUI(bool actualSale);
    void UpdateUI();
    void TimerUI();
    void Timer();

    std::vector<InSale> GetInSaleList(IntRange saleAmmount, IntRange keysAmmount, FloatRange money);
    std::vector<Items*> GetSaleItems(std::vector<Items*> candidates, int32_t count);

    // Strength by the number of unlocked products.
    static Strength FreeStrength(int32_t unlocked);
    static Strength PremiumStrength(int32_t unlocked);
    // A multiplier drawn in its range, kept to one decimal (halves to even).
    static float OneDecimal(float draw);
    static std::string TimerText(float secondsLeft);
    static void TimerText(float secondsLeft, std::string& out);  // into `out`, reusing its storage

private:
    int32_t UnlockedCount() const;
    std::vector<Items*> UnlockedItems() const;
    // The minutes and seconds the timer text shows, and the text they were written to.
    const Text* timerTextFor_ = nullptr;
    int timerShown_ = -1;
};
