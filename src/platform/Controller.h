#pragma once
#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"

// A controller has exactly one live instance, published in `instance` when it wakes. A second
// one logs its duplicate line, leaves the first in place and stays inert (disabled). Destroying
// the live instance (the scene going away) clears `instance`.
template <class T, class Base = Component>
class Controller : public Behaviour<T, Base> {
public:
    static inline T* instance = nullptr;

    Controller() = default;
    Controller(const Controller& other) : Behaviour<T, Base>(other) {}
    ~Controller() override {
        // By now the T part is gone, so compare addresses rather than cast down.
        if (static_cast<const void*>(instance) == static_cast<const void*>(this)) instance = nullptr;
    }

protected:
    // Call first thing in Awake. Returns false for a duplicate.
    bool PublishInstance(const std::string& duplicateLine) {
        if (instance && instance != static_cast<T*>(this)) {
            Debug::Log(duplicateLine);
            this->enabled = false;
            return false;
        }
        instance = static_cast<T*>(this);
        return true;
    }
    // The usual line: "instance <Name> is used".
    bool PublishInstanceNamed(const std::string& className) {
        return PublishInstance("instance " + className + " is used");
    }
};
