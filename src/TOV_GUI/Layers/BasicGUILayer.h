#pragma once
// cBasicGUILayer: a configurable layer that shows one UI movie in its own
// scene and leaves its behaviour to a handler object whose class the
// configuration names (cBasicGUILayerHandler or a class derived from it).
//
// States: 0 inactive, 1 pre-activating, 2 activating, 3 active,
// 4 deactivating, 5 deactivating for an orientation change, 6 ready for an
// orientation change. Activate and Deactivate reverse each other's
// animations; an orientation change runs the layer out (5, 6) and in again
// (1) with the movie of the new orientation (landscape in 0 and 2, portrait
// in 1 and 3). An orientation outside 0 to 3 keeps the movie shown.
// Outside state 3 button and touch input is taken without reaching the
// handler.
//
// A HandlerClass that names no class derived from cBasicGUILayerHandler
// leaves the layer without a handler: it is inert, and the menu object that
// reads it leaves it out (GetConfigFault).
#include "base/qvstring.h"
#include "base/sharedobject.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "TOV_GUI/TOVRenderCamera.h"
#include "scene/scene.h"

class cBasicGUILayer;

class cBasicGUILayerHandler {
    RTI_DECLARE_CLASS(cBasicGUILayerHandler)
public:
    cBasicGUILayerHandler() = default;
    virtual ~cBasicGUILayerHandler() = default;
    cBasicGUILayerHandler(const cBasicGUILayerHandler&) = delete;
    cBasicGUILayerHandler& operator=(const cBasicGUILayerHandler&) = delete;

    virtual void CreateComponents(GUI::cGUIComponentGroup&, const Qv::SharedPointer<cGUIQVMovie>&) {}
    // Every component offering the touch-input interface joins the handler.
    virtual void AddTouchableComponents(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch);
    virtual void PostInitialize() {}
    virtual void SetupNodes(const Qv::SharedPointer<cGUIQVMovie>&) {}
    virtual void Destroy() {}
    virtual void SetParam(const Qv::PureString&) {}
    virtual void SetParam(int) {}
    virtual void Activate() {}
    virtual bool OnPreActivate(float) { return true; }
    virtual void StartActivation() {}
    virtual void InvertDeactivation() {}
    virtual bool OnActivate(float) { return true; }
    virtual void Activated() {}
    virtual void Update(float) {}
    virtual void MoviePostProcess() {}
    virtual void Deactivate() {}
    virtual bool OnDeactivate(float) { return true; }
    virtual void InvertActivation() {}
    virtual void Deactivated() {}
    virtual bool OnButtonEvent(GUI::sButtonEventData&) { return false; }
    virtual bool OnTouchEvent(GUI::sTouchEventData&) { return false; }
    virtual void OnGestureEvent(GUI::sGestureData&) {}
    virtual void OnComponentEvent(int, int) {}
    virtual void OnResolutionChanged() {}

    cBasicGUILayer* GetLayer() const { return m_Layer; }
    cBasicGUILayer* m_Layer = nullptr;
};

class cBasicGUILayer : public GUI::cGUILayer, public cTOVCheckedLayer {
    RTI_DECLARE_CLASS_WITH(cBasicGUILayer, GUI::tGUILayerClassRTI)
public:
    enum eState : Qv::u8 {
        StateInactive = 0,
        StatePreActivating = 1,
        StateActivating = 2,
        StateActive = 3,
        StateDeactivating = 4,
        StateOrientationDeactivating = 5,
        StateOrientationReady = 6,
    };

    cBasicGUILayer();
    // Deletes the handler.
    ~cBasicGUILayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override;
    void Render() override;
    bool IsActive() const override { return m_State != StateInactive; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override;
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;
    // Draws in the main pass (0x0080 and 0x0004 both set).
    virtual void Render(int flags);
    virtual void OnComponentEvent(int event, int id);
    virtual void SetRenderCamera(int orientation);

    void Activate();
    // The handler hears the parameter first.
    void Activate(int param);
    void Deactivate(int unused = 0);
    void Deactivated(bool notify);
    // True when the movie shown changed.
    bool SetupBackgroundMovie();
    void ChangeBackgroundOrientation();
    // The root node of the background movie while it is shown.
    cGUIQVMovieNodeOwner GetMovieRoot() const;

    Qv::String GetConfigFault() const override;

    // Properties.
    void SetHandlerClass(const Qv::String& name);
    void SetLandscapeMovie(const Qv::String& name);
    void SetPortraitMovie(const Qv::String& name);
    void SetBackgroundMovie(const Qv::String& name);

    eState GetState() const { return m_State; }
    cBasicGUILayerHandler* GetHandler() const { return m_Handler; }
    int GetOrientation() const { return m_Orientation; }
    Qv::Fp::Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    Qv::Fp::Scene& GetScene() { return m_Scene; }
    GUI::cGUIComponentGroup& GetComponents() { return m_Components; }
    GUI::cGUITouchHandler& GetTouchHandler() { return m_TouchHandler; }

    Qv::SharedPointer<cGUIQVMovie> m_LandscapeMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PortraitMovie;
    Qv::SharedPointer<cGUIQVMovie> m_BackgroundMovie;
    bool m_SupportOrientationChange = true;
    bool m_ClearDepthBuffer = false;
    GUI::cGUIComponentGroup m_Components;
    GUI::cGUITouchHandler m_TouchHandler;
    Qv::Fp::Scene m_Scene;
    cTOVRenderCamera m_RenderCamera;
    Qv::Fp::Camera* m_CurrentCamera = nullptr;
    int m_Orientation = 0;
    eState m_State = StateInactive;
    tTOVGUIFlaggedRenderableLayerInterface<cBasicGUILayer> m_FlaggedRenderable{this};
    cBasicGUILayerHandler* m_Handler = nullptr;
    // The HandlerClass that made no handler (empty when none failed).
    Qv::String m_RefusedHandlerClass;

private:
    void HideBackground();
    void ForgetRenderCamera();
};

// Whether the orientation is one the display reports (0 to 3).
constexpr bool IsDisplayOrientation(int orientation)
{
    return orientation >= 0 && orientation <= 3;
}
// The fitted camera becomes the scene's current camera (listed once).
void TOVMakeCurrentCamera(Qv::Fp::Scene& scene, Qv::Fp::Camera* camera);
// The first camera of the scene that is none of the render camera's own.
Qv::Fp::Camera* TOVFirstMovieCamera(const Qv::Fp::Scene& scene, cTOVRenderCamera& renderCamera);
// Takes the render camera's cameras out of the scene's list.
void TOVRemoveRenderCamera(Qv::Fp::Scene& scene, cTOVRenderCamera& renderCamera);
