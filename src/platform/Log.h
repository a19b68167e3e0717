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
