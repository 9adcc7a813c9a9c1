/*
 * Lets other nodes put a text or an animation on a display layer and control an animation's movie
 * through slots. The text and animation items keep their settings between calls and draw when
 * "render" hands them a layer; Initialize saves their state and Reset puts it back. The manual
 * controller draws nothing: it starts, stops and resets the movie, holds one of its frames, and
 * answers questions by emitting signals. Missing animations or movies make these calls do nothing.
 */
#include "CFrond/WYN/DotMatrixRenderItems.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/FRUtil.h"
#include "CFrond/Common/Nodes/NodeText.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRFont.h"
#include "base/qvstring.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"

namespace {

// Null covers both a missing animation and one without a movie, so callers need one check before
// they use either.
DotMatrixMovie* MovieOf(DotmatrixAnimation* animation)
{
    return animation ? animation->movie : nullptr;
}

// A fresh play from the frame: no held frame, the loop written again.
void PlayFrom(DotmatrixAnimation* animation, Qv::s32 frame)
{
    DotMatrixMovie* movie = MovieOf(animation);
    if (!movie)
        return;
    animation->ReInit();
    movie->reset();
    movie->playForward(frame);
}

void StopMovie(DotmatrixAnimation* animation)
{
    DotMatrixMovie* movie = MovieOf(animation);
    // A movie that is not playing is left untouched, so a repeated stop has no effect.
    if (movie && movie->playing)
        movie->stop();
}

} // namespace

// ---------------------------------------------------------------- DMING_Text

void DMING_Text::Initialize()
{
    FRSuper::Initialize();
    // Keeps the configured value, because clipWidth is overwritten below; a negative one later
    // tells OnsetX that the width is still automatic.
    automaticWidth = clipWidth;
    if (clipWidth < 0) {
        Qv::s32 left = 0;
        // x is a string and need not be a number. If it is not, the width is computed from column
        // 0, and the problem is logged once per item.
        const Qv::PureString view = x.View();
        if (view.length() > 0 && view.isS32()) {
            left = view.asS32();
        } else if (!integerLogged) {
            integerLogged = true;
            LogElementProblem(*this, "x must be a whole number for the automatic clip width; it reads as 0");
        }
        // From x to the right edge: on a display 128 columns wide, an x of 28 gives 100. The
        // subtraction is done in 64 bits, so no 32-bit x can overflow it.
        clipWidth = dotMatrixWidth - Qv::s64(left);
    }
    LookUp();
    // Taken last, so that Reset returns to the computed width and the looked-up text, not to the
    // raw settings.
    initialState = SaveInitialState(*this);
}

bool DMING_Text::PostLoad()
{
    // Asks the host again after a load, so the text follows the language in force now.
    LookUp();
    return false;
}

void DMING_Text::Reset()
{
    LoadInitialState(*this, initialState);
}

void DMING_Text::LookUp()
{
    // Without a host msg stays as it is, and the upper-casing in OnsetText is not applied to it
    // either.
    if (!FRInterface::m_Instance)
        return;
    OnsetText(FRInterface::m_Instance->GetStringU16(GetName().View(), msg.View(), FRNodeWantsEnglish(*this)));
}

void DMING_Text::OnsetText(const FRUcs2& text)
{
    // The font decides whether the text is put in capitals, so without one the new text is dropped
    // and msg stays.
    if (!font)
        return;
    FRUcs2 copy;
    copy.Set(text.GetText(), text.GetLength());
    // The conversion writes into the string's own buffer, hence the separate string; an empty one
    // has nothing to convert and is skipped.
    if (font->AllCaps && copy.GetLength() > 0)
        Qv::PureStaticUcs2(copy.GetBufferPointer(), static_cast<Qv::s32>(copy.GetLength())).toUpperCase();
    msg = copy;
}

void DMING_Text::OnsetX(const Qv::s64& value)
{
    x = DecimalText(value);
    // Only an automatic width follows x; a configured one stays. The value can be any 64-bit
    // number, and the saturating subtraction stops at the limit where a plain one could overflow.
    if (automaticWidth < 0)
        clipWidth = FRSaturatingSub(dotMatrixWidth, value);
}

void DMING_Text::OnsetY(const Qv::s64& value)
{
    y = DecimalText(value);
}

void DMING_Text::Onrender(const PDMING& layer)
{
    if (!layer || !font || msg.IsEmpty())
        return;
    // The coordinates go to the layer as strings, just as they are stored; the layer interprets
    // them.
    layer->TextAt(x, y, msg, font, blink, static_cast<Qv::s32>(clipWidth), static_cast<Qv::s32>(clipHeight),
                  static_cast<Qv::s32>(RightXLimit), scroll_time);
}

FR_NODE_BEGIN(DMING_Text, "DMING_Text")
    FR_PROP(msg, FRUcs2PVP, FRKeepDefault(), 2);
    FR_PROP(font, FRObjectPVPFRFont, nullptr, 2);
    FR_PROP(scroll_time, FRFloatPVP, 1.0f, 2);
    FR_PROP(x, FRStringPVP, "0", 2);
    FR_PROP(y, FRStringPVP, "0", 2);
    // The smallest 64-bit number is negative and so selects the automatic width unless a width is
    // configured.
    FR_PROP(clipWidth, FRInt64PVP, Qv::s64(-9223372036854775807LL - 1), 2);
    FR_PROP(clipHeight, FRInt64PVP, 32, 2);
    FR_PROP(blink, FRBoolPVP, false, 2);
    FR_PROP(RightXLimit, FRInt64PVP, 0, 2);
    FR_SLOT("setText", OnsetText);
    FR_SLOT("setX", OnsetX);
    FR_SLOT("setY", OnsetY);
    FR_SLOT("setBlink", OnsetBlink);
    FR_SLOT("setRightXLimit", OnsetRightXLimit);
    FR_SLOT("setScrollTime", OnsetScrollTime);
    FR_SLOT("render", Onrender, "PDMING");
FR_NODE_END()

// ---------------------------------------------------------------- DMING_Animation

void DMING_Animation::Initialize()
{
    FRSuper::Initialize();
    initialState = SaveInitialState(*this);
}

void DMING_Animation::Reset()
{
    // Puts back the state saved in Initialize, undoing setX and setY, and sends no play or stop to
    // the movie.
    LoadInitialState(*this, initialState);
}

void DMING_Animation::OnsetX(const Qv::s64& value)
{
    x = DecimalText(value);
}

void DMING_Animation::OnsetY(const Qv::s64& value)
{
    y = DecimalText(value);
}

void DMING_Animation::Onplay()
{
    PlayFrom(anim, 0);
}

void DMING_Animation::Onstop()
{
    StopMovie(anim);
}

void DMING_Animation::Onrender(const PDMING& layer)
{
    // The strings are turned into numbers at each draw, by the layer, so configured positions and
    // those from setX and setY take the same way.
    if (layer && anim)
        layer->DrawAnimXY(anim, layer->Integer(x), layer->Integer(y));
}

FR_NODE_BEGIN(DMING_Animation, "DMING_Animation")
    FR_PROP(anim, FRObjectPVPDotmatrixAnimation, nullptr, 2);
    FR_PROP(x, FRStringPVP, "0", 2);
    FR_PROP(y, FRStringPVP, "0", 2);
    FR_SLOT("setX", OnsetX);
    FR_SLOT("setY", OnsetY);
    FR_SLOT("play", Onplay);
    FR_SLOT("stop", Onstop);
    FR_SLOT("render", Onrender, "PDMING");
FR_NODE_END()

// ---------------------------------------------------------------- manual controller

void DotmatrixAnimationManualController::Onstop()
{
    StopMovie(anim);
}

void DotmatrixAnimationManualController::OnisRolls()
{
    // The answer is a signal, and without a movie none is sent: a caller must not count on getting
    // one. The two questions below work the same way.
    if (DotMatrixMovie* movie = MovieOf(anim))
        EmitSignal(s_rolls, movie->playing);
}

void DotmatrixAnimationManualController::OngetNumFrames()
{
    if (DotMatrixMovie* movie = MovieOf(anim))
        EmitSignal(s_numFrames, Qv::s64(movie->frameCount));
}

void DotmatrixAnimationManualController::OngetCurrFrameIdx()
{
    // An empty movie has no current frame to ask for and is reported as -1.
    if (DotMatrixMovie* movie = MovieOf(anim))
        EmitSignal(s_curFrameIdx, Qv::s64(movie->frameCount > 0 ? movie->currentFrameIndex() : -1));
}

void DotmatrixAnimationManualController::OnplayAt(const Qv::s64& frame)
{
    // Keeps the low 32 bits of the number: -1 stays -1, and 4294967297 becomes 1. The frame is not
    // compared with the movie's length here.
    PlayFrom(anim, static_cast<Qv::s32>(static_cast<Qv::u32>(frame)));
}

void DotmatrixAnimationManualController::OnReset()
{
    // The same two resets as for a fresh play, but without starting the movie.
    if (DotMatrixMovie* movie = MovieOf(anim)) {
        anim->ReInit();
        movie->reset();
    }
}

void DotmatrixAnimationManualController::OnlockCurrentFrame()
{
    // Holds the frame showing now. For an empty movie this stores -1, the value that unlocking
    // sets.
    if (DotMatrixMovie* movie = MovieOf(anim))
        anim->LockedFrame = movie->frameCount > 0 ? movie->currentFrameIndex() : -1;
}

void DotmatrixAnimationManualController::OnlockFrame(const Qv::s64& frame)
{
    // Needs the animation but no movie, so a frame can be chosen before there is one. Passing -1
    // equals unlocking.
    if (anim)
        anim->LockedFrame = static_cast<Qv::s32>(static_cast<Qv::u32>(frame));
}

void DotmatrixAnimationManualController::OnunLockCurrentFrame()
{
    if (anim)
        anim->LockedFrame = -1;
}

FR_NODE_BEGIN(DotmatrixAnimationManualController, "DotmatrixAnimationManualController")
    FR_PROP(anim, FRObjectPVPDotmatrixAnimation, nullptr, 2);
    FR_SLOT("play", Onplay);
    FR_SLOT("stop", Onstop);
    FR_SLOT("isRolls", OnisRolls);
    FR_SLOT("getNumFrames", OngetNumFrames);
    FR_SLOT("getCurrFrameIdx", OngetCurrFrameIdx);
    FR_SLOT("playAt", OnplayAt);
    // Runs OnReset, which acts on the movie; it is separate from the node's own Reset method.
    FR_SLOT("Reset", OnReset);
    FR_SLOT("lockCurrentFrame_onCurrentDMI", OnlockCurrentFrame);
    FR_SLOT("lockFrame_onCurrentDMI", OnlockFrame);
    FR_SLOT("unLockCurrentFrame_onCurrentDMI", OnunLockCurrentFrame);
    // The three signals carry the answers to isRolls, getNumFrames and getCurrFrameIdx, emitted
    // while the asking slot is still running.
    FR_SIGNAL(s_rolls, "rolls", "bool");
    FR_SIGNAL(s_numFrames, "numFrames", "Qv::s64");
    FR_SIGNAL(s_curFrameIdx, "curFrameIdx", "Qv::s64");
FR_NODE_END()
