/*
 * Keeps one measurement record per thread; a nested Start overwrites the outer label and time, and
 * the first Stop ends both.
 */
#include "CFrond/Common/FRProfiler.h"

#include "CFrond/Common/FRInterface.h"

namespace {

struct FRMeasurement {
    const char* label = nullptr;
    float startTime = 0.0f;
    bool running = false;
};

thread_local FRMeasurement t_Measurement;

} // namespace

void FRProfiler::Start(const char* label, bool)
{
    // Only the pointer is kept, so the label text must outlive the last GetLabel call on this
    // thread.
    t_Measurement.label = label;
    t_Measurement.startTime = FRInterface::m_Instance ? FRInterface::m_Instance->GetTime() : 0.0f;
    t_Measurement.running = true;
}

void FRProfiler::Stop(const char*, int)
{
    t_Measurement.running = false;
}

bool FRProfiler::IsRunning()
{
    return t_Measurement.running;
}

const char* FRProfiler::GetLabel()
{
    return t_Measurement.label;
}

float FRProfiler::GetStartTime()
{
    return t_Measurement.startTime;
}
