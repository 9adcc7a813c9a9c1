#pragma once
// The start-up sequence of the menus, three flow objects that hand over to
// each other once the application shell has loaded its game data:
//
// 1. cGUIStarterObject shows the empty GUI scene for at least 2.0 s and
//    until the player's profile has been loaded, then changes to
// 2. cGUISplashObjectP1, which loads the splash movie (cSplashMenuObject
//    with its cSplashLayer) and, once the splash is up, changes to
// 3. cGUISplashObjectP2, which keeps the splash playing while the default
//    layers and the main menu ("main_menu.cfg") load behind it; then the
//    splash may end (and be skipped), and once it has ended the main-menu
//    flow object takes over the loaded menu and the default layers.
//
// Each step asks for its change once, only while the flow manager is not
// changing already and the game flow is not quitting.
#include "base/qvtypes.h"
#include "game_flow.h"

#include "TOV_GUI/TOVMenuObject.h"

class cGUIMainMenuObject;
class cSplashLayer;
class cTOVDefaultLayersHolder;

// The starter's menu object: no layers; it only renders the GUI scene and
// follows resolution changes.
class cGUIStarterMenuObject : public cTOVMenuObject {
public:
    // The starter does its own steps; these are never asked of it.
    Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
    void initialize(Qv::UploadRepository&) override {}
    void upload() override {}
    void postInitialize() override {}
    void removeFrom() override {}
    void destroy() override {}
    void process(float) override {}
    void prerender() override {}
    void render() override;
};

class cGUIStarterObject : public GameFlowObject {
public:
    // The least time the starter shows, in seconds.
    static constexpr float MinimumTime = 2.0f;

    cGUIStarterObject() = default;

    Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
    void initialize(Qv::UploadRepository&) override {}
    void upload() override {}
    void postInitialize() override {}
    // The GUI graphics library's resources and the table pictures leave the
    // graphics context.
    void removeFrom() override;
    void destroy() override {}
    void process(float dt) override;
    void prerender() override {}
    void render(Qv::Graphics& graphics) override;
    void onResolutionChanged() override { m_Menu.OnResolutionChanged(); }

    float GetCountdown() const { return m_Countdown; }
    bool IsSwitchPending() const { return m_SwitchPending; }

private:
    cGUIStarterMenuObject m_Menu;
    bool m_SwitchPending = true;
    float m_Countdown = MinimumTime;
};

// The splash's menu object: the splash layer and the GUI scene it plays in.
class cSplashMenuObject : public cTOVMenuObject {
public:
    cSplashMenuObject();

    // The base steps, then the splash layer's models.
    void upload() override;
    void removeFrom() override;
    // The base step, then the splash starts playing.
    void postInitialize() override;
    // The GUI scene and the splash over a cleared depth buffer.
    void render() override;

    cSplashLayer& GetSplashLayer() const { return *m_Splash; }

private:
    Qv::SharedPointer<cSplashLayer> m_Splash;
};

class cGUISplashObjectP1 : public GameFlowObject {
public:
    cGUISplashObjectP1();
    // Deletes the splash menu object unless the second step took it.
    ~cGUISplashObjectP1() override;

    Qv::s32 addTo(Qv::LoadRepository& repository) override;
    void initialize(Qv::UploadRepository& repository) override;
    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    // Nothing: the splash lives on in the second step.
    void destroy() override {}
    void process(float dt) override;
    void prerender() override;
    void render(Qv::Graphics& graphics) override;
    void onResolutionChanged() override;

    cSplashMenuObject* GetSplashMenu() const { return m_Splash; }
    bool IsReady() const { return m_Ready; }

private:
    cSplashMenuObject* m_Splash = nullptr;
    bool m_Ready = false;
};

class cGUISplashObjectP2 : public GameFlowObject {
public:
    // Takes over the splash menu object; makes the main menu object (first
    // start) and takes the GUI environment's default layers holder.
    explicit cGUISplashObjectP2(cSplashMenuObject* splash);
    ~cGUISplashObjectP2() override;

    // Loader thread: the default layers and "main_menu.cfg".
    Qv::s32 addTo(Qv::LoadRepository& repository) override;
    void initialize(Qv::UploadRepository&) override {}
    void upload() override;
    // The splash may end now that the menus have loaded.
    void postInitialize() override;
    void removeFrom() override;
    // What this step still holds is destroyed: the main menu object
    // (deleted), the default layers (left to be filled again) and the
    // splash (deleted).
    void destroy() override;
    void process(float dt) override;
    void prerender() override;
    void render(Qv::Graphics& graphics) override;
    void onResolutionChanged() override;

    cSplashMenuObject* GetSplashMenu() const { return m_Splash; }
    cGUIMainMenuObject* GetMainMenu() const { return m_MainMenu; }
    cTOVDefaultLayersHolder* GetDefaultLayersHolder() const { return m_Holder; }

private:
    cSplashMenuObject* m_Splash = nullptr;
    cGUIMainMenuObject* m_MainMenu = nullptr;
    cTOVDefaultLayersHolder* m_Holder = nullptr;
};
