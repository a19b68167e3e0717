/*
 * Defines the event interface, the process-wide access to its current implementation, and a
 * recorder that keeps events in memory so they can be counted afterwards.
 */
#pragma once
#include <map>
#include <string>
#include <vector>

struct AnalyticsEvent {
    std::string name;
    std::map<std::string, std::string> parameters;
};

// Named custom events.
class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void CustomEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {}) = 0;
};

class RecordingAnalytics : public IAnalytics {
public:
    std::vector<AnalyticsEvent> events;
    void CustomEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {}) override {
        events.push_back({name, parameters});
    }
    int Count(const std::string& name) const {
        int n = 0;
        // The comparison adds 1 or 0, so only exact names count: after "a", "b", "a", Count("a")
        // gives 2.
        for (auto& e : events) n += e.name == name;
        return n;
    }
};

namespace Analytics {
IAnalytics* service();
void SetService(IAnalytics* a);
// Sends an event when a service is set; silently nothing otherwise.
void CustomEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {});
}  // namespace Analytics
