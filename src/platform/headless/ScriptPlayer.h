#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Input.h"

class HeadlessBackend;
class Runtime;

// Replays a player's script, one command a line:
//   tap PATH | tapif PATH | drag PATH PATH | type PATH TEXT | key NAME | wait SECONDS | frames N |
//   dump FILE | shot FILE
// tapif taps only when the object is shown and is no failure otherwise (a window that may be open);
// a key NAME is escape (the phone's Back), return, backspace, up, down, left, right or space.
// Blank lines and lines starting with '#' are skipped. Objects are named by their path, e.g.
// Canvas/TopBar/ShopButton.
class ScriptPlayer {
public:
    struct Command {
        std::string verb;
        std::vector<std::string> args;
        int line = 0;
    };
    // Parses a script; problems go to `errors` with their line numbers.
    static std::vector<Command> Parse(const std::string& text, std::vector<std::string>& errors);

    ScriptPlayer(Runtime& runtime, HeadlessBackend& backend, float frameSeconds);
    // Runs one command, stepping frames as needed. Returns false (logged) when it failed.
    bool Run(const Command& c);
    // Steps one frame.
    void Step();
    std::function<void(const std::string& file)> onDump;
    // "shot FILE": a picture of the screen, where the program has one.
    std::function<void(const std::string& file)> onShot;
    // Called after every frame it steps (the simulator's recorders watch the run this way).
    std::function<void()> onFrame;
    double seconds() const { return seconds_; }
    // The key a script names, e.g. "escape".
    static bool KeyNamed(const std::string& name, KeyCode& out);

private:
    bool PointOf(const std::string& path, float& x, float& y);
    void StepUntilIdle();
    Runtime& runtime_;
    HeadlessBackend& backend_;
    float frame_;
    double seconds_ = 0;
};
