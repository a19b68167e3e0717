/*
 * Passes log lines through Write, which under one mutex counts warnings and errors, applies the
 * calling thread's limit, then hands the line to stdout, the open log file and the live captures.
 * LogLimit and LogCapture objects register themselves when constructed and unregister when
 * destroyed.
 */
#include "platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
FILE* g_file = nullptr;
bool g_echo = true;
int g_warnings = 0;
int g_errors = 0;
std::vector<LogCapture*> g_captures;
thread_local LogLimit* g_limit = nullptr;

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "[info] ";
        case LogLevel::Warning: return "[warning] ";
        case LogLevel::Error: return "[error] ";
    }
    return "";
}
}  // namespace

namespace Debug {
void Log(const std::string& text) { Write(LogLevel::Info, text); }
void LogWarning(const std::string& text) { Write(LogLevel::Warning, text); }
void LogError(const std::string& text) { Write(LogLevel::Error, text); }

void Write(LogLevel level, const std::string& text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Counted before the limit is consulted, so a line left out still adds to the totals.
    if (level == LogLevel::Warning) ++g_warnings;
    if (level == LogLevel::Error) ++g_errors;
    // Only the innermost limit is charged. With maxLines 3, five lines give written_ 3 and
    // skipped_ 2.
    if (LogLimit* limit = g_limit) {
        if (limit->written_ >= limit->maxLines_) {
            ++limit->skipped_;
            return;
        }
        ++limit->written_;
    }
    if (g_echo) {
        std::fputs(Prefix(level), stdout);
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    if (g_file) {
        std::fputs(Prefix(level), g_file);
        std::fputs(text.c_str(), g_file);
        std::fputc('\n', g_file);
        // Flushed per line so that an abrupt end of the process doesn't lose text still in the
        // stdio buffer.
        std::fflush(g_file);
    }
    for (LogCapture* c : g_captures) c->lines_.push_back({level, text});
}

void OpenLogFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_file) std::fclose(g_file);
    // A failed open leaves null, and Write then skips the file.
    g_file = std::fopen(path.c_str(), "a");
}
void CloseLogFile() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}
void SetEcho(bool echo) { g_echo = echo; }
int WarningCount() { return g_warnings; }
int ErrorCount() { return g_errors; }
void ResetCounts() { g_warnings = g_errors = 0; }
}  // namespace Debug

LogLimit::LogLimit(int maxLines, std::string what) : maxLines_(maxLines), what_(std::move(what)), outer_(g_limit) {
    g_limit = this;
}
LogLimit::~LogLimit() {
    // Restored before the summary is logged, or this used-up limit would swallow it; an outer
    // limit still applies to it. Nested limits must therefore end in reverse order, on their own
    // thread.
    g_limit = outer_;
    if (skipped_)
        Debug::LogWarning(std::to_string(skipped_) + " more log lines " + what_ + " were left out");
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_captures.push_back(this);
}
LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_captures.erase(std::remove(g_captures.begin(), g_captures.end(), this), g_captures.end());
}
bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }
int LogCapture::Count(const std::string& text) const {
    // Matches the whole text, without the level prefix, not a part of it.
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}
