#include "platform/SaveStore.h"

#include "platform/DiskWriter.h"
#include "platform/FileIO.h"
#include "platform/StoreFormat.h"

static const char kBom[] = "\xEF\xBB\xBF";

SaveStore::SaveStore(std::string dir) : dir_(std::move(dir)) {}
SaveStore::SaveStore(std::string dir, DiskWriter& writer) : dir_(std::move(dir)), writer_(&writer) {}
SaveStore::~SaveStore() {
    if (writes_) writer().Flush();
}

DiskWriter& SaveStore::writer() const { return writer_ ? *writer_ : StoreFormat::DirectWriter(); }

bool SaveStore::ValidId(const std::string& id) {
    if (id.empty() || id == "." || id == "..") return false;
    for (char c : id)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return !DiskWriter::IsHelperName(id);
}

std::string SaveStore::PathOf(const std::string& id) const { return FileIO::Join(dir_, id); }

bool SaveStore::Exists(const std::string& id) const {
    if (!ValidId(id)) return false;
    if (known_.count(id) || knownBytes_.count(id)) return true;
    std::string path = PathOf(id);
    FileSystem& fs = writer().fs();
    return fs.Exists(path) || fs.Exists(DiskWriter::LastGoodOf(path));
}

std::string SaveStore::Encode(const json& value) {
    // Text that isn't valid UTF-8 (a typed code, say) is written with replacement characters
    // rather than failing the whole save.
    return std::string(kBom) + value.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool SaveStore::Decode(const std::string& bytes, json& out, std::string& why) {
    if (!StoreFormat::ParseJson(bytes, out, why)) return false;
    why = StoreFormat::CheckNumbers(out);
    return why.empty();
}

static bool CheckSaveFile(const std::string& bytes) { return StoreFormat::CheckSaved(bytes); }

bool SaveStore::Write(const std::string& id, const json& value) {
    if (!ValidId(id)) {
        Debug::LogError("Refusing to save under a bad identifier: " + id);
        return false;
    }
    ++writes_;
    knownBytes_.erase(id);
    known_[id] = value;
    return writer().Replace(PathOf(id), Encode(value), &CheckSaveFile);
}

bool SaveStore::WriteEncoded(const std::string& id, std::string_view bytes) {
    if (!ValidId(id)) {
        Debug::LogError("Refusing to save under a bad identifier: " + id);
        return false;
    }
    ++writes_;
    known_.erase(id);
    // The entry's storage is reused from one save to the next; it grows with room to spare, so a
    // file a few characters longer than last time (a count reaching 10) is kept without allocating.
    std::string& kept = knownBytes_[id];
    if (kept.capacity() < bytes.size()) kept.reserve(bytes.size() + bytes.size() / 4 + 16);
    kept.assign(bytes);
    FileIO::Join(dir_, id, path_);  // PathOf, in a reused string
    return writer().Replace(path_, bytes, &CheckSaveFile);
}

bool SaveStore::Flush() { return writer().Flush(); }

bool SaveStore::LoadFile(const std::string& path, const Accept& accept, json& out, std::string& why) const {
    std::string bytes;
    if (int err = writer().fs().ReadAll(path, bytes)) {
        why = "cannot be read (" + StoreFormat::ErrText(err) + ")";
        return false;
    }
    writer().ReserveFor(bytes.size());  // what is loaded is saved again, maybe in the middle of play
    if (!Decode(bytes, out, why)) return false;
    if (out.is_null() || !accept) return true;
    why = accept(out);
    return why.empty();
}

std::optional<SaveStore::json> SaveStore::Read(const std::string& id) const { return ReadAccepting(id, nullptr); }

std::optional<SaveStore::json> SaveStore::ReadAccepting(const std::string& id, const Accept& accept) const {
    if (!ValidId(id)) {
        Debug::LogError("Refusing to load a bad identifier: " + id);
        return std::nullopt;
    }
    if (auto enc = knownBytes_.find(id); enc != knownBytes_.end()) {
        json value;
        std::string why;
        if (!Decode(enc->second, value, why)) {
            // Our own encoder wrote something unreadable: say so, and keep the bytes for the disk.
            Debug::LogError("Save entry " + id + " as written in this run " + why);
            return std::nullopt;
        }
        known_[id] = std::move(value);
        knownBytes_.erase(enc);
    }
    if (auto it = known_.find(id); it != known_.end()) {
        if (it->second.is_null()) return std::nullopt;
        if (accept) {
            if (std::string why = accept(it->second); !why.empty()) {
                Debug::LogError("Save entry " + id + " " + why + "; using the default");
                return std::nullopt;
            }
        }
        return it->second;
    }
    // Not written or loaded in this run, so the writer isn't touching these files.
    DiskWriter& w = writer();
    FileSystem& fs = w.fs();
    std::string path = PathOf(id);
    std::string lastGood = DiskWriter::LastGoodOf(path);
    json value;
    std::string why;
    if (fs.Exists(path)) {
        if (LoadFile(path, accept, value, why)) {
            known_[id] = value;
            if (value.is_null()) return std::nullopt;
            return value;
        }
        std::string aside = w.KeepAside(path);
        Debug::LogError("Save entry " + id + " " + why + "; kept aside as " +
                        (aside.empty() ? std::string("(failed)") : aside) + "; trying the last good copy");
    } else if (fs.Exists(lastGood)) {
        Debug::LogWarning("Save entry " + id + " does not exist; trying the last good copy");
    } else {
        Debug::LogWarning("Save entry " + id + " does not exist; using the default");
        return std::nullopt;
    }
    if (!fs.Exists(lastGood)) {
        Debug::LogError("Save entry " + id + " has no last good copy; using the default");
        return std::nullopt;
    }
    if (LoadFile(lastGood, accept, value, why)) {
        Debug::LogWarning("Save entry " + id + " loaded from the last good copy");
        known_[id] = value;
        if (value.is_null()) return std::nullopt;
        return value;
    }
    std::string aside = w.KeepAside(lastGood);
    Debug::LogError("The last good copy of save entry " + id + " " + why + "; kept aside as " +
                    (aside.empty() ? std::string("(failed)") : aside) + "; using the default");
    return std::nullopt;
}

SaveStore& SaveSystem::store() {
    static SaveStore memoryless;  // no directory: files go to the working folder; the runtime sets a real one
    return store_ ? *store_ : memoryless;
}
