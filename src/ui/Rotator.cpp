/*
 * Turns a rectangle about its z axis in proportion to the time passed, so the rate does not depend
 * on the frame rate.
 */
#include "ui/Rotator.h"

#include "platform/Time.h"
#include "platform/UI.h"

void Rotator::Start() {
    if (!rectTransform) rectTransform = gameObject->GetComponent<RectTransform>();
}

void Rotator::Update() {
    if (!rectTransform) return;
    rectTransform->transform().localEulerAngles.z += speed * Time::deltaTime();
}
