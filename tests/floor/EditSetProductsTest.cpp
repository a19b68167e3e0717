/*
 * Follows the shop's edit panel from a tap on a cell to the effect on the table, the wallet, the
 * captions and the saved grid. A test places a table, taps its cell so the panel shows it, then
 * calls a panel handler or a product button and reads the results back. A chosen product goes
 * straight onto an empty table, while a stocked one waits for the change dialog's answer. Placing
 * and unlocking come before the tap, because the list and captions are checked right after it.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"

using editfx::Rig;

namespace {
// Product price 20, capacity 6, on a table kind of price 300 (the fridge).
Items* MakeTwentyBySix(Rig& r) {
    // Rewrites the fixture's milk, which starts at price 30 with 3 positions. Capacity is the
    // number of positions, so six entries give the "/6" in the captions. The fridge and the milk
    // both start locked.
    Items* milk = r.floor.milk;
    milk->price = 20;
    milk->positions.clear();
    for (int i = 0; i < 6; ++i) milk->positions.push_back({0.1f * static_cast<float>(i), 0.2f, 0});
    r.floor.catalogue->UnlockTable(r.floor.fridge);
    r.floor.catalogue->UnlockItem(milk);
    return milk;
}

// The six captions as one value, so a single assertion compares them together and a failure prints
// the complete row.
struct Labels {
    std::string refill, add, sellPrice, buyPrice, ammount, sellTable;
    bool operator==(const Labels&) const = default;
};
Labels Read(const EditSetProducts* p) {
    return {p->RefillText->text, p->AddText->text, p->sellPriceText->text,
            p->buyPriceText->text, p->ammountText->text, p->SellTableText->text};
}
// GoogleTest prints failed operands through this operator, and finds it by argument-dependent
// lookup because it shares a namespace with Labels.
std::ostream& operator<<(std::ostream& o, const Labels& l) {
    return o << l.refill << " " << l.add << " " << l.sellPrice << " " << l.buyPrice << " " << l.ammount << " " << l.sellTable;
}
}  // namespace

TEST(EditSetProducts, ANewTableHasNoProductAndEveryControlOff) {
    Rig r;
    r.floor.catalogue->UnlockItem(r.floor.pear);
    r.Put(1, 0, nullptr, 0);
    r.TapCell(1, 0);
    EditSetProducts* p = r.panel;
    EXPECT_EQ(p->textOfProduct->text, "No product");
    EXPECT_EQ(p->iconOfProduct->sprite, nullptr);
    EXPECT_FALSE(p->iconOfProduct->gameObject->activeSelf());
    EXPECT_EQ(Read(p), (Labels{"-", "-", "-", "-", "-/-", "-"}));
    EXPECT_FALSE(p->RefillButton->interactable);
    EXPECT_FALSE(p->AddButton->interactable);
    EXPECT_FALSE(p->SellButton->interactable);
    EXPECT_FALSE(p->refillToggle->interactable);
    EXPECT_FALSE(p->refillToggle->isOn);
    // The unlocked products of the kind, in catalogue order; the locked milk belongs elsewhere.
    EXPECT_EQ(r.ShownProducts(), (std::vector<std::string>{"Apple", "Pear"}));
    EXPECT_EQ(r.buttons[1]->price->text, "20$");
    EXPECT_EQ(r.buttons[1]->nameText->text, "Pear");
    EXPECT_EQ(r.buttons[1]->sprite->sprite, r.floor.pear->Icon);
    EXPECT_EQ(r.scroll->childs.size(), 2u);
}

TEST(EditSetProducts, LabelsForStockAndFullStock) {
    Rig r;
    Items* milk = MakeTwentyBySix(r);
    r.Put(2, 0, milk, 2, true);
    r.TapCell(2, 0);
    EditSetProducts* p = r.panel;
    EXPECT_EQ(p->textOfProduct->text, "Milk");
    EXPECT_EQ(p->iconOfProduct->sprite, milk->Icon);
    EXPECT_TRUE(p->iconOfProduct->gameObject->activeSelf());
    // Refill is the 4 missing units at 20, so 80$. Selling the table returns 95% of its price and
    // of each unit: 285 + 2 * 19 = 323$.
    EXPECT_EQ(Read(p), (Labels{"80$", "20$", "25$", "20$", "2/6", "323$"}));
    EXPECT_TRUE(p->RefillButton->interactable);
    EXPECT_TRUE(p->AddButton->interactable);
    EXPECT_TRUE(p->SellButton->interactable);
    EXPECT_TRUE(p->refillToggle->interactable);
    EXPECT_TRUE(p->refillToggle->isOn);
    EXPECT_TRUE(r.ShownProducts().empty());  // the fridge's only product is already on it

    // The stock is written straight to the table, so SetRefill has to recompute the captions. The
    // table's value rises to 285 + 6 * 19 = 399$.
    r.game.TableAt(2, 0)->actualProducts = 6;
    p->SetRefill();
    EXPECT_EQ(Read(p), (Labels{"-", "-", "25$", "20$", "6/6", "399$"}));
    EXPECT_FALSE(p->RefillButton->interactable);
    EXPECT_FALSE(p->AddButton->interactable);
    EXPECT_TRUE(p->SellButton->interactable);
}

TEST(EditSetProducts, AddOneUnit) {
    Rig r;
    Items* milk = MakeTwentyBySix(r);
    TableComponnent* t = r.Put(2, 0, milk, 2);
    r.TapCell(2, 0);
    r.floor.wallet->money = 1000;
    r.panel->AddOneProduct();
    EXPECT_EQ(t->actualProducts, 3);
    EXPECT_EQ(r.floor.wallet->money, 980);
    EXPECT_EQ(r.panel->ammountText->text, "3/6");
    EXPECT_EQ(r.game.Json("Grid")[0]["ammount"], 3);

    // Short of money: a log line and the money label's animation, nothing else.
    r.floor.wallet->money = 19;
    // Clears the trigger in case the paid purchase set it; otherwise the check below could pass
    // without the refused one doing anything.
    r.floor.ui->MoneyLabel->GetComponent<Animator>()->ResetTrigger("Substract");
    LogCapture cap;
    r.panel->AddOneProduct();
    EXPECT_TRUE(cap.Contains("nemas peniaze"));
    EXPECT_TRUE(r.floor.ui->MoneyLabel->GetComponent<Animator>()->IsTriggerSet("Substract"));
    EXPECT_EQ(t->actualProducts, 3);
    EXPECT_EQ(r.floor.wallet->money, 19);

    // Tutorial steps 3 and 4 hold the button back.
    r.floor.wallet->money = 1000;
    // With 1000 in the wallet and room for 3 more units, only the tutorial can be what refuses the
    // purchase.
    r.tutorial = true;
    for (int step : {3, 4}) {
        r.tutorialStep = step;
        r.panel->AddOneProduct();
        EXPECT_EQ(t->actualProducts, 3);
    }
    // Never past the capacity.
    r.tutorial = false;
    t->actualProducts = 6;
    r.panel->AddOneProduct();
    EXPECT_EQ(t->actualProducts, 6);
    EXPECT_EQ(r.floor.wallet->money, 1000);
}

TEST(EditSetProducts, RefillAll) {
    {
        // The inner block destroys this rig before the second is built, since the shop fixture
        // rewrites process-wide state when it is created and destroyed.
        Rig r;
        Items* milk = MakeTwentyBySix(r);
        TableComponnent* t = r.Put(2, 0, milk, 2);
        r.TapCell(2, 0);
        // Four units are missing at 20 each, so 80 of the 100 is spent.
        r.floor.wallet->money = 100;
        r.panel->RefillAllProducts();
        EXPECT_EQ(t->actualProducts, 6);
        EXPECT_EQ(r.floor.wallet->money, 20);
        EXPECT_TRUE(r.edit->UnFocusMode);  // the panel closes
        EXPECT_EQ(r.game.Json("Grid")[0]["ammount"], 6);
        EXPECT_EQ(t->ShownProductSlots(), 6);
    }
    // Not enough money: the stock stays, and the bitcoin offer takes the panel's place, ending
    // the selection as the panel's close button would.
    Rig s;
    Items* milk = MakeTwentyBySix(s);
    TableComponnent* t = s.Put(2, 0, milk, 1);
    s.TapCell(2, 0);
    // Five missing units cost 100. The refill is all or nothing: the 50 does not buy two of them.
    s.floor.wallet->money = 50;
    LogCapture cap;
    s.panel->RefillAllProducts();
    EXPECT_TRUE(cap.Contains("nemas peniaze"));
    EXPECT_EQ(t->actualProducts, 1);
    EXPECT_EQ(s.floor.wallet->money, 50);
    EXPECT_TRUE(s.edit->UnFocusMode);
    EXPECT_EQ(s.floor.ui->actualState, UIState::BitcoinAdd);
    // Tutorial step 4 advances even when the refill cannot be paid.
    s.tutorial = true;
    s.tutorialStep = 4;
    s.panel->RefillAllProducts();
    EXPECT_EQ(s.tutorialStep, 5);
    EXPECT_EQ(t->actualProducts, 1);
}

TEST(EditSetProducts, AutomaticRefillSwitch) {
    Rig r;
    TableComponnent* t = r.Put(1, 0, r.floor.apple, 2);
    r.TapCell(1, 0);
    r.panel->refillToggle->SetIsOn(true);
    EXPECT_TRUE(t->autoRefill);
    EXPECT_EQ(r.game.Json("Grid")[0]["autoFill"], true);
    r.panel->refillToggle->SetIsOn(false);
    EXPECT_FALSE(t->autoRefill);
    // During the tutorial it cannot be switched on.
    r.tutorial = true;
    r.tutorialStep = 3;
    r.panel->refillToggle->SetIsOn(true);
    // The toggle itself is pushed back to off, so the panel does not show a setting that the table
    // lacks.
    EXPECT_FALSE(r.panel->refillToggle->isOn);
    EXPECT_FALSE(t->autoRefill);
    EXPECT_EQ(r.game.Json("Grid")[0]["autoFill"], false);
}

TEST(EditSetProducts, MirrorButtonsSaveTheFloor) {
    Rig r;
    TableComponnent* t = r.Put(1, 0, r.floor.apple, 2);
    r.TapCell(1, 0);
    r.panel->RotateTable();
    EXPECT_TRUE(t->rotated);
    EXPECT_EQ(r.game.Json("Grid")[0]["rotated"], true);
    // The decoration is placed through the grid and handed to the panel without a tap. Its record
    // follows the table's in the save, hence index 1 below.
    r.floor.grid->PlaceDecor(r.floor.plant, {3, 0, 0}, false);
    r.panel->SetDecor(r.game.DecorAt(3, 0));
    r.panel->RotateDecor();
    EXPECT_TRUE(r.game.DecorAt(3, 0)->rotated);
    EXPECT_EQ(r.game.Json("Grid")[1]["rotated"], true);
}

TEST(ItemButton, CentredTapChoosesAwayTapOnlyGlides) {
    Rig r;
    r.floor.catalogue->UnlockItem(r.floor.pear);
    TableComponnent* t = r.Put(1, 0, nullptr, 0);
    r.TapCell(1, 0);
    ASSERT_EQ(r.ShownProducts(), (std::vector<std::string>{"Apple", "Pear"}));
    r.Idle(2);
    ItemButton* apple = r.buttons[0];
    ItemButton* pear = r.buttons[1];
    // `center` is true on a button away from the middle and false on the one in the middle. Apple,
    // in the middle at first, reads false; after the glide the two values swap.
    EXPECT_FALSE(apple->center);
    EXPECT_TRUE(pear->center);
    const std::string gridBefore = r.game.Bytes("Grid");

    // Away from the centre: the wheel glides to it, nothing is chosen.
    pear->OnClick();
    EXPECT_TRUE(r.scroll->isCentering);
    EXPECT_EQ(r.scroll->index, 1);
    EXPECT_EQ(t->item, nullptr);
    r.Idle(120);
    EXPECT_FALSE(pear->center);
    EXPECT_TRUE(apple->center);

    // Centred, through the button itself: the table takes the product, the list loses it.
    r.tutorial = true;
    r.tutorialStep = 3;
    // Goes through the Button component and not OnClick, so the wiring between them is tested too.
    pear->gameObject->GetComponent<Button>()->Press();
    EXPECT_EQ(t->item, r.floor.pear);
    EXPECT_EQ(t->actualProducts, 0);
    EXPECT_EQ(r.panel->textOfProduct->text, "Pear");
    EXPECT_EQ(r.ShownProducts(), std::vector<std::string>{"Apple"});
    EXPECT_EQ(r.tutorialStep, 4);
    EXPECT_FALSE(r.change->pending());
    EXPECT_EQ(r.game.Bytes("Grid"), gridBefore);  // saved a moment later, with the stock
    // Going to the background saves it at once: a relaunch keeps the chosen product.
    r.game.save->OnApplicationPause(true);
    bool found = false;
    for (const auto& rec : r.game.Json("Grid"))
        if (rec["x"] == 1 && rec["y"] == 0) found = rec["itemID"] == r.floor.pear->ID;
    EXPECT_TRUE(found);
}

TEST(ChangeProduct, AskFirstThenSellTheOldStockBack) {
    Rig r;
    r.floor.catalogue->UnlockItem(r.floor.pear);
    TableComponnent* t = r.Put(1, 0, r.floor.apple, 4);
    r.TapCell(1, 0);
    ASSERT_EQ(r.ShownProducts(), std::vector<std::string>{"Pear"});
    r.Idle(2);
    ItemButton* pear = r.buttons[0];
    // A single row is in the middle from the start, so the tap below counts as a choice and not as
    // a glide.
    ASSERT_FALSE(pear->center);
    Animator* dialog = r.change->gameObject->GetComponent<Animator>();

    // The table has stock to lose, so the tap only opens the question with the old and new icons;
    // the table stays as it is until an answer.
    pear->OnClick();
    EXPECT_TRUE(dialog->IsTriggerSet("Show"));
    EXPECT_EQ(r.change->imageProduct1->sprite, r.floor.apple->Icon);
    EXPECT_EQ(r.change->imageProduct2->sprite, r.floor.pear->Icon);
    EXPECT_EQ(t->item, r.floor.apple);
    EXPECT_EQ(t->actualProducts, 4);

    r.change->DeclineChange();
    EXPECT_TRUE(dialog->IsTriggerSet("Hide"));
    EXPECT_FALSE(dialog->IsTriggerSet("Show"));
    EXPECT_EQ(t->item, r.floor.apple);
    EXPECT_EQ(t->actualProducts, 4);
    EXPECT_EQ(r.FlyingCoins(), 0);

    pear->OnClick();
    r.change->AcceptChange();
    EXPECT_TRUE(dialog->IsTriggerSet("Hide"));
    EXPECT_EQ(t->item, r.floor.pear);
    EXPECT_EQ(t->actualProducts, 0);
    EXPECT_EQ(r.FlyingCoins(), 4);
    // Each unit's 9.5 is cut to 9 before adding, so four coins carry 36; cutting only the total
    // would give 38.
    EXPECT_EQ(r.CoinMoney(), 4 * 9);  // four refunds of 10 * 0.95
    // Unlike a first product on an empty table, an accepted change is in the save at once. The 2
    // is Pear's ID.
    auto saved = r.game.Json("Grid");
    EXPECT_EQ(saved[0]["itemID"], 2);
    EXPECT_EQ(saved[0]["ammount"], 0);
    EXPECT_EQ(r.panel->textOfProduct->text, "Pear");
    EXPECT_EQ(r.ShownProducts(), std::vector<std::string>{"Apple"});

    // Pressing accept again has nothing pending and changes nothing.
    r.change->AcceptChange();
    EXPECT_EQ(t->item, r.floor.pear);
}

TEST(ItemButton, SaleTint) {
    Rig r;
    r.floor.catalogue->UnlockItem(r.floor.pear);
    // An empty SaleInfo is enough to count as a sale. The lambda holds the rig by reference, so it
    // must not be called after this test ends.
    Links::saleOf = [&](const Items* i) -> std::optional<Links::SaleInfo> {
        if (i == r.floor.pear) return Links::SaleInfo{};
        return std::nullopt;
    };
    r.Put(1, 0, nullptr, 0);
    r.TapCell(1, 0);
    EXPECT_EQ(r.buttons[0]->myImg->color, Color::white());
    EXPECT_EQ(r.buttons[1]->myImg->color, r.buttons[1]->saleColor);
}
