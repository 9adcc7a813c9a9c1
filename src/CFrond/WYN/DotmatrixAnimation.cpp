/*
 * Turns a clip's table data into a movie the display device can play, in steps that must run in
 * order. The load step settles the frame rate and asks the device for a movie at that rate. The
 * step after loading reads the movie's frame count and works out the length in seconds. ReInit
 * then writes the hold and loop fields into the movie for a new play. Without a movie the frame
 * count is 0 and ReInit only clears the held frame.
 */
#include "CFrond/WYN/DotmatrixAnimation.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotMatrixMessage.h"
#include "CFrond/WYN/Sound.h"
#include "base/format.h"
#include "base/log.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_misc.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"

namespace {

// Truncated toward zero and held to the 32-bit range (NaN gives 0), so
// that table data cannot make the conversion undefined.
Qv::s32 truncatedCount(float value)
{
    // Only NaN differs from itself, and it would slip past both range tests below.
    if (!(value == value))
        return 0;
    // As a float this limit rounds up to 2147483648, so the test catches the first value that no
    // longer fits; the next float down, 2147483520, still converts.
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<Qv::s32>(value);
}

} // namespace

void DotmatrixAnimation::AddToLoadRepository()
{
    declaredFps = fps;
    DotMatrixHost* host = DotMatrixHost::Of(m_Engine);
    // Without a host the platform is 7, which matches none of the cases below, so the declared
    // rate stays.
    const int platform = host ? host->GetPlatform() : 7;
    const float own = platform == kPlatformAndroid ? android_fps
                      : platform == kPlatformApple ? apple_fps
                      : platform == kPlatformCtr   ? ctr_fps
                                                   : kNoRate;
    // kNoRate is negative, so an unset rate fails this test. With fps 15 and android_fps 30, an
    // Android host plays at 30.
    if (own > 0.0f)
        fps = own;
    DotMatrix* dmd = DotMatrix::Of(m_Engine);
    if (dmd && dmd->device)
        movie = dmd->device->createMovie(Qv::ConstString(filename.View()), fps);
}

void DotmatrixAnimation::PostInitialize()
{
    FRSuper::PostInitialize();
    frameCount = movie ? movie->frameCount : 0;
    // Negated so that NaN also ends here, before the divisions by fps.
    if (!(fps > 0.0f)) {
        if (log_dotmatrix.isLogging(Qv::LogWarning))
            log_dotmatrix.log_(Qv::LogWarning, "%n: the frame rate %n is not positive; the animation has no length",
                               m_Name.View(), fps);
        length = 0.0f;
        return;
    }
    const Qv::s64 frames = frameCount;
    // 60 frames at 15 fps last 4 seconds; a more_length of 2 makes that 6.
    length = float(frames) / fps;
    if (more_length > 0.0f)
        length += more_length;
    if (LoopUnset())
        return;
    // An unset count is the lowest 64-bit value, so setting only a start or stop also ends here.
    if (loop_count < 0) {
        length = kEndlessLength;
        return;
    }
    // The low 32 bits of the unset value are zero, so an unset start or stop becomes frame 0 here.
    Qv::s64 start = static_cast<Qv::s32>(loop_start);
    Qv::s64 stop = static_cast<Qv::s32>(loop_stop);
    if (start < 0)
        start = frames;
    if (stop < 0)
        stop = frames;
    // A count from table data may be huge: past the 64-bit range the sum
    // is taken in floating point.
    Qv::s64 repeated = 0;
    Qv::s64 numerator = 0;
    // Replaces the length found above, more_length included. With 60 frames at 15 fps, start 10,
    // stop 19 and count 3, the sum is 50 + 3 x 10 = 80 frames, about 5.33 seconds.
    if (!__builtin_mul_overflow(loop_count, stop - start + 1, &repeated) &&
        !__builtin_add_overflow(frames - start, repeated, &numerator))
        length = float(numerator) / fps;
    else
        length = float((double(frames - start) + double(loop_count) * double(stop - start + 1)) / double(fps));
}

void DotmatrixAnimation::ReInit()
{
    LockedFrame = -1;
    if (!movie)
        return;
    const Qv::s32 last = movie->frameCount - 1;
    // A more_length of 2 at 15 fps gives a loop count of 30 on the last frame. Any loop field that
    // is set makes the code below overwrite all three values.
    if (more_length != 0.0f) {
        movie->loopStart = last;
        movie->loopEnd = last;
        movie->loopCount = truncatedCount(more_length * fps);
    }
    if (LoopUnset())
        return;
    // Taken as 32-bit integers: an unset field counts as 0.
    const Qv::s32 start = static_cast<Qv::s32>(loop_start);
    const Qv::s32 stop = static_cast<Qv::s32>(loop_stop);
    // In a movie of 60 frames, a start of -1 or 70 becomes 59.
    movie->loopStart = start < 0 || start >= movie->frameCount ? last : start;
    movie->loopEnd = stop < 0 || stop >= movie->frameCount ? last : stop;
    movie->loopCount = static_cast<Qv::s32>(loop_count);
}

void DotmatrixAnimation::AddDMI(DMInterfaceBase* layer)
{
    for (Qv::s32 i = 0; i < layers.getCount(); ++i)
        if (layers[i] == layer)
            return;
    layers.add(layer);
}

FR_NODE_BEGIN(DotmatrixAnimation, "DotmatrixAnimation")
    FR_PROP(filename, FRDotmatrixAnimationPVP, "", 0);
    // ReInit overwrites this with -1, so a declared value lasts only until the first play.
    FR_PROP(LockedFrame, FRIntPVP, 0, 2);
    FR_PROP(more_length, FRFloatPVP, 0.0f, 0);
    FR_PROP(top, FRBoolPVP, false, 0);
    // This default lets LoopUnset tell a field left out from one set to 0 or -1.
    FR_PROP(loop_start, FRInt64PVP, kUnset, 0);
    FR_PROP(loop_stop, FRInt64PVP, kUnset, 0);
    FR_PROP(loop_count, FRInt64PVP, kUnset, 0);
    FR_PROP(fps, FRFloatPVP, 15.0f, 0);
    FR_PROP(ctr_fps, FRFloatPVP, kNoRate, 0);
    FR_PROP(android_fps, FRFloatPVP, kNoRate, 0);
    FR_PROP(apple_fps, FRFloatPVP, kNoRate, 0);
    FR_PROP(sound, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(subtitle, FRObjectPVPMessageBase, nullptr, 0);
    FR_PROP(sound_delay_idx, FRInt64PVP, 0, 0);
FR_NODE_END()
