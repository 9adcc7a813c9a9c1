/*
 * Answers whether a time span is running or over by comparing with the engine's clock at each
 * call, so no timer has to be ticked. SimpleTimer works from its own start and length, VideoTimer
 * from its animation and movie.
 */
#include "CFrond/WYN/DotMatrixTimers.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRGlobalMemoryHolderManager.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"

namespace {
// The pools' free blocks go with the process's other pooled memory.
bool s_SimpleTimersRegistered = false;
bool s_EndlessTimersRegistered = false;
bool s_VideoTimersRegistered = false;
// Nothing reads these constants; they exist so that their initialisers register the cleanups at
// start-up.
[[maybe_unused]] const bool kSimpleTimersCleanup =
    FRGlobalMemoryHolderManager::RegisterOnce(&SimpleTimer::CleanupGlobalMemory, s_SimpleTimersRegistered);
[[maybe_unused]] const bool kEndlessTimersCleanup =
    FRGlobalMemoryHolderManager::RegisterOnce(&EndlessTimer::CleanupGlobalMemory, s_EndlessTimersRegistered);
[[maybe_unused]] const bool kVideoTimersCleanup =
    FRGlobalMemoryHolderManager::RegisterOnce(&VideoTimer::CleanupGlobalMemory, s_VideoTimersRegistered);
} // namespace

bool TimerBase::After()
{
    return false;
}

bool TimerBase::Before()
{
    return false;
}

float TimerBase::Length()
{
    return 0.0f;
}

float TimerBase::Now() const
{
    // Without an engine the time reads as 0.
    return m_Engine ? m_Engine->GetTime() : 0.0f;
}

FR_NODE_BEGIN(TimerBase, "TimerBase")
FR_NODE_END()

bool SimpleTimer::After()
{
    return Now() > Start + m_Length;
}

bool SimpleTimer::Before()
{
    // The exact end still counts as before: with Start 10 and length 5, time 15 is before and 15.5
    // is after.
    return Now() <= Start + m_Length;
}

FR_NODE_BEGIN(SimpleTimer, "SimpleTimer")
    FR_PROP_NAMED("Length", m_Length, FRFloatPVP, 0.0f, 2);
    FR_PROP(Start, FRFloatPVP, 0.0f, 2);
FR_NODE_END()

FR_NODE_BEGIN(EndlessTimer, "EndlessTimer")
FR_NODE_END()

bool VideoTimer::Playing() const
{
    return Anim && Anim->movie && Anim->movie->playing;
}

float VideoTimer::Length()
{
    // Needs only the animation, so a length is given even when its movie is missing.
    return Anim ? Anim->length : 0.0f;
}

FR_NODE_BEGIN(VideoTimer, "VideoTimer")
    FR_PROP(Anim, FRObjectPVPDotmatrixAnimation, nullptr, 2);
FR_NODE_END()
