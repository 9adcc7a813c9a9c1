/*
 * Drives the start-up as a chain of flow objects, each replacing itself through gameFlow.changeTo.
 * One splash menu object is made by the first splash step and passed as a raw pointer to the
 * second, so the movie runs on across the change. The second step in turn passes the main menu and
 * the default layers holder to the main-menu flow object. A step sets a pointer to null when it
 * gives it away, so the null checks in the methods also tell who still has to clean up.
 */
#include "TOV_GUI/GUIStarterObject.h"

#include "GUI/GUI.h"
#include "TOV_GUI/GUIMainMenuObject.h"
#include "TOV_GUI/Layers/SplashLayer.h"
#include "TOV_GUI/Layers/TOVDefaultLayersHolder.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

// A step may ask for the next flow object now.
bool MayChange() { return !gameFlow.isChanging() && !gameFlow.isQuitting(); }

} // namespace

// --------------------------------------------------------------------------
// the starter

void cGUIStarterMenuObject::render()
{
    PrepareSecondaryRender(0);
    RenderSceneToSecondary();
    FinishSecondaryRender(0);
    PreparePrimaryRender(0);
    RenderSceneToPrimary();
    FinishPrimaryRender(0);
}

void cGUIStarterObject::removeFrom()
{
    GUI::gGUI.GetGraphicsLib().RemoveFrom();
    gTableInfoHolder.OnRemoveFrom();
}

void cGUIStarterObject::process(float dt)
{
    m_Countdown -= dt;
    // The countdown keeps falling below zero while the profile loads, which still passes. With
    // steps of 0.5 s it goes from 2.0 to 0.0 in four calls, and exactly 0.0 already counts as
    // elapsed.
    if (m_Countdown > 0.0f || !userProfile.isLoaded() || !m_SwitchPending || !MayChange())
        return;
    // Cleared before the change is asked for, so later frames cannot create a second splash step.
    m_SwitchPending = false;
    gameFlow.changeTo(new cGUISplashObjectP1);
}

void cGUIStarterObject::render(Qv::Graphics& graphics)
{
    TOVClearMenuFrame(graphics);
    m_Menu.render();
}

// --------------------------------------------------------------------------
// the splash's menu object

cSplashMenuObject::cSplashMenuObject() : m_Splash(new cSplashLayer) { AddGUILayer(m_Splash.get()); }

void cSplashMenuObject::upload()
{
    cTOVMenuObject::upload();
    m_Splash->Upload();
}

void cSplashMenuObject::removeFrom()
{
    cTOVMenuObject::removeFrom();
    m_Splash->RemoveFrom();
}

void cSplashMenuObject::postInitialize()
{
    cTOVMenuObject::postInitialize();
    m_Splash->Activate(0);
}

void cSplashMenuObject::render()
{
    PrepareSecondaryRender(0);
    RenderSceneToSecondary();
    FinishSecondaryRender(0);
    PreparePrimaryRender(TOVGUIRender::ClearDepth);
    RenderSceneToPrimary();
    // Drawn after the scene but inside the same primary pass, so the splash has to come before
    // FinishPrimaryRender.
    m_Splash->Render();
    FinishPrimaryRender(0);
}

// --------------------------------------------------------------------------
// the first splash step

cGUISplashObjectP1::cGUISplashObjectP1() : m_Splash(new cSplashMenuObject) {}

cGUISplashObjectP1::~cGUISplashObjectP1()
{
    // Null once process() has handed the splash to the second step, which then deletes it.
    if (m_Splash) {
        m_Splash->destroy();
        delete m_Splash;
    }
}

Qv::s32 cGUISplashObjectP1::addTo(Qv::LoadRepository& repository) { return m_Splash->addTo(repository); }

void cGUISplashObjectP1::initialize(Qv::UploadRepository& repository) { m_Splash->initialize(repository); }

void cGUISplashObjectP1::upload() { m_Splash->upload(); }

void cGUISplashObjectP1::postInitialize()
{
    m_Splash->postInitialize();
    m_Ready = true;
}

void cGUISplashObjectP1::removeFrom()
{
    if (m_Splash)
        m_Splash->removeFrom();
}

void cGUISplashObjectP1::process(float dt)
{
    if (!m_Splash)
        return;
    m_Splash->process(dt);
    if (!m_Ready || !MayChange())
        return;
    m_Ready = false;
    // The member is emptied before the second step is built, so the splash never has two owners.
    cSplashMenuObject* splash = m_Splash;
    m_Splash = nullptr;
    gameFlow.changeTo(new cGUISplashObjectP2(splash));
}

void cGUISplashObjectP1::prerender()
{
    if (m_Splash)
        m_Splash->prerender();
}

void cGUISplashObjectP1::render(Qv::Graphics& graphics)
{
    TOVClearMenuFrame(graphics);
    if (m_Splash)
        m_Splash->render();
}

void cGUISplashObjectP1::onResolutionChanged()
{
    if (m_Splash)
        m_Splash->OnResolutionChanged();
}

// --------------------------------------------------------------------------
// the second splash step

cGUISplashObjectP2::cGUISplashObjectP2(cSplashMenuObject* splash)
    : m_Splash(splash), m_MainMenu(new cGUIMainMenuObject(true))
{
    if (cTOVGUIParamHolder* environment = cTOVGUIParamHolder::Get())
        m_Holder = &environment->GetDefaultLayersHolder();
}

// The qualified call names this class's destroy() because virtual dispatch does not reach further
// down from a destructor. Running it after an earlier destroy() is harmless, since that one left
// the pointers null.
cGUISplashObjectP2::~cGUISplashObjectP2() { cGUISplashObjectP2::destroy(); }

Qv::s32 cGUISplashObjectP2::addTo(Qv::LoadRepository& repository)
{
    if (m_Holder)
        m_Holder->addTo(repository);
    // The configuration has to be read first, as it sets up the menu that addTo then loads.
    m_MainMenu->CreateFrom(Qv::PureString(cGUIMainMenuObject::ConfigFile));
    m_MainMenu->addTo(repository);
    return 0;
}

void cGUISplashObjectP2::upload()
{
    if (m_Splash)
        m_Splash->upload();
}

void cGUISplashObjectP2::postInitialize()
{
    if (m_Splash)
        m_Splash->GetSplashLayer().SetMayFinish();
}

void cGUISplashObjectP2::removeFrom()
{
    if (m_Splash)
        m_Splash->removeFrom();
    if (m_MainMenu)
        m_MainMenu->removeFrom();
}

void cGUISplashObjectP2::destroy()
{
    if (m_MainMenu) {
        m_MainMenu->destroy();
        delete m_MainMenu;
        m_MainMenu = nullptr;
    }
    if (m_Holder) {
        // Only emptied, not deleted: the holder is part of the GUI environment, and this step
        // merely borrowed its address.
        m_Holder->destroy();
        m_Holder = nullptr;
    }
    if (m_Splash) {
        m_Splash->destroy();
        delete m_Splash;
        m_Splash = nullptr;
    }
}

void cGUISplashObjectP2::process(float dt)
{
    if (!m_Splash)
        return;
    m_Splash->process(dt);
    if (m_Splash->GetSplashLayer().IsPlaying())
        return;
    // A null main menu means the handover has already happened, so the change is asked for once.
    if (!MayChange() || !m_MainMenu)
        return;
    gameFlow.changeTo(new cGUIMainMenuGameFlowObject(m_MainMenu, m_Holder, true));
    // Forgotten here so that destroy() leaves them to the new flow object. The splash stays with
    // this step, which goes on drawing it until it is replaced.
    m_MainMenu = nullptr;
    m_Holder = nullptr;
}

void cGUISplashObjectP2::prerender()
{
    if (m_Splash)
        m_Splash->prerender();
}

void cGUISplashObjectP2::render(Qv::Graphics& graphics)
{
    TOVClearMenuFrame(graphics);
    if (m_Splash)
        m_Splash->render();
}

void cGUISplashObjectP2::onResolutionChanged()
{
    if (m_Splash)
        m_Splash->OnResolutionChanged();
}
