/*
 * Shows "v" plus the application version, preferring a label already assigned.
 */
#include "ui/VersionSetter.h"

#include "platform/Application.h"
#include "platform/UI.h"

void VersionSetter::Awake() {
    if (!text) text = gameObject->GetComponent<Text>();
    if (text) text->text = "v" + Application::version();
}
