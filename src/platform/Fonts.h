#pragma once
#include <cstdint>

// Glyph metrics for laying out text. The SDL backend measures its real font; headless runs use
// a fixed approximation so layout code still runs.
class IFontMetrics {
public:
    virtual ~IFontMetrics() = default;
    virtual float Advance(uint32_t codepoint, float size, bool bold) const = 0;
    virtual float Ascent(float size) const = 0;
    virtual float Descent(float size) const = 0;  // positive, below the baseline
    virtual float LineHeight(float size) const = 0;
    // Changes whenever the metrics do (a font opened or closed): layouts kept from before are stale.
    virtual uint64_t version() const { return 0; }
};

class ApproximateFontMetrics : public IFontMetrics {
public:
    float Advance(uint32_t cp, float size, bool bold) const override {
        float w = cp == ' ' ? 0.3f : (cp < 128 ? 0.56f : 0.7f);
        return size * w * (bold ? 1.06f : 1.f);
    }
    float Ascent(float size) const override { return size * 0.8f; }
    float Descent(float size) const override { return size * 0.2f; }
    float LineHeight(float size) const override { return size * 1.17f; }
};

namespace Fonts {
const IFontMetrics& metrics();
void SetMetrics(const IFontMetrics* m);
}  // namespace Fonts
