#pragma once

// One key of an authored curve. The engine's curve type is built from a list of these.
struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};
