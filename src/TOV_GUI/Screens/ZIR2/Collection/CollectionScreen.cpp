/*
 * Runs the screens where the player picks a table, a table group or a skin. cCollectionScreenBase
 * builds the icon grid and menu buttons and holds what the main and group screens share;
 * cSkinSelectorScreen stands apart but follows the same pattern. Focusing an icon starts a frame
 * countdown, and OnUpdate acts on the selection when it runs out. Presses that open something
 * leave a request, which OnUpdate serves once the countdown is at 0. The globals gActiveTableID,
 * gActiveGroupID and gGroupSelected carry the choice from one screen to the next.
 */
#include "TOV_GUI/Screens/ZIR2/Collection/CollectionScreen.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/QP/SendFeedbackMailProcess.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Game/TOVGame.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Screens/ZIR2/Collection/TableRestore.h"
#include "TOV_GUI/Screens/StorePurchases.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/CollectionLayoutCreator.h"
#include "TOV_GUI/Components/TableCollectionComponent.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Layers/BundleLayer.h"
#include "TOV_GUI/Screens/ZIR2/Collection/AnimatedButtonLayout.h"
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/Screens/ZIR2/TutorialLayer.h"
#include "Process/QP/OpenDashboardMenuEvent.h"
#include "applet.h"
#include "bundle_definition.h"
#include "cross_promotion.h"
#include "game_center.h"
#include "game_flow.h"
#include "TOV_GUI/gui_skin.h"
#include "net.h"
#include "online_services.h"
#include "shell_utils.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace {

const char* const kGroupScreen = "CollectionGroupScreen";
const char* const kTableScreen = "TableScreen";

// Held in a function-local static, so it is built on first use and shared by the screens. It stays
// empty until SetSocialPageAddresses runs, and a press on the button does nothing while it is
// empty.
Qv::String& SocialPageAddress()
{
    static Qv::String address;
    return address;
}

Qv::String& MicroBlogAddress()
{
    static Qv::String address;
    return address;
}

using TOVScreenClips::BindOptional;
using TOVScreenClips::IsPlaying;
using TOVScreenClips::PlayClip;

// An id of -1 stands for no table and gives a null pointer without a search. Callers must test the
// result, since an id may also be absent from the catalogue.
Qv::SharedPointer<cTableInfoBase> EntryOf(int contextId)
{
    return contextId == -1 ? Qv::SharedPointer<cTableInfoBase>()
                           : gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
}

// The table's name voice, unless it has none or it already plays; whether
// it plays.
bool PlayNameVoice(const cTableInfoBase& entry)
{
    const int voice = entry.GetNameVO();
    // Returning false here lets the press handlers fall back to the press sound, so a press is
    // heard even when the name is missing or already being spoken.
    if (voice == -1 || gGUISFX.IsSFXPlaying(voice))
        return false;
    gGUISFX.PlaySFX(voice);
    return true;
}

void PlayPressSound() { gGUISFX.PlaySlot(cGUISFX::Press); }

// The first catalogue entry decides the active table when none is; a skin
// stands for its base table.
void DefaultActiveTable(bool baseOfSkin)
{
    if (gActiveTableID != -1 || gTableInfoHolder.entries.getCount() == 0)
        return;
    const cTableInfoBase* first = gTableInfoHolder.entries[0].get();
    // For example, if the first entry has id 42 and its parent has id 7, the result is 7 with
    // baseOfSkin and 42 without it. The collection screens ask for the base table, the skin
    // selector for the entry itself.
    gActiveTableID = baseOfSkin && first->parent ? first->parent->contextId : first->contextId;
}

// The movie's root placed again, then the grid's icons.
void RevalidateMatrices(GUI::cGUIScreen* screen, cTableCollectionComponent* grid)
{
    if (screen && screen->GetMovie())
        if (cGUIQVMovieNode* root = screen->GetMovie()->GetRoot()) {
            root->InvalidateWorldMatrix();
            root->ValidateWorldMatrix();
        }
    if (grid)
        grid->UpdateIconsWorldMatrix();
}

// The caller owns the returned object. Both users store it in m_LayoutCreator, which their
// destructors delete.
cCollectionLayoutCreator* NewCreator(const Qv::String& path)
{
    auto* creator = new cCollectionLayoutCreator();
    creator->Initialize(path);
    return creator;
}

// The grid on "Root.Matrix" with its icons, the empty-cell texture and the
// navigation's current node.
cTableCollectionComponent* CreateGrid(GUI::cGUIScreenHandler& handler, GUI::cGUIScreen* screen,
                                      cCollectionLayoutCreator*& creator, int id, Qv::LoadRepository& repository)
{
    // The creator is taken by reference, so the fallback made below lands in the screen's own
    // member and is freed with the screen. The grid itself is returned in every case, and callers
    // use it without a null test.
    Qv::SharedPointer<cGUIQVMovie> movie = screen->GetMovie();
    if (!creator) {
        GUI::log_gui.log_(Qv::LogWarning, "screen %n: no layout creator (CLC or CLCConfig), the default layouts are used",
                          screen->GetName());
        creator = new cCollectionLayoutCreator();
    }
    auto* grid = new cTableCollectionComponent(handler.GetComponentGroup(), movie, Qv::PureString("Root.Matrix"),
                                               creator, id);
    if (!movie || !movie->GetScene())
        return grid; // no movie to show icons in: the grid stays inert
    cGraphicsLib* library = movie->GetGraphicsLib() ? movie->GetGraphicsLib() : &GUI::gGUI.GetGraphicsLib();
    grid->CreateIconComponents(repository, *library, *movie->GetScene(), creator->GetMaxSize());
    return grid;
}

} // namespace

// ---------------------------------------------------------------------------
// cCollectionScreenBase

RTI_DEFINE_ABSTRACT_CLASS(cCollectionScreenBase)
void cCollectionScreenBase::InitClass(cClassRTIBase* rti, cCollectionScreenBase* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    rti->AddProperty(RTIProperty("UseLayout", RTI_MEMBER(p, m_UseLayout)));
    rti->AddProperty(RTIProperty("Padding", RTI_MEMBER(p, m_Padding)));
    rti->AddProperty(RTIProperty("HAlign", RTI_MEMBER(p, m_HAlign)));
    // "CLC" and "CLCConfig" both end in m_LayoutCreator: the first sets the pointer, the second
    // builds a creator from a path. One of them has to be set before OnInitialize, or CreateGrid
    // logs a warning and uses default layouts.
    rti->AddProperty(RTIObjPtrProperty("CLC", RTI_MEMBER(p, m_LayoutCreator)));
    rti->AddProperty(RTISetterProperty<cCollectionScreenBase, cCollectionScreenBase, const Qv::String&>(
        "CLCConfig", p, &cCollectionScreenBase::SetCLCConfig));
}

cCollectionScreenBase::cCollectionScreenBase(int gridId, int storeId, int layoutId, Qv::s8 hAlign)
    : m_HAlign(hAlign), m_GridId(gridId), m_StoreId(storeId), m_LayoutId(layoutId)
{
}

cCollectionScreenBase::~cCollectionScreenBase()
{
    // The delegates are bound to this object, so they are removed before its members are torn
    // down. An event that came in later would otherwise call into a destroyed screen.
    UnregisterHandlers();
    m_PromotionTexture.Destroy();
    m_EmptyTexture.Destroy();
    delete m_LayoutCreator;
}

void cCollectionScreenBase::SetSocialPageAddresses(const Qv::PureString& socialNetwork, const Qv::PureString& microBlog)
{
    SocialPageAddress() = Qv::String(socialNetwork);
    MicroBlogAddress() = Qv::String(microBlog);
}

// Replaces the creator and frees the old one. Call it before OnInitialize, which hands the raw
// pointer to the grid.
void cCollectionScreenBase::SetCLCConfig(const Qv::String& path)
{
    delete m_LayoutCreator;
    m_LayoutCreator = NewCreator(path);
}

// Returns null when there is no group, no component of that id, or one of another type. The Update
// methods use this to find out whether the screen's movie has the button at all.
cButtonSetButton* cCollectionScreenBase::GetButton(int id) const
{
    return m_ComponentGroup ? dynamic_cast<cButtonSetButton*>(m_ComponentGroup->GetComponent(id)) : nullptr;
}

// Creates a button only if the movie has a node at that path. A missing node returns null and
// leaves the delay alone, so the stagger has no gap: with step d, Options gets d and Trophy 2d,
// and if Leaderboards is missing, Help gets 3d.
cButtonSetButton* cCollectionScreenBase::CreateButton(const Qv::PureString& path, int id, float& delay, bool startsShown)
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    if (!movie || !movie->GetNode(path))
        return nullptr;
    auto* button = new cButtonSetButton(m_ComponentGroup, movie, path, id, delay);
    // A button that starts hidden is created all the same, with FlagEnabled cleared, so that a
    // later refresh such as UpdateBundleButton can bring it up.
    if (startsShown)
        button->SetFlags(GUI::cGUIComponent::FlagEnabled);
    else
        button->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    delay += ButtonDelayStep;
    return button;
}

void cCollectionScreenBase::OnInitialize(Qv::LoadRepository& repository)
{
    cDelayedActivationScreen::OnInitialize(repository);
    m_Grid = CreateGrid(*this, m_Screen, m_LayoutCreator, m_GridId, repository);

    float delay = ButtonDelayStep;
    const struct {
        const char* path;
        int id;
        bool shown;
    } bar[] = {
        {"Root.Buttons.Options", IdOptions, true},     {"Root.Buttons.Trophy", IdTrophy, true},
        {"Root.Buttons.Leaderboards", IdLeaderboards, true}, {"Root.Buttons.Help", IdHelp, true},
        {"Root.Buttons.DashBoard", IdDashboard, true}, {"Root.Buttons.Tournament", IdTournament, true},
        {"Root.Buttons.Bundles", IdBundles, false},    {"Root.Buttons.Store", m_StoreId, false},
        {"Root.Buttons.Restore", IdRestore, true},     {"Root.Buttons.ExitButton", IdExit, true},
    };
    // Help leads to the help book by name; without it the button is not shown.
    const bool help = m_Collection && m_Collection->GetScreenByName(Qv::PureString("HelpScreen"));
    // The table's flag for Help is overridden here, because whether it is shown depends on the
    // screen collection and not on a constant.
    for (const auto& button : bar)
        CreateButton(Qv::PureString(button.path), button.id, delay, button.id == IdHelp ? help : button.shown);
    if (cButtonSetButton* dashboard = GetButton(IdDashboard))
        dashboard->m_ClickAfterSound = true;

    // Stays null without m_UseLayout, and then UpdateBundleButton and UpdateStoreButton return
    // early, so the bundle and store buttons stay hidden.
    m_ButtonLayout = nullptr;
    if (m_UseLayout) {
        auto* layout = new GUI::cGUILayoutLinear();
        auto* params = new GUI::cGUILayoutParam();
        params->m_Weight = 1.0f;
        layout->m_Params = params;
        layout->m_Orientation = GUI::cGUILayoutLinear::eHorizontal;
        layout->m_VAlign = GUI::cGUILayoutLinear::eAlign_Centre;
        layout->m_HAlign = m_HAlign;
        layout->m_Padding = m_Padding;
        layout->m_FillParent = true;
        m_ButtonLayout = new cAnimatedButtonLayout(m_ComponentGroup, m_Screen->GetMovie(),
                                                   Qv::PureString("Root.Buttons.Area"), m_LayoutId, layout);
        // The layout and its parameter go with the component.
        m_ButtonLayout->m_Owned.Add(cObjectPtr(layout, layout->GetClass()));
        m_ButtonLayout->m_Owned.Add(cObjectPtr(params, params->GetClass()));
        // Takes the cButtonSetButton components that exist at this point. The order matters: the
        // social, feedback and promotion buttons are created further down so that they keep their
        // own places outside the row. Creating a button above this loop puts it into the row.
        for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i)
            if (auto* button = dynamic_cast<cButtonSetButton*>(m_ComponentGroup->GetComponentByIndex(i)))
                m_ButtonLayout->AddComponent(button);
    }

    // Starting the delay over makes this second set come in alongside the bar instead of after its
    // last button.
    delay = ButtonDelayStep;
    CreateButton(Qv::PureString("Root.Buttons.FBButton"), IdSocialPage, delay, true);
    CreateButton(Qv::PureString("Root.Buttons.TwitterButton"), IdMicroBlog, delay, true);
    const bool mail = cSendFeedbackMailInternalProcess::CanSendMail() && !gApplet.IsTVDevice();
    CreateButton(Qv::PureString("Root.Buttons.FeedbackButton"), IdFeedback, delay, mail);
    // CreateButton advances the delay it is given, so the promotion gets a variable of its own. At
    // 0 it comes up without waiting and does not shift the others.
    float promotionDelay = 0.0f;
    CreateButton(Qv::PureString("Root.CrossPromotion"), IdPromotion, promotionDelay, false);

    // Created here and uploaded later in OnUpload. The grid is given the address of this member,
    // so the screen remains the owner and destroys it.
    m_EmptyTexture.Create(Qv::PureString("gui_table_icon.qvt"), false);
    m_Grid->SetEmptyTexture(&m_EmptyTexture);
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(m_Grid->GetAutoNavNode());
    // Comes last so that the grid and buttons created above already exist when the touchable
    // components are registered.
    m_Screen->AutoRegisterTouchableComponents(true);
}

void cCollectionScreenBase::OnUpload(Qv::UploadRepository& repository)
{
    cDelayedActivationScreen::OnUpload(repository);
    m_EmptyTexture.Upload(repository);
}

void cCollectionScreenBase::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    BindOptional(m_Anim, movie, "Root.Anim");
    // Cleared first so that a binding from an earlier call does not survive on a screen that
    // leaves m_UseRightAnim off.
    m_AnimRight.Invalidate();
    if (m_UseRightAnim)
        BindOptional(m_AnimRight, movie, "Root.AnimRight");
}

void cCollectionScreenBase::RegisterHandlers()
{
    // Unregistering first keeps a repeated activation from registering a delegate twice. The six
    // sources lead to just two refreshes, the promotion button and the bundle button. The store
    // button is not among them; cCollectionScreen polls it in OnUpdate.
    UnregisterHandlers();
    m_VOZHandler.Register(gVOZHandler.m_DataChanged,
                          Qv::Delegate<void()>::create<&cCollectionScreenBase::OnVOZEvent>(this));
    m_UserHandler.Register(net.eUserEvents, Qv::Delegate<void(int)>::create<&cCollectionScreenBase::OnNetEvent>(this));
    m_NetHandler.Register(net.eNetEvent, Qv::Delegate<void(int)>::create<&cCollectionScreenBase::OnNetEvent>(this));
    m_ParamHandler.Register(
        PlatformLib::GameServerTelemetry::Get()->GetParameterChangedEvent(),
        Qv::Delegate<void(const Qv::PureString&, PlatformLib::GameServerParameterBase*)>::create<
            &cCollectionScreenBase::OnParamChangedEvent>(this));
    m_TablesHandler.Register(gTableInfoHolder.tablesChanged,
                             Qv::Delegate<void()>::create<&cCollectionScreenBase::OnTablesChanged>(this));
    m_BundleHandler.Register(cBundlePurchasedEvent::s_ClassRTI.GetEvent(),
                             Qv::Delegate<void(cObjectPtr)>::create<&cCollectionScreenBase::OnBundleOwnershipChanged>(this));
}

void cCollectionScreenBase::UnregisterHandlers()
{
    m_VOZHandler.Unregister();
    m_UserHandler.Unregister();
    m_NetHandler.Unregister();
    m_ParamHandler.Unregister();
    m_TablesHandler.Unregister();
    m_BundleHandler.Unregister();
}

void cCollectionScreenBase::OnVOZEvent()
{
    UpdatePromotionButton();
    UpdateBundleButton();
}

void cCollectionScreenBase::OnNetEvent(int) { UpdateBundleButton(); }

void cCollectionScreenBase::OnParamChangedEvent(const Qv::PureString&, PlatformLib::GameServerParameterBase*)
{
    UpdatePromotionButton();
    UpdateBundleButton();
}

void cCollectionScreenBase::OnTablesChanged() { UpdatePromotionButton(); }

void cCollectionScreenBase::OnBundleOwnershipChanged(cObjectPtr) { UpdatePromotionButton(); }

void cCollectionScreenBase::UpdatePromotionButton()
{
    cButtonSetButton* button = GetButton(IdPromotion);
    if (!button)
        return;
    // A promotion is kept for as long as it is available, so refreshes triggered by unrelated
    // events do not swap it. Once it has expired it is dropped, and the manager is asked for
    // another.
    if (m_Promotion && !m_Promotion->IsAvailable())
        m_Promotion = Qv::SharedPointer<cCrossPromotionBase>();
    if (!m_Promotion)
        m_Promotion = cCrossPromotionManager::Get()->FindActivePromotion();
    if (!m_Promotion) {
        button->Deactivated();
        return;
    }
    // The texture is a member because the icon node is given its address; it is destroyed in
    // Deactivated together with the choice of promotion.
    m_PromotionTexture.Create(m_Promotion->GetTexture());
    if (cGUIQVPlaneNode* icon = button->m_Icon.AsPlane())
        icon->SetTexture(&m_PromotionTexture);
    button->Activate();
    const Qv::PureUcs2 text = m_Promotion->GetText();
    Qv::Ucs2 caption;
    // The text arrives as units plus a length and is copied by both, so no terminator is relied
    // on.
    caption.set(text.units(), text.length());
    button->SetText(caption);
    m_Promotion->OnActivated();
}

void cCollectionScreenBase::UpdateBundleButton()
{
    if (!GetButton(IdBundles) || !m_ButtonLayout)
        return;
    // One public bundle is enough for the offer; null entries and bundles that are not public do
    // not count.
    bool offered = false;
    for (const Qv::SharedPointer<cBundleDefinition>& bundle : gVOZHandler.m_Bundles)
        if (bundle && bundle->IsPublic()) {
            offered = true;
            break;
        }
    if (offered) {
        // Bundles and Dashboard take turns in the row. The hide is asked for first: on an idle row
        // it starts the wait for hidden buttons at once, so the show that follows stays pending
        // and Bundles appears after Dashboard has gone. When the offer has not changed, both calls
        // return early in the layout.
        m_ButtonLayout->DeactivateComponent(IdDashboard);
        m_ButtonLayout->ActivateComponent(IdBundles);
    } else {
        m_ButtonLayout->DeactivateComponent(IdBundles);
        m_ButtonLayout->ActivateComponent(IdDashboard);
    }
}

void cCollectionScreenBase::UpdateStoreButton()
{
    if (!GetButton(m_StoreId) || !m_ButtonLayout)
        return;
    cQGSOnlineConfigBase* config = &cQGSOnlineConfigBase::Current();
    // The game-server facade's state 4 and above: signed in.
    const cOnlineServices& online = GetOnlineServices();
    const bool shown = config && config->IsBuyInTokenAvailable() && config->IsStoreButtonEnabled() &&
                       userProfile.isPPAccepted() && !online.IsGameServerUserRestricted() &&
                       online.GetGameServerState() > 3;
    // cCollectionScreen calls this on each update. That is cheap, because the layout ignores a
    // show for a button that is shown or moving and a hide for one that is hidden.
    if (shown)
        m_ButtonLayout->ActivateComponent(m_StoreId);
    else
        m_ButtonLayout->DeactivateComponent(m_StoreId);
}

void cCollectionScreenBase::CheckForImportableTables()
{
    m_ImportFlag = false;
    // Both stamps are stored with the result, so RecheckImport can skip the scan until the
    // catalogue or the registry changes.
    m_CatalogueStamp = gTableInfoHolder.mergedStamp;
    cImportableTablesHandler& registry = cImportableTablesHandler::Get();
    m_ImportStamp = registry.GetStamp();
    for (const Qv::SharedPointer<cTableInfoBase>& entry : gTableInfoHolder.entries) {
        if (!entry || entry->IsFullVersion())
            continue;
        const cImportableTablesHandler::sInfo& info = registry.GetInfo(entry->contextId, false);
        // One matching table settles the flag, so the scan stops there. Full versions are passed
        // over. With bytes 1 and 2 at 1 and 0 the table does not count; at 0 and 0, or at 1 and 1,
        // it does. An empty catalogue leaves the flag false.
        if (info.m_Bytes[1] == 0 || info.m_Bytes[2] != 0) {
            m_ImportFlag = true;
            break;
        }
    }
}

// Chooses between the default button set and m_SecondButtonSet by m_ImportFlag, so
// CheckForImportableTables has to run first.
void cCollectionScreenBase::ActivateMatchingButtonLayer()
{
    if (m_ImportFlag)
        ActivateButtonLayer();
    else
        ActivateButtonLayer(m_SecondButtonSet);
}

void cCollectionScreenBase::RecheckImport()
{
    if (m_CatalogueStamp == gTableInfoHolder.mergedStamp && m_ImportStamp == cImportableTablesHandler::Get().GetStamp())
        return;
    // The button layer is activated again only if the flag has flipped. A changed stamp with the
    // same result leaves the buttons on screen undisturbed.
    const bool before = m_ImportFlag;
    CheckForImportableTables();
    if (before != m_ImportFlag)
        ActivateMatchingButtonLayer();
}

void cCollectionScreenBase::PlayScreenClip(const char* clip)
{
    PlayClip(m_Anim, clip);
    PlayClip(m_AnimRight, clip);
}

// The handlers were removed when the screen last closed, so the buttons are refreshed by hand here
// to catch up with what changed in between. Registering comes first so that changes from now on
// arrive as events. The import check must precede the choice of button layer, which reads its
// flag.
void cCollectionScreenBase::StartActivationCommon()
{
    RegisterHandlers();
    UpdatePromotionButton();
    UpdateBundleButton();
    UpdateStoreButton();
    CheckForImportableTables();
    ActivateMatchingButtonLayer();
    PlayScreenClip("in");
    RevalidateMatrices(m_Screen, m_Grid);
    // A countdown left over from the last visit would otherwise select an icon that the player did
    // not focus this time.
    m_SelectionCountdown = 0;
    ActivateGUISkin(gActiveTableID);
    m_LastSelection = m_Grid && m_Grid->IsFocused() ? gActiveTableID : -1;
}

bool cCollectionScreenBase::OnActivate(float)
{
    // The clip can move the node the grid stands on, so the icons are placed again on each call.
    // The activation is finished when m_Anim stops; m_AnimRight is not waited for.
    if (m_Grid)
        m_Grid->UpdateIconsWorldMatrix();
    return !IsPlaying(m_Anim);
}

void cCollectionScreenBase::Deactivate(int param)
{
    PlayScreenClip("out");
    if (m_ComponentGroup)
        m_ComponentGroup->Deactivate();
    cTOVMainMenuRootScreenClosed(param).Trigger();
}

bool cCollectionScreenBase::OnDeactivate(float)
{
    if (m_Grid)
        m_Grid->UpdateIconsWorldMatrix();
    // Closing waits for two things, the out clip and the component group, since buttons can still
    // be processing after the clip has ended.
    return !IsPlaying(m_Anim) && !(m_ComponentGroup && m_ComponentGroup->IsProcessing());
}

void cCollectionScreenBase::Deactivated()
{
    cTOVMainMenuRootScreenClosed(m_ActivationParam).Trigger();
    cDelayedActivationScreen::Deactivated();
    UnregisterHandlers();
    m_PromotionTexture.Destroy();
    // Dropping the promotion makes the next activation ask the manager for a fresh one.
    m_Promotion = Qv::SharedPointer<cCrossPromotionBase>();
}

// Returns true on one call only, the one that finds the counter at 1. From 3, the first two calls
// count down to 2 and 1 and return false; the third sets 0, reads the grid and returns true. Each
// new focus event restarts the counter, so moving quickly across the grid acts on the last icon
// alone. Even with true, selected may be -1.
bool cCollectionScreenBase::StepSelectionCountdown(int& selected)
{
    selected = -1;
    if (m_SelectionCountdown == 0)
        return false;
    if (m_SelectionCountdown > 1) {
        --m_SelectionCountdown;
        return false;
    }
    m_SelectionCountdown = 0;
    selected = m_Grid ? m_Grid->GetSelected() : -1;
    return true;
}

// Makes the selection the active one: globals, skin, name voice and info pane. The id is written
// to gActiveTableID unchecked, so callers rule out -1 beforehand. The returned entry can still be
// null.
Qv::SharedPointer<cTableInfoBase> cCollectionScreenBase::TakeSelection(int selected)
{
    gActiveTableID = selected;
    const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(selected);
    gGroupSelected = entry && entry->IsGroup();
    ActivateGUISkin(selected);
    if (entry && selected != m_LastSelection && entry->IsStartable())
        PlayNameVoice(*entry);
    // A collection that locks the info pane's spot keeps both panes hidden
    // (the info pane stands beside the main menu's carousel, over the grid).
    if (m_LockInfoPaneSpot) {
    } else if (entry && entry->IsGroup()) {
        // One pane is taken down before the other comes up. An id without an entry goes the way of
        // a single table and gets the ordinary info pane.
        DeactivateInfoPanel();
        ActivateGroupInfoPane();
    } else {
        DeactivateGroupInfoPanel();
        ActivateInfoPane();
    }
    return entry;
}

// Decides what opening a table means for its state. The cases are tried in order and the first
// match wins, so a base table that cannot start is downloaded even if a later case would fit as
// well.
void cCollectionScreenBase::OpenTable(int contextId)
{
    const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(contextId);
    if (!entry)
        return;
    if (!entry->IsStartable() && cTOVGame::Get().IsBaseTable(contextId)) {
        cZoruzozDownloadTableProcess::sParams params;
        params.m_tableContextID = contextId;
        params.m_showProgress = true;
        cZoruzozDownloadTableProcess::Create(params);
        return;
    }
    // Reached for a table that is owned but cannot start yet and is not a base table; it goes to
    // the purchase process instead of a sale box.
    if (!entry->IsStartable() && !entry->IsBaseTable() && entry->owned) {
        cBuyTableProcess::Create(contextId, false, false, true);
        return;
    }
    if (!entry->IsStartable() && (entry->IsPurchaseInGroup() || entry->IsCustomSaleScreen())) {
        // The box is kept in a member because the handler is given a plain pointer, and the box
        // has to outlive this call.
        m_PackSaleBox = PlatformLib::PPtr<cPackSaleMsgBoxInstance>(new cPackSaleMsgBoxInstance(contextId));
        cGUIMsgBoxHandler::Get()->OpenMsgBox(m_PackSaleBox.Get(), 0);
        return;
    }
    // Startable tables end up here, and so do those that no case above took. The screen gets no
    // table id; gActiveTableID already holds the pressed table.
    if (m_Collection)
        m_Collection->NavForward(Qv::PureString(kTableScreen), 0, 0);
}

void cCollectionScreenBase::ServeOpenTableRequest()
{
    // Waits for the countdown so that the selection has settled before a table is opened. The
    // request is cleared before it is served, so it is dropped, not retried, if the grid has no
    // valid selection.
    if (!m_OpenTableRequest || m_SelectionCountdown != 0)
        return;
    m_OpenTableRequest = false;
    const int selected = m_Grid ? m_Grid->GetSelected() : -1;
    if (selected != -1 && EntryOf(selected))
        OpenTable(selected);
}

void cCollectionScreenBase::OnTableIconPressed(const cTableInfoBase& entry)
{
    // Must be worked out before gActiveTableID is overwritten below. Pressing the table that is
    // already active does not speak its name again and gives the press sound instead.
    const bool voiced = entry.contextId != gActiveTableID && entry.IsStartable() && PlayNameVoice(entry);
    if (!voiced)
        PlayPressSound();
    gActiveTableID = entry.contextId;
    ActivateGUISkin(entry.contextId);
    // A state of 2 or lower leads to the trailer right away; from 3 on, a request is left for
    // ServeOpenTableRequest.
    if (entry.state <= 2)
        watchTrailer(-1);
    else
        m_OpenTableRequest = true;
}

void cCollectionScreenBase::OnIconPressed(int iconIndex)
{
    // The index must already be in range; OnGridEvent checks it against the cell count. Groups are
    // passed over here because cCollectionScreen handles them in its override.
    cCollectionIconComponent* icon = m_Grid->GetIcon(iconIndex);
    const Qv::SharedPointer<cTableInfoBase> entry = icon ? EntryOf(icon->GetTableID()) : Qv::SharedPointer<cTableInfoBase>();
    if (entry && entry->IsVisible() && !entry->IsGroup())
        OnTableIconPressed(*entry);
}

// Turns grid events into a countdown or a press and returns whether the event was one of these.
// The meaning of id depends on the event: it is the grid's component id for a focus and the cell
// index for EventEnterTable.
bool cCollectionScreenBase::OnGridEvent(int event, int id)
{
    if (event == cTableCollectionComponent::EventIconFocused && id == m_GridId) {
        // With -1 as the last selection, TakeSelection treats the result as new, so the name is
        // spoken even if the same icon is focused again.
        m_LastSelection = -1;
        m_SelectionCountdown = SelectionDelayFrames;
        return true;
    }
    if (event == cTableCollectionComponent::EventEnterTable) {
        if (m_Grid && id >= 0 && id < m_Grid->GetCellCount())
            OnIconPressed(id);
        return true;
    }
    return false;
}

// Carries out the action of a menu button. True means that the id is known here, not that
// something happened: without a screen collection, for instance, Options returns true and goes
// nowhere.
bool cCollectionScreenBase::OnMenuButtonPressed(int id)
{
    GUI::cGUIScreenCollection* collection = m_Collection;
    switch (id) {
    case IdOptions:
        if (collection)
            collection->NavForward(Qv::PureString("OptionsScreen"), 0, 0);
        return true;
    case IdHelp:
        if (collection)
            collection->NavForward(Qv::PureString("HelpScreen"), 0, 0);
        return true;
    case IdTrophy:
        // If the call returns true, the callback is run directly from here; otherwise it is left
        // to the delegate passed in. Leaderboards and tournaments follow the same pattern, so each
        // needs just one place that navigates.
        if (net.ForceSignInIfNeeded(Qv::Delegate<void(bool)>::create<&cCollectionScreenBase::SigninCB_Achievements>(this)))
            SigninCB_Achievements(true);
        return true;
    case IdLeaderboards:
        if (net.ForceSignInIfNeeded(Qv::Delegate<void(bool)>::create<&cCollectionScreenBase::SigninCB_Leaderboard>(this)))
            SigninCB_Leaderboard(true);
        return true;
    case IdTournament:
        if (net.ForceSignInIfNeeded(Qv::Delegate<void(bool)>::create<&cCollectionScreenBase::SigninCB_Tournament>(this)))
            SigninCB_Tournament(true);
        return true;
    case IdDashboard:
        gRankingSystem.OpenDashboard();
        cOpenDashboardMenuEvent::Trigger();
        return true;
    case IdExit: {
        auto* box = new cGUIMsgBoxProcess(Qv::PureString("AYS_EXIT"), 4, 1, 0);
        box->AddFunction(Qv::PureString("YES"), 0,
                         cGUIMsgBoxProcess::Function::create<&cCollectionScreenBase::OnExit_Yes>(this));
        // Only YES has a callback, so choosing GUI_NO runs no code of this screen.
        box->AddFunction(Qv::PureString("GUI_NO"), 1);
        return true;
    }
    case IdRestore:
        new cMobileRestoreTablesProcess();
        return true;
    case IdSocialPage:
        if (!SocialPageAddress().isEmpty())
            openLink(SocialPageAddress());
        return true;
    case IdMicroBlog:
        if (!MicroBlogAddress().isEmpty())
            openLink(MicroBlogAddress());
        return true;
    case IdFeedback:
        new cSendFeedbackMailProcess();
        return true;
    case IdPromotion:
        if (m_Promotion)
            m_Promotion->OnClick();
        return true;
    case IdBundles:
        // The bundle layer opens only with an internet connection; without one the player gets a
        // message box. The group info pane is taken down before the layer comes up.
        if (net.IsInternet()) {
            DeactivateGroupInfoPanel();
            if (auto* layer = dynamic_cast<cBundleLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Bundles")).get()))
                layer->Activate(Qv::PureString("Button"));
        } else {
            auto* box = new cGUIMsgBoxProcess(Qv::PureString("GO_ONLINE"), 1, 1, 0);
            box->AddFunction(Qv::PureString("MBOK"), 0);
        }
        return true;
    default:
        return false;
    }
}

// The three sign-in callbacks may run later than the press, so they test m_Collection themselves.
// A failed sign-in leaves the player where they are.
void cCollectionScreenBase::SigninCB_Leaderboard(bool ok)
{
    if (ok && m_Collection)
        m_Collection->NavForward(Qv::PureString("LBScreen"), 0, 0);
}

void cCollectionScreenBase::SigninCB_Achievements(bool ok)
{
    if (ok && m_Collection)
        m_Collection->NavForward(Qv::PureString("TrophyScreen"), 0, 0);
}

void cCollectionScreenBase::SigninCB_Tournament(bool ok)
{
    if (ok && m_Collection)
        m_Collection->NavForward(Qv::PureString("TournamentsScreen"), 0, 0);
}

void cCollectionScreenBase::OnExit_Yes(cGUIMsgBoxProcess*) { gameFlow.quit(); }

// ---------------------------------------------------------------------------
// cCollectionScreen

RTI_DEFINE_CLASS(cCollectionScreen)
void cCollectionScreen::InitClass(cClassRTIBase* rti, cCollectionScreen* p)
{
    rti->AddParent<cCollectionScreenBase>(p);
}

cCollectionScreen::cCollectionScreen() : cCollectionScreenBase(GridId, StoreId, LayoutId, 1)
{
    m_UseRightAnim = true;
}

void cCollectionScreen::Activate(int param)
{
    // The main collection shows no single group, so the group left by an earlier visit is cleared.
    // OnIconPressed sets it again when a group is pressed.
    gActiveGroupID = -1;
    cDelayedActivationScreen::Activate(param);
    if (!m_LockInfoPaneSpot)
        ActivateInfoPane();
    DefaultActiveTable(true);
}

void cCollectionScreen::StartActivation()
{
    StartActivationCommon();
    // Puts the focus state back on the group the player went into, since the group screen has set
    // gActiveTableID to one of its tables. It must follow StartActivationCommon, which sets the
    // skin and m_LastSelection from the old id. A group that is no longer in the catalogue is
    // skipped.
    if (m_GroupToReselect != -1 && EntryOf(m_GroupToReselect)) {
        gGroupSelected = true;
        gActiveTableID = m_GroupToReselect;
        m_LastSelection = m_GroupToReselect;
        ActivateGUISkin(m_GroupToReselect);
        if (!m_LockInfoPaneSpot) {
            DeactivateInfoPanel();
            ActivateGroupInfoPane();
        }
    }
    cTOVMainMenuRootScreenOpened(m_ActivationParam).Trigger();
    PlatformLib::GameServerTelemetryStates::StateBuyInTokenEnabled().Set(
        userProfile.m_AA.m_Values.flags[UserProfileAASection::kBuyInTokenEnabled] != 0);
    PlatformLib::GameServerTelemetryStates::StateNewUser().Set(!userProfile.IsOldUser());
}

// The countdown is stepped first, so a selection that settles on this update is already in place
// for the requests served below in the same call.
void cCollectionScreen::OnUpdate(float)
{
    int selected = -1;
    if (StepSelectionCountdown(selected) && selected != -1) {
        const Qv::SharedPointer<cTableInfoBase> entry = TakeSelection(selected);
        // Remembers a selected group for the next StartActivation; selecting a single table clears
        // it.
        m_GroupToReselect = entry && entry->IsGroup() ? selected : -1;
        m_LastSelection = selected;
    }
    // Leaving for the group screen waits for the countdown. Otherwise a press right after a focus
    // change could leave before m_GroupToReselect is recorded, and coming back would not return to
    // that group.
    if (m_OpenGroupRequest && m_SelectionCountdown == 0) {
        m_OpenGroupRequest = false;
        if (m_Collection)
            m_Collection->NavForward(Qv::PureString(kGroupScreen), 0, 0);
    }
    ServeOpenTableRequest();
    RecheckImport();
    UpdateStoreButton();
}

void cCollectionScreen::OnIconPressed(int iconIndex)
{
    cCollectionIconComponent* icon = m_Grid->GetIcon(iconIndex);
    const Qv::SharedPointer<cTableInfoBase> entry = icon ? EntryOf(icon->GetTableID()) : Qv::SharedPointer<cTableInfoBase>();
    if (entry && entry->IsGroup()) {
        // cCollectionGroupScreen reads this id in StartActivation to find the group's first table,
        // so it is set before the request to open that screen.
        gActiveGroupID = entry->guiCategory;
        PlayPressSound();
        m_OpenGroupRequest = true;
        return;
    }
    cCollectionScreenBase::OnIconPressed(iconIndex);
}

void cCollectionScreen::OnComponentEvent(int event, int id)
{
    // Event 0 is a press on a component. A press on the grid is ignored here because icon presses
    // arrive as EventEnterTable.
    if (event == 0) {
        if (id == TutorialId) {
            if (auto* layer = dynamic_cast<cTutorialLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Tutorial")).get()))
                layer->Activate(Qv::PureString("Button"));
            return;
        }
        if (id != m_GridId)
            OnMenuButtonPressed(id);
        return;
    }
    // EventEnterTable is let through whatever the id, since its id is a cell index and not the
    // grid's.
    if (id == m_GridId || event == cTableCollectionComponent::EventEnterTable)
        OnGridEvent(event, id);
}

// ---------------------------------------------------------------------------
// cCollectionGroupScreen

RTI_DEFINE_CLASS(cCollectionGroupScreen)
void cCollectionGroupScreen::InitClass(cClassRTIBase* rti, cCollectionGroupScreen* p)
{
    rti->AddParent<cCollectionScreenBase>(p);
}

cCollectionGroupScreen::cCollectionGroupScreen() : cCollectionScreenBase(GridId, StoreId, LayoutId, 0) {}

void cCollectionGroupScreen::Activate(int param)
{
    cDelayedActivationScreen::Activate(param);
    DefaultActiveTable(true);
}

void cCollectionGroupScreen::StartActivation()
{
    StartActivationCommon();
    cTOVMainMenuRootScreenOpened(m_ActivationParam).Trigger();
    // Without an active group the lookup is skipped, and -1 leads on to the fallback below.
    int first = gActiveGroupID == -1
                    ? -1
                    : gTableInfoHolder.GetFirstTableContextIDFromThisGroup(static_cast<Qv::s8>(gActiveGroupID));
    if (first == -1) {
        // No group, or one without tables: the first single table.
        for (const Qv::SharedPointer<cTableInfoBase>& entry : gTableInfoHolder.entries)
            if (entry && !entry->IsGroup()) {
                first = entry->contextId;
                break;
            }
    }
    if (first != -1) {
        // Replaces the table that was active on the previous screen, so each activation starts on
        // the group's first table. An empty catalogue leaves the old id in place.
        gActiveTableID = first;
        m_LastSelection = first;
    }
    if (m_NavigationLayout && m_Grid)
        m_NavigationLayout->SetDefaultNode(m_Grid->GetAutoNavNode());
}

// Works like the main screen's update without the group handling, so the entry that TakeSelection
// returns is not needed. The store button is not polled either, as it has no action on this
// screen.
void cCollectionGroupScreen::OnUpdate(float)
{
    int selected = -1;
    if (StepSelectionCountdown(selected) && selected != -1) {
        TakeSelection(selected);
        m_LastSelection = selected;
    }
    RecheckImport();
    ServeOpenTableRequest();
}

void cCollectionGroupScreen::OnComponentEvent(int event, int id)
{
    if (event == 0) {
        // The store button has no action here.
        if (id != m_GridId && id != m_StoreId)
            OnMenuButtonPressed(id);
        return;
    }
    if (id == m_GridId || event == cTableCollectionComponent::EventEnterTable)
        OnGridEvent(event, id);
}

// ---------------------------------------------------------------------------
// cSkinSelectorScreen

RTI_DEFINE_CLASS(cSkinSelectorScreen)
void cSkinSelectorScreen::InitClass(cClassRTIBase* rti, cSkinSelectorScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    rti->AddProperty(RTIObjPtrProperty("CLC", RTI_MEMBER(p, m_LayoutCreator)));
    rti->AddProperty(RTISetterProperty<cSkinSelectorScreen, cSkinSelectorScreen, const Qv::String&>(
        "CLCConfig", p, &cSkinSelectorScreen::SetCLCConfig));
}

cSkinSelectorScreen::~cSkinSelectorScreen()
{
    m_EmptyTexture.Destroy();
    delete m_LayoutCreator;
}

// Frees the old creator and builds a new one from the path. As on the collection screens, it
// belongs before OnInitialize, which passes the pointer to the grid.
void cSkinSelectorScreen::SetCLCConfig(const Qv::String& path)
{
    delete m_LayoutCreator;
    m_LayoutCreator = NewCreator(path);
}

void cSkinSelectorScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cDelayedActivationScreen::OnInitialize(repository);
    // The grid loads the icon movie itself and keeps it for its icons.
    m_Grid = CreateGrid(*this, m_Screen, m_LayoutCreator, GridId, repository);
    // The grid starts disabled because StartActivation activates it by hand, after it has been
    // told whose skins to show.
    m_Grid->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    m_EmptyTexture.Create(Qv::PureString("gui_table_icon.qvt"), false);
    m_Grid->SetEmptyTexture(&m_EmptyTexture);
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(m_Grid->GetAutoNavNode());
    m_Screen->AutoRegisterTouchableComponents(true);
}

void cSkinSelectorScreen::OnUpload(Qv::UploadRepository& repository)
{
    cDelayedActivationScreen::OnUpload(repository);
    m_EmptyTexture.Upload(repository);
}

void cSkinSelectorScreen::SetupNodes()
{
    BindOptional(m_Anim, m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>(), "Root.Anim");
}

void cSkinSelectorScreen::Activate(int param)
{
    cDelayedActivationScreen::Activate(param);
    if (!m_LockInfoPaneSpot)
        ActivateInfoPane();
    // With false, a skin at the head of the catalogue stays the active table and is not replaced
    // by its base table.
    DefaultActiveTable(false);
}

void cSkinSelectorScreen::StartActivation()
{
    ActivateButtonLayer();
    if (m_Grid) {
        // The owner is set before the grid is activated, so that it comes up with the skins of the
        // active table and not those of an earlier visit.
        m_Grid->SetSkinOwner(gActiveTableID);
        m_Grid->Activate();
        if (m_NavigationLayout)
            m_NavigationLayout->SetFocused(m_Grid->GetAutoNavNode());
    }
    PlayClip(m_Anim, "in");
    RevalidateMatrices(m_Screen, m_Grid);
    const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(gActiveTableID);
    // The title is set for base tables only. A short name of ABC, for example, gives the key
    // ABC_SELECT_SKIN. If a skin is active or there is no string table, the title is left as it
    // was.
    if (entry && entry->IsBaseTable()) {
        Qv::EmbeddedString<TitleKeyCapacity> key;
        key.format("%n_SELECT_SKIN", entry->GetShortName());
        if (StringTable::sInstance) {
            const Qv::Ucs2& text = StringTable::sInstance->getData(key.view());
            SetTitle(Qv::PureUcs2(text.units(), text.length()), 0);
        }
    }
    m_SelectionCountdown = 0;
    m_LastSelection = m_Grid && m_Grid->IsFocused() ? gActiveTableID : -1;
    ActivateGUISkin(gActiveTableID);
}

bool cSkinSelectorScreen::OnActivate(float)
{
    if (m_Grid)
        m_Grid->UpdateIconsWorldMatrix();
    return !IsPlaying(m_Anim);
}

// Counts down like StepSelectionCountdown, but a settled selection is just a preview: the GUI skin
// changes and the name is spoken, while gActiveTableID keeps its value until an icon is pressed.
void cSkinSelectorScreen::OnUpdate(float)
{
    if (m_SelectionCountdown == 0)
        return;
    if (m_SelectionCountdown > 1) {
        --m_SelectionCountdown;
        return;
    }
    const int selected = m_Grid ? m_Grid->GetSelected() : -1;
    if (selected != -1) {
        ActivateGUISkin(selected);
        const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(selected);
        if (entry && selected != m_LastSelection && entry->IsStartable())
            PlayNameVoice(*entry);
    }
    m_LastSelection = selected;
    m_SelectionCountdown = 0;
}

void cSkinSelectorScreen::OnComponentEvent(int event, int id)
{
    if (event == cTableCollectionComponent::EventIconFocused && id == GridId) {
        m_LastSelection = -1;
        m_SelectionCountdown = cCollectionScreenBase::SelectionDelayFrames;
        return;
    }
    // For this event id is a cell index, so it must lie between 0 and the cell count minus 1
    // before GetIcon uses it.
    if (event != cTableCollectionComponent::EventEnterTable || !m_Grid || id < 0 || id >= m_Grid->GetCellCount())
        return;
    cCollectionIconComponent* icon = m_Grid->GetIcon(id);
    const Qv::SharedPointer<cTableInfoBase> entry = icon ? EntryOf(icon->GetTableID()) : Qv::SharedPointer<cTableInfoBase>();
    if (!entry || !entry->IsVisible())
        return;
    // Such an entry shows its trailer and is not chosen: the active table stays the same and the
    // screen stays open.
    if (entry->state <= 2) {
        watchTrailer(-1);
        return;
    }
    gActiveTableID = entry->contextId;
    // The base table remembers its chosen skin. An entry without a parent has nowhere to record
    // it, and gActiveTableID alone carries the choice.
    if (entry->parent)
        entry->parent->SetActiveSkin(entry->contextId);
    ActivateGUISkin(entry->contextId);
    if (!PlayNameVoice(*entry))
        PlayPressSound();
    if (m_Collection)
        m_Collection->NavBack(1, 0, 0);
}

void cSkinSelectorScreen::Deactivate(int)
{
    PlayClip(m_Anim, "out");
    // Undoes a preview when the player leaves without choosing. After a press gActiveTableID is
    // already the new choice, so the same call keeps it.
    ActivateGUISkin(gActiveTableID);
    if (m_ComponentGroup)
        m_ComponentGroup->Deactivate();
}

bool cSkinSelectorScreen::OnDeactivate(float)
{
    // Keeps the icons with the grid while the out clip runs. The screen is done when both the clip
    // and the component group have finished.
    if (m_Grid)
        m_Grid->UpdateIconsWorldMatrix();
    return !IsPlaying(m_Anim) && !(m_ComponentGroup && m_ComponentGroup->IsProcessing());
}
