#include "platform/PlayerPrefs.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/FileIO.h"
#include "platform/Log.h"

PrefsStore::PrefsStore(std::string path) : path_(std::move(path)) {}

bool PrefsStore::Load() {
    ints_.clear();
    floats_.clear();
    if (path_.empty() || !FileIO::Exists(path_)) return true;
    std::string bytes;
    bool ok = FileIO::ReadAll(path_, bytes);
    nlohmann::json doc = ok ? nlohmann::json::parse(bytes, nullptr, false) : nlohmann::json();
    if (!ok || doc.is_discarded() || !doc.is_object()) {
        std::string aside = FileIO::KeepAside(path_);
        Debug::LogError("Preferences unreadable, kept aside as " + (aside.empty() ? std::string("(failed)") : aside) +
                        "; starting with empty preferences");
        return false;
    }
    if (auto it = doc.find("ints"); it != doc.end() && it->is_object())
        for (auto& [k, v] : it->items()) {
            if (v.is_number_integer()) ints_[k] = v.get<int>();
            else Debug::LogWarning("Preference " + k + " is not an integer; ignored");
        }
    if (auto it = doc.find("floats"); it != doc.end() && it->is_object())
        for (auto& [k, v] : it->items()) {
            if (v.is_number() && std::isfinite(v.get<double>())) floats_[k] = v.get<float>();
            else Debug::LogWarning("Preference " + k + " is not a number; ignored");
        }
    return true;
}

int PrefsStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = ints_.find(key);
    return it == ints_.end() ? defaultValue : it->second;
}
float PrefsStore::GetFloat(const std::string& key, float defaultValue) const {
    auto it = floats_.find(key);
    return it == floats_.end() ? defaultValue : it->second;
}
void PrefsStore::SetInt(const std::string& key, int value) {
    floats_.erase(key);
    ints_[key] = value;
    Write();
}
void PrefsStore::SetFloat(const std::string& key, float value) {
    ints_.erase(key);
    floats_[key] = value;
    Write();
}
bool PrefsStore::HasKey(const std::string& key) const { return ints_.count(key) || floats_.count(key); }
void PrefsStore::DeleteKey(const std::string& key) {
    if (ints_.erase(key) + floats_.erase(key)) Write();
}
void PrefsStore::DeleteAll() {
    ints_.clear();
    floats_.clear();
    Write();
}

void PrefsStore::Write() {
    ++writes_;
    if (path_.empty()) return;
    nlohmann::json doc = {{"ints", ints_}, {"floats", floats_}};
    FileIO::WriteAtomic(path_, doc.dump());
}

PrefsStore& PlayerPrefs::store() {
    static PrefsStore memoryOnly;  // until the runtime gives a file-backed store
    return store_ ? *store_ : memoryOnly;
}
