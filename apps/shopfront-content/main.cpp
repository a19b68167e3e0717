// Loads every content file and checks it. Prints each problem with its file and entry and
// exits with 1 when there is any; --summary prints the content counts as one JSON object.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "content/ContentStore.h"
#include "platform/AssetReader.h"
#include "platform/Log.h"

namespace {
// Returns 2, the exit code for a bad command line, so main can write return Usage(); the --help
// branch drops that value with the comma operator and exits with 0.
int Usage() {
    std::cerr << "usage: shopfront-content [--assets DIR] [--summary]\n"
                 "  DIR defaults to $SHOPFRONT_ASSETS, else assets/ beside the program, else\n"
                 "  ../share/shopfront/assets\n";
    return 2;
}

// Counts the .wav and .ogg files directly in sounds, not those in folders below it. The match is
// case-sensitive, so a.WAV is left out. Opening with an error_code makes a missing folder an empty
// range, and so a count of 0, where the plain overload would throw.
int CountSounds(const std::string& assets) {
    namespace fs = std::filesystem;
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(assets) / "sounds", ec)) {
        auto ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".wav" || ext == ".ogg")) ++n;
    }
    return n;
}
}  // namespace

int main(int argc, char** argv) {
    std::string assets;
    bool summary = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A trailing --assets with no value fails this test and all those below, so it ends in
        // Usage.
        if (arg == "--assets" && i + 1 < argc) assets = argv[++i];
        else if (arg.rfind("--assets=", 0) == 0) assets = arg.substr(9);
        else if (arg == "--summary") summary = true;
        else if (arg == "--help" || arg == "-h") return Usage(), 0;
        else return Usage();
    }
    // An empty value, as in --assets= with nothing after it, also falls back to the search.
    if (assets.empty()) assets = Assets::Locate();

    // The loader's own warnings would repeat the problems listed below.
    Debug::SetEcho(false);
    SpriteRegistry sprites;
    ContentStore store;
    store.Load(assets, sprites);
    // Works on what Load has just put in the store, so the order matters.
    auto problems = store.Check();
    Debug::SetEcho(true);

    if (summary) {
        nlohmann::json counts = {
            {"tables", store.tables().size()},
            {"products", store.items().size()},
            {"decorations", store.decorations().size()},
            {"shops", store.shops().size()},
            {"unlockables", store.unlockables().size()},
            {"achievements", store.achievements().size()},
            {"bundles", store.bundles().size()},
            {"sprites", sprites.all().size()},
            {"sounds", CountSounds(assets)},
            {"problems", problems.size()},
        };
        std::cout << counts.dump() << "\n";
    }
    // Problems go to stderr, so with --summary stdout holds the JSON object alone.
    for (const auto& p : problems) std::cerr << p.ToString() << "\n";
    if (!problems.empty()) {
        std::cerr << problems.size() << " content problem" << (problems.size() == 1 ? "" : "s") << " in " << assets
                  << "\n";
        return 1;
    }
    if (!summary) std::cout << "content ok: " << assets << "\n";
    return 0;
}
