/*
 * Spreads up to four table offers over seven fixed panels and routes their buttons.
 * StartActivation, and a catalogue change while the popup is up, run Refresh, which hides the
 * panels, filters the instance's ids into records and shows what is left on the places
 * MultiOfferPlaces picks. Button ids encode the panel index, so OnComponentEvent gets the table
 * from the panel itself. OnInitialize must come before the first Refresh, because Show and Hide
 * call the buttons it creates.
 */
#include "TOV_GUI/Screens/ZIR2/Offers/MultiPushNotifUpsellScreen.h"

#include <string>

#include "base/format.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"
#include "TOV_GUI/Screens/ZIR2/Offers/OfferPopupSupport.h"
#include "shell_utils.h"
#include "table_info_holder.h"

namespace {

// "Root.Panel.<name><suffix>".
Qv::EmbeddedString<128> PanelPath(const Qv::PureString& name, const char* suffix)
{
    // For example, "Offer3" with ".Panel.Icon" gives "Root.Panel.Offer3.Panel.Icon".
    Qv::EmbeddedString<128> path;
    path.format("Root.Panel.%n%n", name, Qv::PureString(suffix));
    return path;
}

bool Offered(int table)
{
    // The pointer is tested before it is used, so an id without a catalogue entry counts as not
    // offered.
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(table);
    return entry.get() && !entry->IsStartable();
}

} // namespace

int MultiOfferPlaces(int n, bool portrait, int places[4])
{
    // Row n - 1 serves n offers and only its first n entries count; the language fills the rest
    // with 0, which would wrongly name the first panel. Two offers take panels 2 and 4 in
    // landscape but 1 and 5 in portrait.
    static const int landscape[4][4] = {{3}, {2, 4}, {0, 3, 6}, {0, 2, 4, 6}};
    static const int upright[4][4] = {{3}, {1, 5}, {0, 2, 5}, {0, 2, 4, 6}};
    // Nothing is written to places in this case, so the caller must check for 0 before reading it.
    if (n < 1 || n > 4)
        return 0;
    for (int j = 0; j < n; ++j)
        places[j] = (portrait ? upright : landscape)[n - 1][j];
    return n;
}

// ---------------------------------------------------------------------------
// One panel

void cMultiPushNotifPanel::OnInitialize(const Qv::PureString& name, int index, GUI::cGUIScreen* screen,
                                        GUI::cGUIComponentGroup* group)
{
    m_Screen = screen;
    m_Group = group;
    // The panel keeps plain pointers to its buttons and never deletes them. Panel 2 gets Buy id 2
    // and trailer id 10; the base 8 lies above the highest panel index 6, so the two id ranges
    // cannot meet.
    m_BuyButton = new cButtonSetButton(group, screen->GetMovie(), PanelPath(name, ".Panel.Buttons.Buy").view(), index,
                                       0.0f);
    m_TrailerButton =
        new cButtonSetButton(group, screen->GetMovie(), PanelPath(name, ".Panel.Buttons.Trailer").view(),
                             cMultiPushNotifUpsellScreen::TrailerIdBase + index, 0.0f);
}

void cMultiPushNotifPanel::SetupNodes(const Qv::PureString& name)
{
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screen->GetMovie();
    m_Panel.Set(movie, PanelPath(name, ".Panel").view());
    m_PanelArea.Set(movie, PanelPath(name, ".Panel.Area").view());
    m_BuyArea.Set(movie, PanelPath(name, ".Panel.Buttons.Buy.Area").view());
    m_TrailerArea.Set(movie, PanelPath(name, ".Panel.Buttons.Trailer.Area").view());
    m_Icon.Set(movie, PanelPath(name, ".Panel.Icon").view());
    m_TrailerIcon.Set(movie, PanelPath(name, ".Panel.Buttons.Trailer.Icon").view());
    // A missing plane is only logged: SetPlaneTexture skips an invalid node, so the offer still
    // works without its picture.
    if (!m_Icon.IsValid() || !m_TrailerIcon.IsValid())
        GUI::log_gui.log_(Qv::LogWarning, "the multi-table offer's panel %n lacks its picture planes", name);
}

void cMultiPushNotifPanel::Show(int table, cGUIQVTexture* picture, cGUIQVTexture* trailer)
{
    // The table is set before the buttons become active, since a press reads it back through
    // GetTable. Both pictures are set on each call, null included, so a reused panel does not keep
    // the picture of an earlier offer.
    m_TableContextID = table;
    OfferPopup::SetPlaneTexture(m_Icon, picture);
    OfferPopup::SetPlaneTexture(m_TrailerIcon, trailer);
    m_Shown = true;
    if (m_Panel.IsValid())
        m_Panel.Show();
    m_BuyButton->Activate();
    m_TrailerButton->Activate();
}

void cMultiPushNotifPanel::Hide()
{
    // The table id keeps its old value; m_Shown alone takes the panel out of the touch test.
    m_Shown = false;
    if (m_Panel.IsValid())
        m_Panel.Hide();
    m_BuyButton->Deactivated();
    m_TrailerButton->Deactivated();
}

bool cMultiPushNotifPanel::OnTouchEvent(const GUI::sTouchEventData& event) const
{
    // m_Shown is tested first so that a hidden panel never counts as inside, whatever its nodes
    // would report.
    return m_Shown && (OfferPopup::Hits(m_PanelArea, event) || OfferPopup::Hits(m_BuyArea, event) ||
                       OfferPopup::Hits(m_TrailerArea, event));
}

// ---------------------------------------------------------------------------
// The popup

RTI_DEFINE_CLASS(cMultiPushNotifUpsellScreen)

void cMultiPushNotifUpsellScreen::InitClass(cClassRTIBase* rti, cMultiPushNotifUpsellScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cMultiPushNotifUpsellScreen::cMultiPushNotifUpsellScreen() = default;

// The delegate is bound to this object, so it is dropped here too in case the screen goes without
// Deactivated having run.
cMultiPushNotifUpsellScreen::~cMultiPushNotifUpsellScreen() { m_TablesChanged.Unregister(); }

namespace {
Qv::EmbeddedString<16> OfferName(int index)
{
    // Indices start at 0 but node names at 1: index 0 is "Offer1", index 6 is "Offer7".
    Qv::EmbeddedString<16> name;
    name.format("Offer%n", Qv::fs32(index + 1));
    return name;
}
} // namespace

void cMultiPushNotifUpsellScreen::OnInitialize(Qv::LoadRepository&)
{
    for (int i = 0; i < PanelCount; ++i)
        m_Panels[i].OnInitialize(OfferName(i).view(), i, m_Screen, m_ComponentGroup);
    m_Screen->AutoRegisterTouchableComponents(true);
}

void cMultiPushNotifUpsellScreen::SetupNodes()
{
    cPopupScreenBase::SetupNodes();
    m_Panel.Set(m_Screen->GetMovie(), Qv::PureString("Root.Panel"));
    for (int i = 0; i < PanelCount; ++i)
        m_Panels[i].SetupNodes(OfferName(i).view());
}

void cMultiPushNotifUpsellScreen::Activate(int flags)
{
    cPopupScreenBase::Activate(flags);
    // Registration lasts until Deactivated, which is longer than layout is allowed;
    // OnTableInfoChanged narrows it down by the screen's state.
    m_TablesChanged.Register(gTableInfoHolder.tablesChanged,
                             Qv::Delegate<void()>::create<&cMultiPushNotifUpsellScreen::OnTableInfoChanged>(this));
}

void cMultiPushNotifUpsellScreen::Deactivated()
{
    cPopupScreenBase::Deactivated();
    m_TablesChanged.Unregister();
}

void cMultiPushNotifUpsellScreen::StartActivation()
{
    cPopupScreenBase::StartActivation();
    // Refresh may call Close(0) at once when no offer is left, so it runs after the base has begun
    // its activation.
    Refresh();
}

bool cMultiPushNotifUpsellScreen::OnActivate(float dt) { return cPopupScreenBase::OnActivate(dt); }

bool cMultiPushNotifUpsellScreen::OnDeactivate(float dt)
{
    // The base stands first so that it gets its time step on every call; with the operands
    // swapped, && would skip it while the components are still processing.
    return cPopupScreenBase::OnDeactivate(dt) && !m_ComponentGroup->IsProcessing();
}

void cMultiPushNotifUpsellScreen::OnTableInfoChanged()
{
    // Only while the popup is up; once it leaves, nothing is laid out.
    const Qv::u8 state = m_Screen ? m_Screen->GetState() : Qv::u8(GUI::cGUIScreen::StateInactive);
    if (state == GUI::cGUIScreen::StateActivating || state == GUI::cGUIScreen::StateActive)
        Refresh();
}

void cMultiPushNotifUpsellScreen::Refresh()
{
    // The cast gives null when no instance or one of another type is shown; n then stays 0 and the
    // popup closes.
    m_Instance = dynamic_cast<cMultiPushNotifUpsellMsgBoxInstance*>(OfferPopup::ShownInstance(m_Collection));
    // All panels are cleared because a new count moves the offers: going from three to two in
    // landscape changes places 0, 3, 6 to 2, 4.
    for (cMultiPushNotifPanel& panel : m_Panels)
        panel.Hide();
    // The instance holds at most MaxOffers ids, so n cannot run past this array. Survivors are
    // packed in order: valid ids in places 0 and 2 become offers 0 and 1.
    OfferPopup::sOfferRecord offers[cMultiPushNotifUpsellMsgBoxInstance::MaxOffers];
    int n = 0;
    if (m_Instance)
        for (const Qv::String& id : m_Instance->m_NotificationIDs) {
            if (id.length() == 0)
                continue;
            const OfferPopup::sOfferRecord record = OfferPopup::NotificationRecord(id);
            if (record.found && Offered(record.table))
                offers[n++] = record;
        }
    int places[4];
    // An odd orientation value means portrait.
    const int count = MultiOfferPlaces(n, (GetOrientation() & 1) != 0, places);
    if (count == 0) {
        Close(0);
        return;
    }
    // With three offers in portrait, offers 0, 1 and 2 go to panels 0, 2 and 5, the nodes
    // "Offer1", "Offer3" and "Offer6".
    for (int j = 0; j < count; ++j)
        m_Panels[places[j]].Show(offers[j].table, offers[j].picture, offers[j].trailer);
}

bool cMultiPushNotifUpsellScreen::OnTouchEvent(GUI::sTouchEventData& event)
{
    // Unlike CloseOnTouchOutside, this handler consumes the touch that ends on a shown panel and
    // returns false for the one that closes the popup.
    if (event.m_Type != GUI::sTouchEventData::End)
        return false;
    for (const cMultiPushNotifPanel& panel : m_Panels)
        if (panel.OnTouchEvent(event))
            return true;
    Close(0);
    return false;
}

void cMultiPushNotifUpsellScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    if (id >= 0 && id < PanelCount) {
        const int table = m_Panels[id].GetTable();
        // The entry is looked up again at the press, as the table may have become startable or
        // left the catalogue since the layout.
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(table);
        if (entry.get() && !entry->IsStartable() && !entry->IsBaseTable())
            cBuyTableProcess::Create(table, false, false, false);
        return;
    }
    // Ids 8 to 14 map back to panels 0 to 6; id 7 belongs to neither range and does nothing.
    if (id >= TrailerIdBase && id < TrailerIdBase + PanelCount)
        watchTrailer(m_Panels[id - TrailerIdBase].GetTable());
}
