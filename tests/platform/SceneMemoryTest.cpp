#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/ObjectName.h"
#include "platform/Scene.h"
#include "platform/SmallList.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"

namespace {
// Records what happens to it, so a list can be checked against std::vector doing the same.
struct Probe {
    static inline std::vector<std::string>* log = nullptr;
    std::unique_ptr<int> v;
    explicit Probe(int x) : v(std::make_unique<int>(x)) {}
    Probe(Probe&& o) noexcept : v(std::move(o.v)) {}
    Probe& operator=(Probe&& o) noexcept {
        if (v && log) log->push_back("drop " + std::to_string(*v));
        v = std::move(o.v);
        return *this;
    }
    ~Probe() {
        if (v && log) log->push_back("drop " + std::to_string(*v));
    }
};

template <class List>
std::vector<int> Values(const List& l) {
    std::vector<int> out;
    for (auto& p : l) out.push_back(p.v ? *p.v : -1);
    return out;
}

// The same edits on a std::vector and on a list: same contents after each step, and the
// elements dropped in the same order (a child's destructor may look at its siblings).
template <uint32_t Inline>
void SameAsVector() {
    std::vector<std::string> vlog, slog;
    std::vector<Probe> v;
    SmallList<Probe, Inline> s;
    auto step = [&](auto&& edit) {
        Probe::log = &vlog;
        edit(v);
        Probe::log = &slog;
        edit(s);
        Probe::log = nullptr;
        ASSERT_EQ(Values(v), Values(s));
        ASSERT_EQ(vlog, slog);
    };
    for (int i = 0; i < 7; ++i) step([&](auto& l) { l.push_back(Probe(i)); });  // across the inline slots
    step([](auto& l) { l.insert(l.begin(), Probe(10)); });
    step([](auto& l) { l.insert(l.begin() + 3, Probe(11)); });
    step([](auto& l) { l.insert(l.end(), Probe(12)); });
    step([](auto& l) { l.erase(l.begin() + 2); });
    step([](auto& l) { l.erase(l.begin() + 1, l.begin() + 4); });
    step([](auto& l) { l.erase(l.end() - 1); });
    step([](auto& l) { l.erase(l.begin(), l.begin()); });
    std::vector<int> backwards;
    for (auto it = s.rbegin(); it != s.rend(); ++it) backwards.push_back(*it->v);
    std::vector<int> forwards = Values(s);
    EXPECT_EQ(backwards, std::vector<int>(forwards.rbegin(), forwards.rend()));
    EXPECT_EQ(*s.front().v, *v.front().v);
    EXPECT_EQ(*s.back().v, *v.back().v);
    step([](auto& l) { l.clear(); });
    EXPECT_TRUE(s.empty());
    step([](auto& l) { l.push_back(Probe(20)); });  // usable again after a clear
}
}  // namespace

TEST(SmallList, EditsMatchStdVectorWithAndWithoutInlineSlots) {
    SameAsVector<0>();
    SameAsVector<2>();
    EXPECT_EQ(sizeof(SmallList<std::unique_ptr<int>>), 16u);
    EXPECT_EQ(sizeof(SmallList<std::unique_ptr<int>, 2>), 24u);
}

TEST(GameObject, ManyComponentsAndChildrenKeepTheirOrderAndOwner) {
    Scene scene(0, "test");
    GameObject* g = scene.CreateObject("Holder");
    EXPECT_EQ(g->transform().gameObject(), g);
    auto* rt = g->AddComponent<RectTransform>();
    auto* image = g->AddComponent<Image>();
    auto* sprite = g->AddComponent<SpriteRenderer>();  // the third goes past the inline slots
    auto* text = g->AddComponent<Text>();
    ASSERT_EQ(g->components().size(), 4u);
    EXPECT_EQ(g->components()[0].get(), rt);
    EXPECT_EQ(g->components()[3].get(), text);
    EXPECT_EQ(g->GetComponent<Image>(), image);
    EXPECT_EQ(g->GetComponent<SpriteRenderer>(), sprite);
    EXPECT_EQ(g->GetComponent<Text>(), text);
    EXPECT_EQ(g->GetComponent<RectTransform>(), rt);
    for (int i = 0; i < 5; ++i) g->CreateChild("Child" + std::to_string(i));
    g->children()[4]->transform().SetSiblingIndex(0);
    std::vector<std::string> order;
    for (auto& c : g->children()) {
        order.push_back(c->name);
        EXPECT_EQ(c->transform().gameObject(), c.get());
        EXPECT_EQ(c->transform().parent(), &g->transform());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Child4", "Child0", "Child1", "Child2", "Child3"}));
    EXPECT_EQ(g->Find("Child2"), g->children()[3].get());

    // A copy has the same components in the same order, pointing at the copy.
    GameObject* copy = Instantiate(*g, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->components().size(), 4u);
    EXPECT_NE(copy->GetComponent<Text>(), text);
    EXPECT_EQ(copy->GetComponent<Text>()->gameObject, copy);
    EXPECT_EQ(copy->name, g->name);
    EXPECT_EQ(copy->children().size(), 5u);

    // The enabled flag of a copy is still its own: switching it leaves the original alone.
    copy->GetComponent<Image>()->enabled = false;
    EXPECT_TRUE(image->enabled);
    EXPECT_FALSE(copy->GetComponent<Image>()->enabled);
}

TEST(ObjectName, ReadsLikeAStringAndKeepsEachTextOnce) {
    const size_t before = ObjectName::TableSize();
    {
        Scene scene(0, "test");
        GameObject* root = scene.CreateObject("NameTestRoot");
        std::vector<GameObject*> tiles;
        for (int i = 0; i < 50; ++i) tiles.push_back(root->CreateChild("UniqueTileName"));
        EXPECT_EQ(ObjectName::TableSize(), before + 2);  // "NameTestRoot" and one shared tile name
        EXPECT_EQ(tiles[0]->name, tiles[49]->name);
        EXPECT_EQ(&tiles[0]->name.str(), &tiles[49]->name.str());

        // Renaming one leaves the others as they were; renaming it back shares again.
        tiles[3]->name = "Renamed" + std::to_string(3);
        EXPECT_EQ(tiles[3]->name, "Renamed3");
        EXPECT_EQ(tiles[4]->name, std::string("UniqueTileName"));
        EXPECT_NE(tiles[3]->name, tiles[4]->name);
        EXPECT_EQ(root->Find("Renamed3"), tiles[3]);
        tiles[3]->name = tiles[4]->name;
        EXPECT_EQ(&tiles[3]->name.str(), &tiles[4]->name.str());
        EXPECT_EQ(ObjectName::TableSize(), before + 2);  // "Renamed3" went with its last holder

        // Assigning a name its own text, or itself, keeps it.
        root->name = root->name.str();
        root->name = root->name;
        EXPECT_EQ(root->name, "NameTestRoot");
        EXPECT_EQ(root->Path(), "NameTestRoot");
        EXPECT_EQ(tiles[1]->Path(), "NameTestRoot/UniqueTileName");
        EXPECT_EQ("x/" + root->name + '/', "x/NameTestRoot/");

        std::string copy = tiles[0]->name;  // a plain string copy is independent
        tiles[0]->name = "Other";
        EXPECT_EQ(copy, "UniqueTileName");
    }
    // Names nobody holds any more leave the table.
    EXPECT_EQ(ObjectName::TableSize(), before);
}
