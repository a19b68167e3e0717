/*
 * Restores the stored text size on Awake and lets Choose replace it; both end in Apply, which sets
 * the scale shared by all texts and marks the chosen button's sprite.
 */
#include "ui/TextSizeChoice.h"

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/UI.h"

void TextSizeChoice::Awake() {
    int stored = PlayerPrefs::GetInt("textSize", 1);
    if (stored < 0 || stored >= kCount) {
        Debug::LogWarning("Text size " + std::to_string(stored) + " is out of range; using Normal");
        stored = 1;
    }
    current = stored;
    Apply();
}

void TextSizeChoice::Choose(int index) {
    if (index < 0 || index >= kCount) return;
    current = index;
    PlayerPrefs::SetInt("textSize", index);
    Apply();
}

// Indexes kScales directly, so current must already lie between 0 and 2.
void TextSizeChoice::Apply() {
    Text::globalScale = kScales[current];
    Text::scaleFloor = kFloor;
    for (size_t i = 0; i < options.size(); ++i) {
        if (!options[i]) continue;
        if (auto* im = options[i]->gameObject->GetComponent<Image>())
            im->sprite = Assets::sprites().Find(static_cast<int>(i) == current ? chosenSprite : otherSprite);
    }
}
