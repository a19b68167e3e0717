/*
 * Searches the current frame's list of pressed keys for one.
 */
#include "platform/Input.h"

#include <algorithm>

bool Input::GetKeyDown(KeyCode k) {
    return std::find(frame_.keysDown.begin(), frame_.keysDown.end(), k) != frame_.keysDown.end();
}
