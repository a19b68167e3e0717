/*
 * Keeps one unowned service pointer, null until SetService, and forwards each event to it while
 * set.
 */
#include "platform/Analytics.h"

namespace {
IAnalytics* g_service = nullptr;
}

namespace Analytics {
IAnalytics* service() { return g_service; }
void SetService(IAnalytics* a) { g_service = a; }
void CustomEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    if (g_service) g_service->CustomEvent(name, parameters);
}
}  // namespace Analytics
