#pragma once
#include <string>
#include <vector>

#include "content/AiBody.h"
#include "content/AiHead.h"

// The pictures customers are dressed from. The figure's animation finds its extra frames by
// name: the legs sprite "<leg>" walks through "<leg>_walk_0" .. "<leg>_walk_<walkFrames - 1>",
// and the arm sprite "<arm>" has a buying pose "<arm>_buy".
struct CustomerLooks {
    std::vector<AiHead> menHeads;
    std::vector<AiHead> womenHeads;
    std::vector<AiBody> menBody;
    std::vector<AiBody> womenBody;

    int walkFrames = 4;
    float walkFrameTime = 0.12f;  // seconds per walk frame at animation speed 1
    float buyTime = 0.8f;         // length of the buying animation, seconds
};
