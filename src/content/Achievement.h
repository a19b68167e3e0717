#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "content/ContentRef.h"

// One achievement of the chain: up to three requirements and a list of rewards.
struct Achievement {
    // One requirement: sell `ammount` units of a product, or of any product of a table kind.
    struct Achieve {
        ContentRef achieve;
        int32_t ammount = 1;
    };

    int32_t ID = 0;
    std::vector<ContentRef> reward;
    std::vector<Achieve> toAchieve;

    std::string assetName;
    // Asset name followed by " (Achievement)", as log lines and analytics show it.
    std::string DisplayName() const { return assetName + " (Achievement)"; }
};

using Achieve = Achievement::Achieve;
