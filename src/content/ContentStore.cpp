/*
 * Fills the store once from the asset folder and answers lookups on it. Load passes the store to
 * ContentLoader, which reads the records in, and Check runs ContentChecker over the result. The
 * lookups by name search the lists, so before Load they find nothing.
 */
#include "content/ContentStore.h"

#include "content/ContentChecker.h"
#include "content/ContentLoader.h"
#include "platform/AssetReader.h"
#include "platform/FileIO.h"
#include "platform/Log.h"

bool ContentStore::Load(const std::string& assetsDir, SpriteRegistry& sprites) {
    // Records hand out references for the store's lifetime, so a loaded store is never refilled.
    if (loaded_) {
        Debug::LogError("Content already loaded from " + assetsDir_ + "; use a new store for " + assetsDir);
        return false;
    }
    // Set before anything is read, so a load that fails part way also uses up the store.
    loaded_ = true;
    assetsDir_ = assetsDir;
    sprites_ = &sprites;
    bool ok = true;
    if (sprites.all().empty()) {
        const std::string manifest = FileIO::Join(assetsDir, "sprites/sprites.json");
        if (!sprites.LoadManifest(manifest)) {
            loadProblems_.push_back({"sprites/sprites.json", "(file)", "sprite manifest missing or unreadable"});
            ok = false;
        }
    }
    ContentLoader loader(*this, sprites);
    if (!loader.LoadAll(FileIO::Join(assetsDir, "content"))) ok = false;
    if (!ok) Debug::LogError("Content could not be read completely from " + assetsDir);
    return ok;
}

std::vector<ContentProblem> ContentStore::Check() const {
    ContentChecker checker(*this);
    return checker.Run();
}

// Searches in list order; of two tables with the same asset name the first wins.
Table* ContentStore::FindTable(const std::string& assetName) const {
    for (Table* t : tableList_)
        if (t->assetName == assetName) return t;
    return nullptr;
}

Items* ContentStore::FindItem(const std::string& assetName) const {
    for (Items* p : itemList_)
        if (p->assetName == assetName) return p;
    return nullptr;
}

Decoration* ContentStore::FindDecoration(const std::string& assetName) const {
    for (Decoration* d : decorList_)
        if (d->assetName == assetName) return d;
    return nullptr;
}

// Names are passed on as they are: one used twice is listed twice, and an empty one stays in.
std::vector<std::string> ContentStore::SoundClips() const {
    std::vector<std::string> clips = {settings_.coinClip, settings_.buttonClip, settings_.buttonFillClip};
    clips.insert(clips.end(), settings_.humanGood.begin(), settings_.humanGood.end());
    clips.insert(clips.end(), settings_.humanBad.begin(), settings_.humanBad.end());
    clips.push_back(settings_.musicClip);
    return clips;
}

std::string ContentStore::SoundPath(const std::string& clip) const {
    // A clip must be a bare name, which keeps the path inside the sounds folder: "coin" passes,
    // "ui/coin" gives "".
    if (clip.empty() || clip.find('/') != std::string::npos || clip.find('\\') != std::string::npos ||
        clip.find("..") != std::string::npos)
        return "";
    // When both files exist, the .wav is taken.
    for (const char* ext : {".wav", ".ogg"}) {
        std::string p = FileIO::Join(assetsDir_, "sounds/" + clip + ext);
        if (Assets::FileExists(p)) return p;
    }
    return "";
}
