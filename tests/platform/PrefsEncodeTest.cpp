// The preference file is encoded straight into a buffer, without a JSON document; its bytes must
// stay exactly what the JSON library's dump gave, or a file written by one build would differ
// from the next (and the last-good comparison, the tests' golden files and the web copy with it).
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/PlayerPrefs.h"

namespace {
struct Values {
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
};

// What the store wrote before it had its own encoder.
std::string LibraryBytes(const Values& v) {
    nlohmann::json doc = {{"ints", v.ints}, {"floats", v.floats}};
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string StoreBytes(const Values& v) {
    PrefsStore store;  // memory only
    for (auto& [k, i] : v.ints) store.SetInt(k, i);
    for (auto& [k, f] : v.floats) store.SetFloat(k, f);
    return store.Encode();
}
}  // namespace

TEST(PrefsEncoder, GivesTheLibrarysBytes) {
    const std::vector<Values> cases = {
        {},
        {{{"Money", 500}}, {}},
        {{}, {{"music", 0.5f}}},
        {{{"Money", 2147483647}, {"Bitcoin", -2147483647 - 1}, {"progress", 0}, {"soldProducts", -7}},
         {{"music", 1.f}, {"sound", 0.f}, {"textSize", -0.f}}},
        // Floats that need their shortest round-trip text as doubles, large and small exponents.
        {{}, {{"a", 0.1f}, {"b", 0.3f}, {"c", 1e-5f}, {"d", 1e20f}, {"e", FLT_MAX}, {"f", FLT_MIN}, {"g", 1e-45f},
              {"h", 123456.789f}, {"i", 1e15f}, {"j", 1e16f}, {"k", 1e-4f}, {"l", -2.5e-3f}, {"m", 100.f}, {"n", 16777217.f},
              {"o", 3.14159274f}, {"p", -1e-38f}, {"q", 9.99999e14f}, {"r", 0.001f}}},
        // Odd keys: empty, spaces, quotes, backslashes, control characters, DEL, UTF-8, broken
        // UTF-8, and their order against plain ones.
        {{{"", 1}, {"with space", 2}, {"quo\"te", 3}, {"back\\slash", 4}, {"line\nfeed", 5}, {"tab\t", 6},
          {std::string("nul\0byte", 8), 7}, {"\x01\x1f", 8}, {"del\x7f", 9}, {"M\xC3\xBCnze", 10},
          {"\xF0\x9F\x92\xB0 coins", 11}, {"broken \xFF\xFE", 12}, {"cut \xC3", 13}, {"\xED\xA0\x80 surrogate", 14},
          {"/slash", 15}, {"Z", 16}, {"a", 17}},
         {{"\xE2\x82\xAC euro", 2.5f}, {"quo\"te2", -1.f}, {"ctl\b\f\r", 0.25f}}},
    };
    for (const Values& v : cases) EXPECT_EQ(StoreBytes(v), LibraryBytes(v));

    // Random finite floats over the whole range, and ints.
    std::mt19937 rng(20261225);
    Values many;
    for (int i = 0; i < 3000; ++i) {
        uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) continue;
        many.floats["f" + std::to_string(i)] = f;
        many.ints["i" + std::to_string(i)] = static_cast<int>(rng());
    }
    EXPECT_EQ(StoreBytes(many), LibraryBytes(many));
}

// The buffer is reused from one write to the next: fewer values after more leave nothing behind,
// and the bytes read back as the values.
TEST(PrefsEncoder, ReusedBufferHoldsOnlyTheCurrentValues) {
    PrefsStore store;
    for (int i = 0; i < 50; ++i) store.SetInt("key" + std::to_string(i), i * 1000);
    std::string buffer;
    store.EncodeInto(buffer);
    store.DeleteAll();
    store.SetInt("Money", 12);
    store.EncodeInto(buffer);
    EXPECT_EQ(buffer, R"({"floats":{},"ints":{"Money":12}})");
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::string why;
    ASSERT_TRUE(PrefsStore::Decode(buffer, ints, floats, why)) << why;
    EXPECT_EQ(ints, (std::map<std::string, int>{{"Money", 12}}));
}
