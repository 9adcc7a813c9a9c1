/*
 * Paints a layer that has no content of its own: each paint emits one signal, and the receivers
 * call back into the drawing helpers, which turn position texts into coordinates and pass text or
 * movie frames to the device. TextAt draws on currentDisplay, set only while that signal is out;
 * DrawTextXYClip and DrawAnimXY use the layer's own display. Run changes together with the layer's
 * place in the display's list. Initialize has to come before Reset, which reads back its record.
 */
#include "CFrond/WYN/DotMatrixRenderLayer.h"

#include <cmath>
#include <cstdio>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRUtil.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/DotMatrixSwing.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRFont.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"

namespace {

// Every version: the initial record holds all saved properties.
constexpr unsigned kAllVersions = 0xFFFFFFFFu;
using DotMatrixSwing::kPi;

// The text is the one-letter word, in either case.
bool IsWord(const FRStr& text, char a, char b = 0)
{
    if (text.GetLength() != 1)
        return false;
    char c = text.GetText()[0];
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    // b is 0 when there is no second letter; testing it first keeps a NUL character from matching.
    return c == a || (b && c == b);
}

bool IsNumber(const FRStr& text, Qv::s32& value)
{
    const Qv::PureString view = text.View();
    if (view.length() == 0 || !view.isS32())
        return false;
    value = view.asS32();
    return true;
}

} // namespace

RCOReference<DataBuffer> SaveInitialState(FRTarget& node)
{
    // Buffers do not grow: room for the largest record of these objects
    // (texts are stored cut to 255 bytes each).
    RCOReference<DataBuffer> state(new DataBuffer(2048));
    DataBufferIOHandler out(state);
    node.Save(out, kAllVersions);
    return state;
}

void LoadInitialState(FRTarget& node, const RCOReference<DataBuffer>& state)
{
    // Without a record the node keeps its present properties.
    if (!state)
        return;
    DataBufferIOHandler in(state);
    node.Load(in, kAllVersions);
}

FR_NODE_BEGIN(DMING_Interface, "DMING_Interface")
FR_NODE_END()

// ---------------------------------------------------------------- lifecycle

void DMING::Initialize()
{
    DMInterfaceBase::Initialize();
    paintCounter = 0;
    blinkPhase = true;
    if (Run) {
        Run = false;
        if (display)
            display->RemoveLayer(this);
    }
    // The delta's low 32 bits count, and the unsigned sum wraps instead of overflowing: 2147483647
    // + 1 becomes -2147483648.
    Qv::s32 priority = static_cast<Qv::s32>(static_cast<Qv::u32>(priorityDelta));
    if (Owner)
        priority = static_cast<Qv::s32>(static_cast<Qv::u32>(priority) + static_cast<Qv::u32>(Owner->priority));
    // Otherwise the priority is only stored, and DMInit applies it through SetPriority.
    if (m_Engine && m_Engine->GetTypeCheckLevel() >= 1)
        SetPriority(priority);
    else
        Priority = priority;
    initialState = SaveInitialState(*this);
    initialPriorityDelta = priorityDelta;
}

bool DMING::PostLoad()
{
    DMInterfaceBase::PostLoad();
    return true;
}

void DMING::Reset()
{
    LoadInitialState(*this, initialState);
    priorityDelta = initialPriorityDelta;
    PostLoad();
}

void DMING::DMInit(DotMatrix*)
{
    if (!m_Engine || m_Engine->GetTypeCheckLevel() <= 0)
        SetPriority(Priority);
}

bool DMING::Display(DotMatrix* dmd)
{
    // Counted first, so the first paint after Initialize is number 1 and hides blinking text,
    // although Initialize left the phase shown.
    ++paintCounter;
    blinkPhase = (paintCounter / 10) % 2 == 1;
    currentDisplay = dmd;
    const PDMING self = this;
    EmitSignal(s_render, self);
    currentDisplay = nullptr;
    return stopProcess;
}

void DMING::OnsetOn()
{
    if (!Run && display) {
        Run = true;
        display->InsertLayer(this);
    }
    // Also reached when the layer is already on: it is not inserted twice, but its scrolling
    // starts over.
    StartTime = m_Engine ? m_Engine->GetTime() : 0.0f;
}

void DMING::OnsetOff()
{
    if (!Run)
        return;
    Run = false;
    if (display)
        display->RemoveLayer(this);
}

// ---------------------------------------------------------------- drawing

Qv::s32 DMING::Integer(const FRStr& text)
{
    Qv::s32 value = 0;
    if (IsNumber(text, value))
        return value;
    if (!integerLogged) {
        integerLogged = true;
        LogElementProblem(*this, "a position that must be a whole number is not; it reads as 0");
    }
    return 0;
}

Qv::s32 DMING::TextAt(const FRStr& xText, const FRStr& yText, const FRUcs2& message, FRFont* font, bool blink,
                      Qv::s32 clipWidth, Qv::s32 clipHeight, Qv::s32 rightXLimit, float scrollTime)
{
    const FRDotMatrixTextRef text = DotMatrix::Text(font, message);
    const Qv::s32 w = text ? text->width : 0;
    const Qv::s32 h = text ? text->height : 0;

    // Positions and widths are the table's numbers: the arithmetic runs in
    // 64 bits and the results are held at the 32-bit limits.
    Qv::s32 x = 0;
    if (!IsNumber(xText, x)) {
        // R measures from the display's width, C from the clip's: a text 40 wide in a clip of 100
        // starts at (100 - 40) / 2 = 30.
        const bool right = IsWord(xText, 'R');
        const bool centre = !right && IsWord(xText, 'C');
        if (right)
            x = dotMatrixWidth - w;
        else if (centre)
            x = static_cast<Qv::s32>((Qv::s64(clipWidth) - w) / 2);
        else
            x = 0;
        // The limit only pushes R and C texts to the right, 30 with a limit of 50 giving 50; 0
        // turns it off.
        if ((right || centre) && rightXLimit != 0 && rightXLimit > x)
            x = rightXLimit;
        // Keeps a worded position from starting left of the display; a numeric one skips this and
        // may be negative.
        if (x < 1)
            x = 0;
    }
    Qv::s32 y = 0;
    if (!IsNumber(yText, y)) {
        if (IsWord(yText, 'U', 'T'))
            y = 0;
        else if (IsWord(yText, 'D', 'B'))
            y = dotMatrixHeight - h;
        else
            y = kHiddenY;
    }

    DotMatrixDevice* device = currentDisplay ? currentDisplay->device : nullptr;
    if (device && font && text) {
        // A text exactly as wide as the clip comes here too, with a shift of 0. This branch does
        // not look at blink.
        if (w >= clipWidth) {
            // A scroll time that is not positive holds the text at its start.
            const float elapsed = m_Engine ? m_Engine->GetTime() - StartTime : 0.0f;
            const float phase = scrollTime > 0.0f ? kPi / 2.0f + 2.0f * kPi * elapsed / scrollTime : kPi / 2.0f;
            float s = 1.2f * std::sin(phase);
            s = s < -1.0f ? -1.0f : s > 1.0f ? 1.0f : s;
            // With clip 100 and text 160 the difference is -60: s = 1 shifts by 0 and shows the
            // start, s = 0 shifts by 30, s = -1 by 60 and shows the end. The clip stays at x, so
            // the text moves behind a fixed window.
            const Qv::s64 shift = std::llround((s - 1.0f) * 0.5f * float(Qv::s64(clipWidth) - w));
            device->drawText(*text.Get(), FRClampToInt32(x - shift), y, x, y, clipWidth, clipHeight);
        } else if (!blink || blinkPhase) {
            device->drawText(*text.Get(), x, y, x, y, clipWidth, clipHeight);
        }
    }
    // Returned whether or not anything was drawn, so a hidden blink phase does not change the
    // result.
    return FRClampToInt32(Qv::s64(x) + w + 1);
}

void DMING::DrawTextXYClip(const FRStr& xText, const FRStr& yText, const FRUcs2& message, FRFont* font,
                           Qv::s32 clipX, Qv::s32 clipY, Qv::s32 clipWidth, Qv::s32 clipHeight)
{
    // Both texts are read before the checks below, so a bad one is logged even when nothing can be
    // drawn.
    const Qv::s32 x = Integer(xText);
    const Qv::s32 y = Integer(yText);
    if (!font || !display || !display->device)
        return;
    const FRDotMatrixTextRef text = DotMatrix::Text(font, message);
    if (text)
        display->device->drawText(*text.Get(), x, y, clipX, clipY, clipWidth, clipHeight);
}

bool DMING::DrawAnimXY(DotmatrixAnimation* animation, Qv::s32 x, Qv::s32 y)
{
    DotMatrixMovie* movie = animation ? animation->movie : nullptr;
    if (!movie)
        return false;
    if (display && display->device)
        display->device->drawImage(movie->currentFrame(), x, y, 0, 0, dotMatrixWidth, dotMatrixHeight);
    // The movie's state is reported even without a display to draw on.
    return movie->playing;
}

FR_NODE_BEGIN(DMING, "DMING")
    FR_PROP(StartTime, FRFloatPVP, 0.0f, 3);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("setStopProcess", OnsetStopProcess);
    FR_SIGNAL(s_render, "render", "PDMING");
FR_NODE_END()

FRStr DecimalText(Qv::s64 value)
{
    // The longest value, -9223372036854775808, takes 20 characters and the terminator, so n never
    // exceeds the buffer.
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    FRStr text;
    text.Set(digits, static_cast<unsigned>(n));
    return text;
}
