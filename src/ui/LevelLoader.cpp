/*
 * Begins loading scene 1 as soon as the component starts, with the wait and the progress display
 * run as a routine that resumes frame by frame.
 */
#include "ui/LevelLoader.h"

#include "platform/Math.h"
#include "platform/SceneManager.h"
#include "platform/UI.h"

void LevelLoader::Start() { LoadLevel(1); }

void LevelLoader::LoadLevel(int sceneIndex) { StartRoutine(this, LoadAsynchronously(sceneIndex)); }

Routine LevelLoader::LoadAsynchronously(int sceneIndex) {
    co_await WaitForSeconds(3.f);
    auto op = SceneManager::LoadSceneAsync(sceneIndex);
    while (!op->isDone) {
        // Progress of 0.9 counts as full: 0.45 shows 50%, and higher values stay at 100%.
        float p = Mathf::Clamp01(op->progress / 0.9f);
        if (slider) slider->fillAmount = p;
        if (progressText) progressText->text = std::to_string(Mathf::RoundToInt(p * 100.f)) + "%";
        co_await NextFrame();
    }
}
