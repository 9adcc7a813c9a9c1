#pragma once
// "SinusBox": emits the scaled sine or cosine of the scaled and shifted
// input, in single precision, once per slot call.
#include "CFrond/Common/FRTarget.h"

class SinusBox : public FRTarget {
    FR_NODE(SinusBox, FRTarget);

    float input_scale = 1.0f;
    float input_offset = 0.0f;
    float output_scale = 1.0f;
    float output_offset = 0.0f;

    static inline int s_output = -1;

    void Onsin(const float& x);
    void Oncos(const float& x);
};
