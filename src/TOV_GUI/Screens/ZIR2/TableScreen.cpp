/*
 * Keeps the menu on screen in step with one table's catalogue entry. Activate picks the table or
 * its active skin and stores the id, StartActivation lays out the first menu and then listens to
 * the catalogue, and OnTIHDataStampEvent lays out again when CheckTableState finds a difference.
 * CheckTableState compares against the stored state and OnTableStateChanged shows the result; both
 * are virtual. The plain screen stores a menu index, while the scripted one stores an sTableState
 * record and stays on menu 0, whose options read that record. The catalogue handler has to be
 * unregistered before the screen goes away.
 */
#include "TOV_GUI/Screens/ZIR2/TableScreen.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/QPSkillzGameProcess.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Screens/StartGameProcess.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "base/log.h"
#include "string_table.h"
#include "table_info_holder.h"

namespace {

// The entry of a table, its active skin's for a table with skins.
cTableInfoBase* EntryOrActiveSkin(int tableId, bool* skinned)
{
    // The result is a bare pointer and this shared pointer ends with the function, so use the
    // result at once and do not store it.
    Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    // Written ahead of the null check, so that a caller gets false for a missing table too.
    if (skinned)
        *skinned = false;
    if (!entry)
        return nullptr;
    if (!entry->skins.isEmpty()) {
        if (skinned)
            *skinned = true;
        // A table that has skins but no active one falls through to its own entry, with skinned
        // still true.
        if (Qv::SharedPointer<cTableInfoBase> skin = entry->GetActiveSkin())
            return skin.get();
    }
    return entry.get();
}

} // namespace

// ---------------------------------------------------------------------------
// cTableScreen

RTI_DEFINE_CLASS(cTableScreen)
void cTableScreen::InitClass(cClassRTIBase* rti, cTableScreen* p)
{
    rti->AddParent<cMenuScreen>(p);
    // Scripts reach the functions by these strings, so a string has to change together with the
    // scripts that use it, whatever the C++ name is.
    rti->AddProperty(RTIFunctionProperty<&cTableScreen::IsSkinnedTable>("IsSkinnedTable", p));
    rti->AddProperty(RTIFunctionProperty<&cTableScreen::IsFreeTable>("IsFreeTable", p));
    rti->AddProperty(RTIFunctionProperty<&cTableScreen::GetSkinSelectorCaption>("GetSkinSelectorCaption", p));
    rti->AddProperty(RTIFunctionProperty<&cTableScreen::NavToSkinSelection>("NavToSkinSelection", p));
}

GUI_MENU_INTERFACE_DEFINE(cTableScreen)

RTI_DEFINE_CLASS(cTableScreenMenuInterface)
void cTableScreenMenuInterface::InitClass(cClassRTIBase* rti, cTableScreenMenuInterface* p)
{
    rti->AddParent<tGUIMenuInterface<cTableScreen>>(p);
}

cTableScreen::~cTableScreen() { m_CatalogueHandler.Unregister(); }

cGUIMenuInterface* cTableScreen::CreateMenuInterface() { return new cTableScreenMenuInterface(this); }

// -1 stands both for a null entry and for a state outside 3 to 6, so a caller cannot tell the two
// apart.
int cTableScreen::TableStateOf(const cTableInfoBase* entry)
{
    if (!entry)
        return -1;
    switch (entry->state) {
    case 3:
        return entry->IsRealGroup() ? 5 : 4;
    case 4:
        return entry->IsRealGroup() ? 3 : 2;
    case 5:
        return 6;
    case 6:
        return entry->IsUpdateAvailable() ? 1 : 0;
    default:
        return -1;
    }
}

// No skin is looked up here, because Activate has already put the active skin's id into m_TableId.
// A skin chosen later is picked up by the next Activate.
cTableInfoBase* cTableScreen::ShownEntry() const
{
    Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    return entry.get();
}

void cTableScreen::Activate(int param)
{
    cMenuScreen::Activate(param);
    m_Activating = false;
    m_TableId = gActiveTableID;
    // Reset before the lookup, so that a table the catalogue lacks does not keep the previous
    // table's answers.
    m_Skinned = false;
    m_Free = false;
    Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    if (!entry)
        return;
    cTableInfoBase* examined = entry.get();
    if (!entry->skins.isEmpty()) {
        m_Skinned = true;
        // Built from the short name of the table itself, not of its skin: ABC gives
        // ABC_SELECT_SKIN. GetSkinSelectorCaption looks this key up.
        m_SkinSelectKey.format(Qv::PureString("%n_SELECT_SKIN"), Qv::PureString(entry->GetShortName()));
        if (Qv::SharedPointer<cTableInfoBase> skin = entry->GetActiveSkin()) {
            // The skin's id replaces the table's, so later state checks read the skin's entry. The
            // free flag below is taken from the skin as well.
            m_TableId = skin->contextId;
            examined = skin.get();
        }
    }
    m_Free = examined->IsFreeTable();
}

// The result of CheckTableState is not used: a start has to lay out a menu even when the state
// equals the stored one. m_Activating is true just around OnTableStateChanged, which sends
// ShowMenu straight to the menu host.
void cTableScreen::StartActivation()
{
    PrepareActivation();
    m_TableState = -1;
    CheckTableState();
    m_Activating = true;
    OnTableStateChanged();
    m_Activating = false;
    // Registered once the first menu stands. Deactivate, Deactivated and the destructor all
    // unregister, so Unregister runs more than once in a normal close.
    m_CatalogueHandler.Register(gTableInfoHolder.tablesChanged,
                                Qv::Delegate<void()>::create<&cTableScreen::OnTIHDataStampEvent>(this));
    ClearFocus();
}

void cTableScreen::Deactivate(int param)
{
    gGroupSelected = false;
    m_CatalogueHandler.Unregister();
    cMenuScreen::Deactivate(param);
    m_Activating = false;
}

void cTableScreen::Deactivated()
{
    m_CatalogueHandler.Unregister();
    cMenuScreen::Deactivated();
    m_Activating = false;
}

// False for every event, and the base class is not asked.
bool cTableScreen::OnButtonEvent(GUI::sButtonEventData&) { return false; }

void cTableScreen::TriggerActivationEvent() const
{
    const GUI::cGUIScreen* screen = GetScreen();
    // Without a screen the event goes out with an empty name.
    cZoruzozOnEnterScreenWithTableNameEvent event(Qv::String(screen ? screen->GetName() : Qv::PureString()));
    event.Trigger();
}

// Stores the new state as well as comparing it, so a second call with nothing changed returns
// false. Example: an entry outside a group that goes from state 4 to 6 with no update moves
// m_TableState from 2 to 0, and the call returns true.
bool cTableScreen::CheckTableState()
{
    const int state = TableStateOf(ShownEntry());
    if (state == m_TableState)
        return false;
    m_TableState = state;
    return true;
}

void cTableScreen::ShowMenu(int menu)
{
    if (m_Activating)
        GetMenuHost().ActivateMenu(menu, GetOrientation());
    else
        ActivateMenu(menu);
}

void cTableScreen::OnTableStateChanged() { ShowMenu(m_TableState); }

void cTableScreen::OnTIHDataStampEvent()
{
    // Tested before CheckTableState because that call stores what it reads. A change read while
    // the screen is not active would be used up without a menu; left alone, it is still found by a
    // later event or start.
    const GUI::cGUIScreen* screen = GetScreen();
    if (!screen || screen->GetState() != GUI::cGUIScreen::StateActive)
        return;
    if (CheckTableState())
        OnTableStateChanged();
}

bool cTableScreen::IsSkinnedTable(const Qv::PureString&) { return m_Skinned; }
bool cTableScreen::IsFreeTable(const Qv::PureString&) { return m_Free; }

Qv::Ucs2 cTableScreen::GetSkinSelectorCaption(const Qv::PureString&)
{
    if (!StringTable::sInstance)
        return Qv::Ucs2();
    return StringTable::sInstance->getData(m_SkinSelectKey.view());
}

void cTableScreen::NavToSkinSelection(int) { NavToScreen(Qv::PureString("SkinSelectorScreen"), 0); }

// ---------------------------------------------------------------------------
// sTableState

sTableState sTableState::Of(const cTableInfoBase* entry, bool skinned)
{
    sTableState state;
    // A null entry keeps the all-zero record; skinned stays 0 as well, whatever the caller passed.
    if (!entry)
        return state;
    state.availability = static_cast<Qv::u8>(entry->state);
    state.purchaseable = entry->state >= 3 && entry->state <= 5;
    // Set for any entry found, which tells its record from the all-zero one. IsAdFree answers from
    // this byte.
    state.known = 1;
    state.package = entry->IsRealGroup();
    state.startable = entry->IsStartable();
    state.updateAvailable = entry->IsUpdateAvailable();
    state.free = entry->IsFreeTable();
    state.trailerDisabled = entry->IsTrailerDisabled();
    state.importable = entry->owned;
    state.skinned = skinned;
    state.purchased = entry->owned;
    return state;
}

bool sTableState::operator==(const sTableState& other) const
{
    if (availability != other.availability || purchaseable != other.purchaseable || known != other.known ||
        package != other.package || startable != other.startable || updateAvailable != other.updateAvailable ||
        free != other.free || trailerDisabled != other.trailerDisabled || skinned != other.skinned)
        return false;
    // Example: two startable records that differ just in purchased are equal, so CheckTableState
    // reports no change. With startable 0 in both they differ, and the menu is laid out again.
    return startable || (importable == other.importable && purchased == other.purchased);
}

// ---------------------------------------------------------------------------
// cScriptedTableScreen

RTI_DEFINE_CLASS(cScriptedTableScreen)
void cScriptedTableScreen::InitClass(cClassRTIBase* rti, cScriptedTableScreen* p)
{
    rti->AddParent<cTableScreen>(p);
    // Most answers come from m_State, so they are those of the last CheckTableState that found a
    // change. CheckTableVersion and IsWatchTrailerButtonVisible look things up at the call, and a
    // few functions return constants.
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsPurchaseable>("IsPurchaseable", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsPurchased>("IsPurchased", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsAdFree>("IsAdFree", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsPackage>("IsPackage", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::HasDemo>("HasDemo", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsStartable>("IsStartable", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsUpdateAvailable>("IsUpdateAvailable", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsDemo>("IsDemo", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsFree>("IsFree", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsTrailerDisabled>("IsTrailerDisabled", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsWatchTrailerButtonVisible>(
        "IsWatchTrailerButtonVisible", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsImportable>("IsImportable", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsSkinned>("IsSkinned", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::CheckTableVersion>("CheckTableVersion", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::GetSkinSelectKey>("GetSkinSelectKey", p));
    rti->AddProperty(
        RTIFunctionProperty<&cScriptedTableScreen::GetSkinSelectTooltipKey>("GetSkinSelectTooltipKey", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::OpenTeamManagement>("OpenTeamManagement", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::UpgradeToVIP>("UpgradeToVIP", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsSkillzAvailable>("IsSkillzAvailable", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::IsDeleteTableEnabled>("IsDeleteTableEnabled", p));
    rti->AddProperty(RTIFunctionProperty<&cScriptedTableScreen::StartSkillzGame>("StartSkillzGame", p));
}

GUI_MENU_INTERFACE_DEFINE(cScriptedTableScreen)

RTI_DEFINE_CLASS(cScriptedTableScreenMenuInterface)
void cScriptedTableScreenMenuInterface::InitClass(cClassRTIBase* rti, cScriptedTableScreenMenuInterface* p)
{
    rti->AddParent<tGUIMenuInterface<cScriptedTableScreen>>(p);
}

cGUIMenuInterface* cScriptedTableScreen::CreateMenuInterface() { return new cScriptedTableScreenMenuInterface(this); }

bool cScriptedTableScreen::CheckTableState()
{
    bool skinned = false;
    const cTableInfoBase* entry = EntryOrActiveSkin(m_TableId, &skinned);
    // The shown table may itself be the skin of a table with skins.
    skinned = skinned || (entry && entry->parent);
    const sTableState state = sTableState::Of(entry, skinned);
    // m_HasState marks that a first record was taken. Without it a missing table, whose record is
    // all zero like the default one, would count as unchanged.
    if (m_HasState && state == m_State)
        return false;
    m_State = state;
    m_HasState = true;
    return true;
}

// The index stays 0, but the menu is laid out again so that its options are asked anew.
void cScriptedTableScreen::OnTableStateChanged() { ShowMenu(0); }

bool cScriptedTableScreen::IsWatchTrailerButtonVisible()
{
    return cQGSOnlineConfigBase::Current().IsWatchTrailerButtonVisible();
}

bool cScriptedTableScreen::CheckTableVersion()
{
    // Looked up at the call, not taken from m_State. A missing table counts as failing the version
    // check.
    const cTableInfoBase* entry = EntryOrActiveSkin(m_TableId, nullptr);
    if (!entry)
        return false;
    return cDelayedActivationScreen::CheckTableVersion(entry->GetRequiredAppVersion());
}

void cScriptedTableScreen::StartSkillzGame() { new cQPSkillzGameProcess(); }
