/*
 * Plays a score count in which the last Trailing characters of the number shrink away one after
 * another, from the right, leaving the leading part as the result. The event fits a font size,
 * shows the counter on its first Process call and updates it on each later one until the
 * characters are gone, then puts the final text in the movie's text node. The counter is a
 * horizontal layout of chunks: one for the leading part and one for each trailing character. Each
 * chunk owns a text object in the movie's scene. Layout sizes are integers in hundredths of a
 * movie unit.
 */
#include "TOV_GUI/Screens/MEK/SLFScoreCounter.h"

#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "base/matrix.h"
#include "scene/space.h"
#include "score_text.h"

namespace {

constexpr float kCounterTextScaleLimit = 12.0f;

// The score text of a value, grouped, never abbreviated.
int ScoreText(Qv::s64 value, Qv::u16* units, int capacity)
{
    Qv::StaticUcs2 text(units, capacity);
    getScoreString(value, text, TOVGUIHelpers::NoScoreLimit);
    return text.length();
}

Qv::Fp::Transformable_MaxRectangle* RectangleOf(const cGUIQVMovieNodeOwner& area)
{
    const cGUIQVRectangleAreaNode* node = area.IsValid() ? area.AsArea() : nullptr;
    return node ? node->GetRectangle() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// cSLFScoreCounterChunk

void cSLFScoreCounterChunk::Init(const cGUIQVMovieNodeOwner& area)
{
    // Releases an earlier text object first, so a chunk can be initialised again. If the area,
    // scene or font is missing, the chunk stays without a text object; it then draws nothing but
    // still takes part in the count.
    Destroy();
    m_OffsetY = 0.0f;
    m_Scaled = false;
    m_Fit = 1.0f;
    m_TextWidth = 0.0f;
    m_TextHeight = 0.0f;
    Qv::Fp::Transformable_MaxRectangle* rectangle = RectangleOf(area);
    Qv::Fp::Scene* scene = area.IsValid() && area.GetMovie() ? area.GetMovie()->GetScene() : nullptr;
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    GUI::cGUIBasicFont* font = lib.GetFonts().ClaimFont(0);
    if (!rectangle || !scene || !font)
        return;
    m_TextObject = lib.GetTextObject(0, false);
    if (!m_TextObject)
        return;
    m_TextObject->Init(font, rectangle, font->m_LineHeight, lib.GetTextMaterial(0), true);
    m_TextObject->AddRenderableTo(scene);
    m_TextObject->GetMesh().setVisible(true);
    // Destroy needs the scene to take the renderable out again.
    m_Scene = scene;
}

// Lays the text out again at m_FontSize times the scale, so text and font size must be set before
// this call. The resulting width and height are what OnMeasure works from.
void cSLFScoreCounterChunk::SetScale(float scale)
{
    m_Scale = scale;
    if (!m_TextObject)
        return;
    const float size = m_FontSize * scale;
    m_TextObject->SetScaleText(GetText(), GUI::cGUITextCreator::ALIGN_TOP, GUI::cGUITextCreator::ALIGN_LEFT, size,
                               size, 1.0f, true, 0.0f);
    m_TextWidth = m_TextObject->GetTextInfo().m_Width;
    m_TextHeight = m_TextObject->GetTextInfo().m_Height;
}

void cSLFScoreCounterChunk::Destroy()
{
    if (m_TextObject) {
        // The renderable leaves the scene before the object is released, so the scene is not left
        // holding it.
        if (m_Scene)
            m_TextObject->RemoveRenderableFrom(m_Scene);
        m_TextObject->Release();
    }
    m_TextObject = nullptr;
    m_Scene = nullptr;
    m_Space = nullptr;
    m_Text = nullptr;
    m_Count = 0;
    m_Scale = 1.0f;
}

// Moves the text object and its state here from another chunk, which ends up empty. The measured
// size is not moved, so a layout pass has to follow.
void cSLFScoreCounterChunk::TakeFrom(cSLFScoreCounterChunk& other)
{
    Destroy();
    m_Scaled = other.m_Scaled;
    m_Fit = other.m_Fit;
    m_TextWidth = other.m_TextWidth;
    m_TextHeight = other.m_TextHeight;
    m_FontSize = other.m_FontSize;
    m_OffsetY = other.m_OffsetY;
    m_TextObject = other.m_TextObject;
    m_Space = other.m_Space;
    m_Scene = other.m_Scene;
    m_Text = other.m_Text;
    m_Count = other.m_Count;
    m_Scale = other.m_Scale;
    // Ownership has passed to this chunk. Without this line the Destroy below would take the
    // object out of the scene and release it while it is in use here.
    other.m_TextObject = nullptr;
    other.Destroy();
}

// Finds one factor for both axes, so the text keeps its proportions. Text of 500 by 200 in at most
// 400 by 100 gets 0.8 from the width and 0.5 from the height; the smaller wins and the measured
// size is 250 by 100. An exact size can also enlarge the text.
void cSLFScoreCounterChunk::OnMeasure(const GUI::sGUILayoutMeasureParam& param)
{
    using P = GUI::sGUILayoutMeasureParam;
    const Qv::s32 w = static_cast<Qv::s32>(m_TextWidth * 100.0f);
    const Qv::s32 h = static_cast<Qv::s32>(m_TextHeight * 100.0f);
    m_Fit = 1.0f;
    m_Scaled = false;
    const P::sAxis& x = param.m_Axis[0];
    // Testing for a width above zero keeps empty text out of the division.
    if (w > 0 && ((x.m_Mode == P::eMode_Exact && x.m_Size != w) || (x.m_Mode == P::eMode_AtMost && w > x.m_Size))) {
        m_Fit = static_cast<float>(x.m_Size) / static_cast<float>(w);
        m_Scaled = true;
    }
    const P::sAxis& y = param.m_Axis[1];
    if (h > 0 && ((y.m_Mode == P::eMode_Exact && y.m_Size != h) || (y.m_Mode == P::eMode_AtMost && h > y.m_Size))) {
        const float fit = static_cast<float>(y.m_Size) / static_cast<float>(h);
        if (!m_Scaled || fit < m_Fit)
            m_Fit = fit;
        m_Scaled = true;
    }
    m_MeasuredWidth = m_Scaled ? static_cast<Qv::s32>(m_Fit * static_cast<float>(w)) : w;
    m_MeasuredHeight = m_Scaled ? static_cast<Qv::s32>(m_Fit * static_cast<float>(h)) : h;
}

void cSLFScoreCounterChunk::OnLayout(const GUI::sGUILayoutRefPosition& position, const GUI::sGUILayoutSize&)
{
    m_Space = position.m_Space;
    if (!m_TextObject)
        return;
    float x = static_cast<float>(position.m_X) * 0.01f;
    // Layout positions grow downwards and movie coordinates upwards, hence the minus: a position
    // of -500 gives y 5. The offset is added in movie units.
    float y = m_OffsetY - static_cast<float>(position.m_Y) * 0.01f;
    Qv::Matrix_float local = Qv::Matrix_float::identity;
    if (m_Scaled) {
        local[0] = m_Fit;
        local[5] = m_Fit;
        local[10] = m_Fit;
        x += m_TextWidth * m_Fit * 0.5f;
        y -= m_TextHeight * m_Fit * 0.5f;
    }
    local[12] = x;
    local[13] = y;
    Qv::Matrix_float world = local;
    if (m_Space) {
        // The position is relative to the layout's space, so the space's world matrix is applied
        // on top of the local one.
        const Qv::Matrix_float spaceWorld = m_Space->getWorldMatrix();
        Qv::multiply(&world, &spaceWorld, &local);
    }
    m_TextObject->SetWorldMatrix(world);
}

// ---------------------------------------------------------------------------
// cSLFScoreCounter

cSLFScoreCounter::cSLFScoreCounter()
{
    m_Params = new GUI::cGUILayoutParam;
    m_Orientation = eHorizontal;
    m_VAlign = eAlign_Centre;
    m_HAlign = eAlign_End;
    m_Padding = 0;
    m_FillParent = false;
}

cSLFScoreCounter::~cSLFScoreCounter()
{
    // The chunks give up their text objects, and the layout's list lets go of their addresses,
    // before the counter's members go away.
    Hide();
    delete m_Params;
    m_Params = nullptr;
}

// Splits the score text into chunks. A text of Trailing + 3 characters becomes one head chunk of 3
// and Trailing chunks of one character each; a text no longer than Trailing has no head. Group
// separators count as characters.
void cSLFScoreCounter::Show(Qv::s64 value, float fontSize)
{
    // Chunks are added from index 0, so those of an earlier call must go first.
    Hide();
    m_Length = ScoreText(value, m_Text, MaxText);
    const int n = m_Length < Trailing ? m_Length : Trailing;
    auto add = [&](int first, int count) {
        cSLFScoreCounterChunk& chunk = m_Chunks[m_ChunkCount++];
        chunk.Init(m_Area);
        chunk.SetText(m_Text + first, count);
        chunk.m_FontSize = fontSize;
        chunk.SetScale(1.0f);
        AddObject(&chunk);
    };
    if (m_Length > Trailing)
        add(0, m_Length - Trailing);
    for (int i = m_Length - n; i < m_Length; ++i)
        add(i, 1);
    // The cursor is the leftmost position that shrinks, starting at the last character; an empty
    // text gives -1.
    m_Cursor = static_cast<Qv::s8>(n - 1);
    m_Removed = 0;
    for (float& scale : m_Scales)
        scale = 1.0f;
    m_Settled = false;
    // The delay is both the time before the shrinking starts and the height of the row above its
    // place, see UpdateLayout.
    m_Delay = m_InitialDelay;
    UpdateLayout();
}

// Advances the animation by one step per call, not by elapsed time. The row first settles; after
// that the characters shrink.
void cSLFScoreCounter::Update()
{
    if (!m_Settled) {
        m_Delay -= SettleStep;
        if (m_Delay <= 0.0f) {
            m_Delay = 0.0f;
            m_Settled = true;
        }
        UpdateLayout();
        return;
    }
    const int k = m_Cursor;
    if (k <= Trailing - 1)
        for (int p = k < 0 ? 0 : k; p < Trailing; ++p)
            m_Scales[p] -= ShrinkStep;
    if (k > 0)
        m_Cursor = static_cast<Qv::s8>(k - 1);
    const int d = m_Removed;
    const int count = m_ChunkCount;
    // Pairs chunks with scale positions from the right. The characters already removed are
    // skipped, and the count is capped so that the head chunk is never reached. A text shorter
    // than Trailing uses the positions from 0 upwards.
    const int m = Trailing - d < count ? Trailing - d : count;
    int position = Trailing - 1 - d < count - 1 ? Trailing - 1 - d : count - 1;
    int removed = 0;
    for (int i = 0; i < m && position >= 0; ++i, --position) {
        const int index = count - 1 - i;
        if (m_Scales[position] < RemoveBelow) {
            // Walking from right to left keeps this valid: a removal only moves chunks behind the
            // index, and those have been handled in this step.
            RemoveChunk(index);
            ++removed;
        } else {
            m_Chunks[index].SetScale(m_Scales[position]);
        }
    }
    m_Removed = static_cast<Qv::s8>(m_Removed + removed);
    UpdateLayout();
}

void cSLFScoreCounter::RemoveChunk(int index)
{
    // The layout's list holds the chunks by address in array order: both
    // lose the entry and the chunks behind it move down one place.
    m_Chunks[index].Destroy();
    for (int i = index; i + 1 < m_ChunkCount; ++i)
        m_Chunks[i].TakeFrom(m_Chunks[i + 1]);
    --m_ChunkCount;
    // The list is rebuilt because chunks move between array places: the addresses in use are again
    // the first m_ChunkCount ones.
    m_Objects.removeAll();
    for (int i = 0; i < m_ChunkCount; ++i)
        m_Objects.add(&m_Chunks[i]);
}

void cSLFScoreCounter::Hide()
{
    for (int i = 0; i < m_ChunkCount; ++i)
        m_Chunks[i].Destroy();
    m_ChunkCount = 0;
    m_Objects.removeAll();
}

void cSLFScoreCounter::UpdateLayout()
{
    // While the row settles, the remaining delay lifts every chunk; at zero the row stands in its
    // place.
    for (int i = 0; i < m_ChunkCount; ++i)
        m_Chunks[i].m_OffsetY = m_Delay;
    const cGUIQVRectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    if (!area)
        return;
    const Qv::s32 w = static_cast<Qv::s32>(area->GetWidth() * 100.0f);
    const Qv::s32 h = static_cast<Qv::s32>(area->GetHeight() * 100.0f);
    GUI::sGUILayoutMeasureParam measure;
    measure.m_Axis[0] = {GUI::sGUILayoutMeasureParam::eMode_AtMost, w};
    measure.m_Axis[1] = {GUI::sGUILayoutMeasureParam::eMode_AtMost, h};
    // Measuring must come before the layout, which uses the sizes and fit factors found here.
    OnMeasure(measure);
    GUI::sGUILayoutRefPosition position;
    // The area's space has its origin in the centre, so the layout starts half a size to the left
    // and above. An area of 8 by 2 gives 800 by 200 and a start at -400, -100.
    position.m_X = -w / 2;
    position.m_Y = -h / 2;
    position.m_Space = m_Area.AsSpace();
    OnLayout(position, GUI::sGUILayoutSize{w, h});
}

// ---------------------------------------------------------------------------
// cSLFSupScoreCountEvent

void cSLFSupScoreCountEvent::Init(const cGUIQVMovieNodeOwner& node)
{
    // Both nodes are cleared first, so a child that is not found leaves its node invalid instead
    // of bound to an earlier movie.
    m_Text.Invalidate();
    m_AreaNode.Invalidate();
    if (node.IsValid()) {
        if (cGUIQVMovieNode* text = node.FindNodeByName(Qv::PureString("Text")))
            m_Text.Set(node.GetMovie(), text);
        if (cGUIQVMovieNode* area = node.FindNodeByName(Qv::PureString("Area")))
            m_AreaNode.Set(node.GetMovie(), area);
    }
    m_Counter.SetArea(m_AreaNode);
}

// Steps down from the node's shown font size by FontStep and stops at the first size whose text
// lies inside the node's box.
float cSLFSupScoreCountEvent::FitSize(const Qv::PureUcs2& text) const
{
    const cGUIQVTextNode* node = m_Text.IsValid() ? m_Text.AsTextNode() : nullptr;
    if (!node || !node->GetFont())
        return MinimumFontSize;
    GUI::cGUIBasicFont* font = node->GetFont();
    float size = node->GetShownFontSize(font);
    const cRenderableTextObject* object = node->GetTextObject();
    const float boxWidth = object ? object->GetBoxWidth() : 0.0f;
    const float boxHeight = object ? object->GetBoxHeight() : 0.0f;
    GUI::cGUITextCreator& creator = GUI::gGUI.GetTextCreator();
    while (size >= MinimumFontSize) {
        GUI::cGUITextCreator::sTextInfo info;
        creator.GetTextInfo(info, text, font, static_cast<int>(size), boxWidth, boxHeight,
                            static_cast<GUI::cGUITextCreator::eAlign>(node->m_VAlign),
                            static_cast<GUI::cGUITextCreator::eAlign>(node->m_HAlign), 1.0f, true,
                            static_cast<float>(node->m_LineSpacing), true);
        // The 0.01 lets text pass that fills the box exactly: width 10 at x 0 in a box of 10 gives
        // 9.99.
        if (!info.m_Forced && info.m_X >= 0.0f && info.m_Y >= 0.0f && info.m_X + info.m_Width - 0.01f < boxWidth &&
            info.m_Y + info.m_Height - 0.01f < boxHeight)
            break;
        size -= FontStep;
    }
    return size;
}

bool cSLFSupScoreCountEvent::Process()
{
    if (m_FirstFrame) {
        Qv::u16 units[cSLFScoreCounter::MaxText];
        const int length = ScoreText(m_Target, units, cSLFScoreCounter::MaxText);
        Qv::EmbeddedUcs2<cSLFScoreCounter::MaxText + 2> text;
        // The size is fitted for the number with "= " in front, which is why the buffer has two
        // more characters than the score text.
        text.format(Qv::PureString("= %n"), Qv::PureUcs2(units, length));
        m_FittedSize = FitSize(text.view());
        m_Counter.Show(m_Target, m_FittedSize);
        m_FirstFrame = false;
    } else {
        m_Counter.Update();
    }
    // With a head chunk the count ends once Trailing characters are removed, as the head itself
    // never goes. Without one it ends when no chunk is left.
    if (m_Counter.GetChunkCount() > 0 && m_Counter.GetRemoved() < cSLFScoreCounter::Trailing)
        return false;
    m_Counter.Hide();
    SetScoreText();
    gGUISFX.PlaySFX(gGUISFX.GetSFX(cGUISFX::SRClap1));
    return true;
}

// Jumps to the result without the closing sound. With no chunks left and the first frame marked as
// done, a later Process call ends at once.
void cSLFSupScoreCountEvent::Skip()
{
    m_Counter.Hide();
    SetScoreText();
    m_FirstFrame = false;
}

// Gives the text that remains after the count: "0" when not positive, otherwise the score text
// without its last Trailing characters. A text of Trailing + 2 characters leaves its first 2, the
// same ones the head chunk showed.
void cSLFSupScoreCountEvent::FinalText(Qv::s64 target, bool positive,
                                       Qv::EmbeddedUcs2<cSLFScoreCounter::MaxText>& out)
{
    static const Qv::u16 zero[] = {u'0'};
    static const Qv::u16 one[] = {u'1'};
    if (!positive) {
        out.set(Qv::PureUcs2(zero, 1));
        return;
    }
    Qv::u16 units[cSLFScoreCounter::MaxText];
    const int length = ScoreText(target, units, cSLFScoreCounter::MaxText);
    // Nothing would be left of a text this short, so a positive result shows at least "1".
    if (length < cSLFScoreCounter::Trailing + 1)
        out.set(Qv::PureUcs2(one, 1));
    else
        out.set(Qv::PureUcs2(units, length - cSLFScoreCounter::Trailing));
}

void cSLFSupScoreCountEvent::SetScoreText()
{
    FinalText(m_Target, m_Positive, m_Final);
    if (m_Text.IsValid()) {
        m_Text.Show();
        m_Text.SetScaleText(m_Final.view(), -1.0f, kCounterTextScaleLimit);
    }
}

void cSLFSupScoreCountEvent::Reset()
{
    if (m_Text.IsValid())
        m_Text.Hide();
    m_Counter.Hide();
    m_Final.setLength(0);
}
