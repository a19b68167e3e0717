#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "customers/Pool.h"
#include "platform/Controller.h"

// Fixed sets of hidden objects made once when the scene starts and handed out in a fixed
// rotation, so nothing is created or destroyed while the game runs.
class ObjectPooler : public Controller<ObjectPooler> {
public:
    std::vector<Pool> pools;
    std::map<std::string, std::deque<GameObject*>> poolDictionary;

    void Awake() override;

    // The next object of the tag's queue, shown and placed; none while that object is still in
    // use (younger objects are not tried) or when the tag has no objects.
    GameObject* SpawnFromPool(const std::string& tag, Vector3 position, Vector3 rotation);
};
