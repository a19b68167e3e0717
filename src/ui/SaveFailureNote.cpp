/*
 * Polls the disk writer at intervals of real time and makes the note's visibility follow the
 * answer.
 */
#include "ui/SaveFailureNote.h"

#include "platform/DiskWriter.h"
#include "platform/SaveStore.h"
#include "platform/Time.h"
#include "platform/UI.h"

std::string SaveFailureNote::Format(const std::string& reason) {
    return "Saving is failing: " + reason + ". The game keeps trying; progress may be lost if you quit now.";
}

void SaveFailureNote::Check() {
    // Restarting the count here puts the next timed look a full interval after a direct call too.
    sinceCheck_ = 0;
    std::string why;
    bool failing = SaveSystem::store().diskWriter().Failing(minFailedTries, &why);
    // The reason is filled in before the note appears, so it does not open with an old one.
    if (failing && label) {
        std::string text = Format(why);
        if (label->text != text) label->text = text;
    }
    if (note && note->activeSelf() != failing) note->SetActive(failing);
}

void SaveFailureNote::Update() {
    sinceCheck_ += Time::unscaledDeltaTime();
    if (sinceCheck_ >= checkEvery) Check();
}
