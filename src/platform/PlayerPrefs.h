#pragma once
#include <map>
#include <string>

// Named ints and floats kept in one file ("prefs.json") in the data directory, replaced
// atomically on every change. An unreadable file is kept aside and the store starts empty.
class PrefsStore {
public:
    explicit PrefsStore(std::string path = "");
    bool Load();  // reads the file; false (logged) when it was unreadable
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.f) const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    const std::string& path() const { return path_; }
    int writes() const { return writes_; }

private:
    void Write();
    std::string path_;
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
    int writes_ = 0;
};

// Static access to the run's store, as the game code uses it.
class PlayerPrefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0) { return store().GetInt(key, defaultValue); }
    static float GetFloat(const std::string& key, float defaultValue = 0.f) { return store().GetFloat(key, defaultValue); }
    static void SetInt(const std::string& key, int value) { store().SetInt(key, value); }
    static void SetFloat(const std::string& key, float value) { store().SetFloat(key, value); }
    static bool HasKey(const std::string& key) { return store().HasKey(key); }
    static void DeleteKey(const std::string& key) { store().DeleteKey(key); }
    static void DeleteAll() { store().DeleteAll(); }
    static PrefsStore& store();
    static void SetStore(PrefsStore* s) { store_ = s; }

private:
    static inline PrefsStore* store_ = nullptr;
};
