#pragma once
// The super-score count of the result screen: the player's native super
// score appears as a row of separately drawn characters that slides into
// place (settles), then the last eight characters shrink away one after the
// other from the right, so that only the whole millions remain, which are
// finally written into the "Text" node as an ordinary fitted text.
//
// cSLFScoreCounter is the row: a horizontal linear layout over the "Area"
// node, one cSLFScoreCounterChunk per piece of the text (the leading
// characters above the last eight as one chunk, each of the last eight on
// its own). Everything is embedded: showing the row takes the text objects
// from the graphics library once; the frames that follow allocate nothing.
// Animation is counted in GUI frames. Main thread only.
#include "base/qvtypes.h"
#include "base/ucs2.h"

#include "GUI/Layout/GUILayout.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Screens/ZIR2/ResultEventHandler.h"

class cRenderableTextObject;
namespace Qv::Fp {
class Scene;
class Space;
} // namespace Qv::Fp

class cSLFScoreCounterChunk : public GUI::cGUILayoutObjectInterface {
public:
    cSLFScoreCounterChunk() = default;
    ~cSLFScoreCounterChunk() override { Destroy(); }

    // Takes a text object of the GUI's default font on the area node's box
    // (nothing to draw with when the node or the library's font is missing:
    // the chunk then measures as empty).
    void Init(const cGUIQVMovieNodeOwner& area);
    // The text drawn at font size x scale.
    void SetScale(float scale);
    // The text object goes back to the library; the chunk is empty.
    void Destroy();
    // This chunk becomes the other (its text object handed over); the other
    // is left empty.
    void TakeFrom(cSLFScoreCounterChunk& other);

    void OnMeasure(const GUI::sGUILayoutMeasureParam& param) override;
    void OnLayout(const GUI::sGUILayoutRefPosition& position, const GUI::sGUILayoutSize& size) override;
    GUI::cGUILayoutParam* GetParams() const override { return const_cast<GUI::cGUILayoutParam*>(&m_Params); }

    void SetText(const Qv::u16* text, int count)
    {
        m_Text = text;
        m_Count = count;
    }
    Qv::PureUcs2 GetText() const { return Qv::PureUcs2(m_Text, m_Text ? m_Count : 0); }
    float GetScale() const { return m_Scale; }
    cRenderableTextObject* GetTextObject() const { return m_TextObject; }

    GUI::cGUILayoutParam m_Params;
    bool m_Scaled = false;
    float m_Fit = 1.0f;
    float m_TextWidth = 0.0f;
    float m_TextHeight = 0.0f;
    float m_FontSize = 0.0f;
    float m_OffsetY = 0.0f;

private:
    cRenderableTextObject* m_TextObject = nullptr;
    Qv::Fp::Space* m_Space = nullptr;
    Qv::Fp::Scene* m_Scene = nullptr;
    const Qv::u16* m_Text = nullptr;
    int m_Count = 0;
    float m_Scale = 1.0f;
};

class cSLFScoreCounter : public GUI::cGUILayoutLinear {
public:
    static constexpr int MaxChunks = 16;
    static constexpr int MaxText = 64;
    // The trailing characters that shrink away.
    static constexpr int Trailing = 8;
    static constexpr float SettleStep = 0.01f;
    static constexpr float ShrinkStep = 0.03f;
    static constexpr float RemoveBelow = 0.001f;

    cSLFScoreCounter();
    ~cSLFScoreCounter() override;
    cSLFScoreCounter(const cSLFScoreCounter&) = delete;
    cSLFScoreCounter& operator=(const cSLFScoreCounter&) = delete;

    void SetArea(const cGUIQVMovieNodeOwner& area) { m_Area = area; }
    // The row of the value's score text at that font size, unsettled.
    void Show(Qv::s64 value, float fontSize);
    // One frame: settling, then shrinking.
    void Update();
    // No chunks.
    void Hide();
    // Places the chunks across the area node.
    void UpdateLayout();

    int GetChunkCount() const { return m_ChunkCount; }
    const cSLFScoreCounterChunk& GetChunk(int index) const { return m_Chunks[index]; }
    Qv::PureUcs2 GetText() const { return Qv::PureUcs2(m_Text, m_Length); }
    int GetRemoved() const { return m_Removed; }
    int GetCursor() const { return m_Cursor; }
    bool IsSettled() const { return m_Settled; }
    float GetDelay() const { return m_Delay; }
    float GetScale(int position) const { return m_Scales[position]; }

private:
    void RemoveChunk(int index);

    cGUIQVMovieNodeOwner m_Area;
    cSLFScoreCounterChunk m_Chunks[MaxChunks];
    int m_ChunkCount = 0;
    Qv::u16 m_Text[MaxText] = {};
    int m_Length = 0;
    float m_Scales[Trailing] = {1, 1, 1, 1, 1, 1, 1, 1};
    Qv::s8 m_Removed = 0;
    Qv::s8 m_Cursor = 0;
    bool m_Settled = false;
    float m_Delay = 1.0f;
    float m_InitialDelay = 1.0f;
};

// The count event itself: fits "= <score>" to the "Text" node on its first
// frame and shows the row at that size, runs the row until the trailing
// characters are gone, then writes the final text with "sr_csatt1".
class cSLFSupScoreCountEvent : public cResultEventHandlerCustomEvent {
public:
    static constexpr float MinimumFontSize = 12.0f;
    static constexpr float FontStep = 2.0f;

    cSLFSupScoreCountEvent() = default;

    // Binds "Text" and "Area" under the node.
    void Init(const cGUIQVMovieNodeOwner& node);
    using cResultEventHandlerCustomEvent::Init;
    bool Process() override;
    void Skip() override;
    // The value's text in whole millions: "0" for no positive score, "1"
    // below a million.
    void SetScoreText();
    // The final text for a target (no node needed).
    static void FinalText(Qv::s64 target, bool positive, Qv::EmbeddedUcs2<cSLFScoreCounter::MaxText>& out);
    // Armed by the screen before queueing.
    void Arm(Qv::s64 target, bool positive)
    {
        m_Target = target;
        m_Positive = positive;
        m_FirstFrame = true;
    }
    // The text hidden and the row cleared (screen set-up and take-down).
    void Reset();

    cSLFScoreCounter& GetCounter() { return m_Counter; }
    const cGUIQVMovieNodeOwner& GetTextNode() const { return m_Text; }
    Qv::PureUcs2 GetFinalText() const { return m_Final.view(); }
    // The size the first frame chose.
    float GetFittedSize() const { return m_FittedSize; }

    Qv::s64 m_Target = 0;
    bool m_FirstFrame = true;
    bool m_Positive = false;

private:
    float FitSize(const Qv::PureUcs2& text) const;

    cGUIQVMovieNodeOwner m_AreaNode;
    cGUIQVMovieNodeOwner m_Text;
    cSLFScoreCounter m_Counter;
    Qv::EmbeddedUcs2<cSLFScoreCounter::MaxText> m_Final;
    float m_FittedSize = 0.0f;
};
