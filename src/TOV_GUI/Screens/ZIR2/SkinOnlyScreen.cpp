/*
 * Shows loading tips, split over two text nodes of the movie and changed after a fixed number of
 * updates. Each activation shuffles the tip keys into a play order and shows the first; updates
 * then count down and step through that order, wrapping at its end. A tip goes from key to
 * string-table text, is wrapped at the upper label's width, and is divided between the labels.
 */
#include "TOV_GUI/Screens/ZIR2/SkinOnlyScreen.h"

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUITextCreator.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "base/random.h"
#include "base/ucs2.h"
#include "string_table.h"

namespace {

const char* const kTipKeys[cSkinOnlyScreen::TipCount] = {"LOAD_TIP_01", "LOAD_TIP_02", "LOAD_TIP_06", "LOAD_TIP_07",
                                                         "LOAD_TIP_08"};

// The key's text, or the key itself when the table lacks it.
Qv::Ucs2 TipText(const Qv::PureString& key)
{
    Qv::Ucs2 text;
    const StringTable* table = StringTable::sInstance;
    if (table && table->getIndex(key) >= 0) {
        const Qv::Ucs2& found = table->getData(key);
        text.set(found.units(), found.length());
    } else {
        text.set(key.chars(), key.length());
    }
    return text;
}

} // namespace

RTI_DEFINE_CLASS(cSkinOnlyScreen)
void cSkinOnlyScreen::InitClass(cClassRTIBase* rti, cSkinOnlyScreen* p) { rti->AddParent<cDelayedActivationScreen>(p); }

void cSkinOnlyScreen::OnInitialize(Qv::LoadRepository&)
{
    // Without a screen or component group no labels are made, which is why the later methods test
    // both pointers.
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    m_Upper = new cDynamicTextComponent(m_ComponentGroup, movie, Qv::PureString("Root.Panel.UpperTip"), UpperTipId);
    m_Lower = new cDynamicTextComponent(m_ComponentGroup, movie, Qv::PureString("Root.Panel.LowerTip"), LowerTipId);
}

void cSkinOnlyScreen::StartActivation()
{
    Qv::PureString rest[TipCount];
    int remaining = TipCount;
    for (int i = 0; i < TipCount; ++i)
        rest[i] = Qv::PureString(kTipKeys[i]);
    m_Count = 0;
    while (remaining > 0) {
        const int pick = int(Qv::fastRandom.getU16(Qv::u16(remaining - 1)));
        m_Tips[m_Count++].set(rest[pick]);
        // Closing the gap keeps the unused keys in the first remaining slots, so no tip repeats
        // within a round.
        for (int i = pick; i + 1 < remaining; ++i)
            rest[i] = rest[i + 1];
        --remaining;
    }
    // The order must be filled before this first tip is shown, since SetNextTip reads m_Count and
    // m_Tips.
    m_Next = 0;
    SetNextTip();
    DeactivateButtonLayer();
}

void cSkinOnlyScreen::SplitTip(const Qv::PureUcs2& text, Qv::Ucs2& first, Qv::Ucs2& second) const
{
    // Until a wrap succeeds, the whole text belongs to the first part and the second is empty.
    first.set(text.units(), text.length());
    second = Qv::Ucs2();
    const cGUIQVMovieNodeOwner& owner = m_Upper ? m_Upper->GetTextOwner() : cGUIQVMovieNodeOwner();
    auto* node = owner.IsValid() ? dynamic_cast<cGUIQVTextNode*>(owner.GetNode()) : nullptr;
    const cRenderableTextObject* object = node ? node->GetTextObject() : nullptr;
    GUI::cGUIBasicFont* font = node ? node->GetFont() : nullptr;
    if (!object || !font || object->GetBoxWidth() <= 0.0f)
        return;
    GUI::cGUITextCreator& creator = GUI::gGUI.GetTextCreator();
    creator.WrapText(text, font, int(node->GetShownFontSize(font)), object->GetBoxWidth(), 1.0e6f, 1.0f, true, 1.0f,
                     false);
    const auto& lines = creator.GetLines();
    if (lines.getCount() == 0)
        return;
    const Qv::u16* base = text.units();
    // Line starts are pointers into the text, so subtracting base gives offsets. If "AAA BBB"
    // breaks at the space, the first part ends at 3 and the second starts at 4, dropping the
    // space.
    const int end0 = int(lines[0].m_First - base) + lines[0].m_Count;
    first.set(text.units(), end0);
    if (lines.getCount() > 1) {
        const int start1 = int(lines[1].m_First - base);
        // Everything from the second line on goes here, so a third line is not lost.
        second.set(text.units() + start1, text.length() - start1);
    }
}

void cSkinOnlyScreen::SetNextTip()
{
    // Reset even when there are no tips, or OnUpdate would call this on every update.
    m_Countdown = TipFrames;
    if (m_Count <= 0)
        return;
    const Qv::Ucs2 text = TipText(m_Tips[m_Next].view());
    Qv::Ucs2 first;
    Qv::Ucs2 second;
    SplitTip(Qv::PureUcs2(text.units(), text.length()), first, second);
    if (m_Upper)
        m_Upper->SetText(Qv::PureUcs2(first.units(), first.length()));
    if (m_Lower)
        m_Lower->SetText(Qv::PureUcs2(second.units(), second.length()));
    m_Next = (m_Next + 1) % m_Count;
}

void cSkinOnlyScreen::OnUpdate(float)
{
    --m_Countdown;
    // Counts updates, not time: a TipFrames of 3 would change the tip on the second update.
    if (m_Countdown <= 1)
        SetNextTip();
}
