#pragma once
#include <functional>
#include <string>
#include <vector>

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// The engine's log. Lines go to stdout and, once a data directory is known, to a log file there.
// Tests capture lines with LogCapture and assert exact texts.
namespace Debug {
void Log(const std::string& text);
void LogWarning(const std::string& text);
void LogError(const std::string& text);
void Write(LogLevel level, const std::string& text);

// Opens (appending) the log file; called by the runtime once the data directory exists.
void OpenLogFile(const std::string& path);
void CloseLogFile();
// Silences stdout (the simulation keeps the file and the counters).
void SetEcho(bool echo);
// Counts since start-up, for reports.
int WarningCount();
int ErrorCount();
void ResetCounts();
}  // namespace Debug

// While alive, lets at most `maxLines` lines through on this thread and counts the rest, then
// writes one line saying how many were left out: a damaged file with a million bad records
// gives a few examples and a count, not a million lines. Warning and error counts stay exact.
class LogLimit {
public:
    LogLimit(int maxLines, std::string what);
    ~LogLimit();
    LogLimit(const LogLimit&) = delete;
    LogLimit& operator=(const LogLimit&) = delete;
    int skipped() const { return skipped_; }

private:
    friend void Debug::Write(LogLevel, const std::string&);
    int maxLines_;
    int written_ = 0;
    int skipped_ = 0;
    std::string what_;
    LogLimit* outer_;
};

// Records every log line while alive. Nested captures each see every line.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;
    void Clear() { lines_.clear(); }

private:
    friend void Debug::Write(LogLevel, const std::string&);
    std::vector<LogLine> lines_;
};
