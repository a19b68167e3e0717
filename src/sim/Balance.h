#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Watches one run of the game for pacing: when things first happen, and how the wallet,
// popularity and unlocks move over time. Reads the scene and the run counters; changes nothing.
class BalanceRecorder {
public:
    explicit BalanceRecorder(double sampleSeconds = 60) : sampleSeconds_(sampleSeconds) {}
    // Call after every frame with the game time so far.
    void Frame(double seconds);
    // A milestone seen by a bot (e.g. a chest it opened); only the first time counts.
    void Note(const std::string& milestone, double seconds);
    nlohmann::ordered_json ToJson() const;

    struct Sample {
        double minute = 0;
        int64_t money = 0, bitcoin = 0, earnedPerMinute = 0, popularity = 0, unlocked = 0, tables = 0, shop = 0,
                purchases = 0, achievements = 0;
    };
    const std::vector<Sample>& samples() const { return samples_; }
    // Milestone -> game seconds, in the order they happened.
    const std::vector<std::pair<std::string, double>>& milestones() const { return milestones_; }
    int64_t earnedTotal() const { return earnedTotal_; }

private:
    double sampleSeconds_;
    double nextSample_ = 0;
    int64_t lastMoney_ = -1;
    int64_t earnedTotal_ = 0, earnedAtLastSample_ = 0;
    size_t analyticsSeen_ = 0;
    std::vector<Sample> samples_;
    std::vector<std::pair<std::string, double>> milestones_;
};

// A small line chart as SVG text: one or more series over a shared x axis.
struct ChartSeries {
    std::string name;
    std::vector<std::pair<double, double>> points;
};
std::string SvgLineChart(const std::string& title, const std::string& xLabel, const std::string& yLabel,
                         const std::vector<ChartSeries>& series);
