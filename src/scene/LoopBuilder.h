#pragma once

class Scene;

// The game loop's part of the game scene: the ad card, the sale windows, the next-shop window,
// the achievements window and the decoration window, with their controllers.
void BuildLoopScene(Scene& scene);

// Connects the floor's calls (a product sold, its running sale, the ad breaks, the money ad) to
// the sale, shop-unlocking, achievement and ad controllers.
void LinkLoop();
