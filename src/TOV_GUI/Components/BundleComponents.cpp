/*
 * Shows the active bundles as a scrolling strip of icons and works out the saving each one offers.
 * The strip lays out one option per bundle, with empty options at both ends, and lends its fixed
 * set of icon components to the options around the dial position. An icon that receives a bundle
 * looks up the prices of its tables and discount products, and shows a percentage once all of them
 * are known. Later price and ownership changes reach the active icons through the strip.
 * PostInitialize must collect the icons before InitOptions runs, since their number sets the
 * margins.
 */
#include "TOV_GUI/Components/BundleComponents.h"

#include <cmath>
#include <algorithm>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/Layers/BundlePurchase.h"
#include "Process/PlatformLib/Singleton.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Layers/BundleLayer.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "bundle_definition.h"
#include "preview_table_info.h"
#include "table_info_holder.h"

namespace {

cZoruzozLicenseHandler& Store() { return *PlatformLib::Singleton<cZoruzozLicenseHandler>::Get(); }

using TOVGUIHelpers::EmptyText;

// The product id of the table's own store offer (empty without one).
Qv::PureString TableOfferSKU(const cTableInfoBase& table)
{
    const sOfferID* offer = table.GetOfferID(1);
    return offer ? static_cast<const Qv::PureString&>(offer->ID) : Qv::PureString();
}

// The catalogue's price of the product when it is known.
bool KnownPrice(const Qv::PureString& sku, Qv::s32& price, Qv::Ucs2& pattern)
{
    if (sku.isEmpty())
        return false;
    const cZoruzozLicenseHandler::sSKUInfo info = Store().GetSKUInfo(sku);
    if ((info.m_Flags & cZoruzozLicenseHandler::FlagPriceKnown) == 0)
        return false;
    // The outputs are written only on success, here and in BundlePriceFromStore, so a caller may
    // pass its stored price directly and keep the old value when the lookup fails.
    if (!BundlePriceFromStore(info.m_Price, price)) {
        GUI::log_gui.log_(Qv::LogWarning, "bundle offer: store price of \"%n\" is not a usable number", sku);
        return false;
    }
    pattern = info.m_PricePattern;
    return true;
}

} // namespace

bool BundlePriceFromStore(float price, Qv::s32& hundredths)
{
    if (!std::isfinite(price))
        return false;
    // Halves to even: the default rounding mode of nearbyint.
    const double scaled = std::nearbyint(static_cast<double>(price) * 100.0);
    // The range is checked on the double, before the cast, because converting a value outside 32
    // bits is undefined behaviour.
    if (scaled < -2147483648.0 || scaled > 2147483647.0)
        return false;
    hundredths = static_cast<Qv::s32>(scaled);
    return true;
}

// ---------------------------------------------------------------------------
// cBundleIconComponent

RTI_DEFINE_CLASS(cBundleIconComponent)

void cBundleIconComponent::InitClass(cClassRTIBase* rti, cBundleIconComponent* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
}

cBundleIconComponent::cBundleIconComponent() { ClearFlags(FlagEnabled); }

cBundleIconComponent::cBundleIconComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                           const Qv::PureString& path, int id)
    : cGUIButtonComponent(group, movie, path, id)
{
    // The strip activates its icons; the group leaves them alone.
    ClearFlags(FlagEnabled);
}

cBundleIconComponent::~cBundleIconComponent() { m_Texture.Destroy(); }

void cBundleIconComponent::SetupNodes()
{
    BindChild(m_Area, "Area");
    BindChild(m_Anim, "Anim");
    BindChild(m_Name, "Name");
    BindChild(m_NameBG, "NameBG");
    BindChild(m_Icon, "Icon");
    BindChild(m_Percent, "Percent");
    // Cleared first, so a failed binding does not leave the icon usable from an earlier movie.
    m_Usable = false;
    if (!m_Owner.IsValid())
        return;
    m_Usable = RequireNode(m_Area, "Area");
    HideRootAndKeepOwnVisibility();
    if (m_Area.IsValid())
        m_Area.GetNode()->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
}

void cBundleIconComponent::SetText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    // The text nodes are optional; a movie without one simply does not show that text.
    if (node.IsValid() && node.AsText())
        node.SetScaleText(text, -1.0f, 12.0f);
}

void cBundleIconComponent::Activate()
{
    // A second call must not wipe the prices and texts that Setup has filled in since the first.
    if (IsActive())
        return;
    if (m_Owner.IsValid())
        m_Owner.Show();
    if (cGameGUIQVAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr; anim && anim->m_Animation)
        anim->m_Iterator.setToAndApply(1.0f);
    m_TouchNode.Activate();
    m_Flags |= FlagActive | FlagNavigable | FlagTouchable;
    m_TableInfos.removeAll();
    m_SKUInfos.removeAll();
    m_PricePattern.setLength(0);
    SetText(m_Name, EmptyText());
    SetText(m_Percent, EmptyText());
    if (m_NameBG.IsValid())
        m_NameBG.Hide();
}

void cBundleIconComponent::Deactivate()
{
    // Only the flags change here. The bundle, the texture and the visible nodes stay until
    // Deactivated.
    if (IsActive())
        m_Flags &= ~(FlagActive | FlagProcessing);
}

void cBundleIconComponent::Deactivated()
{
    // Clearing FlagActive is what returns the icon to the strip's pool: SetupBundleComponent takes
    // the first icon that is not active.
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused);
    m_TouchNode.Deactivate();
    const cGUIQVMovie* movie = m_Owner.IsValid() ? m_Owner.GetMovie().get() : nullptr;
    if (movie && movie->IsShown()) {
        if (cGUIQVPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
            plane->SetDefaultTexture(false);
        m_Owner.Hide();
    }
    m_Texture.Destroy();
    // Drops the shared reference, so an idle icon does not keep a bundle definition alive.
    m_Bundle = Qv::SharedPointer<cBundleDefinition>();
}

void cBundleIconComponent::ClearIcon()
{
    // The plane was given a pointer to m_Texture, so it changes to its default before the texture
    // is destroyed.
    if (cGUIQVPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        plane->SetDefaultTexture(false);
    m_Texture.Destroy();
}

void cBundleIconComponent::Setup(const Qv::SharedPointer<cBundleDefinition>& bundle)
{
    m_Bundle = bundle;
    m_TableInfos.removeAll();
    m_SKUInfos.removeAll();
    m_PricePattern.setLength(0);
    if (!bundle) {
        ClearIcon();
        SetText(m_Name, EmptyText());
        SetText(m_Percent, EmptyText());
        if (m_NameBG.IsValid())
            m_NameBG.Hide();
        return;
    }
    SetText(m_Name, bundle->GetName());
    if (m_NameBG.IsValid())
        m_NameBG.Show();
    // Both lists must be filled before UpdateSavePrecent reads them. The tables come first, so
    // their price pattern is preferred to that of the discount products.
    InitializeTableInfos();
    InitializeSKUInfos();
    m_Texture.Destroy();
    if (bundle->IconTexture)
        m_Texture.Create(*bundle->IconTexture);
    if (cGUIQVPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr) {
        if (m_Texture.IsLoaded())
            plane->SetTexture(&m_Texture);
        else
            plane->SetDefaultTexture(false);
    }
    UpdateSavePrecent();
}

void cBundleIconComponent::TakePattern(const Qv::PureUcs2& pattern)
{
    // The first pattern that is not empty is kept for the whole bundle; IsVerified fails while
    // there is none.
    if (m_PricePattern.isEmpty())
        m_PricePattern.set(pattern);
}

void cBundleIconComponent::InitializeTableInfos()
{
    m_TableInfos.removeAll();
    if (!m_Bundle)
        return;
    for (int contextId : m_Bundle->Tables) {
        Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
        // A table the holder does not know gets no entry at all, so it neither blocks IsVerified
        // nor adds to the sum.
        if (!table)
            continue;
        sTableInfo& info = m_TableInfos.add();
        info.m_Table = table;
        info.m_Owned = table->owned;
        Qv::Ucs2 pattern;
        if (KnownPrice(TableOfferSKU(*table), info.m_Price, pattern)) {
            info.m_PriceKnown = true;
            TakePattern(pattern);
        }
    }
}

void cBundleIconComponent::InitializeSKUInfos()
{
    m_SKUInfos.removeAll();
    if (!m_Bundle)
        return;
    for (int i = 0; i < m_Bundle->SKUs.getCount(); ++i) {
        // An entry is added even when the price is unknown, so that index i here remains index i
        // of the bundle's discount products. OnSKUInfoUpdated and GetSavePercent depend on that
        // match.
        sSKUInfo& info = m_SKUInfos.add();
        Qv::Ucs2 pattern;
        if (KnownPrice(m_Bundle->GetDiscountSKU(i), info.m_Price, pattern)) {
            info.m_Known = true;
            TakePattern(pattern);
        }
    }
}

bool cBundleIconComponent::IsVerified() const
{
    // A percentage from part of the prices would be wrong, so one missing price is enough to
    // refuse. This includes the prices of tables that are already owned.
    if (!m_Bundle || m_TableInfos.getCount() == 0 || m_SKUInfos.getCount() == 0 || m_PricePattern.isEmpty())
        return false;
    for (const sTableInfo& info : m_TableInfos)
        if (!info.m_PriceKnown)
            return false;
    for (const sSKUInfo& info : m_SKUInfos)
        if (!info.m_Known)
            return false;
    return true;
}

void cBundleIconComponent::OnSKUInfoUpdated(const Qv::PureString& sku, unsigned short flags)
{
    if ((flags & cZoruzozLicenseHandler::FlagPriceKnown) == 0 || !m_Bundle)
        return;
    Qv::s32 price = 0;
    Qv::Ucs2 pattern;
    if (!KnownPrice(sku, price, pattern))
        return;
    // Discount products are searched first and the first match ends both loops, so one update
    // changes at most one entry. A product that belongs to neither list leaves the icon and its
    // text as they are.
    bool found = false;
    for (int i = 0; i < m_SKUInfos.getCount() && !found; ++i)
        if (m_Bundle->GetDiscountSKU(i) == sku) {
            m_SKUInfos[i].m_Price = price;
            m_SKUInfos[i].m_Known = true;
            found = true;
        }
    for (int i = 0; i < m_TableInfos.getCount() && !found; ++i)
        if (m_TableInfos[i].m_Table && TableOfferSKU(*m_TableInfos[i].m_Table) == sku) {
            m_TableInfos[i].m_Price = price;
            m_TableInfos[i].m_PriceKnown = true;
            found = true;
        }
    if (!found)
        return;
    TakePattern(pattern);
    UpdateSavePrecent();
}

void cBundleIconComponent::OnTableOwnershipChanged(int contextId)
{
    // The call only says which table changed; the new state is read from the table itself. The
    // text is then worked out again, because one more owned table changes both the sum and the
    // discount product used.
    for (sTableInfo& info : m_TableInfos)
        if (info.m_Table && info.m_Table->contextId == contextId)
            info.m_Owned = info.m_Table->owned;
    UpdateSavePrecent();
}

bool cBundleIconComponent::GetSavePercent(int& percent) const
{
    if (!IsVerified())
        return false;
    // The sum covers only the tables still to be bought, and the number of owned tables selects
    // the discount product to compare with. Four tables at 299 with one owned give a sum of 897
    // and use m_SKUInfos[1]; at a price of 599 the saving is (897 - 599) * 100 / 897, which is 33
    // after truncation.
    Qv::s64 sum = 0;
    int owned = 0;
    for (const sTableInfo& info : m_TableInfos) {
        if (info.m_Owned)
            ++owned;
        else
            sum += info.m_Price;
    }
    // A sum below 1, as when every table is owned, would make the division fail or mean nothing.
    // The second test keeps the index inside the list when more tables are owned than there are
    // discount steps.
    if (sum < 1 || owned >= m_SKUInfos.getCount())
        return false;
    // 64 bits: the saving times 100 passes 32 bits with high-denomination
    // currencies.
    percent = static_cast<int>((sum - m_SKUInfos[owned].m_Price) * 100 / sum);
    return true;
}

void cBundleIconComponent::UpdateSavePrecent()
{
    int percent = 0;
    // When the saving can't be worked out, the text is emptied rather than left at an older
    // percentage. A saving of 33 is shown as "-33%".
    if (!GetSavePercent(percent)) {
        SetText(m_Percent, EmptyText());
        return;
    }
    Qv::EmbeddedUcs2<32> text;
    text.format(Qv::PureString("-%n%%"), percent);
    SetText(m_Percent, text.view());
}

void cBundleIconComponent::UpdateAnim(const Qv::Point2_float& option, float dial)
{
    cGameGUIQVAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    if (!anim || !anim->m_Animation || anim->m_Animation->m_clips.getCount() == 0)
        return;
    const float end = anim->ClipEnd(0);
    // The option's x is its centre and y its extent. The clip time grows with the distance from
    // the dial: for an extent of 100, a distance of 0 gives time 0, 25 gives half the clip's end
    // and 50 or more gives the end itself.
    const float distance = std::fabs(dial - option.x);
    float time = end;
    if (option.y > 0.0f && distance < option.y * 0.5f)
        time = (2.0f * distance / option.y) * end;
    anim->m_Iterator.setToAndApply(time);
}

// ---------------------------------------------------------------------------
// cBundleSwitchComponent

RTI_DEFINE_CLASS(cBundleSwitchComponent)

void cBundleSwitchComponent::InitClass(cClassRTIBase* rti, cBundleSwitchComponent* p)
{
    rti->AddParent<cLinearSwitchBaseComponent>(p);
}

cBundleSwitchComponent::cBundleSwitchComponent()
{
    ClearFlags(FlagEnabled);
    ApplyAxis();
}

cBundleSwitchComponent::cBundleSwitchComponent(GUI::cGUIComponentGroup* group,
                                               const Qv::SharedPointer<cGUIQVMovie>& movie,
                                               const Qv::PureString& path, int id)
    : cLinearSwitchBaseComponent(group, movie, path, id)
{
    // The layer activates the strip once it knows where to start.
    ClearFlags(FlagEnabled);
    ApplyAxis();
}

cBundleSwitchComponent::~cBundleSwitchComponent() = default;

void cBundleSwitchComponent::ApplyAxis()
{
    // The touch filter is derived from m_AxisCode, so this must run after each change of that
    // code; otherwise touches would be filtered along the old axis.
    m_Axis = m_AxisCode == AxisHorizontal ? cGUITouchAreaBase::eFilter_Horizontal : cGUITouchAreaBase::eFilter_Vertical;
}

void cBundleSwitchComponent::Initialize()
{
    m_AxisCode = AxisVertical;
    ApplyAxis();
    cLinearSwitchBaseComponent::Initialize();
    m_RequestedIndex = -1;
    m_ReferenceIndex = -1;
    m_SelectedIndex = -1;
    // OnDialPositionChanged works out only -1, 0 or 1, so -2 never matches and the first call
    // after a reset does a full layout.
    m_Direction = -2;
    m_ButtonSpeed = 25.0f;
    m_Scroller.m_MaxSpeed = 30.0f;
    m_Scroller.m_Acceleration = 20.0f;
    m_Scroller.m_Deceleration = 20.0f;
}

void cBundleSwitchComponent::PostInitialize()
{
    cLinearSwitchBaseComponent::PostInitialize();
    // The list is rebuilt from the group each time, so a repeated call does not enter an icon
    // twice. The order in the group is the order in which free icons are handed out.
    m_Icons.removeAll();
    if (GUI::cGUIComponentGroup* group = GetGroup())
        for (int i = 0; i < group->GetComponentCount(); ++i)
            if (auto* icon = dynamic_cast<cBundleIconComponent*>(group->GetComponentByIndex(i)))
                m_Icons.add(icon);
}

void cBundleSwitchComponent::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    cLinearSwitchBaseComponent::SetMovie(movie);
}

void cBundleSwitchComponent::SetupNodes()
{
    cLinearSwitchBaseComponent::SetupNodes();
    // The animation is optional. Without it OnDialPositionChanged still assigns the icons and
    // skips only the strip's own movement.
    cGUIQVMovieNode* anim = m_Owner.IsValid() ? m_Owner.FindNodeByName(Qv::PureString("Anim")) : nullptr;
    if (anim)
        m_StripAnim.Set(m_Owner.GetMovie(), anim);
    else
        m_StripAnim.Invalidate();
}

void cBundleSwitchComponent::Activate()
{
    m_Direction = -2;
    m_ReferenceIndex = -1;
    m_FixedTarget = false;
    m_DummySpaces.removeAll();
    cGUIQVMovieNode* node = m_Owner.IsValid() ? m_Owner.GetNode() : nullptr;
    // The named spaces are looked up on a model node, so when the component is bound to a group
    // the search moves to the group's parent.
    if (node && node->GetType() == eGUIMovieNode_Group)
        node = node->GetParent();
    if (auto* model = dynamic_cast<cGUIQVModelNode*>(node)) {
        // Names run dummy_bundle_icon01, dummy_bundle_icon02 and on. The first missing number ends
        // the search, so a gap hides all spaces after it.
        for (int n = 1;; ++n) {
            Qv::EmbeddedString<32> name;
            name.format(Qv::PureString("dummy_bundle_icon%n"), Qv::fs32(n, 2, Qv::FormatPad::zero));
            Qv::Fp::Space* space = model->FindSpaceByName(name.view());
            if (!space)
                break;
            m_DummySpaces.add(space);
        }
    }
    const int orientation = GUI::gGUI.GetCurrentOrientation();
    // Odd orientations scroll horizontally, even ones vertically.
    if (orientation >= 0 && orientation <= 3)
        m_AxisCode = (orientation & 1) ? AxisHorizontal : AxisVertical;
    else
        GUI::log_gui.log_(Qv::LogError, "bundle strip: display orientation %n is none of 0 to 3, the strip keeps its axis",
                          orientation);
    ApplyAxis();
    // The strip starts where InitOptions puts it, not at its first option.
    m_FirstActivation = false;
    cLinearSwitchBaseComponent::Activate();
}

float cBundleSwitchComponent::AreaExtent() const { return m_DialLength; }

void cBundleSwitchComponent::InitOptions()
{
    m_Options.removeAll();
    m_TotalLength = 0.0f;
    // Half the icons' number is added as empty options at each end, so the window around the first
    // or last bundle stays inside the list. With five icons and three bundles the margin is 2,
    // there are seven options, and the bundles are options 2 to 4.
    m_Margin = m_Icons.getCount() / 2;
    const int bundles = m_BundleOwner ? m_BundleOwner->GetActiveBundleCount() : 0;
    const int count = bundles + 2 * m_Margin;
    float spacing = m_DialLength * 0.5f;
    // Written as a negated comparison so that it also catches a value that is not a number.
    if (!(spacing > 0.0f)) {
        GUI::log_gui.log_(Qv::LogError, "bundle strip: no usable \"Area\", the options take a unit each");
        spacing = 1.0f;
    }
    m_TotalLength = spacing * static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        sOption& option = m_Options.add();
        // Positions are option centres. A dial length of 400 gives a spacing of 200 and centres at
        // 100, 300, 500 and so on, so with a margin of 2 the first bundle sits at 500.
        option.m_Position = spacing * 0.5f + spacing * static_cast<float>(i);
        option.m_Extent = spacing;
    }
    for (int j = 0; j < bundles; ++j) {
        sOption& option = m_Options[m_Margin + j];
        option.m_UserData = j;
        option.m_Bundle = m_BundleOwner->GetActiveBundle(j).m_Bundle;
    }
    // A positive period that holds every option keeps the dial base content.
    m_Period = count > 0 ? m_TotalLength : spacing;
    // The request counts bundles, not options. With a margin of 2 and three bundles, a request of
    // 2 starts at option 4, while 3 would be option 5, past the last bundle, and falls back to
    // option 2. The request is used once and then cleared.
    int start = m_Margin + m_RequestedIndex;
    if (m_RequestedIndex < 0 || start > count - m_Margin - 1)
        start = m_Margin;
    m_RequestedIndex = -1;
    if (bundles > 0) {
        const float first = m_Options[m_Margin].m_Position;
        const float last = m_Options[count - m_Margin - 1].m_Position;
        m_Position = m_Options[start].m_Position;
        m_TargetMin = first;
        // Scroll targets stop at the centres of the end bundles, but a drag may go half a spacing
        // further. Bundles centred from 500 to 900 can be dragged from 400 to 1000.
        m_DragMin = first - spacing * 0.5f;
        m_TargetMax = last;
        m_DragMax = last + spacing * 0.5f;
        // The option bounds are stored in signed 8 bits, hence the cap at 127.
        m_FirstOption = static_cast<Qv::s8>(std::min(m_Margin, 127));
        m_LastOption = static_cast<Qv::s8>(std::min(count - m_Margin - 1, 127));
    } else {
        m_Position = 0.0f;
        m_TargetMin = m_DragMin = m_TargetMax = m_DragMax = 0.0f;
        m_FirstOption = m_LastOption = 0;
    }
    // Forgetting the old reference and selection makes the next dial update search again, and
    // report the selection even if its index is the same as before.
    m_ReferenceIndex = -1;
    m_SelectedIndex = -1;
}

void cBundleSwitchComponent::UpdateDialAnim(const Qv::Point2_float& value)
{
    // The sign differs by axis: a positive x lowers the position, a positive y raises it.
    // UpdateScrollerSpeedFromTouch uses the same signs, so a released strip keeps moving the way
    // it was dragged.
    const float move = m_AxisCode == AxisHorizontal ? -value.x : value.y;
    m_Position = Clamp(m_DragStart + move * AreaLength(), m_DragMin, m_DragMax);
    OnDialPositionChanged();
}

void cBundleSwitchComponent::UpdateScrollerSpeedFromTouch(float dt)
{
    // A frame without duration keeps the previous speed instead of dividing by zero.
    if (!(dt > 0.0f))
        return;
    const Qv::Point2_float& speed = m_TouchNode.GetSpeed();
    const float move = m_AxisCode == AxisHorizontal ? -speed.x : speed.y;
    m_Scroller.m_Speed = move * m_DialLength / dt;
}

void cBundleSwitchComponent::OnDialPositionChanged()
{
    const int count = m_Options.getCount();
    if (count == 0)
        return;
    const float dial = m_Position;
    const int previous = m_ReferenceIndex;
    int reference = previous;
    // The current option stays the reference until the dial is more than half its extent away.
    // With centres at 500 and 700 and an extent of 200, a dial at exactly 600 fits both options,
    // and keeping the current one prevents flicker between them.
    if (ValidOption(reference) &&
        std::fabs(m_Options[reference].m_Position - dial) > m_Options[reference].m_Extent * 0.5f)
        reference = -1;
    if (!ValidOption(reference)) {
        reference = -1;
        for (int i = 0; i < count; ++i)
            if (std::fabs(m_Options[i].m_Position - dial) <= m_Options[i].m_Extent * 0.5f) {
                reference = i;
                break;
            }
        // If no option covers the dial, the previous reference is used again.
        if (reference == -1)
            reference = previous;
    }
    // Positions over the empty margins are pulled back to the nearest bundle.
    if (reference < m_Margin)
        reference = m_Margin;
    if (reference > count - m_Margin - 1)
        reference = count - m_Margin - 1;
    if (!ValidOption(reference))
        return;
    m_ReferenceIndex = reference;

    const sOption& ref = m_Options[reference];
    // The offset from the dial as a fraction of the extent: a centre at 500, a dial at 450 and an
    // extent of 200 give 0.25. Its sign sets the direction, by which the visible options are
    // shifted along the dummy spaces. In a vertical strip 0.25 gives direction 1, so the first
    // visible option takes space 1 instead of 0.
    const float f = ref.m_Extent > 0.0f ? (ref.m_Position - dial) / ref.m_Extent : 0.0f;
    int direction = 0;
    if (m_AxisCode == AxisHorizontal)
        direction = f >= 0.0f ? 0 : -1;
    else
        direction = f <= 0.0f ? 0 : 1;
    cGameGUIQVAnim* anim = m_StripAnim.IsValid() ? m_StripAnim.AsAnim() : nullptr;
    if (anim && anim->m_Animation && anim->m_Animation->m_clips.getCount() >= 2) {
        const float s0 = anim->ClipStart(0);
        const float s1 = anim->ClipStart(1);
        const float length = anim->ClipEnd(0) - s0;
        float time = 0.0f;
        // Direction 0 plays from the start of clip 0 and the other direction from the start of
        // clip 1. Both advance by the size of the offset times the length of clip 0, so this
        // choice must stay in step with the one above.
        if (m_AxisCode == AxisHorizontal)
            time = f >= 0.0f ? s0 + f * length : s1 - f * length;
        else
            time = f <= 0.0f ? s0 - f * length : s1 + f * length;
        anim->m_Iterator.setToAndApply(time);
    }

    // With the same reference and direction, each icon keeps its space and only its matrix and
    // animation need refreshing.
    if (reference == previous && direction == m_Direction) {
        UpdateVisibleOptions();
        return;
    }
    m_Direction = direction;
    const int icons = m_Icons.getCount();
    // The window of options that may hold an icon: five icons around reference 4 give options 2 to
    // 6.
    const int first = reference - icons / 2;
    const int last = std::min(first + icons - 1, count - 1);

    // Finds the run of listed options that is still inside the new window, so that their icons can
    // stay in place. The list is kept in ascending option order.
    int inWindowFirst = -1;
    int inWindowLast = -1;
    for (int v = 0; v < m_VisibleOptions.getCount(); ++v) {
        const int o = m_VisibleOptions[v].m_Option;
        if (o >= first && o <= last) {
            if (inWindowFirst == -1)
                inWindowFirst = v;
            inWindowLast = v;
        }
    }
    if (inWindowFirst == -1) {
        DeactivateVisibleOptions(false);
        m_VisibleOptions.removeAll();
        for (int o = std::max(first, 0); o <= last; ++o)
            AddVisibleOptionTo(m_VisibleOptions, o, 0);
    } else {
        // The tail goes first: removing entries from the head would shift the indices and make
        // inWindowLast wrong.
        if (inWindowLast + 1 < m_VisibleOptions.getCount())
            RemoveVisibleOptions(inWindowLast + 1, m_VisibleOptions.getCount() - inWindowLast - 1);
        if (inWindowFirst > 0)
            RemoveVisibleOptions(0, inWindowFirst);
        const int head = m_VisibleOptions[0].m_Option;
        const int tail = m_VisibleOptions[m_VisibleOptions.getCount() - 1].m_Option;
        // Counting down while inserting at the front keeps the order ascending.
        for (int o = head - 1; o >= std::max(first, 0); --o) {
            sVisibleOption entry;
            entry.m_Option = o;
            SetupVisibleOption(entry, 0.0f);
            m_VisibleOptions.addAt(0, entry);
        }
        for (int o = tail + 1; o <= last; ++o)
            AddVisibleOptionTo(m_VisibleOptions, o, 0);
    }
    for (int k = 0; k < m_VisibleOptions.getCount(); ++k)
        SetupBundleComponent(m_Direction + k, m_VisibleOptions[k].m_Option, dial);
    // Comes last, so that a handler of the selection event finds the reference and the icons
    // already up to date.
    UpdateSelection(reference);
}

void cBundleSwitchComponent::SetupBundleComponent(int slot, int option, float dial)
{
    if (slot >= 0 && slot < m_DummySpaces.getCount()) {
        cBundleIconComponent* icon = SetupBundleComponent(option);
        if (!icon)
            return;
        if (auto* model = dynamic_cast<cGUIQVModelNode*>(icon->GetOwner().GetNode())) {
            // The icon is positioned by hanging its model on the dummy space. The cached world
            // matrix has to be dropped, or the icon would stay at its former place.
            model->m_PosDummy = m_DummySpaces[slot];
            model->InvalidateWorldMatrix();
        }
        icon->UpdateAnim(GetOptionInfo(option), dial);
        return;
    }
    // A slot without a dummy space has nowhere to show an icon, so the option returns its icon for
    // others to use.
    if (ValidOption(option) && m_Options[option].m_Icon) {
        m_Options[option].m_Icon->Deactivated();
        m_Options[option].m_Icon = nullptr;
    }
}

cBundleIconComponent* cBundleSwitchComponent::SetupBundleComponent(int option)
{
    if (!ValidOption(option))
        return nullptr;
    sOption& entry = m_Options[option];
    // An option keeps its icon while it moves between slots, which avoids loading the texture and
    // looking up the prices again.
    if (entry.m_Icon)
        return entry.m_Icon;
    for (cBundleIconComponent* icon : m_Icons)
        if (!icon->IsActive()) {
            entry.m_Icon = icon;
            // Activate must come before Setup, because it clears the texts and price lists that
            // Setup fills. When all icons are in use the option gets none.
            icon->Activate();
            icon->Setup(entry.m_Bundle);
            return icon;
        }
    return nullptr;
}

void cBundleSwitchComponent::UpdateSelection(int option)
{
    // Margin options have no bundle and cannot be selected. An unchanged selection neither repeats
    // the event nor plays the step sound.
    if (option == m_SelectedIndex || !ValidOption(option) || !m_Options[option].m_Bundle)
        return;
    m_SelectedIndex = option;
    GenerateEvent(SelectionEvent);
    gGUISFX.PlaySlot(cGUISFX::DefaultStepSlot);
}

void cBundleSwitchComponent::UpdateVisibleOptions()
{
    for (const sVisibleOption& entry : m_VisibleOptions) {
        if (!ValidOption(entry.m_Option) || !m_Options[entry.m_Option].m_Icon)
            continue;
        cBundleIconComponent* icon = m_Options[entry.m_Option].m_Icon;
        if (cGUIQVMovieNode* node = icon->GetOwner().GetNode())
            node->InvalidateWorldMatrix();
        icon->UpdateAnim(GetOptionInfo(entry.m_Option), m_Position);
    }
}

void cBundleSwitchComponent::DeactivateVisibleOptions(bool)
{
    // All icons are released, whether listed as visible or not, and every option forgets its icon.
    // A pointer left behind would let two options claim the same icon.
    for (cBundleIconComponent* icon : m_Icons)
        icon->Deactivated();
    for (sOption& option : m_Options)
        option.m_Icon = nullptr;
}

void cBundleSwitchComponent::DeactivateVisibleOption(int index)
{
    if (index < 0 || index >= m_VisibleOptions.getCount())
        return;
    const int option = m_VisibleOptions[index].m_Option;
    if (ValidOption(option) && m_Options[option].m_Icon) {
        m_Options[option].m_Icon->Deactivated();
        // The pointer must be cleared along with the icon, since SetupBundleComponent returns a
        // stored icon without checking that it is still active.
        m_Options[option].m_Icon = nullptr;
    }
}

void cBundleSwitchComponent::SetupVisibleOption(sVisibleOption& entry, float offset)
{
    if (!ValidOption(entry.m_Option))
        return;
    entry.m_Position = m_Options[entry.m_Option].m_Position + offset;
    entry.m_Size = m_Options[entry.m_Option].m_Extent;
}

void cBundleSwitchComponent::UpdateVisibleOption(const sVisibleOption&, float, float)
{
    // The strip places its icons itself (SetupBundleComponent).
}

Qv::Point2_float cBundleSwitchComponent::GetOptionInfo(int option) const
{
    // An invalid option has extent 0, which UpdateAnim treats as out of reach and answers with the
    // end of the clip.
    if (!ValidOption(option))
        return Qv::Point2_float(0.0f, 0.0f);
    return Qv::Point2_float(m_Options[option].m_Position, m_Options[option].m_Extent);
}

int cBundleSwitchComponent::GetUserData(int option) const
{
    return ValidOption(option) ? m_Options[option].m_UserData : -1;
}

void cBundleSwitchComponent::StartLinkedSwitch()
{
    OnScrollStarted();
    // Set after OnScrollStarted, so the linked state stands whatever state that call leaves.
    m_State = eState_Linked;
}

void cBundleSwitchComponent::OnProcessLinkedSwitch(float)
{
    cDialSwitchBaseComponent* linked = m_LinkedSwitch;
    if (!linked)
        return;
    const int reference = linked->GetReferenceOptionIndex();
    if (reference == -1)
        return;
    const int userData = linked->GetUserData(reference);
    int own = -1;
    // The two switches are matched by user data, here the bundle's index, because the same bundle
    // may have another option index in the linked switch, for example with a different margin.
    // Without a match -1 is passed on.
    for (int i = 0; i < m_Options.getCount() && own == -1; ++i)
        if (m_Options[i].m_UserData == userData)
            own = i;
    UpdateDialPosToReference(own, linked->GetPosition(), linked->GetOptionInfo(reference));
    OnDialPositionChanged();
}

void cBundleSwitchComponent::SwitchTo(const cBundleDefinition* bundle)
{
    // A request is ignored while the strip is being dragged or is still scrolling.
    if (m_State != eState_Idle || !bundle)
        return;
    // Bundles are compared by address, so the caller must pass the same definition object the
    // strip holds. One that is not in the strip changes nothing.
    for (const sOption& option : m_Options)
        if (option.m_Bundle.get() == bundle) {
            m_State = eState_Snap;
            m_FixedTarget = true;
            // The scroller starts from the current dial position, so the strip glides to the
            // option's centre instead of jumping.
            m_Scroller.m_Position = m_Position;
            m_Scroller.m_Target = option.m_Position;
            return;
        }
}

void cBundleSwitchComponent::OnSKUInfoUpdated(const Qv::PureString& sku, unsigned short flags) const
{
    // Inactive icons can be skipped: Setup reads prices and ownership afresh when an icon is next
    // given a bundle. The same holds for OnTableOwnershipChanged.
    for (cBundleIconComponent* icon : m_Icons)
        if (icon->IsActive())
            icon->OnSKUInfoUpdated(sku, flags);
}

void cBundleSwitchComponent::OnTableOwnershipChanged(int contextId) const
{
    for (cBundleIconComponent* icon : m_Icons)
        if (icon->IsActive())
            icon->OnTableOwnershipChanged(contextId);
}
