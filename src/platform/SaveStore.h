#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/Log.h"

// The object save store: one file per identifier in the data directory, named exactly by the
// identifier, holding compact JSON that starts with a UTF-8 byte-order mark. Members keep the
// order they were written in (ordered_json).
class SaveStore {
public:
    using json = nlohmann::ordered_json;
    explicit SaveStore(std::string dir = "");

    bool Exists(const std::string& id) const;
    // Replaces the file atomically. False (logged) on failure.
    bool Write(const std::string& id, const json& value);
    // The stored value; none for a missing file (warning), JSON null, or an unreadable file
    // (error; the file is kept aside so it's never silently overwritten).
    std::optional<json> Read(const std::string& id) const;

    // Typed forms. A value that doesn't fit T gives the default and an error line.
    template <class T>
    T Load(const std::string& id, T defaultValue) const {
        auto v = Read(id);
        if (!v) return defaultValue;
        try {
            return v->get<T>();
        } catch (const std::exception& e) {
            Debug::LogError("Save entry " + id + " has the wrong shape: " + e.what());
            return defaultValue;
        }
    }
    template <class T>
    bool Save(const std::string& id, const T& value) {
        return Write(id, json(value));
    }

    const std::string& dir() const { return dir_; }
    std::string PathOf(const std::string& id) const;
    // The exact bytes written for a value (mark + compact JSON).
    static std::string Encode(const json& value);
    int writes() const { return writes_; }

private:
    static bool ValidId(const std::string& id);
    std::string dir_;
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
