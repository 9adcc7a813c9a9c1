#pragma once
// The main menu: the flow object that runs while the player is in the menus
// and the menu object it owns, whose layers come from "main_menu.cfg" with
// the default layers of "layers.cfg" beside them.
//
// At start-up the second splash step has loaded both behind the splash and
// hands them over; when the player comes back from a table, a new flow
// object builds a new menu object itself while the loading screen shows,
// and the default layers, still in the GUI root, are not loaded again.
//
// Once post-initialised the menu object finds its main screen layer, starts
// the menu music and opens the root screen "KORTableCollectionScreen" (with
// activation flags 0x80 on the first start); on the first start it also
// reports a corrupt profile and tells the game object that start-up is over.
// The start-up pop-ups start on every entry.
#include "Process/PlatformLib/Event.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"
#include "game_flow.h"

#include "TOV_GUI/TOVMenuObject.h"

class cTOVDefaultLayersHolder;

class cGUIMainMenuObject : public cTOVMenuObject {
    RTI_DECLARE_CLASS_WITH(cGUIMainMenuObject, tTOVMenuObjectClassRTI<cGUIMainMenuObject>)
public:
    // The GUI render flags of the main menu's frame: the primary screen, the
    // GUI scene on it, the primary pass, the depth buffer cleared before the
    // pass and again before the pass after the post effect.
    static constexpr Qv::u32 RenderFlags = TOVGUIRender::Primary | TOVGUIRender::ScenePrimary |
                                           TOVGUIRender::PassPrimary | TOVGUIRender::ClearDepth |
                                           TOVGUIRender::ClearDepthAfterPostEffect;
    static constexpr const char* ConfigFile = "main_menu.cfg";
    static constexpr const char* RootScreen = "KORTableCollectionScreen";
    // The root screen's activation flags on the first start.
    static constexpr unsigned int FirstStartFlags = 0x80;
    static constexpr const char* Presence = "RP_MAINMENU";

    // Made by class name: not the first start.
    cGUIMainMenuObject() = default;
    explicit cGUIMainMenuObject(bool firstStart) : m_FirstStart(firstStart) {}
    ~cGUIMainMenuObject() override;

    void postInitialize() override;
    void destroy() override;
    void process(float dt) override;
    void render() override;
    Qv::Fp::Space* Get3DCameraSpace() const override;
    // The pass after the post effect: the depth buffer cleared first when
    // asked (0x2000) and the display's enhancements are on.
    void RenderGUIToPrimaryAfterPost(Qv::u32 flags);

    bool IsFirstStart() const { return m_FirstStart; }
    // The main screen layer found in postInitialize, or null.
    GUI::cGUILayer* GetMainScreenLayer() const { return m_MainScreenLayer.get(); }

private:
    void OnTablesChanged();

    bool m_FirstStart = false;
    Qv::SharedPointer<GUI::cGUILayer> m_MainScreenLayer;
    PlatformLib::EventHandler<void()> m_TablesChanged;
    // postInitialize took the audio-visual content's display away.
    bool m_DisplayDisabled = false;
};

class cGUIMainMenuGameFlowObject : public GameFlowObject {
public:
    // With a menu object: that object and that holder, both loaded already.
    // Without one: a new menu object with the first-start flag, built and
    // loaded by this flow object; the default layers are loaded with it
    // unless they are in the GUI root already.
    cGUIMainMenuGameFlowObject(cGUIMainMenuObject* menu, cTOVDefaultLayersHolder* holder, bool firstStart);
    ~cGUIMainMenuGameFlowObject() override;

    Qv::s32 addTo(Qv::LoadRepository& repository) override;
    void initialize(Qv::UploadRepository& repository) override;
    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    void destroy() override;
    void process(float dt) override;
    void prerender() override;
    void render(Qv::Graphics& graphics) override;
    void onResolutionChanged() override;

    cGUIMainMenuObject* GetMenu() const { return m_Menu; }
    cTOVDefaultLayersHolder* GetDefaultLayersHolder() const { return m_Holder; }
    bool LoadsItself() const { return m_Load; }

private:
    cGUIMainMenuObject* m_Menu = nullptr;
    cTOVDefaultLayersHolder* m_Holder = nullptr;
    bool m_Load = false;
};

// The main frame buffer cleared (colour and depth) before a menu frame.
void TOVClearMenuFrame(Qv::Graphics& graphics);
