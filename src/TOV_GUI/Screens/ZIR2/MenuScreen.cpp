/*
 * Drives a screen whose options come from a configured menu set, and carries out what those
 * options ask for. InitClass publishes the methods by name, so that scripted options can reach
 * them through the menu interface, while m_MenuHost holds the component pool and switches menus.
 * OnInitialize has to supply the interface and the pool before StartActivation asks the host for
 * menu 0; OnUpdate then lets the host carry out later requests. A game start takes a detour:
 * StartGame(int) stores the type, the tutorial process gets this screen, and StartGame() without
 * arguments reads the type back. Work that lives above the GUI goes through the function pointers
 * of Actions(), each tested before it is called.
 */
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Screens/StartGameProcess.h"
#include "Process/DeleteTableProcess.h"
#include "Process/KORUpdateTableProcess.h"
#include "TOV_GUI/Screens/RestorePurchases.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Screens/ZIR2/BookScreen.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/Screens/ZIR2/TutorialLayer.h"
#include "TOV_GUI/TutorialProcess.h"
#include "applet.h"
#include "base/format.h"
#include "base/log.h"
#include "net.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace {

// Cuts a configured text at the last whole UTF-8 character within the
// capacity (one log line when it was longer).
template<int N>
void StoreCut(Qv::EmbeddedString<N>& target, const Qv::String& value, const char* key)
{
    // One of the N bytes is kept for the terminator: the 33-byte buffers of cBookScreenOpenParams
    // hold 32 bytes of text.
    constexpr int capacity = N - 1;
    int length = value.length();
    if (length > capacity) {
        GUI::log_gui.log_(Qv::LogWarning, "cBookScreenOpenParams: %n is longer than %n bytes and is cut",
                          Qv::PureString(key), capacity);
        length = capacity;
        // Example with capacity 32: 31 ASCII bytes followed by the two-byte character C3 A9 make
        // 33 bytes. bytes[32] is A9, a continuation byte, so length drops to 31; bytes[31] is C3,
        // a lead byte, and the loop stops. The 31 ASCII bytes stay and the split character goes.
        // bytes[length] is readable at the start because the value is longer than the capacity.
        const char* bytes = value.chars();
        // Back over continuation bytes to the start of the character that
        // no longer fits whole.
        while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
            --length;
    }
    target.set(value.sub(0, length));
}

// The catalogue entry a menu option examines: the active skin's for a table
// with skins.
Qv::SharedPointer<cTableInfoBase> ExaminedEntry(int tableId)
{
    // The result is null for a table the holder does not find, so callers must test it.
    Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    if (entry && !entry->skins.isEmpty())
        if (Qv::SharedPointer<cTableInfoBase> skin = entry->GetActiveSkin())
            return skin;
    // Also reached when the table has skins but none of them is active: the table's own entry then
    // stands in.
    return entry;
}

// 0, 2, 3 and 4 pass; 1, negative values and everything from 5 up are refused.
bool IsAcceptedGameType(int gameType) { return gameType == 0 || (gameType >= 2 && gameType <= 4); }

} // namespace

// ---------------------------------------------------------------------------
// cBookScreenOpenParams

RTI_DEFINE_CLASS(cBookScreenOpenParams)
void cBookScreenOpenParams::InitClass(cClassRTIBase* rti, cBookScreenOpenParams* p)
{
    rti->AddProperty(RTIProperty("TableGuide", RTI_MEMBER(p, m_TableGuide)));
    rti->AddProperty(RTIProperty("HAlign", RTI_MEMBER(p, m_HAlign)));
    rti->AddProperty(RTIProperty("VAlign", RTI_MEMBER(p, m_VAlign)));
    // Prefix and Title go through setters, unlike the three plain members above, because a
    // configured text can be longer than the fixed buffers and has to be cut on the way in.
    rti->AddProperty(RTISetterProperty("Prefix", p, &cBookScreenOpenParams::SetPrefix));
    rti->AddProperty(RTISetterProperty("Title", p, &cBookScreenOpenParams::SetTitle));
}

void cBookScreenOpenParams::SetPrefix(const Qv::String& prefix) { StoreCut(m_Prefix, prefix, "Prefix"); }
void cBookScreenOpenParams::SetTitle(const Qv::String& title) { StoreCut(m_Title, title, "Title"); }

// ---------------------------------------------------------------------------
// cZoruzozViewTableFeaturesEvent

RTI_DEFINE_CLASS_WITH(cZoruzozViewTableFeaturesEvent, tEventEmitterRTIClass)
void cZoruzozViewTableFeaturesEvent::InitClass(cClassRTIBase* rti, cZoruzozViewTableFeaturesEvent* p)
{
    rti->AddParent<cZoruzozStoreEvent>(p);
}

// ---------------------------------------------------------------------------
// cMenuScreen

RTI_DEFINE_CLASS(cMenuScreen)
void cMenuScreen::InitClass(cClassRTIBase* rti, cMenuScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    // The setter hands the set straight to m_MenuHost; this class keeps no second pointer to it
    // that could go out of step.
    rti->AddProperty(RTIManualObjPtrProperty("MenuSet", p, &cMenuScreen::SetMenuSet, &cMenuScreen::GetMenuSet));
    rti->AddProperty(RTIProperty("ForceDefaultFocused", RTI_MEMBER(p, m_ForceDefaultFocused)));
    rti->AddProperty(RTISetterProperty("CustomInterface", p, &cMenuScreen::SetCustomInterfaceClass));
    rti->AddProperty(RTIProperty("ForceSide", RTI_MEMBER(p, m_ForceSide)));

    // The strings from here on are the names configured options call. A method can be renamed
    // freely as long as its string stays; a changed string breaks the menus that use it.
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::NavToScreen>("NavToScreen", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::NavToBookScreen>("NavToBookScreen", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::NavToLegalResourcesScreen>("NavToLegalResourcesScreen", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::IsTutorialEnabled>("IsTutorialEnabled", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::IsLegalScreenEnabled>("IsLegalScreenEnabled", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::NavToTutorialScreen>("NavToTutorialScreen", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::NavToHTPScreen>("NavToHTPScreen", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::NavToControlScreen>("NavToControlScreen", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::IsCommSettingsEnabled>("IsCommSettingsEnabled", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::NavToCommSettingsScreen>("NavToCommSettingsScreen", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::FeedbackMail>("FeedbackMail", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::TableFeatures>("TableFeatures", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::WatchTrailer>("WatchTrailer", p));
    // StartGame is overloaded, so the cast is needed to pick the version with the game type. The
    // one without arguments is the tutorial's call-back and is not published.
    rti->AddProperty(RTIFunctionProperty<static_cast<void (cMenuScreen::*)(int)>(&cMenuScreen::StartGame)>(
        "StartGame", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::StartPurchase>("StartPurchase", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::UpdateTable>("UpdateTable", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::OpenPrivacyPolicy>("OpenPrivacyPolicy", p));
    rti->AddProperty(
        RTIFunctionProperty<&cMenuScreen::IsManagePersonalDataEnabled>("IsManagePersonalDataEnabled", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::ManagePersonalData>("ManagePersonalData", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::IsSideChangeDisabled>("IsSideChangeDisabled", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::StartSingleGame>("StartSingleGame", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::DeleteTable>("DeleteTable", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::StartOfflineGame>("StartOfflineGame", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::StartLocalMultiGame>("StartLocalMultiGame", p));
}

GUI_MENU_INTERFACE_DEFINE(cMenuScreen)

RTI_DEFINE_CLASS(cMenuScreenInterface)
void cMenuScreenInterface::InitClass(cClassRTIBase* rti, cMenuScreenInterface* p)
{
    rti->AddParent<tGUIMenuInterface<cMenuScreen>>(p);
}

// One set of actions shared by all menu screens. As a function-local static it is built on the
// first call, so start-up code can install its functions through the returned reference whatever
// the order of static initialisation.
cMenuScreen::sActions& cMenuScreen::Actions()
{
    static sActions actions;
    return actions;
}

cMenuScreen::~cMenuScreen()
{
    // The menu set goes first (with the embedded interface the host holds);
    // then the custom interface it may have used.
    m_MenuHost.SetMenuSet(nullptr);
    delete m_CustomInterface;
}

// OnInitialize calls this through the virtual function, and only while the host has no interface,
// so an override in a derived screen decides which class the options can target.
cGUIMenuInterface* cMenuScreen::CreateMenuInterface() { return new tGUIMenuInterface<cMenuScreen>(this); }

// Takes ownership of the object: it is deleted when another one replaces it or when the screen is
// destroyed. Null just removes the current one.
void cMenuScreen::SetCustomInterface(cGUIMenuInterface* menuInterface)
{
    // Setting the held object again must stop here; going on would delete it and then keep the
    // dangling pointer.
    if (menuInterface == m_CustomInterface)
        return;
    delete m_CustomInterface;
    m_CustomInterface = menuInterface;
    // The cast to void* gives the address of the complete object, also when the screen is a
    // derived one, and GetClass() supplies the class that goes with it.
    if (m_CustomInterface)
        m_CustomInterface->SetOwner(cObjectPtr(dynamic_cast<void*>(this), GetClass()));
}

void cMenuScreen::SetCustomInterfaceClass(const Qv::String& className)
{
    const cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(className);
    // The class is checked before anything is created, so a wrong name never constructs an
    // unrelated object. On either failure in this method the interface set earlier stays in place.
    if (!rti || !rti->IsInstanceOf(&cGUIMenuInterface::s_ClassRTI)) {
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: CustomInterface %n names no menu interface class, ignored",
                          Qv::PureString(className));
        return;
    }
    cObjectPtr object = rti->CreateObject();
    auto* menuInterface = object.Cast<cGUIMenuInterface>();
    if (!menuInterface) {
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: CustomInterface %n cannot be created, ignored",
                          Qv::PureString(className));
        return;
    }
    // Ownership passes to the screen here, so the object must not be deleted in this method.
    SetCustomInterface(menuInterface);
}

void cMenuScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cDelayedActivationScreen::OnInitialize(repository);
    // An interface the host already has is kept, so initialising again does not replace the object
    // that the menu set may be using.
    if (!m_MenuHost.GetInterface())
        m_MenuHost.SetInterface(CreateMenuInterface());
    // The custom interface steps in only where the set has no interface or still the host's
    // embedded one. A set that was configured with an interface of its own keeps it.
    if (cGUIMenuSet* set = m_MenuHost.GetMenuSet();
        set && m_CustomInterface && (!set->m_MenuInterface || set->m_MenuInterface == m_MenuHost.GetInterface()))
        set->m_MenuInterface = m_CustomInterface;
    // The pool is built from the nodes of the screen's movie, so it needs a screen, and the empty
    // test keeps a second initialisation from creating the components and registering their touch
    // handlers twice.
    if (GUI::cGUIScreen* screen = GetScreen(); screen && m_MenuHost.GetPool().isEmpty()) {
        m_MenuHost.CreatePool(GetComponentGroup(), screen->GetMovie());
        // The pool's buttons, choosers and sliders take touches and drags
        // through the screen's touch handler.
        const Qv::DynamicArray<cBasicGUIComponent*>& pool = m_MenuHost.GetPool();
        // Pool entries may be null or have no touch interface; both are passed over.
        for (Qv::s32 i = 0; i < pool.getCount(); ++i)
            if (auto* receiver = pool[i] ? pool[i]->GetInterface<GUI::cGUITouchInputHandler>() : nullptr)
                receiver->AddTo(&screen->GetTouchHandler());
    }
}

void cMenuScreen::SetupNodes()
{
    cDelayedActivationScreen::SetupNodes();
    // The node is optional. PrepareActivation asks for its player first and leaves the clip out
    // when there is none.
    if (GUI::cGUIScreen* screen = GetScreen())
        TOVScreenClips::BindOptional(m_Anim, screen->GetMovie(), "Root.Anim");
}

// Includes the base class's StartActivation, which the name does not show: a derived screen that
// builds its own activation on this must not call the base step a second time.
void cMenuScreen::PrepareActivation()
{
    cDelayedActivationScreen::StartActivation();
    ActivateButtonLayer();
    if (cGameGUIQVAnim* player = TOVScreenClips::Player(m_Anim)) {
        // A negative index means that the animation has no clip "in"; the player then stays on the
        // clip it had.
        const int clip = player->m_Animation->findClipIndexByName(Qv::PureString("in"));
        if (clip >= 0)
            player->ActivateClip(clip);
        // Drops the cached matrix, so that the node's placement is worked out again from the clip
        // just started.
        m_Anim.InvalidateWorldMatrix();
    }
}

void cMenuScreen::ClearFocus()
{
    if (GUI::cGUINavigationLayout* layout = GetNavigationLayout())
        layout->SetFocused(nullptr);
}

// Lays out menu 0 at once instead of queueing it as ActivateMenu does, and leaves the screen with
// no option focused.
void cMenuScreen::StartActivation()
{
    PrepareActivation();
    // The flag brackets the layout because SetDefaultFocused, when called during it, may only
    // register the default node. Without the flag m_ForceDefaultFocused would put the focus on
    // that node straight away.
    m_Activating = true;
    m_MenuHost.ActivateMenu(0, GetOrientation());
    m_Activating = false;
    // Has to come after the layout, which can give the layout object a focus through
    // CheckFocusedObject. The registered default node is not touched.
    ClearFocus();
}

void cMenuScreen::OnUpdate(float dt)
{
    cDelayedActivationScreen::OnUpdate(dt);
    // A menu asked for with ActivateMenu is laid out from here, with the orientation of the
    // current frame and not that of the request.
    m_MenuHost.Update(GetOrientation());
}

void cMenuScreen::OnComponentEvent(int event, int id)
{
    cDelayedActivationScreen::OnComponentEvent(event, id);
    m_MenuHost.OnComponentEvent(event, id);
}

// Only records the request, so the current menu is still in place when this returns.
void cMenuScreen::ActivateMenu(int menu) { m_MenuHost.RequestMenu(menu); }

// ---------------------------------------------------------------------------
// Navigation

void cMenuScreen::NavToScreen(const Qv::PureString& screen, int flags)
{
    if (GUI::cGUIScreenCollection* collection = GetCollection())
        collection->NavForward(screen, static_cast<unsigned int>(flags), 0);
}

// Fills the book first and navigates afterwards. The plain book uses the prefix as it stands and
// opens in every case; the table guide builds its key from the running table and opens only when
// that key yields pages.
void cMenuScreen::NavToBookScreen(cBookScreenOpenParams* params)
{
    GUI::cGUIScreenCollection* collection = GetCollection();
    if (!params || !collection) {
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: NavToBookScreen without its parameters");
        return;
    }
    const Qv::PureString name(params->m_TableGuide ? "TableGuide" : "BookScreen");
    GUI::cGUIScreen* screen = collection->GetScreenByName(name);
    auto* book = screen ? dynamic_cast<cBookScreen*>(screen->GetHandler()) : nullptr;
    // Null both when the collection has no screen of that name and when the screen's handler is of
    // another class.
    if (!book) {
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: NavToBookScreen: the screen %n is no book", name);
        return;
    }
    if (!params->m_TableGuide) {
        // Without a parameter holder the book gets an empty configuration path.
        const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
        book->SetInfo(holder ? holder->GetConfigPath() : Qv::PureString(), params->GetPrefix(),
                      StringTable::sInstance, params->GetTitle(), params->m_HAlign, params->m_VAlign);
        collection->NavForward(name, 0, 0);
        return;
    }
    // The guide goes by the table in play, whereas the purchase, update and delete functions below
    // go by gActiveTableID.
    Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(GetPlayTableID());
    if (!table) {
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: NavToBookScreen: the table guide needs a running table");
        return;
    }
    const Qv::String shortName = table->GetShortName();
    Qv::EmbeddedString<BookInfo::PrefixCapacity> key;
    // The prefix serves as a format here, with the table's short name as its argument: "GUIDE_%n"
    // and the short name "Abc" give "GUIDE_Abc", which the loop below turns into "GUIDE_ABC".
    key.format(params->GetPrefix(), Qv::PureString(shortName));
    // Only the ASCII letters a to z change. Bytes of multi-byte characters lie above that range
    // and stay as they are, and the length does not change, so writing in place is enough.
    for (int i = 0; i < key.length(); ++i) {
        const char c = key[i];
        key.buffer()[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    book->SetInfo(Qv::PureString(), key.view(), StringTable::sInstance, params->GetTitle(), params->m_HAlign,
                  params->m_VAlign);
    // A table without guide pages leaves the player on the menu instead of opening an empty book.
    if (book->GetPageCount() > 0)
        collection->NavForward(name, 0, 0);
}

void cMenuScreen::NavToLegalResourcesScreen() { NavToScreen(Qv::PureString("LegalResourcesScreen"), 0); }

bool cMenuScreen::IsTutorialEnabled()
{
    // Both conditions must hold: the online configuration can switch the tutorial off, but cannot
    // switch it on for a TV device.
    return cQGSOnlineConfigBase::Current().IsTutorialEnabled() && !gApplet.IsTVDevice();
}

bool cMenuScreen::IsLegalScreenEnabled() { return !gApplet.IsTVDevice(); }

void cMenuScreen::NavToTutorialScreen()
{
    HideHomeButton();
    HideBackButton();
    // The tutorial is a GUI layer and not a screen of the collection, so it is activated directly
    // rather than through NavForward. The shared pointer keeps the layer alive during the call.
    const Qv::SharedPointer<GUI::cGUILayer> layer =
        GUI::gGUI.GetGUILayerByName(Qv::PureString(cTutorialProcess::LayerName));
    if (auto* tutorial = dynamic_cast<cTutorialLayer*>(layer.get()))
        tutorial->Activate(Qv::PureString(cTutorialProcess::Source));
}

// Uses the same "BookScreen" handler as NavToBookScreen, so the book's contents must be set again
// on each visit before navigating; otherwise it would still be set up for the book opened last.
void cMenuScreen::NavToHTPScreen()
{
    GUI::cGUIScreenCollection* collection = GetCollection();
    GUI::cGUIScreen* screen = collection ? collection->GetScreenByName(Qv::PureString("BookScreen")) : nullptr;
    auto* book = screen ? dynamic_cast<cBookScreen*>(screen->GetHandler()) : nullptr;
    if (!book) {
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: the how-to-play book has no book screen");
        return;
    }
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    book->SetInfo(holder ? holder->GetConfigPath() : Qv::PureString(), Qv::PureString("HTP_GENERAL"),
                  StringTable::sInstance, Qv::PureString("HOWTOPLAY"), 2, 2);
    collection->NavForward(Qv::PureString("BookScreen"), 0, 0);
}

void cMenuScreen::NavToControlScreen() { NavToScreen(Qv::PureString("ControlsScreen"), 0); }

bool cMenuScreen::IsCommSettingsEnabled() { return true; }

void cMenuScreen::NavToCommSettingsScreen() { NavToScreen(Qv::PureString("CommunicationsSettingsScreen"), 0); }

// The table side is fixed while this screen serves as the pause menu. The argument comes from the
// script signature and is ignored.
bool cMenuScreen::IsSideChangeDisabled(const Qv::PureString&) { return IsPauseMenu(); }

void cMenuScreen::NavBack(int) { OnDefaultBack(); }

// ---------------------------------------------------------------------------
// The active table

void cMenuScreen::FeedbackMail()
{
    if (Actions().startFeedbackMail)
        Actions().startFeedbackMail();
    else
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: no feedback mail in this program");
}

void cMenuScreen::TableFeatures(int)
{
    // Read once, so that the lookup and the event name the same table.
    const int table = gActiveTableID;
    if (Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(table)) {
        // The local string must outlive the message box call below, which receives a view of it.
        const Qv::String features = entry->GetFeatures();
        if (!features.isEmpty()) {
            PlatformLib::PPtr<cGUIMsgBoxListInstance> list(new cGUIMsgBoxListInstance);
            auto* box = new cGUIMsgBoxProcess(Qv::PureString(features), 1, 0, 0, list.Get());
            box->AddFunction(Qv::PureString("CONTINUE"), 0);
        }
    }
    // Sent on every call, also when the table is unknown or has no feature text: it reports the
    // request, not that a box appeared.
    cZoruzozViewTableFeaturesEvent event(table);
    event.Trigger();
}

void cMenuScreen::WatchTrailer(int)
{
    if (Actions().watchTrailer)
        Actions().watchTrailer(-1);
    else
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: no trailer player in this program");
}

// The script hands over an int; any value other than 0 counts as true.
void cMenuScreen::StartPurchase(int flag) { cBuyTableProcess::Create(gActiveTableID, flag != 0, false, true); }

void cMenuScreen::UpdateTable(int)
{
    cKORUpdateTableProcess::Create(gActiveTableID);
}

void cMenuScreen::DeleteTable()
{
    cDeleteTableProcess::Create(gActiveTableID);
}

void cMenuScreen::RestorePurchases()
{
    new cKORRestorePurchasesProcess();
}

// The delegate is empty, so nothing here is called back when a sign-in ends; the option gets only
// the immediate answer as 1 or 0.
int cMenuScreen::CheckOnline(cGUIMenuOption*) { return net.ForceSignInIfNeeded(Qv::Delegate<void(bool)>()) ? 1 : 0; }

int cMenuScreen::CheckTable()
{
    // The version comes from the active skin if there is one, so a table can fail this check
    // because of its skin alone. An unknown table fails as well.
    Qv::SharedPointer<cTableInfoBase> entry = ExaminedEntry(gActiveTableID);
    if (!entry)
        return 0;
    return CheckTableVersion(entry->GetRequiredAppVersion()) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Focus

namespace {

// The automatic-navigation face of a menu option's widget, or null.
cTOVAutoNavInterfaceBase* AutoNavOf(cBasicGUIComponent* component)
{
    // A placement may have no component, or one that takes no part in automatic navigation. Both
    // give null, which OnButtonEvent skips.
    return component ? component->GetInterface<cTOVAutoNavInterfaceBase>() : nullptr;
}

} // namespace

// Sorts the menu's placed options into the focused one and the others that can take the focus,
// then lets the focused one choose its neighbour. Every false return leaves the event to the
// screen's own navigation.
bool cMenuScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    // A held button is not handled here, so one press moves the focus by one option at most.
    if (event.m_Type == GUI::sButtonEventData::Held)
        return false;
    if (event.m_Button != GUI::GUI_BUTTON_DOWN && event.m_Button != GUI::GUI_BUTTON_UP)
        return false;
    GUI::cGUINavigationLayout* layout = GetNavigationLayout();
    cGUIMenuSet* menu = GetMenuSet();
    if (!layout || !menu)
        return false;
    // With no focus this is null and matches none of the nodes below, since options without a node
    // are skipped. origin then stays null and the event is passed on.
    const GUI::cGUINavigationNode* focused = layout->GetFocusedNode();
    cTOVAutoNavInterfaceBase* origin = nullptr;
    tTOVAutoNavList candidates;
    for (const cGUIMenuSet::sPlacement& placement : menu->GetPlacements()) {
        cTOVAutoNavInterfaceBase* nav = AutoNavOf(placement.m_Component);
        GUI::cGUINavigationNode* node = nav ? nav->GetNavNode() : nullptr;
        if (!node)
            continue;
        // The focused option becomes the origin even if it has been deactivated meanwhile, so the
        // focus can still leave it; only the others must be active to be candidates.
        if (node == focused)
            origin = nav;
        else if (placement.m_Component->IsActive() && node->IsNavigationActive())
            nav->AddTo(candidates);
    }
    if (!origin)
        return false;
    // The vertical axis points up: Down searches along -1, Up along +1.
    const Qv::Point2_float direction(0.0f, event.m_Button == GUI::GUI_BUTTON_DOWN ? -1.0f : 1.0f);
    cTOVAutoNavInterfaceBase* next = origin->DoNavigation(candidates, direction, false, false);
    GUI::cGUINavigationNode* node = next ? next->GetNavNode() : nullptr;
    // No candidate lies that way, as at the first or last option.
    if (!node)
        return false;
    // As the layout does: the first press shows the focus, then moves it.
    layout->Enable();
    layout->SetFocused(node);
    return true;
}

// Remembers the component even without a navigation layout, then makes its node the layout's
// default.
void cMenuScreen::SetDefaultFocused(cBasicGUIComponent* component)
{
    m_DefaultFocused = component;
    GUI::cGUINavigationLayout* layout = GetNavigationLayout();
    if (!layout)
        return;
    // A null component, or one without navigation, gives a null node, which clears the layout's
    // default.
    auto* navigable = dynamic_cast<cBasicNavComponent*>(component);
    GUI::cGUINavigationNode* node = navigable ? &navigable->GetNavNode() : nullptr;
    layout->SetDefaultNode(node);
    if (m_ForceDefaultFocused && !m_Activating) {
        // Clearing the focus first makes the next call a real change even when the node already
        // had the focus.
        layout->SetFocused(nullptr);
        layout->SetFocused(node);
    } else {
        layout->CheckFocusedObject(false);
    }
}

// ---------------------------------------------------------------------------
// Games

void cMenuScreen::StartGame(int gameType)
{
    // A refused type leaves m_GameType as it was, so the last accepted type is kept.
    if (!IsAcceptedGameType(gameType)) {
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: game type %n is not one the game start takes", gameType);
        return;
    }
    // Must be stored before the process exists: its call-back StartGame() takes no argument and
    // reads the type from here.
    m_GameType = gameType;
    // The process manager owns it.
    new cTutorialProcess(this);
}

void cMenuScreen::StartSingleGame() { StartGame(0); }
// Starts the same type 0 as StartSingleGame. Whether the game runs offline is decided later, in
// StartGame(), by the state of the game server.
void cMenuScreen::StartOfflineGame() { StartGame(0); }
void cMenuScreen::StartLocalMultiGame(int gameType) { StartGame(gameType); }

// Reads the active table and the server state when the tutorial calls back, not when the option
// was chosen, so a change in between counts.
void cMenuScreen::StartGame()
{
    // The game-server facade's state above 1 is connected.
    const bool offline = GetOnlineServices().GetGameServerState() <= 1;
    cMEKStartGameBaseProcess::Create(gActiveTableID, m_GameType, offline, false);
}

// ---------------------------------------------------------------------------
// Links and personal data

void cMenuScreen::OpenCheckedLink(const Qv::PureString& address, const char* what)
{
    // An empty address counts as not printable, so a link missing from the configuration ends in
    // the log line.
    const int length = address.length();
    bool printable = length > 0;
    for (int i = 0; i < length && printable; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        // Accepts 0x21 to 0x7E. A space (0x20), control characters, 0x7F and the bytes of
        // non-ASCII letters, such as 0xC3, each reject the whole address.
        printable = c > 0x20 && c < 0x7F;
    }
    const bool web = address.startsWith(Qv::PureString("https://")) || address.startsWith(Qv::PureString("http://"));
    if (!printable || !web) {
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: the %n link is no web address, nothing opens",
                          Qv::PureString(what));
        return;
    }
    // Tested after the address, so an installed action receives only addresses that passed both
    // checks.
    if (Actions().openLink)
        Actions().openLink(address);
    else
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: no browser in this program");
}

void cMenuScreen::OpenEula()
{
    // The connection alone picks the way: online the configured link is used, and a refused link
    // does not fall back to the local viewer.
    if (net.IsInternet()) {
        OpenCheckedLink(gVOZHandler.m_Config.EULA.EulaLink, "EulaLink");
        return;
    }
    if (Actions().startEulaViewer)
        Actions().startEulaViewer();
    else
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: no agreement viewer in this program");
}

void cMenuScreen::OpenPrivacyPolicy()
{
    OpenCheckedLink(gVOZHandler.m_Config.EULA.PrivacyPolicyLink, "PrivacyPolicyLink");
}

void cMenuScreen::OpenCodeOfConduct()
{
    OpenCheckedLink(gVOZHandler.m_Config.EULA.CodeOfConductLink, "CodeOfConductLink");
}

// Goes by the configured address alone; whether a page can be started is tested separately in
// ManagePersonalData.
bool cMenuScreen::IsManagePersonalDataEnabled() { return !gVOZHandler.m_Config.ManageDataURL.isEmpty(); }

void cMenuScreen::ManagePersonalData()
{
    // Allows one page at a time: a repeated press does nothing until the process held from the
    // last call has finished.
    if (m_PersonalDataProcess && m_PersonalDataProcess->GetState() != PlatformLib::eProcessState::Finished)
        return;
    if (!Actions().startPersonalDataDashboard) {
        GUI::log_gui.log_(Qv::LogWarning, "cMenuScreen: no personal-data page in this program");
        return;
    }
    // Replaces the finished process. If the action returns null, the test above lets the next
    // press try again.
    m_PersonalDataProcess = Actions().startPersonalDataDashboard();
}
