#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "customers/ActualState.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"

class Animator;
class CreateGrid;
class SpriteRenderer;
class TableComponnent;
struct Items;

// One customer: walks from the street to the shop front, maybe goes in, walks the grid lines to
// a table with the product it wants, buys it through the "Buy" animation and leaves. Movement
// runs on the fixed step; the purchase itself is finished by the animation's end event.
class AI : public Behaviour<AI> {
public:
    float speed = 0;
    float minSpeed = 1.3f;
    float maxSpeed = 1.9f;
    GameObject* goTo = nullptr;
    Vector3 posOfProduct{};
    Vector3 goToProduct{};
    ActualState state = ActualState::GoInFrontShop;
    GameObject* wantedTable = nullptr;
    Items* wantedItem = nullptr;
    float x = 0;
    float y = 0;
    Vector3 previousPos{};
    GameObject* bubbleParent = nullptr;
    SpriteRenderer* bubbleSprite = nullptr;
    SpriteRef questionmarkSprite = nullptr;
    GameObject* correct = nullptr;
    GameObject* wrong = nullptr;
    GameObject* questionMark = nullptr;
    std::vector<SpriteRenderer*> frontHead;
    std::vector<SpriteRenderer*> backHead;
    std::vector<SpriteRenderer*> legs;
    std::vector<SpriteRenderer*> arms;
    std::vector<SpriteRenderer*> bodyFront;
    std::vector<SpriteRenderer*> bodyBack;
    int32_t boughtItems = 0;

    // The figure's animation (walk cycles, "Buy"); found on the object or below it when unset.
    Animator* animator = nullptr;
    // Slots of its "x" and "y" parameters in `animator`, and the values last handed to them.
    Animator* animatorSlotsFor = nullptr;
    int animatorX = -1, animatorY = -1;
    float animatorXSet = 0, animatorYSet = 0;

    void Awake() override;
    void FixedUpdate() override;
    void RemapReferences(const CloneMap& m) override;

    void SetStart();
    void ReachedPoint();
    void GoInShop();
    void WantRandomItem();
    GameObject* FindTableWithItem(Items* item);
    GameObject* GetRandomTable();
    void CheckForTablePosChange();
    void SetGoToProduct();
    void SetGoToProductGoAway();
    void TakeProduct();
    void StartBuyingAnimation();
    void PlayedBuyingAnimation();
    void SetAnimation();
    void ShowBubble(SpriteRef img);
    void ShowBubbleCorrect(SpriteRef img);
    void ShowBubbleWrong(SpriteRef img);
    void ShowBubbleQuestionMark(SpriteRef img);
    void HideBubble();
    void SetRandomSkin();

    // The entrance x moved onto the middle of the cell edge at or left of it.
    static float SnapEntranceX(float x);
    // The lower-left corner of a placed table's cell, where customers pick products up.
    static Vector3 PickupPoint(const GameObject& table);

private:
    void FreeWalk();
    void WalkToProduct();
    void WalkToExit();
    // Moves the local position toward a grid-frame point by one fixed step.
    void StepTowardsLocal(Vector3 target);
    void RememberPosition();
    // Picks the next one-cell waypoint toward posOfProduct along the grid lines.
    void NextWaypoint(float tolerance);
    void SetMarkers(bool showCorrect, bool showWrong, bool showQuestion);
    void FireBubble(SpriteRef img, const char* trigger);

    GameObject* FrontPoint() const;
    GameObject* InShopPoint() const;
    GameObject* EndPoint() const;
    Vector3 InShopLocal();
    Vector3 ExitPoint();
    static SpriteRef KindIcon(GameObject* table, Items* item);
    static TableComponnent* TableOf(GameObject* table);
    // A uniformly drawn unlocked product, or none when nothing is unlocked.
    static Items* RandomUnlockedItem();

    // Candidate tables of the latest choice, for every customer (one choice is made at a time);
    // kept so a busy shop doesn't allocate per wish.
    inline static std::vector<GameObject*> candidates_;
    // Empties it, with room for every cell of the floor: no later choice on this floor grows it.
    static std::vector<GameObject*>& Candidates(const CreateGrid& grid);

    // A point of a frame turned into world coordinates (`frame->TransformPoint(local)`, or the
    // point itself without a frame), kept while the frame and the point are the same. The frames
    // here are the parents of the customers and of the shop's way points, laid out with the shop
    // and still while it is shown; a way point moved by a shop change moves through its own local
    // position, which the key holds. So every step works with exactly the values it did before.
    struct KeptWorld {
        const Transform* frame = nullptr;
        Vector3 local{};
        Vector3 world{};
        bool known = false;
        Vector3 Of(const Transform* f, Vector3 p) {
            if (known && f == frame && SameBits(p, local)) return world;
            return Work(f, p);
        }
        Vector3 Work(const Transform* f, Vector3 p);
        // The same point to the bit, so the same position comes out of it.
        static bool SameBits(Vector3 a, Vector3 b) {
            return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
        }
        // (std::bit_cast is missing from the browser build's library.)
        static uint32_t Bits(float f) {
            uint32_t u;
            std::memcpy(&u, &f, sizeof u);
            return u;
        }
    };
    KeptWorld self_;    // the customer's own position, from the last step's end
    KeptWorld goTo_;    // the free walk's target
    KeptWorld aisle_;   // the next waypoint on the floor
    KeptWorld inShop_;  // the in-shop point
    // Where the customer stands in the parent's frame at the in-shop point.
    mutable struct {
        const Transform* parent = nullptr;
        Vector3 world{};
        Vector3 local{};
        bool known = false;
    } inShopLocal_;
    Vector3 SelfWorld() { return self_.Of(transform().parent(), transform().localPosition); }
};

