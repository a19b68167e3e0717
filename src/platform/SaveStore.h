#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Log.h"

class DiskWriter;

// The object save store: one file per identifier in the data directory, named exactly by the
// identifier, holding compact JSON that starts with a UTF-8 byte-order mark. Members keep the
// order they were written in (ordered_json).
//
// Never losing a save:
// - Writes go through a DiskWriter (atomic and durable; by default before Write returns, in the
//   game on a worker thread). What was written or loaded is kept in memory, so a read always
//   sees the latest write even while the disk is behind or failing. The store owns its files:
//   changes made to them behind its back during a run aren't seen.
// - The file being replaced is kept as "<id>.lastgood". Loading tries the file, then that copy,
//   then the caller's default, with a log line at each step. A file that doesn't load (not JSON,
//   nested absurdly deep, a number beyond 32 bits, or not the shape the caller asks for) is kept
//   aside as "<id>.corrupt-N", never overwritten.
// - Identifiers can't contain '/', '\' or NUL, and can't use the helper names (".lastgood",
//   ".tmp-", ".corrupt-").
class SaveStore {
public:
    using json = nlohmann::ordered_json;
    explicit SaveStore(std::string dir = "");
    SaveStore(std::string dir, DiskWriter& writer);
    ~SaveStore();

    // A loadable copy may exist: the file, its last-good copy, or a write made in this run.
    bool Exists(const std::string& id) const;
    // Replaces the file atomically. False (logged) when the identifier is refused or, with a
    // writer that writes at once, when the disk failed; the value is kept in memory either way.
    bool Write(const std::string& id, const json& value);
    // The same for bytes the caller encoded itself (a record written often, with its own fast
    // encoder); they must be exactly what Encode gives. The value in memory is decoded from them
    // only if it is read in this run.
    bool WriteEncoded(const std::string& id, std::string_view bytes);
    // The stored value; none for a missing file (warning), JSON null, or a file that can't be
    // loaded from either copy (error).
    std::optional<json> Read(const std::string& id) const;

    // Typed forms. A value that doesn't fit T counts as a damaged file (see above); with nothing
    // usable the default comes back and an error is logged.
    template <class T>
    T Load(const std::string& id, T defaultValue) const {
        std::optional<T> out = TryLoad<T>(id);
        return out ? std::move(*out) : std::move(defaultValue);
    }
    // The same, but none instead of a default, for callers that act differently when nothing
    // usable was stored.
    template <class T>
    std::optional<T> TryLoad(const std::string& id) const {
        std::optional<T> out;
        ReadAccepting(id, [&](const json& v) -> std::string {
            try {
                out = v.get<T>();
                return "";
            } catch (const std::exception& e) {
                out.reset();
                return std::string("has the wrong shape (") + e.what() + ")";
            }
        });
        return out;
    }
    template <class T>
    bool Save(const std::string& id, const T& value) {
        return Write(id, json(value));
    }

    // Waits until every write is on disk; false when the disk keeps failing (logged).
    bool Flush();

    const std::string& dir() const { return dir_; }
    DiskWriter& diskWriter() const { return writer(); }
    std::string PathOf(const std::string& id) const;
    // The exact bytes written for a value (mark + compact JSON).
    static std::string Encode(const json& value);
    // True when the bytes load as a save entry (mark optional, JSON, numbers within 32 bits).
    static bool Decode(const std::string& bytes, json& out, std::string& why);
    int writes() const { return writes_; }

private:
    // "" accepts the value; otherwise the reason it can't be used.
    using Accept = std::function<std::string(const json&)>;
    std::optional<json> ReadAccepting(const std::string& id, const Accept& accept) const;
    // Loads one file: 1 = value (or null) in `out`, 0 = unusable (reason in `why`).
    bool LoadFile(const std::string& path, const Accept& accept, json& out, std::string& why) const;
    static bool ValidId(const std::string& id);
    DiskWriter& writer() const;
    std::string dir_;
    DiskWriter* writer_ = nullptr;
    mutable std::map<std::string, json> known_;  // every value written or loaded in this run
    mutable std::map<std::string, std::string> knownBytes_;  // written encoded, not decoded yet
    std::string path_;  // PathOf, built in place for the writes
    int writes_ = 0;
};

// The run's store, as game code reaches it.
class SaveSystem {
public:
    static SaveStore& store();
    static void SetStore(SaveStore* s) { store_ = s; }

private:
    static inline SaveStore* store_ = nullptr;
};
