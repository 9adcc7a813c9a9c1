/*
 * Covers the change from one flow object to the next with a picture, rotating tips and clips,
 * while it waits for the right moment to hand the next object over. SetGFObject stores that object
 * beforehand; Activate then sets the skin and picture, and StartActivation draws the tip order,
 * starts the clips and begins timing. OnUpdate counts down the tips, gives the object to the game
 * flow once that is idle and the skin is prepared, and afterwards watches for a refusal.
 * Deactivated releases the picture and ends the timing if a table was loaded.
 */
#include "TOV_GUI/Screens/ZIR2/LoadingScreen.h"

#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "applet.h"
#include "base/format.h"
#include "base/log.h"
#include "base/random.h"
#include "game_flow.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "table_path.h"

namespace {

constexpr const char* kDefaultPicture = "loading.qvt";

// The catalogue entry of the active table, its active skin's for a table
// with skins; null without one.
Qv::SharedPointer<cTableInfoBase> ActiveTableEntry()
{
    Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    if (entry && !entry->skins.isEmpty())
        if (Qv::SharedPointer<cTableInfoBase> skin = entry->GetActiveSkin())
            return skin;
    // Also reached by a table that has skins but no active one; it falls back to the table's own
    // entry.
    return entry;
}

// Nodes are optional in the movie, so one that is not bound is skipped.
void SetShown(cGUIQVMovieNodeOwner& owner, bool shown)
{
    if (!owner.IsValid())
        return;
    if (shown)
        owner.Show();
    else
        owner.Hide();
}

// "Root.Anim" and "Root.AnimPanel" are done: the panel's clip decides while
// both exist and the screen's own clip plays.
bool ClipsDone(const cGUIQVMovieNodeOwner& anim, const cGUIQVMovieNodeOwner& panelAnim)
{
    // A movie without "Root.AnimPanel" therefore never waits for its clip, and the panel's clip is
    // no longer waited for once "Root.Anim" has stopped.
    if (!anim.IsValid() || !TOVScreenClips::IsPlaying(anim) || !panelAnim.IsValid())
        return true;
    return !TOVScreenClips::IsPlaying(panelAnim);
}

} // namespace

RTI_DEFINE_CLASS(cLoadingScreen)

void cLoadingScreen::InitClass(cClassRTIBase* rti, cLoadingScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    rti->AddProperty(RTIArrayProperty("Tips", RTI_MEMBER(p, m_TipKeys)));
    rti->AddProperty(RTIProperty("Picture", RTI_MEMBER(p, m_PictureName)));
}

cLoadingScreen::cLoadingScreen() = default;

cLoadingScreen::~cLoadingScreen()
{
    // Needs m_Logo still alive, since the plane may have to let go of the picture first.
    DropPicture();
    // Null once OnUpdate has handed the object over, so an object the game flow owns is not
    // deleted here.
    delete m_FlowObject;
}

void cLoadingScreen::SetGFObject(GameFlowObject* object)
{
    // Setting the same object again must return early: the delete below would otherwise leave
    // m_FlowObject pointing at freed memory. Passing null just drops the object held.
    if (object == m_FlowObject)
        return;
    delete m_FlowObject;
    m_FlowObject = object;
}

void cLoadingScreen::OnLoadCompleted() {}

bool cLoadingScreen::CanFinishLoading() const { return true; }

void cLoadingScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    new cDynamicTextComponent(m_ComponentGroup, movie, Qv::PureString("Root.Panel.Tip"), TipComponent);
    // The blinking label is made only when no title key is set and the movie has the node. Its
    // alpha is set to start at 0.5 and peak at 1.0.
    if (GetTitleKey().isEmpty() && movie && movie->GetNode(Qv::PureString("Root.Panel.Loading"))) {
        cBlinkingLabelComponent::sDescriptor blink;
        blink.m_StartAlpha = 0.5f;
        blink.m_PeakAlpha = 1.0f;
        blink.m_PulseSpeed = 2.0f;
        new cBlinkingLabelComponent(m_ComponentGroup, movie, Qv::PureString("Root.Panel.Loading"), blink,
                                    LoadingLabelComponent);
    }
}

void cLoadingScreen::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    TOVScreenClips::BindOptional(m_Panel, movie, "Root.Panel");
    TOVScreenClips::BindOptional(m_Logo, movie, "Root.Panel.Logo");
    TOVScreenClips::BindOptional(m_Anim, movie, "Root.Anim");
    TOVScreenClips::BindOptional(m_PanelAnim, movie, "Root.AnimPanel");
    TOVScreenClips::BindOptional(m_LoadingBackground, movie, "Root.Panel.LoadingBG");
    TOVScreenClips::BindOptional(m_LoadingTextBackground, movie, "Root.Panel.LoadingTextBG");
    TOVScreenClips::BindOptional(m_InfoBar, movie, "Root.Panel.InfoBar");
}

void cLoadingScreen::Activate(int param)
{
    cDelayedActivationScreen::Activate(param);
    DeactivateButtonLayer();
    // OnUpdate holds the flow object back until isGuiSkinChangePrepared() is true.
    ActivateGUISkin(gActiveTableID);
    if (m_Logo.IsValid())
        ShowPicture();
    SetVisibility();
}

Qv::String cLoadingScreen::PicturePath() const
{
    const Qv::SharedPointer<cTableInfoBase> entry = ActiveTableEntry();
    if (!entry || gApplet.IsLimitedDevice())
        return Qv::String();
    Qv::String name;
    // With no "Picture" set the name becomes "meta/loading.qvt", which is then joined to the
    // entry's data path. If the join fails the path is empty, and ShowPicture leaves the default
    // texture in place.
    name.format("meta/%n", m_PictureName.isEmpty() ? Qv::PureString(kDefaultPicture) : Qv::PureString(m_PictureName));
    Qv::String path;
    if (!joinTableFileName(entry->GetDataPath(), name, path))
        return Qv::String();
    return path;
}

void cLoadingScreen::ShowPicture()
{
    cGUIQVPlaneNode* plane = m_Logo.AsPlane();
    DropPicture();
    // DropPicture resets the plane only if it was showing this screen's picture. Resetting it here
    // in any case means that an empty path or a failed load leaves the logo.
    if (plane)
        plane->SetDefaultTexture(true);
    const Qv::String path = PicturePath();
    if (path.isEmpty() || !plane)
        return;
    auto* picture = new cGUIQVTexture;
    // m_Picture is assigned only after a successful load, so after a failure it stays null and a
    // later DropPicture has nothing to do.
    if (!picture->Create(path, true)) {
        GUI::log_gui.log_(Qv::LogWarning, "loading screen: the table picture %n does not load; the logo stays",
                          path);
        delete picture;
        return;
    }
    picture->Upload();
    m_Picture = picture;
    plane->SetTexture(m_Picture);
}

void cLoadingScreen::DropPicture()
{
    if (!m_Picture)
        return;
    // The plane must give up the texture before it is destroyed, or it would keep a pointer to a
    // deleted object. A different texture on the plane is left alone.
    if (cGUIQVPlaneNode* plane = m_Logo.IsValid() ? m_Logo.AsPlane() : nullptr)
        if (plane->GetCurrentTexture() == m_Picture)
            plane->SetDefaultTexture(true);
    m_Picture->Destroy();
    delete m_Picture;
    m_Picture = nullptr;
}

void cLoadingScreen::SetVisibility()
{
    const bool limited = gApplet.IsLimitedDevice();
    // A movie without "Root.Panel.LoadingBG" has its whole panel shown or hidden. Otherwise the
    // parts are switched one by one, and the info bar stays visible even on a limited device.
    if (!m_LoadingBackground.IsValid()) {
        SetShown(m_Panel, !limited);
        return;
    }
    SetShown(m_LoadingBackground, !limited);
    SetShown(m_LoadingTextBackground, !limited);
    SetShown(m_Logo, !limited);
    SetShown(m_InfoBar, true);
}

void cLoadingScreen::StartActivation()
{
    HideTitle(true);
    const Qv::s32 configured = m_TipKeys.getCount();
    if (configured > MaxTips)
        GUI::log_gui.log_(Qv::LogWarning, "loading screen %n: \"Tips\" holds %n keys, the first 64 are shown",
                          m_Screen ? m_Screen->GetName() : Qv::PureString(), Qv::fs32(configured));
    // With 70 keys configured, m_TipCount becomes 64 and the last 6 are not used. The cap also
    // keeps the indices within pool and m_TipOrder.
    m_TipCount = configured > MaxTips ? MaxTips : configured;
    Qv::u8 pool[MaxTips];
    for (int i = 0; i < m_TipCount; ++i)
        pool[i] = Qv::u8(i);
    // Draws without putting back, so no tip repeats within a round. With three tips the pool is 0,
    // 1, 2; drawing index 1 stores tip 1 and closes the gap to 0, 2. Index 1 again stores tip 2,
    // and the last pass stores tip 0, giving the order 1, 2, 0.
    for (int left = m_TipCount, drawn = 0; left > 0; --left, ++drawn) {
        const int index = Qv::fastRandom.getU16(Qv::u16(left - 1));
        m_TipOrder[drawn] = pool[index];
        for (int i = index; i + 1 < left; ++i)
            pool[i] = pool[i + 1];
    }
    m_NextTip = 0;
    ShowNextTip();
    OnStartLoad();
    TOVScreenClips::PlayClip(m_Anim, "in");
    TOVScreenClips::PlayClip(m_PanelAnim, "in");
    // Finished() in Deactivated is the counterpart, called only if a table was loaded.
    m_TableLoadedEvent.Start(false);
}

void cLoadingScreen::ShowNextTip()
{
    m_TipCountdown = TipUpdates;
    auto* tip = m_ComponentGroup ? dynamic_cast<cDynamicTextComponent*>(m_ComponentGroup->GetComponent(TipComponent))
                                 : nullptr;
    // This return also protects the modulo below from a count of zero. The countdown has already
    // been reset, so the empty text is set again only after another full interval.
    if (m_TipCount <= 0) {
        // No tips: an empty tip text.
        if (tip)
            tip->SetText(Qv::PureUcs2());
        return;
    }
    const Qv::String& key = m_TipKeys[m_TipOrder[m_NextTip]];
    if (tip && StringTable::sInstance)
        tip->SetText(StringTable::sInstance->getData(key));
    // The position moves on even when there is no text component or string table. After the last
    // tip the same order starts again; a new one is drawn only by the next activation.
    m_NextTip = (m_NextTip + 1) % m_TipCount;
}

bool cLoadingScreen::OnActivate(float) { return ClipsDone(m_Anim, m_PanelAnim); }

void cLoadingScreen::OnUpdate(float)
{
    // From 480, the first 479 updates count down to 1 and the 480th shows the next tip, so a tip
    // stays for exactly TipUpdates updates.
    if (m_TipCountdown >= 2)
        --m_TipCountdown;
    else
        ShowNextTip();
    if (m_FlowObject && !gameFlow.isChanging() && isGuiSkinChangePrepared()) {
        gTableInfoHolder.HandleTableIconsForLimitedDevice();
        // The member is cleared before the handover so that neither the destructor nor SetGFObject
        // can delete an object the game flow owns. It also makes the handover happen once.
        GameFlowObject* object = m_FlowObject;
        m_FlowObject = nullptr;
        // The object is questioned before changeTo, because it may already be deleted when that
        // call returns.
        m_LoadedTable = object->isTableGame();
        // A refusable table that does not load (damaged, or without its
        // logic) leaves the menus current: this screen tells the player.
        const bool refusable = m_LoadedTable && object->isRefusable();
        // Read before the handover, so any later difference means a refusal since then. If the
        // count was 2 here and a later update reads 3, OnTableRefused runs.
        m_RefusalsBefore = gameFlow.getRefusalCount();
        // The game flow owns it from here on (and deletes it when it refuses).
        const bool changing = gameFlow.changeTo(object);
        m_AwaitingTable = refusable && changing;
    } else if (m_AwaitingTable && gameFlow.getRefusalCount() != m_RefusalsBefore) {
        OnTableRefused();
    }
}

void cLoadingScreen::OnTableRefused()
{
    // Clearing this flag keeps the box from being raised again on the next update. Clearing
    // m_LoadedTable keeps Deactivated from reporting a finished load.
    m_AwaitingTable = false;
    m_LoadedTable = false;
    auto* box = new cGUIMsgBoxProcess(Qv::PureString(TableRefusedKey), 0, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0);
    // Navigates back only when the stack holds at least two entries; otherwise just the box
    // appears.
    if (m_Collection && m_Collection->GetStack().getCount() >= 2)
        m_Collection->NavBackToEntryPoint(0, 0);
}

void cLoadingScreen::Deactivate(int)
{
    TOVScreenClips::PlayClip(m_Anim, "out");
    TOVScreenClips::PlayClip(m_PanelAnim, "out");
}

// Polls the "out" clips started in Deactivate by the same rule OnActivate uses for the "in" clips.
bool cLoadingScreen::OnDeactivate(float) { return ClipsDone(m_Anim, m_PanelAnim); }

void cLoadingScreen::Deactivated()
{
    cDelayedActivationScreen::Deactivated();
    // Stops the watch for a refusal, so one counted after this screen has gone is not taken for
    // its own on a later activation.
    m_AwaitingTable = false;
    if (cGUIQVPlaneNode* plane = m_Logo.IsValid() ? m_Logo.AsPlane() : nullptr)
        plane->SetDefaultTexture(true);
    DropPicture();
    OnLoadEnd();
    // A change back to the menus or a refused table leaves this false, so no load time is
    // reported. The flag is reset for the next use of the screen.
    if (m_LoadedTable) {
        m_LoadedTable = false;
        m_TableLoadedEvent.Finished();
    }
    cMetricStat::Get().OnFlush();
}

bool cLoadingScreen::OnButtonEvent(GUI::sButtonEventData&) { return true; }

bool cLoadingScreen::OnTouchEvent(GUI::sTouchEventData&) { return true; }

void cLoadingScreen::TriggerActivationEvent() const
{
    cZoruzozOnEnterScreenWithTableNameEvent event(Qv::String(m_Screen ? m_Screen->GetName() : Qv::PureString()));
    event.Trigger();
}
