#include "scene/WorldBuilder.h"

#include <algorithm>
#include <cmath>

#include "content/ContentStore.h"
#include "content/SceneSettings.h"
#include "content/ShopData.h"
#include "platform/Camera.h"
#include "platform/PlayerPrefs.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "scene/GameContent.h"

namespace {
void TileRow(GameObject* parent, const char* name, SpriteRef sprite, float y, float fromX, float toX, int order) {
    GameObject* row = parent->CreateChild(name);
    for (float x = std::floor(fromX); x <= std::ceil(toX); x += 1.f) {
        GameObject* tile = row->CreateChild("Tile");
        tile->transform().localPosition = {x, y, 0};
        auto* r = tile->AddComponent<SpriteRenderer>();
        r->sprite = sprite;
        r->sortingLayer = SortingLayers::Background;
        r->sortingOrder = order;
    }
}
}  // namespace

void BuildWorld(Scene& scene) {
    ContentStore& content = GameContent();
    const SceneSettings& s = content.settings();

    // Pavement along the customers' walking line, the road beyond it.
    GameObject* floor = scene.Find("Floor");
    GameObject* street = floor ? floor->CreateChild("Street") : scene.CreateObject("Street");
    float y = s.streetStart.y;
    float from = std::min(s.streetStart.x, s.streetEnd.x) - 2, to = std::max(s.streetStart.x, s.streetEnd.x) + 2;
    TileRow(street, "PavementNear", s.sidewalkSprite, y + 1, from, to, -20);
    TileRow(street, "Pavement", s.sidewalkSprite, y, from, to, -20);
    TileRow(street, "Road", s.streetSprite, y - 1, from, to, -20);
    TileRow(street, "RoadFar", s.streetSprite, y - 2, from, to, -20);

    // The camera starts where the current shop's content says, looking at the whole shop.
    const auto& shops = content.shops();
    GameObject* cam = scene.Find("Main Camera");
    if (shops.empty() || !cam) return;
    int i = std::clamp(PlayerPrefs::GetInt("actualShop", 0), 0, static_cast<int>(shops.size()) - 1);
    const CameraBounds& b = shops[static_cast<size_t>(i)]->camera;
    cam->transform().localPosition = {b.startX, b.startY, -10};
    if (auto* c = cam->GetComponent<Camera>()) c->orthographicSize = b.startSize;
}
