#pragma once
// Dot-matrix message templates: the logic objects that describe a text of
// the display and make the run-time messages the layers show.
//
// MessageBase ("MessageBase") is the base of the templates. It names a key
// of the string tables (msg, asked under the template's own name) and the
// fonts to use: the property "font_" + the display language when it holds a
// font, else font. Reset fetches the text, in English unless the engine's
// localisation switch is on and the host has localised texts; every "$" of
// the text becomes the engine's placeholder "%n", and in such a text a "%"
// it already holds stays a literal "%". GetMessageText fills every
// placeholder with the parameter, fetching the text again first when the
// engine's switch changed since. GetMsg makes a run-time message for an
// animation (or none), a clip (or none) and the parameter; the base makes
// none.
//
// Message ("Message") makes a Msg with a timer "<name>_timer": a VideoTimer
// following the animation when there is one and time is negative, an
// EndlessTimer for time 0, else a SimpleTimer of time seconds (1 when
// negative) from now. "dotMatrixCenter" is rewritten to "Center" on the
// template. ScrolledMessage ("ScrolledMessage") makes a ScrolledMsg; its
// speed (the one saved property) returns to its first value on Reset.
// DotmatrixMessageClip ("DotmatrixMessageClip") is the horizontal band a
// Msg is drawn in.
//
// Run-time messages (MsgBase, Msg "Msg", ScrolledMsg "ScrolledMsg") are
// counted nodes from their class's pool, held through FRPtr<MsgBase> and
// stored with FRDynObjectPVPMsgBase where another node refers to them.
// A Msg stands at its alignment inside its clip or, when wider, swings
// between left- and right-aligned with a period of its timer's length (at
// most 5 s); it ends with its timer. A ScrolledMsg runs from the right edge
// of the display past its left edge in its run time and then ends.
#include "CFrond/Common/FRDynObjectPVP.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/Memory/ObjectPool.h"
#include "CFrond/WYN/DotMatrixTimers.h"
#include "CFrond/WYN/FRFont.h"

class DotMatrix;
class DotmatrixAnimation;
class DotmatrixMessageClip;
class FREngine;
class IntNumber;

// The display language ("lang_GER" and the like): the host's text of
// "LANG_LANG" with an empty section, in English unless the engine's
// localisation switch is on and the host has localised texts. Empty
// without a host interface. FRTable::GetDMLanguage answers this for its
// table.
FRStr DotMatrixLanguage(FREngine* engine);

// --- run-time messages

class MsgBase : public FRTarget {
    FR_NODE(MsgBase, FRTarget);
    ~MsgBase() override;

    static constexpr float kNoStart = -3.4028235e38f;

    // Fills a fresh message: font, text, timer, the alignment codes (a code
    // that does not start with "P" is cut to its first letter) and the
    // clip's band (0 and 128 without one); the swing period is the timer's
    // length, at most 5 seconds. Lays the text out.
    void Create(FRFont* font, const FRUcs2& text, FRPtr<TimerBase> timer, const FRStr& horizontal,
                const FRStr& vertical, DotmatrixMessageClip* clip);
    // Nothing when the text is the same; otherwise the text changes and is
    // laid out again, and the position is computed again when next drawn.
    // The start time and the timer stay, so a swing keeps its phase.
    void SetText(const FRUcs2& text);

    // Paints into the controller's device; the result is not used.
    virtual bool Display(DotMatrix* dmd);
    // Whether the message is over: its timer's After, or false without one.
    virtual bool End();
    // Computes PosX and PosY from the alignment codes.
    virtual void Align(DotMatrix* dmd);
    // Lays the text out in the font.
    virtual void Update();

    // Lays the text out again; the stored position stays.
    bool PostLoad() override;

    FRStr Key;
    FRFont* Font = nullptr;
    FRUcs2 Txt;
    FRPtr<TimerBase> Timer;
    FRStr Horizontal;
    FRStr Vertical;
    float StartTime = kNoStart;
    float PosX = 0.0f;
    float PosY = 0.0f;
    bool PosValid = false;
    float ClipOffset = 0.0f;
    float ClipWidth = 128.0f;
    float ClipLast = 0.0f;
    float Length = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
    bool First = false;
    bool ReplaceOnly = false;

    // Creation order of run-time messages: the layers report messages in
    // this order, which repeats from run to run (addresses do not).
    static inline Qv::u64 s_Serials = 0;
    Qv::u64 Serial = ++s_Serials;

    // The laid-out text and its full width (Width is capped at 128).
    FRDotMatrixTextRef laidOut;
    float fullWidth = 0.0f;

protected:
    // The engine's logic time; 0 without an engine.
    float Now() const;
};

class Msg : public MsgBase, public PooledObject<Msg> {
    FR_NODE(Msg, MsgBase);
    using PooledObject<Msg>::operator new;
    using PooledObject<Msg>::operator delete;
};

class ScrolledMsg : public MsgBase, public PooledObject<ScrolledMsg> {
    FR_NODE(ScrolledMsg, MsgBase);
    using PooledObject<ScrolledMsg>::operator new;
    using PooledObject<ScrolledMsg>::operator delete;

    // Fills a fresh message. The run time is -speed for a negative speed,
    // else (English width + 128) / speed / 60 seconds: it follows the
    // template's own text, not the text with its parameter.
    void Create(FRFont* font, const FRUcs2& text, float speed, const FRUcs2& englishText, int yOffset, IntNumber* clipX,
                IntNumber* clipY, IntNumber* clipWidth, IntNumber* clipHeight);

    bool Display(DotMatrix* dmd) override;
    // False while the start time is unset; then true once more than the run
    // time has passed.
    bool End() override;
    // Column 128 (the display's width), centred vertically and moved by the
    // vertical offset.
    void Align(DotMatrix* dmd) override;
    // Also measures the English text.
    void Update() override;

    IntNumber* Clip_X = nullptr;
    IntNumber* Clip_Y = nullptr;
    IntNumber* Clip_Width = nullptr;
    IntNumber* Clip_Height = nullptr;
    float Speed = 0.0f;
    float FullTime = 0.0f;
    FRUcs2 EngMsg;
    // The "End" property: cleared at creation and stored; nothing reads it.
    bool m_End = false;

    float engWidth = 0.0f;
    Qv::s32 yOffset = 0;
};

FR_DYN_OBJECT_PVP(FRDynObjectPVPMsgBase, MsgBase, "MsgBase");

// --- templates

class MessageBase : public FRTarget {
    FR_NODE(MessageBase, FRTarget);

    // Hands (name, msg) to the host's string tables, then Reset.
    void Initialize() override;
    // Picks the font and fetches the text (see the file comment).
    void Reset() override;
    // Reset; false: no post-post-load.
    bool PostLoad() override;

    // The text with every placeholder filled with the parameter; Reset
    // first when the engine's localisation switch changed since.
    FRUcs2 GetMessageText(const FRUcs2& parameter);
    // An empty pointer in the base.
    virtual FRPtr<MsgBase> GetMsg(DotmatrixAnimation* animation, DotmatrixMessageClip* clip, const FRUcs2& parameter);

    FRFont* font = nullptr;
    FRFont* font_lang_ENG = nullptr;
    FRFont* font_lang_FR = nullptr;
    FRFont* font_lang_IT = nullptr;
    FRFont* font_lang_GER = nullptr;
    FRFont* font_lang_SPA = nullptr;
    FRFont* font_lang_JAP = nullptr;
    FRStr msg;

    FRFont* currentFont = nullptr;
    FRUcs2 text;
    // The template as it reads, for measuring: placeholders as in text but
    // a "%" once (text keeps it doubled where it has a placeholder).
    FRUcs2 plainText;
    bool hasParameter = false;
    bool textsLocalized = false;

protected:
    // The font and texts (Reset's part of the base).
    void FetchText();
    // "<name><suffix>" in the engine's block memory: the nodes made by
    // GetMsg borrow their names, which must outlive them.
    FRStr EngineName(const char* suffix);

    FRStr m_TimerName;
    FRStr m_MsgName;
};

class Message : public MessageBase {
    FR_NODE(Message, MessageBase);

    // As MessageBase, and the pools of the message and timer it shows get
    // a block more, so that showing it during play allocates nothing.
    void Initialize() override;

    FRPtr<MsgBase> GetMsg(DotmatrixAnimation* animation, DotmatrixMessageClip* clip, const FRUcs2& parameter) override;

    FRStr horizontal;
    FRStr vertical;
    float time = -1.0f;
    bool ReplaceOnly = false;
};

class ScrolledMessage : public MessageBase {
    FR_NODE(ScrolledMessage, MessageBase);

    // Keeps the first speed, then as MessageBase; the pool of the message it
    // shows gets a block more.
    void Initialize() override;
    // MessageBase::Reset, then the first speed again.
    void Reset() override;
    // The animation and clip are not used.
    FRPtr<MsgBase> GetMsg(DotmatrixAnimation* animation, DotmatrixMessageClip* clip, const FRUcs2& parameter) override;

    // "setSpeed".
    void OnsetSpeed(const Qv::s64& value) { speed = static_cast<float>(value); }

    Qv::s64 y_offset = 0;
    float speed = 2.0f;
    IntNumber* clip_X = nullptr;
    IntNumber* clip_Y = nullptr;
    IntNumber* clip_Width = nullptr;
    IntNumber* clip_Height = nullptr;
    float initialSpeed = 2.0f;
};

class DotmatrixMessageClip : public FRTarget {
    FR_NODE(DotmatrixMessageClip, FRTarget);

    Qv::s64 Offset = 0;
    Qv::s64 Width = 128;
};

FR_OBJECT_PVP(FRObjectPVPMessageBase, MessageBase, "MessageBase");
FR_OBJECT_PVP(FRObjectPVPMessage, Message, "Message");
FR_OBJECT_PVP(FRObjectPVPDotmatrixMessageClip, DotmatrixMessageClip, "DotmatrixMessageClip");

// The placement labels of a Message: "Left", "Right", "WideRight",
// "Center", "P-32" .. "P127" (two digits at least), "dotMatrixCenter"; and
// "Up", "Down", "Center", "P-32" .. "P31". String-valued, one byte stored.
struct HPosList {
    enum { kCount = 165 };
    static FRStr GetLabel(unsigned index);
    static FRStr GetValue(unsigned index) { return GetLabel(index); }
    static FRStr GetSignature() { return FRStr::Ref("FRStr"); }
};
struct VPosList {
    enum { kCount = 67 };
    static FRStr GetLabel(unsigned index);
    static FRStr GetValue(unsigned index) { return GetLabel(index); }
    static FRStr GetSignature() { return FRStr::Ref("FRStr"); }
};
