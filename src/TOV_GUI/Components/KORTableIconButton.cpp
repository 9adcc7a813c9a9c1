/*
 * Drives the overlays, text lines, eggs and small animations that lie over a button-set button.
 * SetupNodes binds the nodes, the eggs being looked up through their common parent, and the
 * setters then switch them for the owner. The flash and highlight loop on request through Loop,
 * while Update gives the store animation a new random clip whenever it has stopped. ChangeState
 * starts the logo fader as the delay ends.
 */
#include "TOV_GUI/Components/KORTableIconButton.h"

#include "base/qvstring.h"
#include "base/format.h"
#include "base/random.h"

#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/GUIHelpers.h"

RTI_DEFINE_CLASS(cKORTableIconButton)

void cKORTableIconButton::InitClass(cClassRTIBase* rti, cKORTableIconButton* p)
{
    rti->AddParent<cButtonSetButton>(p);
}

namespace {

using TOVGUIHelpers::ClipCount;

} // namespace

cKORTableIconButton::cKORTableIconButton() = default;

cKORTableIconButton::cKORTableIconButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                         const Qv::PureString& path, int id, float activationDelay)
    : cButtonSetButton(group, movie, path, id, activationDelay)
{
}

cKORTableIconButton::~cKORTableIconButton() = default;

void cKORTableIconButton::SetupNodes()
{
    cButtonSetButton::SetupNodes();
    BindChild(m_LockIcon, "LockIcon");
    BindChild(m_UpdateIcon, "UpdateIcon");
    BindChild(m_AdIcon, "AdIcon");
    BindChild(m_FocusIcon, "IconFocus");
    BindChild(m_StoreAnim, "AnimStore");
    BindChild(m_CaptionTop, "CaptionTop");
    BindChild(m_CaptionMid, "CaptionMid");
    BindChild(m_CaptionBottom, "CaptionBottom");
    BindChild(m_PlaneTop, "PlaneTop");
    BindChild(m_PlaneMid, "PlaneMid");
    BindChild(m_PlaneBottom, "PlaneBottom");
    BindChild(m_FlashAnim, "FlashAnim");
    BindChild(m_LoopAnim, "AnimLoop");
    BindChild(m_Eggs, "Eggs");
    // The overlays keep what the owner set while the button shows and hides.
    for (cGUIQVMovieNodeOwner* overlay : {&m_LockIcon, &m_UpdateIcon, &m_AdIcon, &m_FocusIcon}) {
        if (overlay->IsValid())
            overlay->GetNode()->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
    }
    Qv::String name;
    // Node names count from 1 and the arrays from 0: n = 0 binds "EggOpen1" and "EggClose1", n = 2
    // binds "EggOpen3" and "EggClose3".
    for (int n = 0; n < EggCount; ++n) {
        name.format(Qv::PureString("EggOpen%n"), Qv::fs32(n + 1));
        BindEgg(m_EggOpen[n], name);
        name.format(Qv::PureString("EggClose%n"), Qv::fs32(n + 1));
        BindEgg(m_EggClosed[n], name);
    }
}

// Looks the egg up through m_Eggs, which therefore has to be bound first. The owner is invalidated
// when nothing is found, so a repeated SetupNodes does not leave it on an earlier node.
void cKORTableIconButton::BindEgg(cGUIQVMovieNodeOwner& owner, const Qv::PureString& name)
{
    cGUIQVMovieNode* node = m_Eggs.IsValid() ? m_Eggs.FindNodeByName(name) : nullptr;
    if (node)
        owner.Set(m_Eggs.GetMovie(), node);
    else
        owner.Invalidate();
}

void cKORTableIconButton::ShowOverlay(const cGUIQVMovieNodeOwner& node, bool on)
{
    // A request made while the movie is hidden is dropped and not remembered, so the owner has to
    // repeat it once the movie is shown.
    if (!node.IsValid() || !node.GetMovie() || !node.GetMovie()->IsShown())
        return;
    cGUIQVMovieNodeOwner& owner = const_cast<cGUIQVMovieNodeOwner&>(node);
    if (on)
        owner.Show();
    else
        owner.Hide();
}

void cKORTableIconButton::Loop(const cGUIQVMovieNodeOwner& node)
{
    cGameGUIQVAnim* anim = node.IsValid() ? node.AsAnim() : nullptr;
    // Leaving a running anim alone lets the owner repeat the call without the loop jumping back to
    // its start.
    if (!anim || anim->m_Playing || ClipCount(anim) < 1)
        return;
    anim->ActivateClip(0);
    anim->m_Loop = true;
    anim->m_Playing = true;
}

void cKORTableIconButton::SetKORFlashAnim(bool on)
{
    if (on) {
        Loop(m_FlashAnim);
        return;
    }
    cGameGUIQVAnim* anim = m_FlashAnim.IsValid() ? m_FlashAnim.AsAnim() : nullptr;
    if (!anim || !anim->m_Animation)
        return;
    // The first frame is applied at once, so a flash stopped halfway is not left frozen in the
    // middle of its clip. SetKORLoopAnim stops without this rewind.
    anim->m_Iterator.setToAndApply(0.0f);
    anim->m_Playing = false;
}

void cKORTableIconButton::SetKORLoopAnim(bool on)
{
    if (on) {
        Loop(m_LoopAnim);
        return;
    }
    if (cGameGUIQVAnim* anim = m_LoopAnim.IsValid() ? m_LoopAnim.AsAnim() : nullptr)
        anim->m_Playing = false;
}

void cKORTableIconButton::SetLine(cGUIQVMovieNodeOwner& caption, cGUIQVMovieNodeOwner& plane, const Qv::Ucs2& text)
{
    if (!caption.IsValid())
        return;
    // The text is written even when it is empty, so it replaces the old line; only the plane
    // depends on the length.
    caption.SetScaleText(text, -1.0f, 12.0f);
    if (!plane.IsValid())
        return;
    if (text.length() > 0)
        plane.Show();
    else
        plane.Hide();
}

void cKORTableIconButton::SetEggHatched(int egg, bool hatched)
{
    if (egg < 0 || egg >= EggCount || !m_EggOpen[egg].IsValid())
        return;
    if (hatched) {
        m_EggOpen[egg].Show();
        m_EggClosed[egg].Hide();
    } else {
        m_EggOpen[egg].Hide();
        m_EggClosed[egg].Show();
    }
}

void cKORTableIconButton::OnActivate()
{
    // A plane shown before activation is hidden again here although its caption keeps the text, so
    // the owner sets the lines and shows the eggs after activating the button.
    for (cGUIQVMovieNodeOwner* node : {&m_PlaneTop, &m_PlaneMid, &m_PlaneBottom, &m_Eggs}) {
        if (node->IsValid())
            node->Hide();
    }
    cButtonSetButton::OnActivate();
}

void cKORTableIconButton::Update(float dt)
{
    cButtonSetButton::Update(dt);
    cGameGUIQVAnim* anim = m_StoreAnim.IsValid() ? m_StoreAnim.AsAnim() : nullptr;
    const int clips = ClipCount(anim);
    if (!anim || anim->m_Playing || clips < 1)
        return;
    // The argument is the index of the last clip, 2 for three clips. The check above keeps out a
    // count of 0, for which the subtraction would wrap to a huge unsigned number.
    const int clip = static_cast<int>(Qv::random.getU32(static_cast<Qv::u32>(clips - 1)));
    anim->ActivateClip(clip);
    // Without looping the clip comes to its end and stops, which is what lets a later update pick
    // again. The same clip may be picked twice in a row.
    anim->m_Loop = false;
    anim->m_Playing = true;
}

void cKORTableIconButton::ChangeState(int state)
{
    // Tested before the base call, while m_State still holds the state being left. Entering
    // eState_InOut from another state does not start the fader here.
    if (state == eState_InOut && m_State == eState_Delay) {
        if (cGameGUIQVAnim* fader = m_LogoFader.IsValid() ? m_LogoFader.AsAnim() : nullptr)
            fader->m_Playing = true;
    }
    cButtonSetButton::ChangeState(state);
}
