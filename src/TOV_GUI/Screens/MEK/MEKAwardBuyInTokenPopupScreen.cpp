/*
 * Tells the player how many tokens an award brings and closes with 0 when they are collected.
 * StartActivation takes the message box instance, derives the text keys, count and icon from it,
 * and passes them to Show, which fills the movie nodes and keeps what it displayed for the
 * getters. The Collect button and a permitted Back both end in Collect, so they give the same
 * answer.
 */
#include "TOV_GUI/Screens/MEK/MEKAwardBuyInTokenPopupScreen.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"
#include "base/format.h"
#include "base/log.h"

using namespace MEKBoosterPopups;
using TOVGUIHelpers::TableText;

namespace {
// Every award the program makes from its start shows on the popup.
const bool kAwardPopupInstalled = [] {
    // The constant exists for its initializer: the popup is installed during static
    // initialization, before other code needs it.
    cMEKAwardBuyInTokenMBoxInstance::InstallPopup(true);
    return true;
}();
} // namespace

// ---------------------------------------------------------------------------
// cMEKTokenPopupScreenBase

RTI_DEFINE_CLASS(cMEKTokenPopupScreenBase)
void cMEKTokenPopupScreenBase::InitClass(cClassRTIBase* rti, cMEKTokenPopupScreenBase* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cMEKTokenPopupScreenBase::~cMEKTokenPopupScreenBase()
{
    // The picture was put on the movie's node by ShowIcon, so it is taken off again here. Both
    // tests are needed, as the node may be missing or not be a plane.
    if (m_BoosterIcon.IsValid() && m_BoosterIcon.AsPlane())
        m_BoosterIcon.AsPlane()->SetTexture(nullptr);
}

void cMEKTokenPopupScreenBase::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    // The id given here is the one OnComponentEvent compares, so the two must stay in step.
    m_CollectButton = new cMEKPopupScreenButton(m_ComponentGroup, m_Screen->GetMovie(),
                                                Qv::PureString("Root.Window.Collect"), IdCollect, true);
    m_Screen->AutoRegisterTouchableComponents(true);
    if (m_NavigationLayout) {
        // Collect is made both the default and the current focus, so the popup opens with its only
        // button ready to confirm.
        m_NavigationLayout->SetDefaultNode(m_CollectButton->GetAutoNavNode());
        m_NavigationLayout->SetFocused(m_CollectButton->GetAutoNavNode());
    }
}

void cMEKTokenPopupScreenBase::SetupNodes()
{
    const sNodeBinding nodes[] = {
        {&m_Title, "Root.Window.Title"},
        {&m_Desc, "Root.Window.Desc"},
        {&m_BoosterNum, "Root.Window.Booster.Num"},
        {&m_BoosterIcon, "Root.Window.Booster.Icon"},
        {&m_TimeBackground, "Root.Window.Booster.TimeBackground"},
    };
    // The count is computed from the table, so a new node needs only its own row there.
    BindNodes(m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>(), nodes,
              int(sizeof(nodes) / sizeof(nodes[0])));
    cPopupScreenBase::SetupNodes();
}

void cMEKTokenPopupScreenBase::TakeShown()
{
    // Must run before StartActivation reads m_Shown. The counted reference is held until Collect
    // releases it.
    m_Shown = ShownInstance(m_Collection);
    if (m_TimeBackground.IsValid())
        m_TimeBackground.Hide();
}

void cMEKTokenPopupScreenBase::Show(const Qv::PureString& titleKey, const Qv::PureString& descKey,
                                    const Qv::PureUcs2& descText, int count, const Qv::PureString& iconCode)
{
    m_TitleKey = titleKey;
    m_TitleText = Qv::Ucs2(TableText(titleKey));
    SetFitted(m_Title, m_TitleText);
    m_DescKey = descKey;
    m_DescText = Qv::Ucs2(descText);
    SetFitted(m_Desc, m_DescText);
    Qv::EmbeddedUcs2<64> num;
    // The pattern comes from the text table, so the way a multiplier is written follows the
    // language.
    num.format(TableText(Qv::PureString("PIECE_MULTIPLIER")), Qv::fs32(count));
    m_NumText = Qv::Ucs2(num.view());
    SetFitted(m_BoosterNum, m_NumText);
    m_IconName = IconName(iconCode);
    ShowIcon(m_BoosterIcon, iconCode);
}

void cMEKTokenPopupScreenBase::Collect()
{
    // The reference is dropped first, so GetShown already returns null while Close runs.
    m_Shown = nullptr;
    Close(0);
}

void cMEKTokenPopupScreenBase::OnComponentEvent(int event, int id)
{
    if (event == 0 && id == IdCollect)
        Collect();
}

void cMEKTokenPopupScreenBase::OnDefaultBack()
{
    // The award waits for 0: a Back that ended the popup without it would
    // keep the award waiting for ever.
    if (m_BackEnabled)
        Collect();
}

// ---------------------------------------------------------------------------
// cMEKAwardBuyInTokenPopupScreen

RTI_DEFINE_CLASS(cMEKAwardBuyInTokenPopupScreen)
void cMEKAwardBuyInTokenPopupScreen::InitClass(cClassRTIBase* rti, cMEKAwardBuyInTokenPopupScreen* p)
{
    rti->AddParent<cMEKTokenPopupScreenBase>(p);
}

void cMEKAwardBuyInTokenPopupScreen::StartActivation()
{
    TakeShown();
    // An instance of another type gives null. The popup then still opens, with the default token
    // code and a count of 0, and Collect can still close it.
    const auto* award = dynamic_cast<const cMEKAwardBuyInTokenMBoxInstance*>(m_Shown.Get());
    if (!award)
        GUI::log_gui.log_(Qv::LogWarning, "token award popup shown without its award instance");
    m_DeepLinkReward = award && award->IsDeepLinkReward();
    const Qv::PureString code = award ? award->GetCode() : Qv::PureString(TokenCode);
    const int count = award ? award->GetAmount() : 0;

    const Qv::EmbeddedString<64> upper = UpperCode(code);
    // The buffer has room for the longest key: up to 64 characters of code plus the 12 of the
    // suffix make 76. The code buyin, for example, leads to BUYIN_NORMAL_DESC.
    Qv::EmbeddedString<96> descKey;
    if (m_DeepLinkReward)
        descKey.set(Qv::PureString("REWARD_RESURRECTION_TOKENS"));
    else
        descKey.format(Qv::PureString("%n_NORMAL_DESC"), upper.view());
    Qv::EmbeddedUcs2<256> desc;
    // Both description texts receive the booster's effect first and the token count second, so a
    // new text must use that order.
    desc.format(TableText(descKey.view()), Qv::fs32(Services().BoosterEffect(code)), Qv::fs32(count));
    Show(Qv::PureString(m_DeepLinkReward ? "GIFT_BUYIN_TITLE" : "BEAT_OWN_RECORD_REWARD_DESC"), descKey.view(),
         desc.view(), count, code);
    // The base activation comes last, when the texts and the icon are already in place.
    cPopupScreenBase::StartActivation();
}
