#pragma once
#include "platform/Controller.h"

// Marks the edit panel's root object.
class EditUI : public Controller<EditUI> {
public:
    EditUI() = default;
    EditUI(const EditUI& o) = default;
    void Awake() override;
};
