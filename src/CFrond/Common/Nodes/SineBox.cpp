/*
 * Turns each slot call into one "output" signal, taking the scaled and shifted input as radians
 * for sinf or cosf and keeping nothing between calls; with the default properties an input of 0
 * gives 0 from "sin" and 1 from "cos".
 */
#include "CFrond/Common/Nodes/SineBox.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"

FR_NODE_BEGIN(SinusBox, "SinusBox")
    FR_PROP(input_scale, FRFloatPVP, 1.0f, 2);
    FR_PROP(input_offset, FRFloatPVP, 0.0f, 2);
    FR_PROP(output_scale, FRFloatPVP, 1.0f, 2);
    FR_PROP(output_offset, FRFloatPVP, 0.0f, 2);
    FR_SLOT("sin", Onsin);
    FR_SLOT("cos", Oncos);
    FR_SIGNAL(s_output, "output", "float");
FR_NODE_END()

void SinusBox::Onsin(const float& x)
{
    const float angle = x * input_scale + input_offset;
    const float out = sinf(angle) * output_scale + output_offset;
    EmitSignal(s_output, out);
}

void SinusBox::Oncos(const float& x)
{
    const float angle = x * input_scale + input_offset;
    const float out = cosf(angle) * output_scale + output_offset;
    EmitSignal(s_output, out);
}
