#pragma once
// cTOVScreenLayer: the layer of the application's menu screens, a screen
// collection drawn in front of a background movie (landscape or portrait,
// switched with the display orientation) through a camera taken from the
// shown movie and fitted to the display. Its handler (a class derived from
// cTOVScreenLayerHandler, named by the configuration's "Handler") builds the
// screens from the configuration and dresses the collection.
//
// Three exclusive spots (the right menu spot, the info-pane spot and the
// screen lock) are held by one owner at a time. An orientation change runs
// in two phases: preparing (1) waits for the current screen's animation,
// then deactivates it; deactivating (2) waits for the screen and the
// components; ready (3) until ChangeOrientation activates everything again
// with the stored activation flags. While a change runs the layer counts as
// active, so the GUI root takes it through the whole change.
//
// A screen layer without a handler is inert (no screens); the menu object
// that reads it leaves it out (GetConfigFault).
#include "base/qvstring.h"
#include "base/sharedobject.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "TOV_GUI/Layers/TOVGUILayer.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "TOV_GUI/TOVRenderCamera.h"

class cTOVScreenLayer;

class cTOVScreenLayerHandler {
    RTI_DECLARE_ABSTRACT_CLASS(cTOVScreenLayerHandler)
public:
    cTOVScreenLayerHandler() = default;
    virtual ~cTOVScreenLayerHandler() = default;
    cTOVScreenLayerHandler(const cTOVScreenLayerHandler&) = delete;
    cTOVScreenLayerHandler& operator=(const cTOVScreenLayerHandler&) = delete;

    virtual void Initialize(Qv::LoadRepository&, cGraphicsLib*) {}
    virtual void PostInitialize() {}
    virtual void Activate(unsigned int) {}
    virtual void Deactivate(unsigned int) {}
    virtual void Deactivated() {}
    virtual void Destroy() {}
    virtual void Update(float) {}
    virtual bool OnButtonEvent(GUI::sButtonEventData&) { return false; }
    virtual bool OnTouchEvent(GUI::sTouchEventData&) { return false; }
    virtual void OnGestureEvent(GUI::sGestureData&) {}
    virtual void SetMovie(const Qv::SharedPointer<cGUIQVMovie>&) {}
    // A screen described by the node of the layer's configuration.
    virtual void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer* serializer) = 0;
    virtual void SetResolution() {}

    // The layer, its component group and its touch handler.
    void SetLayer(cTOVScreenLayer* layer);
    cTOVScreenLayer* GetLayer() const { return m_Layer; }

    cTOVScreenLayer* m_Layer = nullptr;
    GUI::cGUIComponentGroup* m_ComponentGroup = nullptr;
    GUI::cGUITouchHandler* m_TouchHandler = nullptr;
};

// The app-layer interface of screen layers, with the questions the menu
// objects ask of their main screen layer.
class cTOVScreenLayerInterface : public cTOVGUILayerInterface {
public:
    // An app-layer interface as well: its class information names its base.
    cClassRTIBase* GetClass() const override;
    static tSelfInitAbstractClassRTI<cTOVScreenLayerInterface> s_ClassRTI;
    static void InitClass(cClassRTIBase* classRTI, cTOVScreenLayerInterface* probe);

    void SetOwner(cTOVMenuObject*) override {}
    void SetResolution() override {}
    virtual bool IsMainScreenLayer() const { return false; }
    virtual Qv::Fp::Space* Get3DCameraSpace() const { return nullptr; }
    virtual cGUIQVMovie* GetBackgroundMovie() const { return nullptr; }
    virtual cGUIQVMovie* GetLandscapeMovie() const { return nullptr; }
    virtual cGUIQVMovie* GetPortraitMovie() const { return nullptr; }
};

class cTOVScreenLayerInterfaceImpl : public cTOVScreenLayerInterface {
public:
    explicit cTOVScreenLayerInterfaceImpl(cTOVScreenLayer* layer) : m_Layer(layer) {}
    void SetOwner(cTOVMenuObject* owner) override;
    void SetResolution() override;
    bool IsMainScreenLayer() const override { return true; }
    Qv::Fp::Space* Get3DCameraSpace() const override;
    cGUIQVMovie* GetBackgroundMovie() const override;
    cGUIQVMovie* GetLandscapeMovie() const override;
    cGUIQVMovie* GetPortraitMovie() const override;

    cTOVScreenLayer* m_Layer;
};

// The class information of screen layers: notes whether the configuration
// names a handler before its keys are applied.
class tTOVScreenLayerClassRTI : public GUI::tGUILayerClassRTI {
public:
    using GUI::tGUILayerClassRTI::tGUILayerClassRTI;
    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
    using GUI::tGUILayerClassRTI::SerializeFrom;
};

class cTOVScreenLayer : public GUI::cGUIScreenCollection, public cTOVCheckedLayer {
    RTI_DECLARE_CLASS_WITH(cTOVScreenLayer, tTOVScreenLayerClassRTI)
public:
    enum eOrientationState : Qv::s8 { OrientationNone = 0, OrientationPreparing = 1, OrientationDeactivating = 2,
                                      OrientationReady = 3 };
    static constexpr unsigned int OrientationFlags = 255;
    static constexpr Qv::s8 KeyHandlerPriority = 5;
    static constexpr Qv::s8 KeyHandlerId = 20;

    cTOVScreenLayer();
    // Deletes the handler.
    ~cTOVScreenLayer() override;

    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void PostInitialize() override;
    void Process(float dt) override;
    bool IsActive() const override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override;
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;
    void Activate(const Qv::PureString& name, unsigned int flags) override;
    void Deactivated() override;
    void ActivateLastScreenStack(const Qv::PureString& name, unsigned int flags) override;
    virtual void SetOwner(cTOVMenuObject* owner);
    virtual bool OnKeyEvent(GUI::sButtonEventData& event);
    virtual void OnGainKeyboardFocus() {}
    virtual void OnLoseKeyboardFocus() {}

    void SetupBackgroundMovie();
    void ChangeBackgroundOrientation();
    void SetupCamera();
    void PreActivate(unsigned int flags);
    void AddScreen(GUI::cGUIScreen* screen) { AddScreenToList(screen); }
    void Render(int flags);
    cGUIQVMovie* GetLandscapeMovie() const;
    cGUIQVMovie* GetPortraitMovie() const;

    // Spot locks: taken when free (true also for the holder again); freed
    // only by the holder.
    bool LockRightMenuSpot(void* owner) { return Lock(m_RightMenuSpotOwner, owner); }
    bool LockInfoPaneSpot(void* owner) { return Lock(m_InfoPaneSpotOwner, owner); }
    bool LockScreen(void* owner) { return Lock(m_ScreenLockOwner, owner); }
    void UnlockRightMenuSpot(void* owner) { Unlock(m_RightMenuSpotOwner, owner); }
    void UnlockInfoPaneSpot(void* owner) { Unlock(m_InfoPaneSpotOwner, owner); }
    void UnlockScreen(void* owner) { Unlock(m_ScreenLockOwner, owner); }

    Qv::String GetConfigFault() const override;
    bool IsFaultLogged() const override { return m_HandlerKeyGiven; }

    // Properties.
    void SetHandler(cTOVScreenLayerHandler* handler);
    cTOVScreenLayerHandler* GetHandler() const { return m_Handler; }
    void SetNavigationInterface(GUI::cGUIScreenCollectionNavigationInterface* navigator);
    GUI::cGUIScreenCollectionNavigationInterface* GetNavigationInterface() const { return GetNavigator(); }
    // The QP3 navigator's background switch goes to a handler that has one.
    void UpdateBackgroundAnimation(bool play) override;
    void SetLandscapeMovieName(const Qv::String& name);
    void SetPortraitMovieName(const Qv::String& name);
    void SetBackgroundMovieName(const Qv::String& name);

    bool IsPauseMenu() const { return m_PauseMenu; }
    eOrientationState GetOrientationState() const { return static_cast<eOrientationState>(m_OrientationState); }
    unsigned int GetActivationFlags() const { return m_ActivationFlags; }
    cGUIQVMovie* GetBackgroundMovie() const { return m_BackgroundMovie.get(); }
    Qv::Fp::Space* Get3DCameraSpace() const { return m_3DCameraSpace; }
    GUI::cGUIComponentGroup& GetComponents() { return m_Components; }
    GUI::cGUITouchHandler& GetTouchHandler() { return m_TouchHandler; }
    int GetLayerOrientation() const { return m_Orientation; }
    bool IsCursorShown() const { return m_CursorShown; }
    const void* GetScreenLockOwner() const { return m_ScreenLockOwner; }

    bool m_SupportOrientationChange = false;
    GUI::tGUIFocusableKeyboardEventHandler<cTOVScreenLayer> m_KeyHandler{this};
    Qv::SharedPointer<cGUIQVMovie> m_LandscapeMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PortraitMovie;
    Qv::SharedPointer<cGUIQVMovie> m_BackgroundMovie;
    GUI::cGUIComponentGroup m_Components;
    GUI::cGUITouchHandler m_TouchHandler;
    void* m_RightMenuSpotOwner = nullptr;
    void* m_InfoPaneSpotOwner = nullptr;
    void* m_ScreenLockOwner = nullptr;
    cTOVScreenLayerHandler* m_Handler = nullptr;
    bool m_RenderToPrimary = false;
    bool m_RenderToSecondary = false;
    bool m_PauseMenu = false;
    bool m_CursorShown = false;
    Qv::s8 m_OrientationState = OrientationNone;
    Qv::s8 m_Orientation = 0;
    Qv::s8 m_FitMode = 0;
    unsigned int m_ActivationFlags = 0;
    Qv::String m_CameraName{"Cam_GUI"};
    cTOVRenderCamera m_RenderCamera;
    Qv::Fp::Space* m_3DCameraSpace = nullptr;
    cTOVScreenLayerInterfaceImpl m_ScreenLayerInterface{this};
    tTOVGUIFlaggedRenderableLayerInterface<cTOVScreenLayer> m_FlaggedRenderable{this};
    // Whether the configuration gave a "Handler" key (a handler the
    // configuration reader refused is reported there).
    bool m_HandlerKeyGiven = false;
    // The touches a widget of the current screen took: they stay the
    // screen's until they end, so that the layer's own buttons (Home and
    // Back, which may stand over the screen) never take one over as it moves
    // on.
    Qv::DynamicArray<Qv::u32> m_ScreenTouches;

private:
    static bool Lock(void*& spot, void* owner);
    static void Unlock(void*& spot, void* owner);
    void FreeSpots();
    void HideBackground();
    void LoseCamera();
    void AddKeyHandler();
    void RemoveKeyHandler();
    void ShowCursor();
    // The shown movie's model space of the name, or null.
    Qv::Fp::Space* FindMovieSpace(const Qv::PureString& name) const;

    bool m_KeyHandlerAdded = false;
    // From a PreActivate (or ChangeOrientation) until Deactivated.
    bool m_ShowRunning = false;
};


// The screen-layer interface a layer offers, or null (no layer, or a layer
// without it).
cTOVScreenLayerInterface* TOVScreenLayerInterfaceOf(GUI::cGUILayer* layer);
// A screen collection whose screen-layer interface says it is a menu's main
// screen layer.
bool TOVIsMainScreenLayer(GUI::cGUILayer* layer);
