/*
 * Checks links before they leave the game and records quit requests. OpenURL runs the address
 * through IsWebAddress, then records it and hands it to the host, or logs it when no host is set.
 * Quit raises a flag that stays up until ClearQuit or ResetRecords.
 */
#include "platform/Application.h"

#include <cctype>

#include "Version.h"
#include "platform/Log.h"

std::string Application::version() { return SHOPFRONT_VERSION; }

bool Application::IsWebAddress(const std::string& url) {
    auto starts = [&](const char* scheme) {
        size_t n = std::char_traits<char>::length(scheme);
        if (url.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    size_t hostAt = starts("https://") ? 8 : starts("http://") ? 7 : 0;
    if (hostAt == 0 || hostAt >= url.size()) return false;
    // A host must follow; spaces and control characters have no place in an address.
    if (url[hostAt] == '/' || url[hostAt] == '?' || url[hostAt] == '#' || url[hostAt] == '@') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

void Application::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Debug::LogWarning("Not opening a link that is not a web address: " + url);
        return;
    }
    opened_.push_back(url);
    if (host_) host_->OpenURL(url);
    else Debug::Log("Link (no browser in this run): " + url);
}

void Application::Quit() {
    quitRequested_ = true;
    if (host_) host_->Quit();
}
