/*
 * Carries a text from the host's string tables to the display. A template registers its text in
 * Initialize and fetches it in Reset; GetMsg then fills in the parameter and hands font, text and
 * placement to a new run-time message. That message lays the text out in Create, computes its
 * position at the first Display and from then on draws from the engine's clock and its start time.
 * PosValid links layout and placement: whatever changes the text clears it, and the next Display
 * aligns again. The templates compare the engine's localisation switch with the one seen at the
 * last fetch, so GetMessageText must run before currentFont or speed is read.
 */
#include "CFrond/WYN/DotMatrixMessage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/Common/FRGlobalMemoryHolderManager.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/Nodes/NodeText.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotMatrixSwing.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"

namespace {

// The pools' free blocks go with the process's other pooled memory.
bool s_MsgsRegistered = false;
bool s_ScrolledMsgsRegistered = false;
// The constant exists for its initialiser, which registers the cleanup while the program's statics
// are set up. The flag it passes is a plain false by then, since constant initialisation comes
// before any call of this kind.
[[maybe_unused]] const bool kMsgsCleanup =
    FRGlobalMemoryHolderManager::RegisterOnce(&Msg::CleanupGlobalMemory, s_MsgsRegistered);
[[maybe_unused]] const bool kScrolledMsgsCleanup =
    FRGlobalMemoryHolderManager::RegisterOnce(&ScrolledMsg::CleanupGlobalMemory, s_ScrolledMsgsRegistered);

typedef FREnumPVP<HPosList, FRStr> HPosPVP;
typedef FREnumPVP<VPosList, FRStr> VPosPVP;

using DotMatrixSwing::kPi;
constexpr float kMaxSwingPeriod = 5.0f;
constexpr int kDisplayWidth = 128;
constexpr int kDisplayHeight = 32;

// Half away from zero.
int Round(float v)
{
    return static_cast<int>(std::lround(v));
}

// "P-32" .. "P127": the label of the number n.
struct PositionLabels {
    // Number n is kept at index n + 32, so -32 goes to 0 and 127 to 159. The width of two counts
    // the minus sign: 5 gives "P05", -5 gives "P-5" and 127 gives "P127", at most four characters
    // and the closing zero.
    PositionLabels()
    {
        for (int n = -32; n <= 127; ++n) {
            const int length = std::snprintf(text[n + 32], sizeof text[0], "P%02d", n);
            lengths[n + 32] = length;
        }
    }
    // n must lie in -32 to 127; there is no range check here, the two GetLabel methods keep to it.
    FRStr Label(int n) const { return FRStr::Ref(text[n + 32], lengths[n + 32]); }

    char text[160][8];
    int lengths[160];
};

const PositionLabels& Positions()
{
    // Built at the first call, so a label asked for while other statics are still being set up
    // finds the table filled. It then stays in place, as the labels refer to its characters.
    static const PositionLabels labels;
    return labels;
}

// The number after the letter of a "P" code; 0 when the rest is empty or
// not wholly a number.
float PositionOf(const FRStr& code)
{
    // The code must have at least its letter, which IsPositionCode makes sure of before Align
    // calls this. "P-12" gives -12 and a bare "P" gives 0.
    const Qv::PureString rest(code.GetText() + 1, static_cast<Qv::s32>(code.GetLength() - 1));
    return rest.length() > 0 && rest.isFloat() ? rest.asFloat() : 0.0f;
}

bool IsCode(const FRStr& code, char letter)
{
    // The letter must be passed as a capital; its small form is derived from it. Only a code of
    // exactly one character matches, which is why MessageCode has to cut "Up" to "U" first.
    return code.GetLength() == 1 && (code.GetText()[0] == letter || code.GetText()[0] == letter + ('a' - 'A'));
}

bool IsPositionCode(const FRStr& code)
{
    return code.GetLength() >= 1 && (code.GetText()[0] == 'P' || code.GetText()[0] == 'p');
}

// A template's code as the message keeps it: empty and "P" codes whole,
// every other one cut to its first letter.
FRStr MessageCode(const FRStr& code)
{
    if (code.IsEmpty() || code.GetText()[0] == 'P')
        return code;
    FRStr first;
    first.Set(code.GetText(), 1);
    return first;
}

float Clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

} // namespace

FRStr HPosList::GetLabel(unsigned index)
{
    static const char* const named[4] = {"Left", "Right", "WideRight", "Center"};
    // Index 0 to 3 are the names, 4 to 163 the numbers -32 to 127 and 164 the last name. Index 4
    // gives 4 - 4 - 32 = -32, index 36 gives 0 and index 163 gives 127. A larger index gives an
    // empty label.
    if (index < 4)
        return FRStr::Ref(named[index]);
    if (index < 164)
        return Positions().Label(static_cast<int>(index) - 4 - 32);
    return FRStr::Ref(index == 164 ? "dotMatrixCenter" : "");
}

FRStr VPosList::GetLabel(unsigned index)
{
    static const char* const named[3] = {"Up", "Down", "Center"};
    if (index < 3)
        return FRStr::Ref(named[index]);
    // The same number table, entered after three names: index 3 gives -32, index 35 gives 0 and
    // index 66 gives 31, the last one used here.
    if (index < 67)
        return Positions().Label(static_cast<int>(index) - 3 - 32);
    return FRStr::Ref("");
}

FRStr DotMatrixLanguage(FREngine* engine)
{
    FRInterface* host = FRInterface::m_Instance;
    FRStr language;
    if (!host)
        return language;
    // One missing condition is enough for English: no engine, its switch off, or a host without
    // localisation.
    const bool english = !(engine && engine->IsLocalizedText() && host->IsLocalizationEnabled());
    const FRUcs2 text = host->GetString(Qv::PureString(""), Qv::PureString("LANG_LANG"), english);
    language.Set(text.View());
    return language;
}

// --- MsgBase

MsgBase::~MsgBase() = default;

float MsgBase::Now() const
{
    return m_Engine ? m_Engine->GetTime() : 0.0f;
}

void MsgBase::Create(FRFont* font, const FRUcs2& text, FRPtr<TimerBase> timer, const FRStr& horizontal,
                     const FRStr& vertical, DotmatrixMessageClip* clip)
{
    Font = font;
    Txt = text;
    Timer = timer;
    Horizontal = MessageCode(horizontal);
    Vertical = MessageCode(vertical);
    // The start time is also the zero of the swing's phase in Display.
    StartTime = Now();
    PosValid = false;
    Update();
    // Without a clip the band keeps the members' values, 0 and 128 on a fresh message. The right
    // edge below is computed after this, so that it follows the clip: offset 20 and width 60 give
    // 80.
    if (clip) {
        ClipOffset = static_cast<float>(clip->Offset);
        ClipWidth = static_cast<float>(clip->Width);
    }
    ClipLast = ClipOffset + ClipWidth;
    // A message without a timer (only a holder clears it) has no swing
    // period; Display then keeps it at rest.
    const float length = Timer ? Timer->Length() : 0.0f;
    // The swing period, not the life of the message: a timer of 12 seconds gives a period of 5,
    // one of 3 seconds a period of 3. When the message ends is left to the timer.
    Length = length < kMaxSwingPeriod ? length : kMaxSwingPeriod;
}

void MsgBase::SetText(const FRUcs2& text)
{
    if (text == Txt)
        return;
    Txt = text;
    // The new text can have another width and height, so right, centred and bottom positions no
    // longer hold.
    PosValid = false;
    Update();
}

void MsgBase::Update()
{
    // A virtual step: Create, SetText and PostLoad come through here, and ScrolledMsg adds its own
    // measuring. Font and Txt must be set before.
    laidOut = DotMatrix::Text(Font, Txt);
    Height = static_cast<float>(laidOut->height);
    fullWidth = static_cast<float>(laidOut->width);
    // Align uses the capped width for "R" but the full width for "W" and "C", and Display tests
    // the full width to see whether the text fits.
    Width = fullWidth < 128.0f ? fullWidth : 128.0f;
}

bool MsgBase::PostLoad()
{
    // The layout and its full width are not among the node's properties, so they are rebuilt from
    // the loaded Font and Txt before anything is drawn.
    Update();
    return false;
}

bool MsgBase::End()
{
    return Timer ? Timer->After() : false;
}

void MsgBase::Align(DotMatrix* dmd)
{
    // Display aligns before it looks at the controller, so a null one must work here; the height
    // is then taken as 32.
    const float height = static_cast<float>(dmd && dmd->height > 0 ? dmd->height : kDisplayHeight);
    PosX = 0.0f;
    PosY = 0.0f;
    if (!Vertical.IsEmpty()) {
        // A code that matches none of the cases leaves the text at row 0. With a height of 32 and
        // a text 8 high, "D" gives 24 and "C" gives 12.
        if (IsCode(Vertical, 'U'))
            PosY = 0.0f;
        else if (IsCode(Vertical, 'D'))
            PosY = height - Height;
        else if (IsCode(Vertical, 'C'))
            PosY = (height - Height) * 0.5f;
        else if (IsPositionCode(Vertical))
            PosY = PositionOf(Vertical);
    }
    if (!Horizontal.IsEmpty()) {
        // With the default band of 0 to 128 and a text 40 wide, "L" gives 1, "R" gives 87, "W"
        // gives 88 and "C" gives 44. "L" and "R" keep one column free at the edge, "W" does not.
        if (IsCode(Horizontal, 'L'))
            PosX = ClipOffset + 1.0f;
        else if (IsCode(Horizontal, 'R'))
            PosX = ClipLast - 1.0f - Width;
        else if (IsCode(Horizontal, 'W'))
            PosX = ClipLast - fullWidth;
        else if (IsCode(Horizontal, 'C'))
            PosX = ClipOffset + (ClipWidth - fullWidth) * 0.5f;
        else if (IsPositionCode(Horizontal))
            PosX = PositionOf(Horizontal);
    }
    // No text starts left of its band: "P10" in a band from 20 is moved to 20. An oversized text
    // that is centred or right-aligned also lands on the left edge, and Display then finds that it
    // does not fit.
    if (PosX < ClipOffset)
        PosX = ClipOffset;
    PosValid = true;
}

bool MsgBase::Display(DotMatrix* dmd)
{
    if (!PosValid)
        Align(dmd);
    if (!dmd || !dmd->device || !laidOut)
        return true;
    const float t = Now() - StartTime;
    // The start column counts in this test: a text 100 wide at column 50 ends at 150, past a band
    // that ends at 128, and takes the swinging path as well.
    if (fullWidth + PosX <= ClipLast) {
        dmd->device->drawText(*laidOut.Get(), Round(PosX), Round(PosY), Round(ClipOffset), 0, Round(ClipWidth),
                              kDisplayHeight);
        return true;
    }
    // Wider than its band: it swings, resting at each end for part of every
    // period, which starts at rest at the left.
    float s = 1.0f;
    // The sine is scaled to 1.2 and cut at 1, and the cut parts are the rests: about 19% of the
    // period at each end, or 0.9 seconds of 5. At time 0 s is 1, half a period later it is -1.
    if (Length > 0.0f)
        s = Clamp(1.2f * std::sin(kPi * 0.5f + 2.0f * kPi * t / Length), -1.0f, 1.0f);
    // s = 1 puts the left end one column inside the band, s = -1 the right end. With a text 188
    // wide in a band of 128, x runs from 1 to 1 - 62 = -61, where the text ends at column 127.
    const float x = ClipOffset + 1.0f + (fullWidth - ClipWidth + 2.0f) * (s - 1.0f) * 0.5f;
    dmd->device->drawText(*laidOut.Get(), Round(x), Round(PosY), Round(ClipOffset), Round(PosY), Round(ClipWidth),
                          Round(Height));
    return true;
}

// The defaults equal the member initialisers in the header. kNoStart among them matters:
// ScrolledMsg::End takes a start time that low as not yet started.
FR_NODE_BEGIN(MsgBase, "MsgBase")
    FR_PROP(Key, FRStringPVP, "", 2);
    FR_PROP(Font, FRObjectPVPFRFont, nullptr, 2);
    FR_PROP(Txt, FRUcs2PVP, "", 2);
    FR_PROP(Timer, FRDynObjectPVPTimerBase, FRKeepDefault(), 2);
    FR_PROP(Horizontal, FRStringPVP, "", 2);
    FR_PROP(Vertical, FRStringPVP, "", 2);
    FR_PROP(StartTime, FRFloatPVP, kNoStart, 2);
    FR_PROP(PosX, FRFloatPVP, 0.0f, 2);
    FR_PROP(PosY, FRFloatPVP, 0.0f, 2);
    FR_PROP(PosValid, FRBoolPVP, false, 2);
    FR_PROP(ClipOffset, FRFloatPVP, 0.0f, 2);
    FR_PROP(ClipWidth, FRFloatPVP, 128.0f, 2);
    FR_PROP(ClipLast, FRFloatPVP, 0.0f, 2);
    FR_PROP(Length, FRFloatPVP, 0.0f, 2);
    FR_PROP(Width, FRFloatPVP, 0.0f, 2);
    FR_PROP(Height, FRFloatPVP, 0.0f, 2);
    FR_PROP(First, FRBoolPVP, false, 2);
    FR_PROP(ReplaceOnly, FRBoolPVP, false, 2);
FR_NODE_END()

FR_NODE_BEGIN(Msg, "Msg")
FR_NODE_END()

// --- ScrolledMsg

void ScrolledMsg::Create(FRFont* font, const FRUcs2& text, float speed, const FRUcs2& englishText, int offset,
                         IntNumber* clipX, IntNumber* clipY, IntNumber* clipWidth, IntNumber* clipHeight)
{
    // The clip numbers are kept as nodes and read at every draw, so a change of their values moves
    // the clip of a message that is already running.
    Clip_X = clipX;
    Clip_Y = clipY;
    Clip_Width = clipWidth;
    Clip_Height = clipHeight;
    Font = font;
    Txt = text;
    PosValid = false;
    Speed = speed;
    m_End = false;
    EngMsg = englishText;
    yOffset = offset;
    // Needs Font, Txt and EngMsg, and must come before the run time, which uses the engWidth it
    // measures.
    Update();
    StartTime = Now();
    // The speed is in columns per sixtieth of a second: an English text 112 wide at speed 2 takes
    // 240 / 2 / 60 = 2 seconds. A speed of -3 sets 3 seconds directly. Later calls of SetText
    // leave the run time as it is, so a longer text then moves faster.
    FullTime = Speed < 0.0f ? -Speed : (engWidth + 128.0f) / Speed / 60.0f;
}

void ScrolledMsg::Update()
{
    MsgBase::Update();
    FRDotMatrixTextRef english = DotMatrix::Text(Font, EngMsg);
    engWidth = static_cast<float>(english->width);
}

void ScrolledMsg::Align(DotMatrix* dmd)
{
    const float height = static_cast<float>(dmd && dmd->height > 0 ? dmd->height : kDisplayHeight);
    PosX = static_cast<float>(dmd && dmd->width > 0 ? dmd->width : kDisplayWidth);
    // Only the row matters to Display, which computes its own column from the time. A text 8 high
    // on 32 rows with an offset of 3 stands at row 15.
    PosY = static_cast<float>(yOffset) + (height - Height) * 0.5f;
    PosValid = true;
}

bool ScrolledMsg::End()
{
    // The limit is half of kNoStart, so the unset value is recognised without an exact comparison.
    // Without this test the difference below would be huge and a message not yet started would
    // count as over.
    if (StartTime < -1.7014117e38f)
        return false;
    return Now() - StartTime > FullTime;
}

bool ScrolledMsg::Display(DotMatrix* dmd)
{
    if (!PosValid)
        Align(dmd);
    if (End() || !dmd || !dmd->device || !laidOut)
        return true;
    // The four clip values fall back one by one, so a template may give just a width and keep the
    // rest of the full display.
    const int clipX = Clip_X ? static_cast<Qv::s32>(Clip_X->value) : 0;
    const int clipY = Clip_Y ? static_cast<Qv::s32>(Clip_Y->value) : 0;
    const int clipWidth = Clip_Width ? static_cast<Qv::s32>(Clip_Width->value) : kDisplayWidth;
    const int clipHeight = Clip_Height ? static_cast<Qv::s32>(Clip_Height->value) : kDisplayHeight;
    const float width = static_cast<float>(dmd->width > 0 ? dmd->width : kDisplayWidth);
    // A speed of 0 gives an endless run time: the text waits at the right
    // edge until its layer drops it.
    const float f = FullTime > 0.0f ? Clamp(1.0f - (Now() - StartTime) / FullTime, 0.0f, 1.0f) : 0.0f;
    // f falls from 1 to 0 over the run time. For a text 112 wide on 128 columns x starts at 128,
    // is 8 halfway and ends at -112, where the last column has left the display. The distance uses
    // the text as shown, so a long parameter makes it move faster, not longer.
    const int x = Round((fullWidth + width) * f - fullWidth);
    dmd->device->drawText(*laidOut.Get(), x, Round(PosY), clipX, clipY, clipWidth, clipHeight);
    return true;
}

FR_NODE_BEGIN(ScrolledMsg, "ScrolledMsg")
    FR_PROP(Clip_X, FRObjectPVPIntNumber, nullptr, 2);
    FR_PROP(Clip_Y, FRObjectPVPIntNumber, nullptr, 2);
    FR_PROP(Clip_Width, FRObjectPVPIntNumber, nullptr, 2);
    FR_PROP(Clip_Height, FRObjectPVPIntNumber, nullptr, 2);
    FR_PROP(Speed, FRFloatPVP, 0.0f, 2);
    FR_PROP(FullTime, FRFloatPVP, 0.0f, 2);
    FR_PROP(EngMsg, FRUcs2PVP, "", 2);
    FR_PROP_NAMED("End", m_End, FRBoolPVP, false, 2);
FR_NODE_END()

// --- MessageBase

FRStr MessageBase::EngineName(const char* suffix)
{
    // Needs an engine, which Initialize checks. The lengths carry the name, as no closing zero is
    // written here: "Bonus" and "_msg" give nine characters.
    const unsigned nameLength = GetName().GetLength();
    const unsigned suffixLength = static_cast<unsigned>(std::strlen(suffix));
    FRStr name = m_Engine->Allocate(nullptr, nameLength + suffixLength);
    char* text = name.GetBufferPointer();
    std::memcpy(text, GetName().GetText(), nameLength);
    std::memcpy(text + nameLength, suffix, suffixLength);
    return name;
}

void MessageBase::Initialize()
{
    FRTarget::Initialize();
    // Before Reset, which asks the host for this text under the same name.
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->RegisterString(GetName().View(), msg.View());
    // A second Initialize keeps the names already made, since nodes may still borrow them, and
    // takes no further block memory.
    if (m_Engine && m_TimerName.IsEmpty()) {
        m_TimerName = EngineName("_timer");
        m_MsgName = EngineName("_msg");
    }
    // A virtual call: in a ScrolledMessage it also sets the speed, so whatever the override reads
    // must be ready before this method runs.
    Reset();
}

void MessageBase::Reset()
{
    FRTarget::Reset();
    FetchText();
}

bool MessageBase::PostLoad()
{
    Reset();
    return false;
}

void MessageBase::FetchText()
{
    // The language's own font when its property holds one.
    FRFont* languageFont = nullptr;
    const FRStr language = DotMatrixLanguage(m_Engine);
    // "lang_GER" gives "font_lang_GER": 5 + 8 characters and one zero, which the view below leaves
    // out.
    std::vector<char> propertyName(5 + language.GetLength() + 1, '\0');
    std::memcpy(propertyName.data(), "font_", 5);
    std::memcpy(propertyName.data() + 5, language.GetText(), language.GetLength());
    const int index = FindProperty(Qv::PureString(propertyName.data(), static_cast<Qv::s32>(propertyName.size() - 1)));
    // The type is checked before the typed read, so a property of this name that holds something
    // else is passed over and font is used.
    if (index >= 0 && GetProperty(static_cast<unsigned>(index)).m_Provider->GetSignature() == "Font")
        languageFont = GetProperty<FRFont*>(static_cast<unsigned>(index), nullptr);

    // The switch as it stands for this fetch; GetMessageText compares it later to notice a change.
    const bool localized = m_Engine && m_Engine->IsLocalizedText();
    FRUcs2 source;
    if (FRInterface* host = FRInterface::m_Instance)
        source = host->GetString(GetName().View(), msg.View(), FRNodeWantsEnglish(*this));

    // The copy ends at the first zero character; every "$" becomes "%n",
    // and where there is one a "%" of the text is kept literal as "%%".
    const FRUcs2::Unit* units = source.GetText();
    unsigned length = 0;
    bool dollar = false;
    while (length < source.GetLength() && units[length] != 0) {
        dollar = dollar || units[length] == '$';
        ++length;
    }
    // Two versions of one source: "50% of $" becomes "50%% of %n" in copy and "50% of %n" in
    // plain. Without a "$" both equal the source, because GetMessageText then returns the text
    // without scanning it and a doubled "%" would be shown.
    std::vector<FRUcs2::Unit> copy;
    std::vector<FRUcs2::Unit> plain;
    copy.reserve(length * 2);
    plain.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        if (units[i] == '$') {
            copy.push_back('%');
            copy.push_back('n');
            plain.push_back('%');
            plain.push_back('n');
        } else {
            copy.push_back(units[i]);
            plain.push_back(units[i]);
            if (dollar && units[i] == '%')
                copy.push_back('%');
        }
    }
    hasParameter = dollar;
    currentFont = languageFont ? languageFont : font;
    text.Set(copy.data(), static_cast<unsigned>(copy.size()));
    plainText.Set(plain.data(), static_cast<unsigned>(plain.size()));
    textsLocalized = localized;
}

FRUcs2 MessageBase::GetMessageText(const FRUcs2& parameter)
{
    const bool localized = m_Engine && m_Engine->IsLocalizedText();
    // The whole reset, as for a new language: a scrolled message's speed
    // goes back too.
    if (localized != textsLocalized)
        Reset();
    // Such a text has no escapes, so it must not go through the loop below.
    if (!hasParameter)
        return text;
    // Every placeholder takes the parameter; "%%" is a literal "%".
    const FRUcs2::Unit* units = text.GetText();
    const unsigned length = text.GetLength();
    std::vector<FRUcs2::Unit> out;
    out.reserve(length + parameter.GetLength());
    for (unsigned i = 0; i < length; ++i) {
        // "50%% of %n" with the parameter "9" gives "50% of 9". Both characters of a pair are
        // consumed, so the second "%" of "%%" cannot start a placeholder. The parameter is
        // inserted as it is and not scanned, and a lone "%" passes through.
        if (units[i] == '%' && i + 1 < length && units[i + 1] == 'n') {
            out.insert(out.end(), parameter.GetText(), parameter.GetText() + parameter.GetLength());
            ++i;
        } else if (units[i] == '%' && i + 1 < length && units[i + 1] == '%') {
            out.push_back('%');
            ++i;
        } else {
            out.push_back(units[i]);
        }
    }
    FRUcs2 result;
    result.Set(out.data(), static_cast<unsigned>(out.size()));
    return result;
}

FRPtr<MsgBase> MessageBase::GetMsg(DotmatrixAnimation*, DotmatrixMessageClip*, const FRUcs2&)
{
    return FRPtr<MsgBase>();
}

FR_NODE_BEGIN(MessageBase, "MessageBase")
    FR_PROP(font, FRObjectPVPFRFont, nullptr, 0);
    // FetchText finds these by their names, put together from "font_" and the language, so
    // renaming one cuts its language off from its font.
    FR_PROP(font_lang_ENG, FRObjectPVPFRFont, nullptr, 0);
    FR_PROP(font_lang_FR, FRObjectPVPFRFont, nullptr, 0);
    FR_PROP(font_lang_IT, FRObjectPVPFRFont, nullptr, 0);
    FR_PROP(font_lang_GER, FRObjectPVPFRFont, nullptr, 0);
    FR_PROP(font_lang_SPA, FRObjectPVPFRFont, nullptr, 0);
    FR_PROP(font_lang_JAP, FRObjectPVPFRFont, nullptr, 0);
    FR_PROP(msg, FRStringPVP, "", 0);
FR_NODE_END()

// --- Message

void Message::Initialize()
{
    MessageBase::Initialize();
    // The timer GetMsg makes: endless for time 0, else simple, or following
    // its animation's movie for a negative time.
    Msg::GetObjectPool().Stock(1);
    if (time == 0.0f)
        EndlessTimer::GetObjectPool().Stock(1);
    else
        SimpleTimer::GetObjectPool().Stock(1);
    // Comes on top of the SimpleTimer stocked above: whether there is an animation to follow is
    // known only in GetMsg, and without one a negative time uses the simple timer.
    if (time < 0.0f)
        VideoTimer::GetObjectPool().Stock(1);
}

FRPtr<MsgBase> Message::GetMsg(DotmatrixAnimation* animation, DotmatrixMessageClip* clip, const FRUcs2& parameter)
{
    // Time 0 is endless with or without an animation; a negative time needs an animation for the
    // video timer and otherwise stays with the simple one.
    const char* type = "SimpleTimer";
    if (animation && time < 0.0f)
        type = "VideoTimer";
    else if (time == 0.0f)
        type = "EndlessTimer";
    FRPtr<TimerBase> timer(static_cast<TimerBase*>(FRTarget::Create(m_Engine, type, m_TimerName.View(), true)));
    if (!timer)
        return FRPtr<MsgBase>();
    // These conditions must pick the same cases as the choice of type above, because the casts
    // rely on it. An endless timer needs no further values.
    if (animation && time < 0.0f) {
        static_cast<VideoTimer*>(timer.Get())->Anim = animation;
    } else if (time != 0.0f) {
        auto* simple = static_cast<SimpleTimer*>(timer.Get());
        simple->m_Length = time < 0.0f ? 1.0f : time;
        simple->Start = m_Engine ? m_Engine->GetTime() : 0.0f;
    }

    FRPtr<MsgBase> message(static_cast<MsgBase*>(FRTarget::Create(m_Engine, "Msg", m_MsgName.View(), true)));
    if (!message)
        return message;
    // Must happen before Create, which cuts a code to its first letter: "dotMatrixCenter" would
    // become "d", which matches no horizontal case and would leave the text at the left.
    if (horizontal == "dotMatrixCenter")
        horizontal = FRStr::Ref("Center");
    // The text first: a language switch changes the font with it.
    const FRUcs2 shown = GetMessageText(parameter);
    message->Create(currentFont, shown, timer, horizontal, vertical, clip);
    message->Key = GetName();
    message->ReplaceOnly = ReplaceOnly;
    return message;
}

FR_NODE_BEGIN(Message, "Message")
    FR_PROP(horizontal, HPosPVP, FRStr::Ref("Left"), 0);
    FR_PROP(vertical, VPosPVP, FRStr::Ref("Up"), 0);
    // By default a message follows its animation, or lasts one second when it is made without one.
    FR_PROP(time, FRFloatPVP, -1.0f, 0);
    FR_PROP(ReplaceOnly, FRBoolPVP, false, 0);
FR_NODE_END()

// --- ScrolledMessage

void ScrolledMessage::Initialize()
{
    // Must come first: the base's Initialize calls the virtual Reset, which copies initialSpeed
    // over speed and would otherwise put 2 in place of the configured value.
    initialSpeed = speed;
    MessageBase::Initialize();
    ScrolledMsg::GetObjectPool().Stock(1);
}

void ScrolledMessage::Reset()
{
    MessageBase::Reset();
    // Drops what "setSpeed" has set; this also happens when GetMessageText notices a changed
    // localisation switch.
    speed = initialSpeed;
}

FRPtr<MsgBase> ScrolledMessage::GetMsg(DotmatrixAnimation*, DotmatrixMessageClip*, const FRUcs2& parameter)
{
    FRPtr<MsgBase> message(static_cast<MsgBase*>(FRTarget::Create(m_Engine, "ScrolledMsg", m_MsgName.View(), true)));
    if (!message)
        return message;
    // The text first: a language switch resets the font and the speed.
    const FRUcs2 shown = GetMessageText(parameter);
    // The run time is measured on plainText, where the placeholder stands unfilled, so "$" filled
    // with 5 or with 5000000 takes equally long to cross.
    static_cast<ScrolledMsg*>(message.Get())
        ->Create(currentFont, shown, speed, plainText, static_cast<int>(y_offset), clip_X, clip_Y, clip_Width,
                 clip_Height);
    message->Key = GetName();
    message->ReplaceOnly = false;
    return message;
}

FR_NODE_BEGIN(ScrolledMessage, "ScrolledMessage")
    FR_PROP(y_offset, FRInt64PVP, 0, 0);
    FR_PROP(speed, FRFloatPVP, 2.0f, 2);
    FR_PROP(clip_X, FRObjectPVPIntNumber, nullptr, 0);
    FR_PROP(clip_Y, FRObjectPVPIntNumber, nullptr, 0);
    FR_PROP(clip_Width, FRObjectPVPIntNumber, nullptr, 0);
    FR_PROP(clip_Height, FRObjectPVPIntNumber, nullptr, 0);
    // Applies to messages made afterwards; a running one keeps the speed and run time it was
    // created with.
    FR_SLOT("setSpeed", OnsetSpeed);
FR_NODE_END()

FR_NODE_BEGIN(DotmatrixMessageClip, "DotmatrixMessageClip")
    FR_PROP(Offset, FRInt64PVP, 0, 2);
    FR_PROP(Width, FRInt64PVP, 128, 2);
FR_NODE_END()

FRStr FRTable::GetDMLanguage()
{
    return DotMatrixLanguage(this);
}
