#pragma once
// A dot-matrix animation: the logic object of one movie clip of the table's
// display.
//
// DotmatrixAnimation ("DotmatrixAnimation") names the movie file and how it
// plays: its frame rate (with a rate of its own for phones, "apple_fps"),
// a loop range repeated loop_count times (negative: without end), seconds
// to hold the last frame (more_length), a frame to hold on (LockedFrame),
// whether it is drawn over the layer's messages (top), a sound started at a
// frame and a subtitle template. While the table adds its resources it
// creates its movie on the table's device; after loading it knows the
// movie's frame count and its length in seconds. Layers start it with
// ReInit, then the movie's reset and playForward; the device advances it.
//
// Loop fields: unset is the lowest 64-bit value. The length is frames / fps
// (plus more_length when positive); with any loop field set, a negative or
// unset count gives 1.0e8 seconds, otherwise (frames - start + count x
// (stop - start + 1)) / fps with a negative start or stop counting as the
// frame count. ReInit writes the hold (the last frame repeated more_length
// x fps times) and then the loop range into the movie, a start or stop that
// is negative or past the end taken as the last frame.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/dynamicarray.h"

class DMInterfaceBase;
class DotMatrixMovie;
class MessageBase;
class SampleBase;

class DotmatrixAnimation : public FRTarget {
    FR_NODE(DotmatrixAnimation, FRTarget);

    enum { kPlatformAndroid = 5, kPlatformApple = 6, kPlatformCtr = 9 };
    static constexpr Qv::s64 kUnset = Qv::s64(-9223372036854775807LL - 1);
    static constexpr float kNoRate = -3.4028235e38f;
    static constexpr float kEndlessLength = 100000000.0f;

    // Keeps the declared rate, takes the platform's own rate when it is
    // positive and creates the movie on the device of the table's
    // "DotMatrix" (nothing without one).
    void AddToLoadRepository() override;
    // The frame count and the length, once the movie is read. A rate that is
    // not positive is logged as a table-data error and gives length 0.
    void PostInitialize() override;

    // Prepares a new play: no held frame, the hold and loop fields written
    // into the movie.
    void ReInit();
    // Adds a layer that holds the animation, once.
    void AddDMI(DMInterfaceBase* layer);

    bool LoopUnset() const { return loop_start == kUnset && loop_stop == kUnset && loop_count == kUnset; }

    FRStr filename;
    int LockedFrame = 0;
    float more_length = 0.0f;
    bool top = false;
    Qv::s64 loop_start = kUnset;
    Qv::s64 loop_stop = kUnset;
    Qv::s64 loop_count = kUnset;
    float fps = 15.0f;
    float ctr_fps = kNoRate;
    float android_fps = kNoRate;
    float apple_fps = kNoRate;
    SampleBase* sound = nullptr;
    MessageBase* subtitle = nullptr;
    Qv::s64 sound_delay_idx = 0;

    // Made and owned by the device; null without one.
    DotMatrixMovie* movie = nullptr;
    // The layers that hold the animation, each once; the layers empty it.
    Qv::DynamicArray<DMInterfaceBase*> layers;
    // fps as the logic file gave it, before a platform's own rate.
    float declaredFps = 15.0f;
    Qv::s32 frameCount = 0;
    float length = 0.0f;
};

// References to an animation.
FR_OBJECT_PVP(FRObjectPVPDotmatrixAnimation, DotmatrixAnimation, "DotmatrixAnimation");

// The movie file name: a plain string with the animation selector as its
// editor definition.
class FRDotmatrixAnimationPVP : public FRStringPVP {
public:
    FR_PVP_OVERLOADS(FRStringPVP);
    FRStr GetDefinition(int) override { return FRStr::Ref("DotmatrixAnimationSelector()"); }
};
