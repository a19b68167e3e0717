#include "platform/SaveStore.h"

#include "platform/FileIO.h"

static const char kBom[] = "\xEF\xBB\xBF";

SaveStore::SaveStore(std::string dir) : dir_(std::move(dir)) {}

bool SaveStore::ValidId(const std::string& id) {
    if (id.empty() || id == "." || id == "..") return false;
    for (char c : id)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

std::string SaveStore::PathOf(const std::string& id) const { return FileIO::Join(dir_, id); }

bool SaveStore::Exists(const std::string& id) const {
    return ValidId(id) && FileIO::Exists(PathOf(id));
}

std::string SaveStore::Encode(const json& value) {
    return std::string(kBom) + value.dump();
}

bool SaveStore::Write(const std::string& id, const json& value) {
    if (!ValidId(id)) {
        Debug::LogError("Refusing to save under a bad identifier: " + id);
        return false;
    }
    ++writes_;
    return FileIO::WriteAtomic(PathOf(id), Encode(value));
}

std::optional<SaveStore::json> SaveStore::Read(const std::string& id) const {
    if (!ValidId(id)) {
        Debug::LogError("Refusing to load a bad identifier: " + id);
        return std::nullopt;
    }
    std::string path = PathOf(id);
    std::string bytes;
    if (!FileIO::Exists(path)) {
        Debug::LogWarning("Save entry " + id + " does not exist; using the default");
        return std::nullopt;
    }
    if (!FileIO::ReadAll(path, bytes)) {
        Debug::LogError("Save entry " + id + " cannot be read; using the default");
        return std::nullopt;
    }
    std::string_view body(bytes);
    if (body.substr(0, 3) == std::string_view(kBom, 3)) body.remove_prefix(3);
    json value = json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded()) {
        std::string aside = FileIO::KeepAside(path);
        Debug::LogError("Save entry " + id + " is not valid JSON; kept aside as " +
                        (aside.empty() ? std::string("(failed)") : aside) + "; using the default");
        return std::nullopt;
    }
    if (value.is_null()) return std::nullopt;
    return value;
}

SaveStore& SaveSystem::store() {
    static SaveStore memoryless;  // no directory: files go to the working folder; the runtime sets a real one
    return store_ ? *store_ : memoryless;
}
