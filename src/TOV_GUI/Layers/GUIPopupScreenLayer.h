#pragma once
// The popup-screen layer: offers, prompts, legal terms and other dialogs
// that are whole menu screens but queue, take priority and give way like
// message boxes. A popup-screen instance names a screen and an activation
// value; channel 0 of the message-box handler finds this layer through
// cGUIPopupScreenLayerInterface and the layer navigates to the screen over
// its background movie. A popup ends itself by storing a result in the
// layer's shown instance and deactivating the layer; once its last screen
// has gone the layer is inactive and the channel moves on.
//
// A popup taken off the screen for a more important one keeps its screen
// stack (its topmost eight screens) in its instance and continues at the
// screen where it was when it comes back.
//
// States: 0 idle, 1 a popup is up, 2 orientation change asked for, 3
// waiting for the screen to close for it, 4 ready for the change. During an
// orientation change the popup's screen closes and opens again with the
// activation value 255 on the new background.
//
// Every key and input event is swallowed while the layer is active; the
// back codes (1 and 12) go to the popup's handler when the screen is fully
// shown.
#include "base/qvstring.h"
#include "base/sharedobject.h"

#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Layers/TOVRootKeyHandler.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "TOV_GUI/TOVRenderCamera.h"
#include "scene/scene.h"

class cGUIPopupScreenLayer;

// The interface through which channel 0 shows popup-screen instances.
class cGUIPopupScreenLayerInterface : public cGUIMsgBoxHandlerInterface {
    RTI_DECLARE_CLASS(cGUIPopupScreenLayerInterface)
public:
    cGUIPopupScreenLayerInterface() = default;
    explicit cGUIPopupScreenLayerInterface(cGUIPopupScreenLayer* layer) : m_Layer(layer) {}

    void ActivateInstance(cGUIMsgBoxInstance* instance) override;
    void DeactivateInstance(cGUIMsgBoxInstance* instance) override;
    // A screen of the layer is active, or the layer takes its popup through
    // an orientation change (it comes back on the new background).
    bool IsVisible() const override;

    cGUIPopupScreenLayer* m_Layer = nullptr;
};

// A request to show a popup screen: the screen's name and the value its
// activation is given (channel 0, priority 0 unless a derived class sets
// one). Products derive their popups' instances from it.
class cGUIPopupScreenMBoxInstance : public cGUIMsgBoxInstance {
public:
    static constexpr int MaxSavedScreens = 8;

    cGUIPopupScreenMBoxInstance(const Qv::String& screenName, int activationValue);
    ~cGUIPopupScreenMBoxInstance() override;

    Qv::String m_ScreenName;
    Qv::s32 m_ActivationValue;
    // The layer's screen stack when the popup was pre-empted.
    GUI::cGUIScreen* m_SavedScreens[MaxSavedScreens] = {};
    Qv::s32 m_SavedScreenCount = 0;
};

class cGUIPopupScreenLayer : public GUI::cGUIScreenCollection, public cPopupInstanceHolder {
    RTI_DECLARE_CLASS_WITH(cGUIPopupScreenLayer, GUI::tGUILayerClassRTI)
public:
    enum eState : Qv::s8 { StateIdle = 0, StateUp = 1, StateOrientationAsked = 2, StateOrientationWaiting = 3,
                           StateOrientationReady = 4 };
    static constexpr unsigned int OrientationValue = 255;
    static constexpr Qv::s8 KeyHandlerPriority = 1;
    static constexpr Qv::s8 KeyHandlerId = 3;

    // The screen-layer questions asked of this layer.
    class cScreenLayerInterface : public cTOVScreenLayerInterface {
    public:
        explicit cScreenLayerInterface(cGUIPopupScreenLayer* layer) : m_Layer(layer) {}
        cGUIQVMovie* GetBackgroundMovie() const override { return m_Layer->m_BackgroundMovie.get(); }
        cGUIQVMovie* GetLandscapeMovie() const override { return m_Layer->m_LandscapeMovie.get(); }
        cGUIQVMovie* GetPortraitMovie() const override { return m_Layer->m_PortraitMovie.get(); }

        cGUIPopupScreenLayer* m_Layer;
    };

    cGUIPopupScreenLayer();
    ~cGUIPopupScreenLayer() override;

    // Every structure node is one popup screen: "Handler" (a structure, a
    // ".cfg" file of the GUI configuration, or a class name), "Movie" and,
    // with SupportOrientationChange, "MovieP".
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void PostInitialize() override;
    void Process(float dt) override;
    // The screens, then the layer's own scene against the display.
    void PreRender() override;
    void Render() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override;
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;
    void Activate(const Qv::PureString& name, unsigned int value) override;
    void Deactivated() override;
    virtual bool OnKeyEvent(GUI::sButtonEventData&) { return true; }

    bool StorePopupResult(Qv::u8 result) override;

    // From channel 0.
    void ActivateInstance(cGUIMsgBoxInstance* instance);
    void DeactivateInstance(cGUIMsgBoxInstance* instance);

    // The render pass after the post effect (0x0800) draws the popups.
    void Render(int flags);
    void SetOwner(cTOVMenuObject*) {}
    void SetResolution() {}

    void SetupBackgroundMovie();
    void ChangeBackgroundOrientation();
    void SetupCamera();

    // Properties.
    void SetLandscapeMovieName(const Qv::String& name);
    void SetPortraitMovieName(const Qv::String& name);
    void SetBackgroundMovieName(const Qv::String& name);

    eState GetState() const { return static_cast<eState>(m_State); }
    cGUIMsgBoxInstance* GetShownInstance() const { return m_ShownInstance.Get(); }
    unsigned int GetActivationValue() const { return m_ActivationValue; }
    int GetLayerOrientation() const { return m_Orientation; }
    Qv::Fp::Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    cGUIQVMovie* GetBackgroundMovie() const { return m_BackgroundMovie.get(); }

    Qv::SharedPointer<cGUIQVMovie> m_LandscapeMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PortraitMovie;
    Qv::SharedPointer<cGUIQVMovie> m_BackgroundMovie;
    Qv::Fp::Scene m_OwnScene;
    Qv::String m_CameraName;
    cTOVRenderCamera m_RenderCamera;
    Qv::Fp::Camera* m_CurrentCamera = nullptr;
    bool m_CursorShown = false;
    bool m_SupportOrientationChange = true;
    Qv::s8 m_FovChange = 0;
    Qv::s8 m_Orientation = 0;
    Qv::s8 m_State = StateIdle;
    unsigned int m_ActivationValue = 0;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_ShownInstance;
    GUI::tGUIKeyboardEventHandler<cGUIPopupScreenLayer> m_KeyHandler{this};
    cTOVRootKeyHandler m_RootKeyHandler{m_KeyHandler};
    tTOVGUIFlaggedRenderableLayerInterface<cGUIPopupScreenLayer> m_FlaggedRenderable{this};
    cScreenLayerInterface m_ScreenLayerInterface{this};
    cGUIPopupScreenLayerInterface m_PopupInterface{this};

private:
    void ReActivate();
    void OpenScreen(const Qv::PureString& name, unsigned int value);
    void HideBackground();
    void ShowBackground();
    bool m_InCollectionProcess = false;
};
