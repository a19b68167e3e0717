#pragma once

class ContentStore;
class GameObject;
class Scene;
class AIController;
class ObjectPooler;
class PopularityController;

// What the customers' part of the game scene is made of.
struct CustomersParts {
    AIController* spawner = nullptr;
    ObjectPooler* pooler = nullptr;
    PopularityController* popularity = nullptr;
    GameObject* customerTemplate = nullptr;
    GameObject* AIParent = nullptr;
};

// Customers in the game scene: the spawner with its way points and the customers' parent (in the
// grid frame, taken from the grid owner when the floor is built first), the pool of customer
// figures (head, body, arms and legs, the walk and buy animations, the bubble), popularity with
// its curves and panel texts. Wires the shop set-up's way-point move to the spawner's markers.
CustomersParts BuildCustomers(Scene& scene, const ContentStore& content);

// The customer figure template alone: an inactive object under `parent`.
GameObject* BuildCustomerTemplate(GameObject* parent, const ContentStore& content);

// The popularity panel's texts inside `panel`, and the popularity label filling `labelParent`.
void BuildPopularityTexts(PopularityController* popularity, GameObject* panel, GameObject* labelParent);
