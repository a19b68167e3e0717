#pragma once

class Scene;

// The street in front of the shops, and where the camera starts for the current shop.
void BuildWorld(Scene& scene);

// Back (Escape) closes the open window, or asks whether to quit. Built after every window.
void BuildBackButton(Scene& scene);
