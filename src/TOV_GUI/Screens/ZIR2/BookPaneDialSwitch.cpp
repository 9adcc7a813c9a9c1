/*
 * Drives a book's pages from a wrapping dial and swaps the chapter picture beside them. The dial
 * calls in through its option hooks: setting up an option makes the owner screen activate a page,
 * updating it places the page and may make it current, and the end of a scroll trims the dial's
 * visible list to that page. m_UserData carries the page index between these hooks, and
 * m_SoundPending carries the page sound owed to a scroll. The picture holder works apart from the
 * dial: ChangeTexture starts a swap, and later calls of Update carry it through.
 */
#include "TOV_GUI/Screens/ZIR2/BookPaneDialSwitch.h"

#include <cmath>

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/ZIR2/BookScreen.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "base/format.h"
#include "base/log.h"
#include "render/bitmaprepository.h"
#include "scene/animation.h"
#include "scene/space.h"

namespace {

using TOVScreenClips::IsPlaying;
using TOVScreenClips::Player;

// Starts a clip that runs once, so that IsPlaying can later report its end. A missing player or an
// index outside the clip list changes nothing; PlayClipNamed relies on that range check.
void PlayClipIndex(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* player = Player(owner);
    if (!player || clip < 0 || clip >= player->m_Animation->m_clips.getCount())
        return;
    player->ActivateClip(clip);
    player->m_Loop = false;
    player->m_Playing = true;
}

void PlayClipNamed(const cGUIQVMovieNodeOwner& owner, const char* name)
{
    cGameGUIQVAnim* player = Player(owner);
    if (player)
        PlayClipIndex(owner, player->m_Animation->findClipIndexByName(Qv::PureString(name)));
}

} // namespace

// ---------------------------------------------------------------------------
// class information

RTI_DEFINE_CLASS(cBookPaneDialSwitch)
void cBookPaneDialSwitch::InitClass(cClassRTIBase* rti, cBookPaneDialSwitch* p)
{
    rti->AddParent<cDialSwitchBaseComponent>(p);
}
RTI_DEFINE_CLASS(cBookPaneQVADialSwitch)
void cBookPaneQVADialSwitch::InitClass(cClassRTIBase* rti, cBookPaneQVADialSwitch* p)
{
    rti->AddParent<cBookPaneDialSwitch>(p);
}

// ---------------------------------------------------------------------------
// cBookPaneDialSwitch

cBookPaneDialSwitch::cBookPaneDialSwitch()
{
    m_Axis = cGUITouchAreaBase::eFilter_Horizontal;
    m_ButtonSpeed = SwitchSpeed;
    m_Scroller.m_MaxSpeed = MaxSpeed;
    m_Scroller.m_Acceleration = Acceleration;
    m_Scroller.m_Deceleration = Deceleration;
}

cBookPaneDialSwitch::~cBookPaneDialSwitch() = default;

void cBookPaneDialSwitch::InitOptions()
{
    // Lays the pages end to end from 0, so page p is centred at (p + 0.5) * width. Four pages on
    // an area 2 wide get the centres 1, 3, 5 and 7, a period of 8 and an arrival tolerance of 3.
    m_Options.removeAll();
    const float area = AreaLength();
    // Without an area the options still need a width to ascend by.
    const float width = area > 0.0f ? area : 1.0f;
    const int pages = m_OwnerScreen ? m_OwnerScreen->GetPageCount() : 0;
    for (int page = 0; page < pages; ++page) {
        sOption& option = m_Options.add();
        option.m_Centre = (static_cast<float>(page) + 0.5f) * width;
        option.m_Width = width;
        option.m_Page = page;
    }
    m_Period = pages > 0 ? static_cast<float>(pages) * width : width;
    m_ArrivalTolerance = StepAhead * width;
    // The screen passes -1 when it remembers no page; that and an index past the end of a shorter
    // book fall back to the first page.
    if (m_StartOption < 0 || m_StartOption >= m_Options.getCount())
        m_StartOption = 0;
    if (!m_Options.isEmpty()) {
        m_Position = m_Options[m_StartOption].m_Centre;
        // The start option holds for the first activation too.
        m_FirstActivation = false;
    }
    m_FixedTarget = false;
}

Qv::Point2_float cBookPaneDialSwitch::GetOptionInfo(int option) const
{
    const sOption& entry = m_Options[option];
    return Qv::Point2_float(entry.m_Centre, entry.m_Width);
}

void cBookPaneDialSwitch::OnDialPositionChanged()
{
    if (m_Options.getCount() == 1)
        m_Position = m_Options[0].m_Centre;
    DefaultOnDialPositionChanged();
}

void cBookPaneDialSwitch::DeactivateVisibleOption(int index)
{
    if (index < 0 || index >= m_VisibleOptions.getCount() || !m_OwnerScreen)
        return;
    m_OwnerScreen->DeactivatePage(static_cast<int>(m_VisibleOptions[index].m_UserData));
}

void cBookPaneDialSwitch::DeactivateVisibleOptions(bool)
{
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
        DeactivateVisibleOption(i);
}

void cBookPaneDialSwitch::SetupVisibleOption(sVisibleOption& entry, float offset)
{
    const sOption& option = m_Options[entry.m_Option];
    // The offset moves the option into the dial's unwrapped range. With four pages 2 wide, page 0
    // is centred at 1, and an offset of 8 puts it at 9, right after the last page at 7.
    entry.m_Position = option.m_Centre + offset;
    entry.m_Size = option.m_Width;
    entry.m_UserData = static_cast<Qv::u32>(option.m_Page);
    if (m_OwnerScreen)
        m_OwnerScreen->ActivatePage(option.m_Page);
}

float cBookPaneDialSwitch::PageRatio(int orientation) const
{
    if (orientation == 1 || orientation == 3)
        return m_PageRatioP;
    if (orientation != 0 && orientation != 2)
        GUI::log_gui.log_(Qv::LogError, "book switch: orientation code %n outside 0-3; the landscape ratio is used",
                          Qv::fs32(orientation));
    return m_PageRatio;
}

float cBookPaneDialSwitch::DistanceToDial(float position, float dial) const
{
    // At most one period is taken off. With a period of 8, positions 9 and 1 are 8 apart and count
    // as 0, while a distance of 7 stays 7.
    float distance = std::fabs(position - dial);
    if (m_Period > 0.0f && distance >= m_Period)
        distance -= m_Period;
    return distance;
}

void cBookPaneDialSwitch::PlayPageSound(float velocity)
{
    gGUISFX.PlaySlot(velocity < 0.0f ? cGUISFX::Page04 : cGUISFX::Page04R);
    m_SoundPending = false;
}

void cBookPaneDialSwitch::UpdateVisibleOption(const sVisibleOption& entry, float offset, float position)
{
    if (!m_OwnerScreen)
        return;
    const int page = static_cast<int>(entry.m_UserData);
    const float ratio = PageRatio(m_OwnerScreen->GetOrientation());
    // Maps the offset to slide time, with 0.5 as the resting place. At ratio 1 an offset of 0
    // gives 0.5, one page width gives 0 and minus one width gives 1; a larger ratio makes the page
    // travel further for the same offset. The size is the divisor, so zero is skipped.
    if (entry.m_Size > 0.0f)
        m_OwnerScreen->SeekPage(page, 0.5f + ratio * offset / (-2.0f * entry.m_Size));
    // Half a width is the border between neighbours, so two pages cannot both claim the centre.
    // Exactly on the border neither does, and the current page stays.
    if (DistanceToDial(entry.m_Position, position) >= entry.m_Size * 0.5f)
        return;
    if (!m_OwnerScreen->SetActivePage(page))
        return;
    const float velocity = m_Scroller.m_Speed;
    // In a button step each page change above SoundSpeed may sound, in a drag or fling just one. A
    // slower change leaves the sound pending for a faster one later in the same scroll.
    if (std::fabs(velocity) > SoundSpeed && (m_State == eState_Button || m_SoundPending))
        PlayPageSound(velocity);
}

void cBookPaneDialSwitch::OnScrollStarted()
{
    m_SoundPending = true;
    if (!m_OwnerScreen)
        return;
    // The shared scroll bar lets go of the page text, since that page may be deactivated during
    // the scroll. The screen's OnScrollFinished gives it the text of the page that stays.
    if (m_OwnerScreen->GetScrollBar() && m_OwnerScreen->GetPageCount() >= 2)
        m_OwnerScreen->GetScrollBar()->SetTarget(nullptr);
    m_OwnerScreen->SetScrolling(true);
}

void cBookPaneDialSwitch::OnScrollFinished()
{
    m_FixedTarget = false;
    if (m_OwnerScreen) {
        // The screen goes first and deactivates the pages that left, so the list can be trimmed
        // without calling DeactivateVisibleOption. The walk runs backwards because removeAt shifts
        // the entries behind the removed one.
        m_OwnerScreen->OnScrollFinished();
        const int current = m_OwnerScreen->GetCurrentPage();
        // The pages that left are already off the screen.
        for (int i = m_VisibleOptions.getCount() - 1; i >= 0; --i)
            if (static_cast<int>(m_VisibleOptions[i].m_UserData) != current)
                m_VisibleOptions.removeAt(i);
    }
    m_State = eState_Idle;
}

// ---------------------------------------------------------------------------
// cBookPaneQVADialSwitch

cBookPaneQVADialSwitch::cBookPaneQVADialSwitch()
{
    // The switch's area reports drags mirrored.
    m_TouchNode.SetMirrored(true);
}

cBookPaneQVADialSwitch::~cBookPaneQVADialSwitch() = default;

void cBookPaneQVADialSwitch::SetupNodes()
{
    cBookPaneDialSwitch::SetupNodes();
    m_SwitchAnim.Invalidate();
    if (m_Owner.IsValid())
        if (cGUIQVMovieNode* anim = m_Owner.FindNodeByName(Qv::PureString("Anim")))
            m_SwitchAnim.Set(m_Owner.GetMovie(), anim);
}

void cBookPaneQVADialSwitch::Activate()
{
    // Both lists are refilled at each activation, before the base class activates the dial,
    // because the option updates read them. The spaces are plain pointers into the model and are
    // not owned here.
    m_PageSpaces.removeAll();
    m_ColorMaterials.removeAll();
    // The switch's own model, or the model its group node lies in.
    cGUIQVModelNode* model = nullptr;
    for (cGUIQVMovieNode* node = m_Owner.GetNode(); node && !model; node = node->GetParent())
        model = dynamic_cast<cGUIQVModelNode*>(node);
    for (int n = 1; model; ++n) {
        Qv::EmbeddedString<64> name;
        // The number is padded to two digits, so 1 gives "dummy_info_page01". The first missing
        // name ends the list, so the numbering must have no gap.
        name.format(Qv::PureString("dummy_info_page%n"), Qv::fs32(n, 2, Qv::FormatPad::zero));
        Qv::Fp::Space* space = model->FindSpaceByName(name.view());
        if (!space)
            break;
        m_PageSpaces.add(space);
    }
    for (int n = 1; m_Owner.IsValid(); ++n) {
        Qv::EmbeddedString<64> name;
        name.format(Qv::PureString("ColorMat%n"), Qv::fs32(n, 2, Qv::FormatPad::zero));
        cGUIQVMovieNode* node = m_Owner.FindNodeByName(name.view());
        if (!node)
            break;
        m_ColorMaterials.add().Set(m_Owner.GetMovie(), node);
    }
    cBookPaneDialSwitch::Activate();
}

void cBookPaneQVADialSwitch::HangPage(cGUIQVMovieNodeOwner& pageNode, int i)
{
    auto* node = pageNode.IsValid() ? dynamic_cast<cGUIQVModelNode*>(pageNode.GetNode()) : nullptr;
    if (!node)
        return;
    node->InvalidateWorldMatrix();
    if (i >= m_PageSpaces.getCount()) {
        pageNode.Hide();
        return;
    }
    node->m_PosDummy = m_PageSpaces[i];
    // Hanging the node on another space makes its world matrix stale, so it is dropped here and
    // rebuilt below, before UpdateVisibleOption sets the text border.
    node->InvalidateWorldMatrix();
    pageNode.SetRenderPriority(-10 * i);
    node->ValidateWorldMatrix();
}

void cBookPaneQVADialSwitch::UpdateVisibleOption(const sVisibleOption& entry, float, float position)
{
    if (!m_OwnerScreen)
        return;
    // A signed distance, folded by one period when it lies beyond it: with a period of 8, 9
    // becomes 1 and -9 becomes -1. The sign later picks the clip.
    float c = entry.m_Position - position;
    if (c > m_Period)
        c -= m_Period;
    else if (c < -m_Period)
        c += m_Period;
    if (std::fabs(c) > entry.m_Size * 0.5f)
        return;
    if (m_OwnerScreen->SetActivePage(static_cast<int>(entry.m_UserData)) &&
        (m_State == eState_Button || m_SoundPending))
        PlayPageSound(m_Scroller.m_Speed);
    if (cGameGUIQVAnim* player = Player(m_SwitchAnim);
        player && player->m_Animation->m_clips.getCount() >= 2 && entry.m_Size > 0.0f) {
        const Qv::Fp::Animation& animation = *player->m_Animation;
        const float rate = animation.m_rate > 0.0f ? animation.m_rate : 1.0f;
        // Clip times are divided by the rate to give seconds. With clip 0 from 0 to 30, clip 1
        // starting at 30 and a rate of 30, r = 0.25 seeks to 1.25 and r = -0.25 to 0.25. At r = 0
        // the result is the start of clip 0.
        const float first = animation.m_clips[0].start / rate;
        const float second = animation.m_clips[1].start / rate;
        const float duration = (animation.m_clips[0].end - animation.m_clips[0].start) / rate;
        const float r = c / entry.m_Size;
        player->m_Iterator.setToAndApply(r > 0.0f ? second + r * duration : first - r * duration);
    }
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        const cBookScreen::sActivePage* active =
            m_OwnerScreen->FindActivePage(static_cast<int>(m_VisibleOptions[i].m_UserData));
        if (!active)
            continue;
        cBookScreen::sBookPage& slot = *active->m_Slot;
        HangPage(slot.m_Page, i);
        if (i < m_PageSpaces.getCount() && slot.m_TextNode.IsValid() && m_OwnerScreen->ClipAreaOf(slot).IsValid())
            slot.m_TextNode.SetWorldBorder(m_OwnerScreen->ClipAreaOf(slot), 0);
    }
    if (!m_VisibleOptions.isEmpty())
        SetColors(m_VisibleOptions[0].m_Option);
}

void cBookPaneQVADialSwitch::OnScrollFinished()
{
    if (cGameGUIQVAnim* player = Player(m_SwitchAnim))
        player->m_Iterator.setToAndApply(0.0f);
    // The page that stays moves to space 0 while the visible list still holds the others; the base
    // call below trims the list. InitOptions gives page and option the same index, so SetColors
    // can take the page here.
    if (m_OwnerScreen) {
        const int current = m_OwnerScreen->GetCurrentPage();
        if (const cBookScreen::sActivePage* active = m_OwnerScreen->FindActivePage(current)) {
            active->m_Slot->m_Page.RestoreRenderPriority();
            HangPage(active->m_Slot->m_Page, 0);
            SetColors(current);
        }
    }
    cBookPaneDialSwitch::OnScrollFinished();
}

void cBookPaneQVADialSwitch::SetColors(int index)
{
    InfoPaneParts::TintColorMaterials(m_ColorMaterials, m_Options.getCount(), index);
}

// ---------------------------------------------------------------------------
// cBookImageHolder

cBookImageHolder::cBookImageHolder(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                   const Qv::PureString& path, int id)
    : cBasicGUIComponent(group, movie, path, id)
{
}

cBookImageHolder::~cBookImageHolder()
{
    // The plane must not keep pointing at a handle that goes away.
    if (cGUIQVPlaneNode* plane = m_ImagePlane.IsValid() ? m_ImagePlane.AsPlane() : nullptr) {
        const cGUIQVTexture* current = plane->GetCurrentTexture();
        if (current == &m_ShownTexture || current == &m_LoadingTexture)
            plane->SetDefaultTexture(false);
    }
}

void cBookImageHolder::SetupNodes()
{
    struct Binding {
        cGUIQVMovieNodeOwner* owner;
        const char* path;
    };
    const Binding bindings[] = {{&m_Window, "Window"},
                                {&m_WindowAnim, "WindowAnim"},
                                {&m_ImageAnim, "Window.Anim"},
                                {&m_ImagePlane, "Window.Panel"},
                                {&m_ViewPanel, "Window.ViewPanel"}};
    for (const Binding& binding : bindings) {
        binding.owner->Invalidate();
        if (!m_Owner.IsValid())
            continue;
        if (cGUIQVMovieNode* node = m_Owner.FindNodeByName(Qv::PureString(binding.path)))
            binding.owner->Set(m_Owner.GetMovie(), node);
    }
}

void cBookImageHolder::PostInitialize()
{
    m_State = StateIdle;
    SetupNodes();
}

void cBookImageHolder::ShowDefaultTexture()
{
    if (cGUIQVPlaneNode* plane = m_ImagePlane.IsValid() ? m_ImagePlane.AsPlane() : nullptr)
        plane->SetDefaultTexture(false);
}

void cBookImageHolder::Activate()
{
    // With the path forgotten, the next ChangeTexture counts as new even for the picture of the
    // last visit.
    m_ImagePath.setLength(0);
    m_Flags |= FlagActive;
    PlayClipIndex(m_WindowAnim, 0);
    m_State = StateShowing;
    ShowDefaultTexture();
    PlayClipNamed(m_ImageAnim, "in");
    m_ViewPanel.Hide();
}

void cBookImageHolder::ChangeTexture(const Qv::PureString& prefix, const Qv::PureString& name)
{
    Qv::EmbeddedString<PathCapacity> path;
    path.format(Qv::PureString("%n%n"), prefix, name);
    // A repeated request returns before the state changes, so turning between pages of one chapter
    // does not replay the clips.
    if (path.view() == m_ImagePath.view())
        return;
    m_ImagePath = path;
    // m_ShownTexture is kept, because the plane may still draw it while the "out" clip plays.
    m_LoadingTexture.Destroy();
    // An empty name shows no picture; a picture that does not load leaves
    // the default one.
    if (!name.isEmpty() && !m_LoadingTexture.Create(path.view(), true)) {
        GUI::log_gui.log_(Qv::LogWarning, "book: the picture \"%n\" does not load; none is shown", path.view());
        m_LoadingTexture.Destroy();
    }
    Qv::bitmapRepository.updateBitmapManagers();
    m_LoadingTexture.Upload();
    m_State = StateHiding;
    PlayClipNamed(m_ImageAnim, "out");
}

void cBookImageHolder::Update(float)
{
    // The flag follows the window clip, so the holder counts as busy until its closing clip has
    // ended.
    if (IsPlaying(m_WindowAnim))
        m_Flags |= FlagProcessing;
    else
        m_Flags &= ~FlagProcessing;
    switch (m_State) {
    case StateShowing:
        if (!IsPlaying(m_ImageAnim))
            m_State = StateIdle;
        break;
    case StateHiding:
        // The old picture stays until "out" has ended. The plane then gets the default texture
        // before m_ShownTexture is destroyed, so it is not left with a dead handle. Falling
        // through lets a picture that is already loaded appear in the same update.
        if (IsPlaying(m_ImageAnim))
            break;
        ShowDefaultTexture();
        m_ShownTexture.Destroy();
        m_State = StateWaiting;
        [[fallthrough]];
    case StateWaiting:
        // After an empty name or a failed load there is no texture to show, and the state stays at
        // waiting, with the default picture, until the next request.
        if (m_LoadingTexture.GetTexture() && m_LoadingTexture.IsLoaded()) {
            // The shown handle takes its own reference, so a later request can destroy
            // m_LoadingTexture while this picture still plays out.
            m_ShownTexture.CreateRef(m_LoadingTexture.GetTexture());
            if (cGUIQVPlaneNode* plane = m_ImagePlane.IsValid() ? m_ImagePlane.AsPlane() : nullptr)
                plane->SetTexture(&m_ShownTexture);
            m_State = StateShowing;
            PlayClipNamed(m_ImageAnim, "in");
        }
        break;
    default:
        break;
    }
}

void cBookImageHolder::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_Flags |= FlagProcessing;
    PlayClipIndex(m_WindowAnim, 1);
}

void cBookImageHolder::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing);
    // Also while hidden: the plane must not keep the handles released below.
    ShowDefaultTexture();
    m_ShownTexture.Destroy();
    m_ImagePath.setLength(0);
    m_LoadingTexture.Destroy();
}
