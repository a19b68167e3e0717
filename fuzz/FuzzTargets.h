#pragma once
// Entry points shared by the libFuzzer targets (fuzz/*_fuzz.cpp, built with clang) and the
// corpus replay test (tests/platform/FuzzReplayTest.cpp, built with any compiler). Each takes one
// input and returns "" or a description of what went wrong; a crash or sanitizer report is a
// finding too.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Fuzz {
// The preference file's bytes.
std::string PrefsFile(const uint8_t* data, size_t size);
// One save-store entry. The first byte picks the identifier ("Grid", "tables", "items",
// "decors", "Popularity", "Achievements", "Codes") and where the bytes go (the file, the file
// with a good last-good copy, only the last-good copy, both); the rest are the file's bytes.
std::string SaveEntry(const uint8_t* data, size_t size);
// The sprite manifest's text.
std::string SpriteManifest(const uint8_t* data, size_t size);
// A promo service reply, delivered twice to the real promo client with a wallet and chests. The
// first byte picks the content type, whether the code was redeemed before and whether the
// wallet is nearly full; the rest is the body.
std::string PromoReply(const uint8_t* data, size_t size);
// A remote settings reply through the real fetch, applied to the game and kept as the cache.
// The first byte picks the content type, the HTTP outcome and whether a cache was there before.
std::string RemoteConfigReply(const uint8_t* data, size_t size);
}  // namespace Fuzz
