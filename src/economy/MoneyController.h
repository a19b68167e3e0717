#pragma once
#include <cstdint>

#include "platform/Controller.h"
#include "platform/Routine.h"

class Text;

// The wallet: money and bitcoins, their labels in the top bar, the price rules and the broke
// test. Every change is stored at once.
class MoneyController : public Controller<MoneyController> {
public:
    int32_t money = 0;
    int32_t bitcoin = 0;
    Text* moneyText = nullptr;
    Text* bitcoinText = nullptr;
    bool waitForAdMoney = false;

    MoneyController() = default;
    MoneyController(const MoneyController& o);
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;
    void Start() override;
    void Update() override;

    bool SubstractMoney(int32_t ammount);
    bool SubstractMoneyWithoutUpdate(int32_t ammount);
    void AddMoney(int32_t ammount);
    void AddMoneyWithoutUpdate(int32_t ammount);
    void GiveMoney(int32_t ammount);
    bool SubstractBitcoin(int32_t ammount);
    void AddBitcoin(int32_t ammount);
    void UpdateMoneyUI();
    void UpdateBitcoinUI();
    // Price rules, in 32-bit float, truncated toward zero.
    static int32_t GetPrice(int32_t price);
    static int32_t GetRefundPrice(int32_t price);
    static int32_t ConvertToBitcoin(int32_t price);
    void CheckMoneyBalance();
    void WatchAd();
    void AfterAd();
    // Stores the wallet (with what coins in flight carry).
    void Save();

private:
    Routine OpenBitcoinOffer();
};
