/*
 * Puts a table's name, its description and a row of booster tiles on a popup and turns the two
 * button taps into answers. OnInitialize builds the components once from the movie and collects
 * the tiles into a row the popup owns; SetupNodes binds the three text nodes. On each opening
 * StartActivation fetches the instance from the popup layer, resolves its table context id and
 * fills the texts. The boosters-changed handler lives from StartActivation to Deactivated, and the
 * destructor drops it as well.
 */
#include "TOV_GUI/Screens/MEK/MEKPrepSinglePlayPopupScreen.h"

#include <string>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUIScreen.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/MEK/MEKBoosterComponent.h"
#include "table_info_holder.h"

cMEKPrepareSinglePlayMBoxInstance::cMEKPrepareSinglePlayMBoxInstance(int tableContextId)
    : cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString(ScreenName)), ActivationValue),
      m_TableContextId(tableContextId)
{
}

RTI_DEFINE_CLASS(cMEKPrepSinglePlayPopupScreen)
void cMEKPrepSinglePlayPopupScreen::InitClass(cClassRTIBase* rti, cMEKPrepSinglePlayPopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
    rti->AddProperty(RTIArrayProperty("Boosters", &p->m_BoosterNodes));
}

cMEKPrepSinglePlayPopupScreen::cMEKPrepSinglePlayPopupScreen() = default;

// The handler delegate carries this popup's address, so it is unregistered here too, in case the
// popup goes away without Deactivated. The row was made by MakeOwnedRow and is the popup's to
// destroy; it is still null when OnInitialize returned early.
cMEKPrepSinglePlayPopupScreen::~cMEKPrepSinglePlayPopupScreen()
{
    m_BoostersHandler.Unregister();
    GUI::cGUILayoutLinear::DestroyOwnedRow(m_Layout);
}

void cMEKPrepSinglePlayPopupScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    // Tile ids follow the list order from 16, so the third node gets 18 and no tile collides with
    // ids 0 to 2 of the popup's own components.
    for (Qv::s32 i = 0; i < m_BoosterNodes.getCount(); ++i) {
        // The path as a terminated text.
        const std::string path(m_BoosterNodes[i].chars(), size_t(m_BoosterNodes[i].length()));
        InfoPaneParts::CreateComponent(&cMEKBoosterComponent::s_ClassRTI, *m_ComponentGroup, movie, path.c_str(),
                                       FirstBoosterId + i);
    }

    m_Play = new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Play"), IdPlay, true);
    new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Back"), IdBack, true);
    // One row across the area, the tiles side by side.
    m_Layout = GUI::cGUILayoutLinear::MakeOwnedRow(GUI::cGUILayoutLinear::eAlign_Centre, 0);
    m_BoosterArea = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString("Root.Window.BoosterArea"),
                                                IdBoosterArea, m_Layout);
    // The row is filled by type from the group, not from the node list, so its order is the
    // group's component order.
    for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i) {
        GUI::cGUIComponent* component = m_ComponentGroup->GetComponentByIndex(i);
        cObjectPtr object(component, component->GetClass());
        if (auto* tile = object.Cast<cMEKBoosterComponent>())
            m_Layout->AddObject(&tile->GetLayoutObject());
    }
    m_Screen->AutoRegisterTouchableComponents(true);
    if (m_NavigationLayout) {
        m_NavigationLayout->SetDefaultNode(m_Play->GetAutoNavNode());
        m_NavigationLayout->SetFocused(m_Play->GetAutoNavNode());
    }
}

void cMEKPrepSinglePlayPopupScreen::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    cGUIQVMovieNodeOwner* const owners[] = {&m_Title, &m_Text, &m_BoostersLabel};
    const char* const names[] = {"Title", "Text", "BoostersLabel"};
    // Bindings to an earlier movie are dropped before the new ones are looked up.
    for (cGUIQVMovieNodeOwner* owner : owners)
        owner->Invalidate();
    InfoPaneParts::BindBelow(movie, Qv::PureString("Root.Window.TextBox"), owners, names, 3);
    cPopupScreenBase::SetupNodes();
}

namespace MEKPrepSinglePlay {

void Fitted(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text)
{
    if (node.IsValid() && node.AsTextNode())
        node.SetScaleText(text, -1.0f, cMEKPrepSinglePlayPopupScreen::MinimumFontSize);
}

} // namespace MEKPrepSinglePlay

void cMEKPrepSinglePlayPopupScreen::StartActivation()
{
    // Either cast may give null; the table id is then -1. Where the lookup finds no table, name
    // and description become empty, so nothing from the previous opening stays in them.
    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(m_Collection);
    m_Instance = dynamic_cast<cMEKPrepareSinglePlayMBoxInstance*>(layer ? layer->GetShownInstance() : nullptr);
    m_TableId = m_Instance ? m_Instance->m_TableContextId : -1;
    const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    m_TitleText = table ? table->GetName() : Qv::Ucs2();
    m_DescText = table ? table->GetDescription() : Qv::Ucs2();
    m_LabelText = Qv::Ucs2(TOVGUIHelpers::TableText(Qv::PureString("SELECT_BOOSTERS")));
    MEKPrepSinglePlay::Fitted(m_Title, m_TitleText);
    MEKPrepSinglePlay::Fitted(m_Text, m_DescText);
    MEKPrepSinglePlay::Fitted(m_BoostersLabel, m_LabelText);
    m_BoostersHandler.Register(cMEKBoosterHandler::Get()->m_BoostersChangedEvent,
                               Qv::Delegate<void()>::create<&cMEKPrepSinglePlayPopupScreen::OnBoostersChanged>(this));
    cPopupScreenBase::StartActivation();
}

void cMEKPrepSinglePlayPopupScreen::Deactivated()
{
    cPopupScreenBase::Deactivated();
    m_BoostersHandler.Unregister();
}

void cMEKPrepSinglePlayPopupScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    // Tile ids, from 16 on, match neither branch: a tap on a tile leaves the popup open.
    if (id == IdPlay)
        Close(0);
    else if (id == IdBack)
        Close(6);
}
