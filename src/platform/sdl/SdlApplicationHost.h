#pragma once
#include "platform/Application.h"

// Links open in the system's browser through SDL_OpenURL (a new tab on the web, an intent on a
// phone); no process is started by the game itself.
class SdlApplicationHost : public IApplicationHost {
public:
    void OpenURL(const std::string& url) override;
    void Quit() override {}
};
