/*
 * Turns script text into checked commands, then plays each one by queueing input in the backend
 * and stepping the runtime until that input is used up. Paths are resolved in the active scene
 * when a command runs, not when it is parsed, so a script can name objects that appear later.
 * Parse checks argument counts, keys and numbers; Run indexes and converts the arguments without
 * checking them again, so a hand-built Command must keep the same form.
 */
#include "platform/headless/ScriptPlayer.h"

#include <cmath>
#include <sstream>

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/UI.h"
#include "platform/headless/HeadlessBackend.h"

// The match is exact and case-sensitive; `out` is left untouched when the name is unknown.
bool ScriptPlayer::KeyNamed(const std::string& name, KeyCode& out) {
    static const std::pair<const char*, KeyCode> keys[] = {
        {"escape", KeyCode::Escape}, {"return", KeyCode::Return}, {"backspace", KeyCode::Backspace},
        {"up", KeyCode::UpArrow},    {"down", KeyCode::DownArrow}, {"left", KeyCode::LeftArrow},
        {"right", KeyCode::RightArrow}, {"space", KeyCode::Space},
    };
    for (auto& [n, k] : keys)
        if (name == n) {
            out = k;
            return true;
        }
    return false;
}

// A bad line is reported and left out while the rest is still parsed, so the caller must look at
// `errors` before trusting the result to be the whole script.
std::vector<ScriptPlayer::Command> ScriptPlayer::Parse(const std::string& text, std::vector<std::string>& errors) {
    std::vector<Command> out;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so reported numbers match the script as an editor
        // shows it.
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        std::istringstream ls(line.substr(start));
        Command c;
        c.line = n;
        ls >> c.verb;
        auto need = [&](size_t count) {
            if (c.args.size() != count) {
                errors.push_back("line " + std::to_string(n) + ": " + c.verb + " needs " + std::to_string(count) + " argument(s)");
                return false;
            }
            return true;
        };
        // Handled before the general splitting because the text may hold spaces. Just the one
        // separating space is dropped: two spaces before "hi" type " hi". Empty text is accepted.
        if (c.verb == "type") {
            std::string path;
            ls >> path;
            std::string rest;
            std::getline(ls, rest);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            c.args = {path, rest};
            if (path.empty()) { errors.push_back("line " + std::to_string(n) + ": type needs a path"); continue; }
            out.push_back(c);
            continue;
        }
        std::string a;
        while (ls >> a) c.args.push_back(a);
        bool ok = false;
        if (c.verb == "tap" || c.verb == "tapif" || c.verb == "dump" || c.verb == "shot") ok = need(1);
        else if (c.verb == "key") {
            ok = need(1);
            KeyCode k;
            if (ok && !KeyNamed(c.args[0], k)) {
                errors.push_back("line " + std::to_string(n) + ": unknown key " + c.args[0]);
                ok = false;
            }
        }
        else if (c.verb == "drag") ok = need(2);
        else if (c.verb == "wait" || c.verb == "frames") {
            ok = need(1);
            if (ok) {
                char* end = nullptr;
                double v = std::strtod(c.args[0].c_str(), &end);
                // A non-zero *end means trailing characters, as in "3s"; strtod also accepts "inf"
                // and "nan", which isfinite turns away.
                if (!end || *end || !std::isfinite(v) || v < 0 || v > 1e7) {
                    errors.push_back("line " + std::to_string(n) + ": bad number " + c.args[0]);
                    ok = false;
                }
            }
        } else errors.push_back("line " + std::to_string(n) + ": unknown command " + c.verb);
        if (ok) out.push_back(c);
    }
    return out;
}

ScriptPlayer::ScriptPlayer(Runtime& runtime, HeadlessBackend& backend, float frameSeconds)
    : runtime_(runtime), backend_(backend), frame_(frameSeconds) {}

// The clock advances before onFrame, so the callback sees a time that includes the frame just run.
void ScriptPlayer::Step() {
    runtime_.Frame(frame_);
    seconds_ += frame_;
    if (onFrame) onFrame();
}

// Relies on the runtime's frames draining the backend's queue; otherwise the loop would not end.
void ScriptPlayer::StepUntilIdle() {
    while (!backend_.idle()) Step();
    Step();  // one quiet frame so the effects of the last input settle
}

bool ScriptPlayer::PointOf(const std::string& path, float& x, float& y) {
    Scene* scene = SceneManager::active();
    GameObject* g = scene ? scene->Find(path) : nullptr;
    if (!g || !g->activeInHierarchy()) {
        Debug::LogWarning("Script: no active object " + path);
        return false;
    }
    EventSystem::LayoutAll(*scene);  // where things are now, not at the last pointer frame
    Vector2 p;
    if (!HeadlessBackend::ScreenPointOf(g, p)) {
        Debug::LogWarning("Script: no screen point for " + path);
        return false;
    }
    x = p.x;
    y = p.y;
    return true;
}

bool ScriptPlayer::Run(const Command& c) {
    if (c.verb == "tap") {
        float x, y;
        if (!PointOf(c.args[0], x, y)) return false;
        backend_.Tap({x, y});
        StepUntilIdle();
        return true;
    }
    if (c.verb == "tapif") {
        // Taps only when the object is on screen, e.g. a window that may or may not be open.
        Scene* scene = SceneManager::active();
        GameObject* g = scene ? scene->Find(c.args[0]) : nullptr;
        // Checked here first because PointOf would log a warning and report failure for a hidden
        // object.
        if (!g || !g->activeInHierarchy()) return true;
        float x, y;
        if (!PointOf(c.args[0], x, y)) return false;
        backend_.Tap({x, y});
        StepUntilIdle();
        return true;
    }
    if (c.verb == "drag") {
        float x0, y0, x1, y1;
        // Both ends are located before anything is queued, so a missing target leaves no
        // half-finished drag behind.
        if (!PointOf(c.args[0], x0, y0) || !PointOf(c.args[1], x1, y1)) return false;
        backend_.Drag({x0, y0}, {x1, y1}, 12);
        StepUntilIdle();
        return true;
    }
    if (c.verb == "type") {
        float x, y;
        if (!PointOf(c.args[0], x, y)) return false;
        backend_.Tap({x, y});
        StepUntilIdle();
        Scene* scene = SceneManager::active();
        // Looked up again, since the frames run for the tap may have changed the scene.
        GameObject* g = scene ? scene->Find(c.args[0]) : nullptr;
        auto* field = g ? g->GetComponent<InputField>() : nullptr;
        if (!field) {
            Debug::LogWarning("Script: " + c.args[0] + " is not an input field");
            return false;
        }
        // Focus is set directly, so it does not depend on what the tap hit. Clearing the field
        // makes the typed text replace the old content, and the queued Return follows in a frame
        // of its own.
        InputField::focused = field;
        field->SetText("");
        backend_.QueueText(c.args[1], true);
        StepUntilIdle();
        return true;
    }
    if (c.verb == "key") {
        KeyCode k;
        if (!KeyNamed(c.args[0], k)) return false;
        InputFrame f;
        f.keysDown.push_back(k);
        backend_.QueueKeys(std::move(f));
        StepUntilIdle();
        return true;
    }
    if (c.verb == "wait") {
        double s = std::stod(c.args[0]);
        // Rounds to whole frames: with a frame of 0.02 s, a wait of 0.05 s is 2.5 frames and steps
        // 3, while 0.005 s steps none.
        long n = std::lround(s / frame_);
        for (long i = 0; i < n; ++i) Step();
        return true;
    }
    if (c.verb == "frames") {
        long n = std::lround(std::stod(c.args[0]));
        for (long i = 0; i < n; ++i) Step();
        return true;
    }
    if (c.verb == "shot") {
        // Without a handler a shot is logged and still counts as success, unlike a dump, which
        // fails the command.
        if (onShot) onShot(c.args[0]);
        else Debug::LogWarning("Script: no screen to take a picture of: " + c.args[0]);
        return true;
    }
    if (c.verb == "dump") {
        if (!onDump) {
            Debug::LogError("Script: this run cannot write a report: dump " + c.args[0]);
            return false;
        }
        onDump(c.args[0]);
        return true;
    }
    // Reached only by a Command that Parse did not produce, as every verb it accepts has a branch
    // above.
    return false;
}
