#pragma once
// Helpers of the table host's OpenGL tests: the frame step, the headless
// display the pause and menu tests draw on, and frames of the sample table's
// flow object processed and drawn as the program does.
#include "support/table/sampleflow.h"
#include "table_flow.h"

namespace tablegltest {

// A frame at 60 Hz.
constexpr float kDt = 1.0f / 60.0f;
// The headless display's size.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The flow processed and drawn for the frames.
inline void Frames(GameFlowObject_Table& flow, int count)
{
    for (int i = 0; i < count; ++i) {
        flow.process(kDt);
        zztest::drawFlowFrame(flow);
    }
}

} // namespace tablegltest
