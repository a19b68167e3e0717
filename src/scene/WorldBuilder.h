#pragma once

class Scene;

// The street in front of the shops, and where the camera starts for the current shop.
void BuildWorld(Scene& scene);
