#pragma once
#include <cstdint>
#include <random>

// All game randomness goes through `Random`, seeded once per run so a run can be replayed.
// Cosmetic effects draw from `Random::cosmetic()` so they never shift the game's sequence.
class RandomStream {
public:
    explicit RandomStream(uint32_t seed = 5489u) : engine_(seed) {}
    void Seed(uint32_t seed) { engine_.seed(seed); }
    // Uniform float in [0, 1], both ends included.
    float value() { return static_cast<float>(static_cast<double>(engine_()) / 4294967295.0); }
    // Uniform float in [low, high], both ends included.
    float Range(float low, float high) { return low + (high - low) * value(); }
    // Uniform int in [low, high), upper end excluded; low when the range is empty.
    int32_t Range(int32_t low, int32_t high) {
        if (high <= low) return low;
        uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low);
        return static_cast<int32_t>(low + static_cast<int64_t>(engine_() % span));
    }

private:
    std::mt19937 engine_;
};

class Random {
public:
    static void InitState(uint32_t seed) { game_.Seed(seed); cosmetic_.Seed(seed ^ 0x9E3779B9u); }
    static float value() { return game_.value(); }
    static float Range(float low, float high) { return game_.Range(low, high); }
    static int32_t Range(int32_t low, int32_t high) { return game_.Range(low, high); }
    static RandomStream& game() { return game_; }
    static RandomStream& cosmetic() { return cosmetic_; }

private:
    static inline RandomStream game_{5489u};
    static inline RandomStream cosmetic_{5489u ^ 0x9E3779B9u};
};
