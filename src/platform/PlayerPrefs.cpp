/*
 * Keeps integer and float preferences in two maps and saves them together as one JSON file. Each
 * change goes through Write, which either marks the store dirty while writes are held or has Queue
 * encode everything and hand it to the DiskWriter. Load reads the file back through Decode,
 * falling back to the last good copy and then to empty preferences. A key lives in one map at a
 * time, a rule that the setters keep and Decode enforces. An empty path means a store in memory
 * only, which skips the disk.
 */
#include "platform/PlayerPrefs.h"

#include <cfloat>
#include <climits>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/DiskWriter.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/StoreFormat.h"

PrefsStore::PrefsStore(std::string path) : path_(std::move(path)) {}
PrefsStore::PrefsStore(std::string path, DiskWriter& writer) : path_(std::move(path)), writer_(&writer) {}
PrefsStore::~PrefsStore() {
    if (path_.empty()) return;
    WriteHeld();
    writer().Flush();
}

DiskWriter& PrefsStore::writer() const { return writer_ ? *writer_ : StoreFormat::DirectWriter(); }

// On failure the maps may still hold entries read before the bad one, so a caller must not use
// them. The reason is phrased to follow a file name in a log line, as in "is not a JSON object".
bool PrefsStore::Decode(const std::string& bytes, std::map<std::string, int>& ints, std::map<std::string, float>& floats,
                        std::string& why) {
    ints.clear();
    floats.clear();
    nlohmann::json doc;
    if (!StoreFormat::ParseJson(bytes, doc, why)) return false;
    if (!doc.is_object()) {
        why = "is not a JSON object";
        return false;
    }
    for (auto& [member, value] : doc.items()) {
        if (member != "ints" && member != "floats") continue;  // not ours; dropped at the next write
        // Checked before either loop, so both can take their section to be an object. A section
        // that is absent just counts as empty.
        if (!value.is_object()) {
            why = "has \"" + member + "\" that is not an object";
            return false;
        }
    }
    if (auto it = doc.find("ints"); it != doc.end())
        for (auto& [k, v] : it->items()) {
            bool fits = (v.is_number_integer() && v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX) ||
                        (v.is_number_unsigned() && v.get<uint64_t>() <= INT_MAX);
            if (!fits) {
                why = "has the integer preference " + k + " = " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + " that is not a 32-bit integer";
                return false;
            }
            ints[k] = v.get<int>();
        }
    if (auto it = doc.find("floats"); it != doc.end())
        for (auto& [k, v] : it->items()) {
            // Tested as a double, before narrowing: 1e39 is a finite double but beyond the largest
            // float. Whole numbers pass too, so 3 loads as 3.0.
            if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > FLT_MAX) {
                why = "has the number preference " + k + " = " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + " that is not a finite float";
                return false;
            }
            // The integers are already read, so this one check catches a key present in both
            // sections, where neither value could be preferred.
            if (ints.count(k)) {
                why = "has " + k + " both as an integer and as a number";
                return false;
            }
            floats[k] = static_cast<float>(v.get<double>());
        }
    return true;
}

std::string PrefsStore::Encode() const {
    std::string out;
    EncodeInto(out);
    return out;
}

namespace {
// A key as the JSON library writes it (with its quotes). Plain printable ASCII is copied; anything
// to escape or to check as UTF-8 goes through the library itself, so the bytes are always its own.
void AppendKey(std::string& out, const std::string& key) {
    for (unsigned char c : key)
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            // The replace handler turns invalid UTF-8 into the replacement character; the default
            // one would throw in the middle of a save.
            out += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            return;
        }
    out += '"';
    out += key;
    out += '"';
}
}  // namespace

// {"floats":{...},"ints":{...}}: the members in name order, numbers as the JSON library prints them
// (a float widened to double, in its shortest round-trip form), so the file stays byte for byte
// what the library's own dump gave.
void PrefsStore::EncodeInto(std::string& out) const {
    out.clear();
    out += "{\"floats\":{";
    char num[64];
    bool first = true;
    for (const auto& [key, value] : floats_) {
        if (!first) out += ',';
        first = false;
        AppendKey(out, key);
        out += ':';
        // Widening shows the float's exact value: 0.1f is written as 0.10000000149011612, which
        // narrows back to the same float on load.
        const double d = value;
        if (std::isfinite(d)) out.append(num, nlohmann::detail::to_chars(num, num + sizeof num, d));
        else out += "null";  // never stored (refused on the way in), but that is what the library writes
    }
    out += "},\"ints\":{";
    first = true;
    for (const auto& [key, value] : ints_) {
        if (!first) out += ',';
        first = false;
        AppendKey(out, key);
        out += ':';
        out.append(num, std::to_chars(num, num + sizeof num, value).ptr);
    }
    out += "}}";
}

// The check Queue passes along with each replacement. It decodes into throwaway maps, so contents
// are judged by the same rules as in Load without touching the store's values.
static bool CheckPrefsFile(const std::string& bytes) {
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::string why;
    return PrefsStore::Decode(bytes, ints, floats, why);
}

bool PrefsStore::LoadFile(const std::string& file, std::string& why) {
    std::string bytes;
    if (int err = writer().fs().ReadAll(file, bytes)) {
        why = "cannot be read (" + StoreFormat::ErrText(err) + ")";
        return false;
    }
    // Unknown keys are dropped only once the whole file has decoded, so a damaged file is reported
    // as such and not as a list of odd keys.
    if (!Decode(bytes, ints_, floats_, why)) return false;
    DropUnknownKeys(file);
    return true;
}

void PrefsStore::DropUnknownKeys(const std::string& file) {
    // With no known keys registered there is nothing to compare against, so everything is kept.
    if (known_.empty()) return;
    size_t dropped = 0;
    std::string names;
    auto drop = [&](auto& values) {
        for (auto it = values.begin(); it != values.end();) {
            if (known_.count(it->first)) {
                ++it;
                continue;
            }
            // The log names at most five keys, each cut to 40 bytes, so a file full of junk can't
            // flood it; the count still covers all of them.
            if (++dropped <= 5) names += (names.empty() ? "" : ", ") + it->first.substr(0, 40);
            it = values.erase(it);
        }
    };
    drop(ints_);
    drop(floats_);
    if (dropped)
        Debug::LogWarning("Preferences file " + file + " has " + std::to_string(dropped) +
                          " unknown key(s) (" + names + (dropped > 5 ? ", ..." : "") + "); dropped");
}

// Returns false if a file was found unreadable, even when the last good copy then loads. A first
// run returns true, and so does a missing main file with a readable copy. lost_ is set only when
// files were there but none could be used.
bool PrefsStore::Load() {
    if (!path_.empty()) WriteHeld();  // a held change is the newest file: on disk before reading
    ints_.clear();
    floats_.clear();
    lost_ = false;
    if (path_.empty()) return true;
    DiskWriter& w = writer();
    // Queued writes must finish first, or the read below could see an older file than the store
    // last saved.
    w.Flush();
    w.RemoveStaleTemps(FileIO::ParentOf(path_));
    FileSystem& fs = w.fs();
    std::string lastGood = DiskWriter::LastGoodOf(path_);
    bool clean = true;
    std::string why;
    if (fs.Exists(path_)) {
        if (LoadFile(path_, why)) return true;
        std::string aside = w.KeepAside(path_);
        Debug::LogError("Preferences file " + path_ + " " + why + "; kept aside as " +
                        (aside.empty() ? std::string("(failed)") : aside) + "; trying the last good copy");
        clean = false;
    } else if (fs.Exists(lastGood)) {
        Debug::LogWarning("Preferences file " + path_ + " is missing; trying the last good copy");
    } else {
        return true;  // first run
    }
    if (fs.Exists(lastGood)) {
        if (LoadFile(lastGood, why)) {
            Debug::LogWarning("Preferences loaded from the last good copy " + lastGood);
            return clean;
        }
        std::string aside = w.KeepAside(lastGood);
        Debug::LogError("The last good copy " + lastGood + " " + why + "; kept aside as " +
                        (aside.empty() ? std::string("(failed)") : aside));
        clean = false;
    }
    // A failed decode may have left some entries behind; starting empty must mean truly empty.
    ints_.clear();
    floats_.clear();
    lost_ = true;
    Debug::LogError("No readable preferences; starting with empty preferences");
    return clean;
}

// A key stored as a float isn't converted: it gives the default here, as an integer key does in
// GetFloat.
int PrefsStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = ints_.find(key);
    return it == ints_.end() ? defaultValue : it->second;
}
float PrefsStore::GetFloat(const std::string& key, float defaultValue) const {
    auto it = floats_.find(key);
    return it == floats_.end() ? defaultValue : it->second;
}
void PrefsStore::SetInt(const std::string& key, int value) {
    // Without this the key would sit in both maps, and Decode would refuse the whole saved file.
    floats_.erase(key);
    ints_[key] = value;
    Write();
}
void PrefsStore::SetFloat(const std::string& key, float value) {
    // JSON has no NaN or infinity. Such a value would be written as null, which Decode rejects
    // along with every other preference in the file.
    if (!std::isfinite(value)) {
        Debug::LogWarning("Preference " + key + " can't be set to a non-finite number; kept as it was");
        return;
    }
    ints_.erase(key);
    floats_[key] = value;
    Write();
}
bool PrefsStore::HasKey(const std::string& key) const { return ints_.count(key) || floats_.count(key); }
void PrefsStore::DeleteKey(const std::string& key) {
    // Adding the two counts runs both erases, where || could skip the second. Deleting a key that
    // isn't there writes nothing.
    if (ints_.erase(key) + floats_.erase(key)) Write();
}
void PrefsStore::DeleteAll() {
    ints_.clear();
    floats_.clear();
    Write();
}

void PrefsStore::Write() {
    // Counts requested writes, so held ones and those of a memory-only store are included.
    ++writes_;
    if (path_.empty()) return;
    // While held, any number of changes just set the one flag, and the file is later encoded from
    // the newest values.
    if (hold_) {
        dirty_ = true;
        return;
    }
    Queue();
}

void PrefsStore::Queue() {
    dirty_ = false;  // first: the writer may ask for held changes again while this is queued
    EncodeInto(encoded_);
    writer().Replace(path_, encoded_, &CheckPrefsFile);
}

bool PrefsStore::Flush() {
    if (path_.empty()) return true;
    WriteHeld();
    return writer().Flush();
}

int PlayerPrefs::GetCount(const std::string& key) {
    int value = GetInt(key, 0);
    // Only the returned count is corrected; the negative value stays stored, so the warning comes
    // again at the next read.
    if (value >= 0) return value;
    Debug::LogWarning("Saved " + key + " " + std::to_string(value) + " is negative; using 0");
    return 0;
}

PrefsStore& PlayerPrefs::store() {
    static PrefsStore memoryOnly;  // until the runtime gives a file-backed store
    return store_ ? *store_ : memoryOnly;
}

// True means the change must be skipped. An empty key stands for clearing everything and is logged
// that way.
bool PlayerPrefs::Refused(const std::string& key) {
    if (!sealed_) return false;
    Debug::Log("Not saved (" + (key.empty() ? std::string("clear all") : key) +
               "): the saved game was replaced and the scene is about to reload");
    return true;
}
