/*
 * Judges a finished run by its report, milestones and log, and returns one line of text per
 * problem. The report and milestone checks come first and need no file. The log is then read whole
 * and its error lines are grouped by text, leaving out the expected ones. An empty result means
 * that no check failed.
 */
#include "sim/SessionCheck.h"

#include <map>

#include "platform/FileIO.h"

namespace {
// The error lines the game itself is meant to write: a sale with every coin of the pool in
// flight shows no coin (the money is still credited).
const char* const kExpectedErrors[] = {"došli coiny?!!!!!!!!!!"};
}  // namespace

std::vector<std::pair<std::string, int>> UnexpectedErrorLines(const std::string& log) {
    std::map<std::string, int> unexpected;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        // Without a final newline, end is log.size(), so start lands one past it and the loop
        // stops.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string tag = "[error] ";
        // Searching from position 0 only accepts the tag at the very start, so a tag quoted
        // mid-line is not counted.
        if (line.rfind(tag, 0) != 0) continue;
        std::string text = line.substr(tag.size());
        bool expected = false;
        for (const char* e : kExpectedErrors) expected = expected || text == e;
        if (!expected) ++unexpected[text];
    }
    return {unexpected.begin(), unexpected.end()};
}

std::vector<std::string> SessionProblems(const RunResult& r, const std::string& logPath) {
    std::vector<std::string> out;
    auto seen = [&](const std::string& name) {
        for (auto& m : r.recorder.milestones())
            if (m.first == name) return true;
        return false;
    };
    // A missing key reads as 0 here, so it is reported just like a real zero.
    if (r.report.value("purchases", 0LL) == 0) out.push_back("no customer bought anything");
    if (!seen("first progress chest") && !seen("first ad chest")) out.push_back("no chest was opened");
    if (r.report.value("achievementsCollected", 0) == 0) out.push_back("no achievement was collected");
    if (r.report.value("actualShop", 0) == 0) out.push_back("the player never moved to the next shop");
    if (r.report.contains("botProblems"))
        for (auto& p : r.report["botProblems"]) out.push_back("bot: " + p.get<std::string>());
    std::string log;
    if (!FileIO::ReadAll(logPath, log, size_t{1} << 30)) {  // a long session logs a lot
        out.push_back("cannot read the log " + logPath);
        return out;
    }
    for (auto& [text, n] : UnexpectedErrorLines(log))
        out.push_back("error line in the log (" + std::to_string(n) + "x): " + text);
    return out;
}
