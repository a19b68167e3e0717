#pragma once
// Shared pieces of the storage tests: an in-memory disk with both stores on it.
#include <memory>
#include <string>

#include "platform/DiskWriter.h"
#include "platform/FaultyFileSystem.h"
#include "platform/MemoryFileSystem.h"
#include "platform/PlayerPrefs.h"
#include "platform/SaveStore.h"

namespace storagetest {

inline const std::string kDir = "/data";
inline const std::string kPrefs = kDir + "/prefs.json";
inline std::string PathOf(const std::string& id) { return kDir + "/" + id; }

// A "Grid" value like the game writes.
inline SaveStore::json GridValue(int stock) {
    return SaveStore::json::parse(
        R"([{"tableID":3,"itemID":7,"ammount":)" + std::to_string(stock) +
        R"(,"x":0,"y":0,"autoFill":false,"rotated":false,"type":"table"},{"tableID":2,"itemID":0,"ammount":0,"x":1,"y":0,"autoFill":false,"rotated":true,"type":"decor"}])");
}

// Stores that write through a fault-injecting layer over one in-memory disk; Reopen() is a new
// launch on the same disk.
struct Disk {
    MemoryFileSystem memory;
    FaultyFileSystem faulty{memory};
    std::unique_ptr<DiskWriter> writer;
    std::unique_ptr<PrefsStore> prefs;
    std::unique_ptr<SaveStore> saves;

    explicit Disk(DiskWriter::Mode mode = DiskWriter::Mode::Immediate) { Reopen(mode); }
    ~Disk() { Close(); }
    void Close() {
        saves.reset();
        prefs.reset();
        writer.reset();
    }
    void Reopen(DiskWriter::Mode mode = DiskWriter::Mode::Immediate) {
        Close();
        writer = std::make_unique<DiskWriter>(faulty, mode);
        prefs = std::make_unique<PrefsStore>(kPrefs, *writer);
        saves = std::make_unique<SaveStore>(kDir, *writer);
        prefs->Load();
    }
    std::string Bytes(const std::string& path) {
        std::string out;
        memory.ReadAll(path, out);
        return out;
    }
};

}  // namespace storagetest
