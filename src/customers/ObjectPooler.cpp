#include "customers/ObjectPooler.h"

#include <algorithm>

void ObjectPooler::Awake() {
    if (!PublishInstance("One instance of ObjectPooler is already using")) return;
    poolDictionary.clear();
    for (const Pool& pool : pools) {
        std::deque<GameObject*> queue;
        if (!pool.prefab) {
            Debug::LogWarning("Pool " + pool.tag + " has no template");
        } else {
            for (int i = 0; i < pool.size; ++i) {
                GameObject* obj = Instantiate(*pool.prefab, gameObject);
                if (!obj) continue;
                obj->SetActive(false);
                queue.push_back(obj);
            }
        }
        poolDictionary[pool.tag] = std::move(queue);
    }
}

GameObject* ObjectPooler::SpawnFromPool(const std::string& tag, Vector3 position, Vector3 rotation) {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end() || it->second.empty()) return nullptr;
    std::deque<GameObject*>& queue = it->second;
    GameObject* obj = queue.front();
    // Front to back in place: popping and pushing would make the deque free and take a block of
    // storage every few dozen customers.
    std::rotate(queue.begin(), queue.begin() + 1, queue.end());
    // The oldest one is still on its way: nobody new this time.
    if (obj->activeSelf()) return nullptr;

    obj->SetActive(true);
    obj->transform().SetPosition(position);
    Vector3 local = rotation;
    if (Transform* parent = obj->transform().parent()) local.z -= parent->worldRotationZ();
    obj->transform().localEulerAngles = local;
    return obj;
}
