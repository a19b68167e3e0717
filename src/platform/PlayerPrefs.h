#pragma once
#include <map>
#include <set>
#include <string>

class DiskWriter;

// Named ints and floats kept in one file ("prefs.json") in the data directory, rewritten on every
// change. Values live in memory, so reads always see the latest change; the file is written
// through a DiskWriter (by default one that writes before Set returns; the runtime gives one that
// writes on a worker thread so the frame never waits for the disk). The file being replaced is
// kept as "prefs.json.lastgood". Loading tries the file, then that copy, then starts empty; an
// unreadable file is kept aside, never overwritten.
//
// A store told to hold its changes (the runtime's, see HoldChanges) encodes the file once for all
// the changes of a frame instead of once per change.
class PrefsStore {
public:
    explicit PrefsStore(std::string path = "");
    PrefsStore(std::string path, DiskWriter& writer);
    ~PrefsStore();
    bool Load();  // reads the file; false (logged) when a file was unreadable and kept aside
    // The keys the game uses. Once set, any other key in a loaded file is dropped, with one log
    // line, so junk in the file isn't carried and rewritten on every change. Empty keeps all.
    void SetKnownKeys(std::set<std::string> keys) { known_ = std::move(keys); }
    // After Load: a preferences file was there but neither it nor its last-good copy could be
    // used (damaged, or an error reading it), so the values are gone. That is not a first run.
    bool lost() const { return lost_; }
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.f) const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);  // a non-finite value is refused (logged)
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    const std::string& path() const { return path_; }
    int writes() const { return writes_; }
    // Waits until the latest values are on disk; false when the disk keeps failing (logged).
    bool Flush();
    DiskWriter& diskWriter() const { return writer(); }

    // From now on a change only marks the file as changed; WriteHeld queues it. The owner must
    // call WriteHeld at the end of each frame and have the writer call it before it queues,
    // groups or flushes anything else (DiskWriter::BeforeQueue), so the files reach the disk in
    // the order of the changes. Flush, Load and the destructor write what is held themselves.
    void HoldChanges() { hold_ = true; }
    // Queues the file if a change is held (one encoding however many values changed).
    void WriteHeld() {
        if (dirty_) Queue();
    }
    bool changeHeld() const { return dirty_; }

    // The exact bytes of the file for the current values.
    std::string Encode() const;
    // The same into `out` (its storage is reused), without building a JSON document.
    void EncodeInto(std::string& out) const;
    // Reads a file's bytes; false with the reason when it's not a whole, well-formed file.
    static bool Decode(const std::string& bytes, std::map<std::string, int>& ints,
                       std::map<std::string, float>& floats, std::string& why);

private:
    void Write();
    void Queue();
    bool LoadFile(const std::string& file, std::string& why);
    void DropUnknownKeys(const std::string& file);
    DiskWriter& writer() const;
    std::string path_;
    DiskWriter* writer_ = nullptr;
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
    std::set<std::string> known_;
    int writes_ = 0;
    bool lost_ = false;
    bool hold_ = false, dirty_ = false;
    std::string encoded_;  // the last bytes queued, kept for their storage
};

// Static access to the run's store, as the game code uses it.
class PlayerPrefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0) { return store().GetInt(key, defaultValue); }
    // A saved count or amount (money, products sold, ads watched): never negative, so a negative
    // value is damage and reads as 0, with a warning.
    static int GetCount(const std::string& key);
    static float GetFloat(const std::string& key, float defaultValue = 0.f) { return store().GetFloat(key, defaultValue); }
    static void SetInt(const std::string& key, int value) {
        if (!Refused(key)) store().SetInt(key, value);
    }
    static void SetFloat(const std::string& key, float value) {
        if (!Refused(key)) store().SetFloat(key, value);
    }
    static bool HasKey(const std::string& key) { return store().HasKey(key); }
    static void DeleteKey(const std::string& key) {
        if (!Refused(key)) store().DeleteKey(key);
    }
    static void DeleteAll() {
        if (!Refused("")) store().DeleteAll();
    }
    static PrefsStore& store();
    static void SetStore(PrefsStore* s) { store_ = s; }
    // The game's keys, given to the run's store before it loads (see SetKnownKeys).
    static void SetGameKeys(std::set<std::string> keys) { gameKeys_ = std::move(keys); }
    static const std::set<std::string>& gameKeys() { return gameKeys_; }

    // Once the saved game has been replaced wholesale (the support code, a new game) the running
    // scene is stale: nothing it still does may write until the next scene load lifts this.
    static void Seal() {
        store().WriteHeld();  // what the replacement wrote goes out before anything is refused
        sealed_ = true;
    }
    static void Unseal() { sealed_ = false; }
    static bool sealed() { return sealed_; }

private:
    static bool Refused(const std::string& key);
    static inline PrefsStore* store_ = nullptr;
    static inline std::set<std::string> gameKeys_;
    static inline bool sealed_ = false;
};
