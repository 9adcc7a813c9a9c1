#pragma once
// The timers that measure the life of a run-time message of the display.
//
// TimerBase ("TimerBase") answers After() (the time is over), Before()
// (still running) and Length() (seconds); the base answers false, false, 0.
// SimpleTimer ("SimpleTimer") runs Length seconds from Start (engine time):
// over once the engine time is past Start + Length, so at exactly that time
// it still runs. EndlessTimer ("EndlessTimer") never ends; its length is
// 1.0e8 seconds. VideoTimer ("VideoTimer") runs while the movie of its
// animation (Anim) plays and is as long as the animation; without an
// animation (only a damaged stored state gives one) it has ended, with
// length 0.
//
// The three kinds are counted nodes made at run time from their class's
// pool and held by FRPtr<TimerBase>; the last reference returns the block.
// A message stores its timer with FRDynObjectPVPTimerBase.
#include "CFrond/Common/FRDynObjectPVP.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/Memory/ObjectPool.h"

class DotmatrixAnimation;

class TimerBase : public FRTarget {
    FR_NODE(TimerBase, FRTarget);

    virtual bool After();
    virtual bool Before();
    virtual float Length();

protected:
    // The engine's logic time; 0 without an engine.
    float Now() const;
};

class SimpleTimer : public TimerBase, public PooledObject<SimpleTimer> {
    FR_NODE(SimpleTimer, TimerBase);
    using PooledObject<SimpleTimer>::operator new;
    using PooledObject<SimpleTimer>::operator delete;

    bool After() override;
    bool Before() override;
    float Length() override { return m_Length; }

    // The "Length" property.
    float m_Length = 0.0f;
    float Start = 0.0f;
};

class EndlessTimer : public TimerBase, public PooledObject<EndlessTimer> {
    FR_NODE(EndlessTimer, TimerBase);
    using PooledObject<EndlessTimer>::operator new;
    using PooledObject<EndlessTimer>::operator delete;

    bool After() override { return false; }
    bool Before() override { return true; }
    float Length() override { return 100000000.0f; }
};

class VideoTimer : public TimerBase, public PooledObject<VideoTimer> {
    FR_NODE(VideoTimer, TimerBase);
    using PooledObject<VideoTimer>::operator new;
    using PooledObject<VideoTimer>::operator delete;

    bool After() override { return !Playing(); }
    bool Before() override { return Playing(); }
    float Length() override;

    DotmatrixAnimation* Anim = nullptr;

private:
    bool Playing() const;
};

FR_DYN_OBJECT_PVP(FRDynObjectPVPTimerBase, TimerBase, "TimerBase");
