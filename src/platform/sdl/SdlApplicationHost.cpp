#include "platform/sdl/SdlApplicationHost.h"

#include <SDL.h>

#include "platform/Log.h"

void SdlApplicationHost::OpenURL(const std::string& url) {
    // Application::OpenURL has already refused anything but a web address.
    if (SDL_OpenURL(url.c_str()) != 0) Debug::LogWarning("Could not open link: " + url + " (" + SDL_GetError() + ")");
}
