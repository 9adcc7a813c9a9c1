#pragma once
// The GUI over a running table: the menu object of the table's flow object,
// whose GUI screens (TOV_GUI/TableFlowScreens.h) hold it; the flow object
// builds it through them from "pause_menu.cfg" (plus the
// meta-game information layers of a multiplay-like game), forwards its flow
// steps to it and asks it every frame whether the pause menu is up, whether
// the table is to be drawn and stand still, and how to draw.
//
// It joins three groups of layers of the GUI root:
// - the in-game GUI, the layer "InGameGUI" reached through its
//   cInGameUIInterface: the HUD with its notice window;
// - the pause screen layer: the main screen layer of its configuration,
//   holding "PauseScreen", "MultiPauseScreen", "SSPauseScreen",
//   "AvatarScreen", "LoadingScreen" and "SkinOnlyScreen";
// - the info panes "InfoPane" and "GroupInfoPane" and the bundle layer
//   "Bundles".
// While the pause menu is up the in-game GUI is hidden (deactivated); when it
// goes the in-game GUI comes back, one frame at a time in process, and the
// GUI environment's in-game-GUI events tell the layers that follow it.
#include "TOV_GUI/TOVMenuObject.h"
#include "table_pause_menu.h"

class cInGameUIInterface;

namespace GUI {
class cGUIScreen;
class cGUIScreenCollection;
} // namespace GUI

class cGUIPauseMenuObject : public cTOVMenuObject, public cTablePauseMenuInterface {
    RTI_DECLARE_CLASS_WITH(cGUIPauseMenuObject, tTOVMenuObjectClassRTI<cGUIPauseMenuObject>)
public:
    static constexpr const char* ConfigFile = "pause_menu.cfg";
    // The screens of the pause screen layer.
    static constexpr const char* PauseScreen = "PauseScreen";
    static constexpr const char* MultiPauseScreen = "MultiPauseScreen";
    static constexpr const char* SSPauseScreen = "SSPauseScreen";
    static constexpr const char* AvatarScreen = "AvatarScreen";
    static constexpr const char* LoadingScreen = "LoadingScreen";
    static constexpr const char* SkinOnlyScreen = "SkinOnlyScreen";
    // The frame's GUI render flags: with the pause screens or the bundles up
    // the primary screen with the GUI scene and a cleared depth buffer,
    // otherwise the primary screen only; plus 0x2000 while a box is open.
    static constexpr Qv::u32 PauseRenderFlags =
        TOVGUIRender::Primary | TOVGUIRender::ScenePrimary | TOVGUIRender::ClearDepth;
    static constexpr Qv::u32 PlayRenderFlags = TOVGUIRender::Primary;

    cGUIPauseMenuObject();
    ~cGUIPauseMenuObject() override;

    // Flow steps (the table forwards them). Without a GUI environment there
    // is nothing to load or show and the steps do nothing.
    Qv::s32 addTo(Qv::LoadRepository& repository) override;
    void initialize(Qv::UploadRepository& repository) override;
    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    void destroy() override;
    void process(float dt) override;
    void render() override;
    void OnResolutionChanged() override;
    Qv::Fp::Space* Get3DCameraSpace() const override;

    // The table's questions.
    bool IsPauseMenuActive() const override;
    bool IsTablePaused() const override;
    // While the pause menu is up the render-table-behind flag; otherwise the
    // in-game GUI decides, and without one the table draws itself.
    bool RenderTable() const;
    // The in-game GUI is up and draws the table itself (it prepares it too).
    bool IsInGameGUIDrawingTable() const;
    bool IsActive() const { return true; }
    void OnPause() override;
    void OnPauseToAvatar() override;
    // Once per table: later calls do nothing.
    void ChangeToMainMenu() override;
    Qv::u32 GetRenderTargetFlags() const;
    // The GUI's pass over the primary screen. With CurrentFrameBuffer the
    // caller has drawn (and composed) the frame: the GUI goes over it as it
    // is, except that with ScenePrimary it binds the main frame buffer again
    // and ends with the post effect, composing the caller's picture and the
    // GUI together (see ComposesPrimary).
    void RenderGUIToPrimary(Qv::u32 flags);
    // Whether RenderGUIToPrimary with these flags composes the main frame
    // buffer itself: a caller that drew into it leaves its own post effect
    // out then, since this one covers the whole view again.
    bool ComposesPrimary(Qv::u32 flags) const;
    void RenderGUIToSecondary(Qv::u32 flags);

    // The notice window, forwarded to the in-game GUI when there is one.
    bool IsNotifyWindowRdy() const override;
    using cTablePauseMenuInterface::SetNotify;
    void SetNotify(const Qv::PureUcs2& text) override;
    void ResetNotify() override;
    void OnResetTable() override;
    // The operator menu's overlay layer, once the table's GUI exists.
    void ShowOperatorMenuOverlay(bool shown) override;
    bool IsNotifyCounterActive() const;

    // The menu screens and the processes that start a game.
    void ShowTableGUI();
    void HideTableGUI();
    // Closes the pause screen layer and the two info panes.
    void OnDeactivatePauseMenu();
    // Opens the screen of the pause screen layer (as an entry point when the
    // layer is up already).
    void Activate(const Qv::PureString& screen, unsigned int flags);

    // The game type the table was started with (-1 split, 0 single, 1
    // online, 2 to 4 hot seat); set by the table's flow object.
    void SetGameMode(int mode) { m_GameMode = mode; }
    int GetGameMode() const { return m_GameMode; }
    // Set by the table-guide screens while they show the table under the
    // pause menu.
    void SetRenderTableBehind(bool behind) { m_RenderTableBehind = behind; }
    bool IsRenderTableBehind() const { return m_RenderTableBehind; }
    // The render flags of the frame, stored by the table before render.
    void SetRenderFlags(Qv::u32 flags) { m_RenderFlags = flags; }
    Qv::u32 GetRenderFlags() const { return m_RenderFlags; }
    // Set at the end of postInitialize.
    bool IsGUIReady() const { return m_GUIReady; }

    GUI::cGUILayer* GetPauseScreenLayer() const { return m_PauseScreenLayer.get(); }
    GUI::cGUILayer* GetInfoPaneLayer() const { return m_InfoPaneLayer.get(); }
    GUI::cGUILayer* GetGroupInfoPaneLayer() const { return m_GroupInfoPaneLayer.get(); }
    GUI::cGUILayer* GetBundleLayer() const { return m_BundleLayer.get(); }
    cInGameUIInterface* GetInGameInterface() const { return m_InGame; }
    GUI::cGUIScreen* GetSkinOnlyScreen() const { return m_SkinOnlyScreen; }

    // The pause menu of the running table (its flow object's), or null.
    static cGUIPauseMenuObject* GetCurrentMenu();

private:
    GUI::cGUIScreenCollection* PauseScreens() const;
    void OpenPauseScreen(const Qv::PureString& screen);
    void InGameGUIActivated();
    void InGameGUIDeactivated();
    void RenderGUIToPrimaryAfterPost(Qv::u32 flags);
    void RenderGUIToSecondaryAfterPost(Qv::u32 flags);

    Qv::SharedPointer<GUI::cGUILayer> m_PauseScreenLayer;
    Qv::SharedPointer<GUI::cGUILayer> m_InfoPaneLayer;
    Qv::SharedPointer<GUI::cGUILayer> m_GroupInfoPaneLayer;
    Qv::SharedPointer<GUI::cGUILayer> m_BundleLayer;
    // The in-game GUI layer, kept alive while its interface is used.
    Qv::SharedPointer<GUI::cGUILayer> m_InGameLayer;
    cInGameUIInterface* m_InGame = nullptr;
    bool m_RenderTableBehind = false;
    bool m_GUIReady = false;
    GUI::cGUIScreen* m_SkinOnlyScreen = nullptr;
    int m_GameMode = 0;
    Qv::u32 m_RenderFlags = 0;
    // The configuration defined no main screen layer (said once).
    bool m_NoPauseLayerLogged = false;
    // The way to the main menu has been taken (asked again, nothing more
    // happens).
    bool m_Leaving = false;
};
