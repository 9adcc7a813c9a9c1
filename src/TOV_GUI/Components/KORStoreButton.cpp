/*
 * Extends the button-set button with the store's text and icon nodes and a logo fader that runs
 * beside the entry and exit clips. Each override calls the base version first and then handles
 * what the store adds. OnActivate and OnDeactivate leave the fader standing on its clip, and
 * Update sets it playing once the base leaves its delay state. The setters write straight to the
 * nodes that SetupNodes has bound.
 */
#include "TOV_GUI/Components/KORStoreButton.h"

#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/GUIHelpers.h"

RTI_DEFINE_CLASS(cKORStoreButton)

void cKORStoreButton::InitClass(cClassRTIBase* rti, cKORStoreButton* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

namespace {

using TOVGUIHelpers::FindClip;

void FitText(cGUIQVMovieNodeOwner& node, const Qv::Ucs2& text)
{
    if (node.IsValid())
        node.SetScaleText(text, -1.0f, 12.0f);
}

} // namespace

cKORStoreButton::cKORStoreButton() { m_ActivationDelay = StoreDelay; }

cKORStoreButton::cKORStoreButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                 const Qv::PureString& path, int id, float delay)
    : cButtonSetButton(group, movie, path, id, delay)
{
}

cKORStoreButton::~cKORStoreButton() = default;

void cKORStoreButton::SetupNodes()
{
    cButtonSetButton::SetupNodes();
    BindChild(m_AnimFlash, "AnimFlash");
    BindChild(m_Price, "Price");
    BindChild(m_Header, "Header");
    BindChild(m_Desc, "Desc");
    BindChild(m_Collected, "CollectedIcon");
    BindChild(m_BestDeal, "BestDeal");
    // A node of another type under one of these names is dropped, so the validity check in FitText
    // is enough to know that the node takes text.
    for (cGUIQVMovieNodeOwner* text : {&m_Price, &m_Header, &m_Desc}) {
        if (text->IsValid() && text->GetNode()->GetType() != eGUIMovieNode_Text)
            text->Invalidate();
    }
}

void cKORStoreButton::PoseFader(const char* clip)
{
    cGameGUIQVAnim* fader = m_LogoFader.AsAnim();
    const int index = FindClip(fader, clip);
    if (index < 0)
        return;
    // Playing is cleared after the clip is activated, so the fader rests on it until Update starts
    // it.
    fader->ActivateClip(index);
    fader->m_Playing = false;
}

// The button-set button's entry and exit, with the fader standing at the
// start of its clip until the entry or exit clip starts.
void cKORStoreButton::OnActivate()
{
    cButtonSetButton::OnActivate();
    PoseFader("off");
}

void cKORStoreButton::OnDeactivate()
{
    cButtonSetButton::OnDeactivate();
    PoseFader("on");
}

void cKORStoreButton::Update(float dt)
{
    // Read before the base update, which can change the state: comparing the two values catches
    // the one update in which the delay ends.
    const bool waiting = m_State == eState_Delay;
    cButtonSetButton::Update(dt);
    cGameGUIQVAnim* fader = m_LogoFader.AsAnim();
    if (!fader)
        return;
    // The fader's clip starts with the entry or exit clip.
    if (waiting && m_State == eState_InOut && fader->m_Clip >= 0)
        fader->m_Playing = true;
    // Set after the base update, so a fader that outlasts the entry clip still marks the selected
    // button as processing.
    if (fader->m_Playing && m_State == eState_Selected)
        m_Flags |= FlagProcessing;
}

void cKORStoreButton::SetHeaderText(const Qv::Ucs2& text) { FitText(m_Header, text); }

void cKORStoreButton::SetDescText(const Qv::Ucs2& text) { FitText(m_Desc, text); }

void cKORStoreButton::SetPriceText(const Qv::Ucs2& text) { FitText(m_Price, text); }

void cKORStoreButton::SetCollectedIcon(bool shown) { m_Collected.SetShown(shown); }

void cKORStoreButton::SetBestDealVisible(bool shown) { m_BestDeal.SetShown(shown); }
