#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Math.h"

class HeadlessBackend;
class ScriptPlayer;

// What a bot may do: look at the scene (read-only) and press things the way a player does, with
// taps and drags that go through the input backend. Every action steps game time.
class BotHands {
public:
    BotHands(ScriptPlayer& player, HeadlessBackend& backend) : player_(player), backend_(backend) {}
    // Taps the shown object at `path`; false when it is not on screen.
    bool Tap(const std::string& path);
    // Taps a screen point (a table on the floor, say).
    void TapPoint(Vector2 screen);
    // Drags between two screen points.
    void Drag(Vector2 from, Vector2 to);
    // The same, resting the finger before lifting it: a list stops where it was put instead of
    // gliding on.
    void DragAndHold(Vector2 from, Vector2 to);
    // The phone's back button (Escape on the desktop).
    void Back();
    // The mouse wheel over the middle of the screen; negative zooms out.
    void Scroll(float amount);
    void Wait(double seconds);
    double seconds() const;
    // Tells the run's recorder about a milestone the bot saw (e.g. a chest it opened).
    std::function<void(const std::string&)> note;
    int taps = 0;
    int failedTaps = 0;
    // Each missed path with why ("not found" or "hidden") and how often, for the run's report.
    std::map<std::string, int> missedTaps;

private:
    ScriptPlayer& player_;
    HeadlessBackend& backend_;
};

class Bot {
public:
    virtual ~Bot() = default;
    virtual const char* name() const = 0;
    // Called between frames. The bot may act (which steps frames) or do nothing.
    virtual void Think(BotHands& hands) = 0;
    // The bot met something it could not get past (a stuck tutorial step, ...).
    std::vector<std::string> problems;
    // Off when the floor is a load being measured (a full floor of tables): the bot keeps it
    // stocked but buys no popularity (unlockables, the golden chest, decorations in place of
    // tables), so the load stays what it is meant to be.
    bool buysPopularity = true;
};

// "tutorial", "idle", "casual" or "optimiser"; null for an unknown name.
std::unique_ptr<Bot> MakeBot(const std::string& name, uint32_t seed);
const std::vector<std::string>& BotNames();
