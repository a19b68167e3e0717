#include "platform/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include "Version.h"
#include "platform/Log.h"

extern char** environ;

std::string Application::version() { return SHOPFRONT_VERSION; }

void Application::OpenURL(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Debug::LogWarning("Not opening a link that is not a web address: " + url);
        return;
    }
    opened_.push_back(url);
    if (host_) host_->OpenURL(url);
}

void Application::Quit() {
    quitRequested_ = true;
    if (host_) host_->Quit();
}

#ifndef __EMSCRIPTEN__  // the browser build opens links through the page
void DesktopApplicationHost::OpenURL(const std::string& url) {
    // Passed as a single argument: the address never reaches a shell.
    pid_t pid;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        Debug::LogWarning("Could not open link: " + url);
        return;
    }
    // Reap in the background so no zombie is left; xdg-open returns quickly.
    int status;
    waitpid(pid, &status, WNOHANG);
}
#endif
