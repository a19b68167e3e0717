#pragma once
#include <functional>
#include <string>
#include <vector>

// The application as the game sees it: version, links, screen-awake, quitting, frame target.
class IApplicationHost {
public:
    virtual ~IApplicationHost() = default;
    virtual void OpenURL(const std::string& url) = 0;
    virtual void Quit() = 0;
};

class Application {
public:
    static std::string version();
    // Opens a web address with the system's handler. Only http(s) addresses with a host are
    // passed on; anything else is refused with a log line.
    static void OpenURL(const std::string& url);
    static bool IsWebAddress(const std::string& url);
    static void Quit();
    static bool quitRequested() { return quitRequested_; }
    static void ClearQuit() { quitRequested_ = false; }
    static inline int targetFrameRate = -1;
    static inline bool isFocused = true;
    static const std::string& persistentDataPath() { return dataPath_; }
    static const std::string& assetsPath() { return assetsPath_; }

    static void SetHost(IApplicationHost* host) { host_ = host; }
    static void SetPaths(std::string data, std::string assets) { dataPath_ = std::move(data); assetsPath_ = std::move(assets); }
    // Links asked for in this run (tests read them).
    static const std::vector<std::string>& openedUrls() { return opened_; }
    static void ResetRecords() { opened_.clear(); quitRequested_ = false; }

private:
    static inline IApplicationHost* host_ = nullptr;
    static inline bool quitRequested_ = false;
    static inline std::string dataPath_;
    static inline std::string assetsPath_;
    static inline std::vector<std::string> opened_;
};
