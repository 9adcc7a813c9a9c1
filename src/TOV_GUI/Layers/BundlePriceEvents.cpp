/*
 * Counts the offer's price texts toward new figures and supplies the table list with rows and
 * highlights. An event holds a current and a target value for the original and the bundle price;
 * these must be set before Init, which derives the saving from them. Process then advances one
 * step per call until it returns true, while Skip jumps to the end. The derived event does one of
 * two jobs, chosen by its context id: counting prices or lighting a row. Prices reach the screen
 * through the owner, highlights through the owner's cBundleTablesData, whose data version goes up
 * with every change.
 */
#include "TOV_GUI/Layers/BundlePriceEvents.h"

#include <algorithm>

#include "GUI/GUI.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Layers/BundleLayer.h"
#include "base/format.h"
#include "base/random.h"
#include "bundle_definition.h"
#include "score_text.h"
#include "table_info_holder.h"

namespace {

// Score texts never switch to the million form here.
using TOVGUIHelpers::NoScoreLimit;

using TOVGUIHelpers::EmptyText;

} // namespace

// Splits hundredths into whole units and cents: 1999 becomes 19 and 99 and reads "19.99", 505
// reads "5.05" thanks to the zero padding, and 2000 has no cents left and reads "20".
void FormatBundlePrice(Qv::s64 value, const Qv::PureUcs2& pattern, Qv::EmbeddedUcs2<256>& out)
{
    const Qv::s64 whole = value / 100;
    const Qv::s64 cents = value - 100 * whole;
    Qv::u16 scoreUnits[64];
    Qv::StaticUcs2 score(scoreUnits, 64);
    getScoreString(whole, score, NoScoreLimit);
    Qv::EmbeddedUcs2<96> amount;
    if (cents >= 1)
        amount.format(Qv::PureString("%n.%n"), Qv::PureUcs2(score), Qv::fs32(static_cast<Qv::s32>(cents), 2, Qv::FormatPad::zero));
    else
        amount.set(score);
    out.format(pattern, amount.view());
}

// ---------------------------------------------------------------------------
// cBundleGUIEvent

void cBundleGUIEvent::Show(int text, Qv::s64 value) const
{
    if (m_Owner)
        m_Owner->ShowPrice(text, value);
}

void cBundleGUIEvent::SetPrice(Qv::s64 value, const Qv::PureUcs2& pattern, cGUIQVMovieNodeOwner& node)
{
    // The offer's movie may lack the text node; the price is then dropped without a message.
    if (!node.IsValid() || !node.AsText())
        return;
    Qv::EmbeddedUcs2<256> text;
    FormatBundlePrice(value, pattern, text);
    node.SetScaleText(text.view(), -1.0f, 12.0f);
}

// The step lies between a 300th and a 150th of the target, so a target of 1999 draws between 6 and
// 13. Small, zero or negative targets would give a step below one, which could stall the count,
// hence the lower bounds of 1 and 100 at the end.
Qv::s64 cBundleGUIEvent::DrawStep(Qv::s64 target)
{
    const Qv::s64 low = target / 300;
    const Qv::s64 high = target / 150;
    // The generator draws in 32 bits; larger spans take the low end.
    Qv::s64 step = low;
    if (high > low && high - low <= 0x7fffffff && low >= -0x7fffffff && high <= 0x7fffffff)
        step = Qv::fastRandom.getS32(static_cast<Qv::s32>(low), static_cast<Qv::s32>(high));
    if (target % 100 != 0)
        return step < 1 ? 1 : step;
    // A target without cents is approached in whole units: 60000 draws between 200 and 400, and a
    // draw of 337 is cut to 300. A target of 2000 draws at most 13, which is cut to 0 and raised
    // to 100.
    step -= step % 100;
    return step < 100 ? 100 : step;
}

bool cBundleGUIEvent::UpdatePrice(sPriceInfo& price, int text) const
{
    if (price.m_Current == price.m_Target)
        return true;
    const Qv::s64 step = DrawStep(price.m_Target);
    // Comparing the remaining distance with the step makes the last step land on the target
    // instead of passing it: with 40 left and a step of 100, the price becomes the target.
    if (price.m_Current < price.m_Target)
        price.m_Current = price.m_Target - price.m_Current > step ? price.m_Current + step : price.m_Target;
    else
        price.m_Current = price.m_Current - price.m_Target > step ? price.m_Current - step : price.m_Target;
    Show(text, price.m_Current);
    return price.m_Current == price.m_Target;
}

void cBundleGUIEvent::Init()
{
    m_First = true;
    // The saving is kept as a difference of the two prices, so changing a price after Init leaves
    // m_SavingTarget out of date.
    m_SavingCurrent = m_Original.m_Current - m_Discount.m_Current;
    m_SavingTarget = m_Original.m_Target - m_Discount.m_Target;
}

void cBundleGUIEvent::ShowAll() const
{
    Show(OriginalText, m_Original.m_Current);
    Show(DiscountText, m_Discount.m_Current);
    Show(SavingText, m_SavingCurrent);
}

bool cBundleGUIEvent::Process()
{
    m_First = false;
    if (m_Delay >= 1) {
        --m_Delay;
        return false;
    }
    // The original price leads. Once it arrives, the bundle price and the saving jump to their
    // targets, so the three texts finish in the same frame whatever steps were drawn.
    if (UpdatePrice(m_Original, OriginalText)) {
        m_Discount.m_Current = m_Discount.m_Target;
        m_SavingCurrent = m_SavingTarget;
        Show(DiscountText, m_Discount.m_Current);
        Show(SavingText, m_SavingCurrent);
        return true;
    }
    // The result is ignored because a bundle price that arrives early just waits for the original
    // price. The saving is recomputed from the values on screen, so the three texts agree in every
    // frame.
    UpdatePrice(m_Discount, DiscountText);
    m_SavingCurrent = m_Original.m_Current - m_Discount.m_Current;
    Show(SavingText, m_SavingCurrent);
    return false;
}

// Leaves the current values on their targets and no delay, so a later Process call finishes at
// once.
void cBundleGUIEvent::Skip()
{
    m_Original.m_Current = m_Original.m_Target;
    m_Discount.m_Current = m_Discount.m_Target;
    m_SavingCurrent = m_SavingTarget;
    ShowAll();
    m_Delay = 0;
}

// Clears the figures but keeps m_Owner, so the event can be filled again for the same layer.
void cBundleGUIEvent::Reset()
{
    m_First = true;
    m_Original = sPriceInfo();
    m_Discount = sPriceInfo();
    m_SavingCurrent = 0;
    m_SavingTarget = 0;
    m_Delay = 0;
}

// ---------------------------------------------------------------------------
// cBundleGUITableDiscountEvent

void cBundleGUITableDiscountEvent::Init()
{
    cBundleGUIEvent::Init();
    m_Progress = 0.0f;
}

void cBundleGUITableDiscountEvent::LightRow(float highlight)
{
    if (cBundleTablesData* data = m_Owner ? m_Owner->GetTablesData() : nullptr)
        data->SetHighlight(m_ContextId, highlight);
}

bool cBundleGUITableDiscountEvent::Process()
{
    // Row events branch off after this line, so m_Delay and m_First have no effect on them.
    if (m_ContextId == PriceStep)
        return cBundleGUIEvent::Process();
    m_Progress = std::min(m_Progress + 0.1f, 1.0f);
    // Ten steps of 0.1 may fall a rounding short of 1.
    if (m_Progress > 0.9999f)
        m_Progress = 1.0f;
    LightRow(m_Progress);
    return m_Progress >= 1.0f;
}

void cBundleGUITableDiscountEvent::Skip()
{
    cBundleGUIEvent::Skip();
    m_Progress = 1.0f;
    if (m_ContextId != PriceStep)
        LightRow(1.0f);
}

void cBundleGUITableDiscountEvent::Reset()
{
    cBundleGUIEvent::Reset();
    m_Progress = 0.0f;
    // Neither a price step nor a table: a context id has to be assigned before the event is run
    // again.
    m_ContextId = -1;
}

// ---------------------------------------------------------------------------
// cBundleTablesData

cBundleTablesData::cBundleTablesData() = default;
cBundleTablesData::~cBundleTablesData() = default;

// Tables the catalogue doesn't know are skipped, so a row's index can differ from its place in the
// bundle. The version is raised before the null check so that an emptied list refreshes too.
void cBundleTablesData::SetBundle(const cBundleDefinition* bundle)
{
    m_Rows.removeAll();
    Changed();
    if (!bundle)
        return;
    for (int contextId : bundle->Tables) {
        Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
        if (!table)
            continue;
        sTableInfo& row = m_Rows.add();
        row.m_Table = table;
        row.m_Highlight = 0.0f;
    }
}

int cBundleTablesData::OnMovieChanged(GUI::cGUIComponentGroup*, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner* owner)
{
    m_RowNames.removeAll();
    if (!owner || !owner->IsValid())
        return 0;
    // The search ends at the first missing number, so a movie with Row01, Row02 and Row04 yields
    // two slots.
    for (int i = 1;; ++i) {
        Qv::EmbeddedString<16> name;
        name.format(Qv::PureString("Row%n"), Qv::fs32(i, 2, Qv::FormatPad::zero));
        cGUIQVMovieNode* row = owner->FindNodeByName(name.view());
        if (!row)
            break;
        // The slot is added before its text is looked up. A row without a "Name" node keeps an
        // invalid entry, and slot 0 stays Row01, slot 1 Row02 and so on.
        cGUIQVMovieNodeOwner& rowName = m_RowNames.add();
        cGUIQVMovieNodeOwner rowOwner;
        rowOwner.Set(owner->GetMovie(), row);
        if (cGUIQVMovieNode* text = rowOwner.FindNodeByName(Qv::PureString("Name")))
            rowName.Set(owner->GetMovie(), text);
    }
    return m_RowNames.getCount();
}

void cBundleTablesData::SetupRow(GUI::cGUIComponentGroup*, int row, int item, bool)
{
    if (row < 0 || row >= m_RowNames.getCount())
        return;
    cGUIQVMovieNodeOwner& name = m_RowNames[row];
    if (!name.IsValid() || !name.AsText())
        return;
    // Slots are reused for different items, so one past the end of the data has its old text and
    // highlight colour cleared.
    if (item >= 0 && item < m_Rows.getCount() && m_Rows[item].m_Table) {
        name.SetScaleText(m_Rows[item].m_Table->GetName(), -1.0f, 12.0f);
        name.AnimateSelectionColor(m_Rows[item].m_Highlight, false);
    } else {
        name.SetScaleText(EmptyText(), -1.0f, 12.0f);
        name.SetDefaultTextColor(false);
    }
}

void cBundleTablesData::UpdateClipArea(const cGUIQVMovieNodeOwner& clip)
{
    for (cGUIQVMovieNodeOwner& name : m_RowNames)
        if (name.IsValid())
            name.SetWorldBorder(clip, 0);
}

void cBundleTablesData::SetHighlight(int contextId, float highlight)
{
    // If a bundle names a table twice, the search stops at the first of its rows.
    for (sTableInfo& row : m_Rows)
        if (row.m_Table && row.m_Table->contextId == contextId) {
            row.m_Highlight = highlight;
            break;
        }
    Changed();
}
