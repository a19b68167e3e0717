/*
 * Holds the font metrics in use for the whole program, starting with the built-in approximation.
 */
#include "platform/Fonts.h"

namespace {
ApproximateFontMetrics g_default;
const IFontMetrics* g_metrics = &g_default;
}  // namespace

namespace Fonts {
const IFontMetrics& metrics() { return *g_metrics; }
// Null restores the default. `m` isn't owned and must outlive its use.
void SetMetrics(const IFontMetrics* m) { g_metrics = m ? m : &g_default; }
}  // namespace Fonts
