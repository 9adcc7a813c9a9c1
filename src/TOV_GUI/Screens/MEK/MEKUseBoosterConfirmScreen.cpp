/*
 * Asks the player whether to use one booster and hands the answer back through the popup instance
 * that opened it. Starting the activation takes that instance, reads its booster index and turns
 * the booster's code into texts and an icon. A button press writes the answer into the instance,
 * and closing then lets go of it. A null instance therefore means that presses are ignored.
 */
#include "TOV_GUI/Screens/MEK/MEKUseBoosterConfirmScreen.h"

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

cMEKUseBoosterMBoxInstance::cMEKUseBoosterMBoxInstance(int boosterIndex)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue),
      m_BoosterIndex(boosterIndex)
{
    m_Priority = BoxPriority;
}

RTI_DEFINE_CLASS(cMEKUseBoosterConfirmScreen)
void cMEKUseBoosterConfirmScreen::InitClass(cClassRTIBase* rti, cMEKUseBoosterConfirmScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cMEKUseBoosterConfirmScreen::~cMEKUseBoosterConfirmScreen()
{
    if (m_BoosterIcon.IsValid() && m_BoosterIcon.AsPlane())
        m_BoosterIcon.AsPlane()->SetTexture(nullptr);
}

void cMEKUseBoosterConfirmScreen::OnInitialize(Qv::LoadRepository&)
{
    m_BoosterIndex = -1;
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    // Only Use is kept in a member, because the default node and the first focus below both need
    // its navigation node.
    m_UseButton = new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Use"), IdUse, true);
    new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Back"), IdBack, true);
    m_Screen->AutoRegisterTouchableComponents(true);
    if (m_NavigationLayout) {
        m_NavigationLayout->SetDefaultNode(m_UseButton->GetAutoNavNode());
        m_NavigationLayout->SetFocused(m_UseButton->GetAutoNavNode());
    }
}

void cMEKUseBoosterConfirmScreen::SetupNodes()
{
    const sNodeBinding nodes[] = {
        {&m_Title, "Root.Window.Title"},
        {&m_Desc, "Root.Window.Desc"},
        {&m_BoosterNum, "Root.Window.Booster.Num"},
        {&m_BoosterIcon, "Root.Window.Booster.Icon"},
        {&m_TimeBackground, "Root.Window.Booster.TimeBackground"},
    };
    BindNodes(m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>(), nodes,
              int(sizeof(nodes) / sizeof(nodes[0])));
    cPopupScreenBase::SetupNodes();
}

void cMEKUseBoosterConfirmScreen::StartActivation()
{
    // An instance of another kind casts to null. The index then becomes -1, and OnComponentEvent
    // ignores both buttons.
    m_Instance = dynamic_cast<cMEKUseBoosterMBoxInstance*>(ShownInstance(m_Collection));
    if (!m_Instance)
        GUI::log_gui.log_(Qv::LogWarning, "booster use popup shown without its booster instance");
    m_BoosterIndex = m_Instance ? m_Instance->m_BoosterIndex : -1;
    if (m_TimeBackground.IsValid())
        m_TimeBackground.Hide();

    const Qv::String code = Services().BoosterCode(m_BoosterIndex);
    // Without a code no text key can be built, so the popup closes before the base class starts
    // its activation. The instance's answer fields stay untouched.
    if (code.isEmpty()) {
        Release(6);
        return;
    }
    const Qv::EmbeddedString<64> upper = UpperCode(code);
    // An upper-case code ABC gives the keys ABC_NORMAL_NAME and ABC_NORMAL_DESC.
    m_NameKey = Key("%n_%n_NAME", upper.view(), Qv::PureString("NORMAL")).view();
    m_DescKey = Key("%n_%n_DESC", upper.view(), Qv::PureString("NORMAL")).view();
    m_TitleText = Qv::Ucs2(TableText(m_NameKey));
    SetFitted(m_Title, m_TitleText);

    Qv::EmbeddedUcs2<256> desc;
    // The translated description is itself the format string and takes the booster's effect as its
    // number.
    desc.format(TableText(m_DescKey), Qv::fs32(Services().BoosterEffect(code)));
    m_DescText = Qv::Ucs2(desc.view());
    SetFitted(m_Desc, m_DescText);

    Qv::EmbeddedUcs2<64> num;
    const int packSize = Services().DefaultPack(m_BoosterIndex).m_PackSize;
    num.format(TableText(Qv::PureString("PIECE_MULTIPLIER")), Qv::fs32(packSize));
    m_NumText = Qv::Ucs2(num.view());
    SetFitted(m_BoosterNum, m_NumText);

    m_IconName = IconName(code);
    ShowIcon(m_BoosterIcon, code);
    cPopupScreenBase::StartActivation();
}

void cMEKUseBoosterConfirmScreen::OnComponentEvent(int event, int id)
{
    if (event != 0 || !m_Instance)
        return;
    if (id == IdUse) {
        // The answer must be written before Release, which clears m_Instance. After that a second
        // press finds null and cannot change it.
        m_Instance->m_Answered = 1;
        m_Instance->m_Use = 1;
        Release(0);
    } else if (id == IdBack) {
        m_Instance->m_Answered = 1;
        m_Instance->m_Use = 0;
        // With back disabled the popup stays open and keeps its instance, so a later press of Use
        // still overwrites this answer.
        OnDefaultBack();
    }
}

// When called other than through the Back button, this closes without marking the instance as
// answered.
void cMEKUseBoosterConfirmScreen::OnDefaultBack()
{
    if (m_BackEnabled)
        Release(6);
}

void cMEKUseBoosterConfirmScreen::Release(int result)
{
    m_Instance = nullptr;
    Close(result);
}

void cMEKUseBoosterConfirmScreen::Deactivated()
{
    // A deactivation with exactly ReshowFlags keeps the index for the popup's return; other flags
    // forget the booster.
    if (m_DeactivateFlags != ReshowFlags)
        m_BoosterIndex = -1;
    cPopupScreenBase::Deactivated();
}
