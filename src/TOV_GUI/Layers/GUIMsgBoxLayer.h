#pragma once
// The message-box layer: shows the standard message boxes of channel 1 of
// the message-box handler (a darkened background, a window with a text and
// up to two buttons) through a UI movie whose animations bring the box in
// and out.
//
// cGUIMsgBoxLayerBase holds the movies, the camera, the animations, the
// state machine (0 hidden, 1 showing, 2 shown, 3 hiding), touch and key
// input and the orientation handling. cGUIMsgBoxLayer adds the two buttons,
// the button rules and the handler interface through which the channel
// shows instances (cGUIDefaultMsgBoxHandlerInterface).
//
// While a box is up the layer takes every input event, shows the cursor,
// raises the display counter and registers a keyboard handler; it undoes
// all of this once the box has gone. A box ends with a button (its index
// becomes the result), a tap outside the window (6) or the back button (the
// last button's index, or 8 when the instance asks for it). Input is acted
// on only while the box is fully shown. With AllowNavigation the arrows
// move the focus between the buttons and confirm answers the focused one;
// the first button has the focus, shown from the box's opening.
//
// The movie's nodes: "Root.Anim" (clips "in", "out"), "Root.Blackness.Anim"
// ("in", "out"), "Root.Window", "Root.Window.Msg" (the text),
// "Root.Window.Area" (the window's touch area), "Root.ButtonLine" and the
// buttons "Root.Window.Button00" and "Button01". A node the movie lacks
// leaves its part out: without "Root.Anim" the box changes state at once,
// without "Root.Window.Area" a tap outside never closes it.
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/fixedarrays.h"

#include "GUI/GUI.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/GUIDefaultMsgBoxInstance.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIMsgBoxButton.h"
#include "TOV_GUI/Layers/TOVRootKeyHandler.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "TOV_GUI/TOVRenderCamera.h"
#include "scene/scene.h"

class cZoruzozAVCHandler;

class cGUIMsgBoxLayerBase : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cGUIMsgBoxLayerBase, GUI::tGUILayerClassRTI)
public:
    enum eState : Qv::s32 { StateHidden = 0, StateShowing = 1, StateShown = 2, StateHiding = 3 };

    // Where the buttons report their clicks: the layer's OnClicked.
    class cTouchButtonInterface : public cGUIBasicTouchButton::cGUITouchButtonTarget {
    public:
        explicit cTouchButtonInterface(cGUIMsgBoxLayerBase* layer) : m_Layer(layer) {}
        void OnClick(int code) override { m_Layer->OnClicked(code); }
        bool IsEnabled() const override { return true; }
        int IgnoreMask() const { return 0; }

        cGUIMsgBoxLayerBase* m_Layer;
    };

    // Without "Movie" and with FakeOrientationChange the layer shows this.
    static constexpr const char* DefaultMovie = "msgbox_screen.cfg";
    static constexpr const char* DefaultCamera = "Cam_GUI";

    cGUIMsgBoxLayerBase();
    ~cGUIMsgBoxLayerBase() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override;
    void Render() override;
    bool IsActive() const override { return m_State != StateHidden; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return true; }
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override;
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;

    virtual void SetupNodes();
    // Keys 0, 1, 2, 3, 5 and 6 become the button codes left, right, up,
    // down, confirm and back; other keys are dropped. Always taken.
    virtual bool OnKeyEvent(GUI::sButtonEventData& event);
    virtual void OnClicked(int) {}
    virtual void SetupMsgBox(bool) {}
    virtual void HideMsgBox();

    // The render pass after the post effect (0x0800) draws the box.
    void Render(int flags);

    // From the channel: starts showing or hiding the instance.
    void ActivateInstance(cGUIMsgBoxInstance* instance);
    void DeactivateInstance(cGUIMsgBoxInstance* instance);

    // The movie of the orientation becomes current; true when it changed.
    // An orientation outside 0 to 3 stops the program.
    bool SetupMovie(int orientation);
    void HideMovie();
    // The movie's camera fitted for the orientation becomes the current one.
    void SetRenderCamera(int orientation);

    // The display counter the layer raises while a box is up (none: not
    // counted).
    static void SetAVCHandler(cZoruzozAVCHandler* handler) { s_AVCHandler = handler; }

    // Properties.
    void SetLandscapeMovieName(const Qv::String& name);
    void SetPortraitMovieName(const Qv::String& name);
    void SetMovieName(const Qv::String& name);

    eState GetState() const { return static_cast<eState>(m_State); }
    cGUIMsgBoxInstance* GetShownInstance() const { return m_ShownInstance.Get(); }
    cGUIQVMovie* GetCurrentMovie() const { return m_CurrentMovie.get(); }
    Qv::Fp::Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    const cGUIQVMovieNodeOwner& GetWindowArea() const { return m_WindowArea; }
    const cGUIQVMovieNodeOwner& GetMsg() const { return m_Msg; }
    GUI::cGUIKeyboardEventHandler& GetKeyHandler() { return m_KeyHandler; }

    Qv::SharedPointer<cGUIQVMovie> m_CurrentMovie;
    Qv::SharedPointer<cGUIQVMovie> m_LandscapeMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PortraitMovie;
    Qv::Fp::Scene m_Scene;
    Qv::String m_CameraName;
    Qv::Fp::Camera* m_CurrentCamera = nullptr;
    cTOVRenderCamera m_RenderCamera;
    bool m_SupportOrientationChange = true;
    bool m_AnimateOrientationChange = false;
    Qv::s8 m_FovChange = 0;
    bool m_FakeOrientationChange = true;
    bool m_AllowNavigation = false;
    GUI::cGUINavigationLayout m_NavigationLayout;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_ShownInstance;
    Qv::s32 m_ShownRevision = -1;
    GUI::cGUITouchHandler m_TouchHandler;
    Qv::s32 m_State = StateHidden;
    cTouchButtonInterface m_TouchButtonTarget{this};
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_BlacknessAnim;
    cGUIQVMovieNodeOwner m_Window;
    cGUIQVMovieNodeOwner m_Msg;
    cGUIQVMovieNodeOwner m_WindowArea;
    cGUIQVMovieNodeOwner m_ButtonLine;
    GUI::tGUIKeyboardEventHandler<cGUIMsgBoxLayerBase> m_KeyHandler{this};
    cTOVRootKeyHandler m_RootKeyHandler{m_KeyHandler};
    tTOVGUIFlaggedRenderableLayerInterface<cGUIMsgBoxLayerBase> m_FlaggedRenderable{this};

protected:
    // The instance as a standard one (null for any other kind).
    cGUIDefaultMsgBoxInstance* ShownDefaultInstance() const;
    // Result, sound, and the box starts hiding.
    void Answer(Qv::s8 result, int sound);

private:
    // The clip of the owner's animation by name: stands at its start and
    // plays, or stands at its end.
    static void PlayClip(const cGUIQVMovieNodeOwner& owner, const char* clip);
    static void SetClipToEnd(const cGUIQVMovieNodeOwner& owner, const char* clip);
    static void InvertInToOut(const cGUIQVMovieNodeOwner& owner);
    static bool IsPlaying(const cGUIQVMovieNodeOwner& owner);
    void ForgetCamera();
    void ShowUp();
    void TearDown();

    bool m_ShowingUp = false;
    static cZoruzozAVCHandler* s_AVCHandler;
};

class cGUIMsgBoxLayer : public cGUIMsgBoxLayerBase {
    RTI_DECLARE_CLASS_WITH(cGUIMsgBoxLayer, GUI::tGUILayerClassRTI)
public:
    using Buttons = Qv::EmbeddedArray<cGUIMsgBoxButton, 2>;

    cGUIMsgBoxLayer();
    ~cGUIMsgBoxLayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void PostInitialize() override;
    void Process(float dt) override;
    // The button rules; every event is taken.
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void SetupNodes() override;
    void OnClicked(int code) override;
    void SetupMsgBox(bool first) override;
    void HideMsgBox() override;

    // What standard instances ask of the layer: the text node shows the
    // instance's text fitted into it; the buttons are laid out from the
    // instance's records.
    void SetupMsgBoxText(cGUIDefaultMsgBoxInstance* instance);
    void SetupMsgBoxButtons(cGUIDefaultMsgBoxInstance* instance, bool unused);

    // Properties: the button textures (swapped when the confirm and back
    // buttons are).
    void SetButtonTextureA(const Qv::String& name);
    void SetButtonTextureB(const Qv::String& name);

    Buttons& GetButtons() { return m_Buttons; }

    Buttons m_Buttons;
    cGUIQVTexture m_ButtonTextureA;
    cGUIQVTexture m_ButtonTextureB;
    tGUIMsgBoxLayerInterface<cGUIMsgBoxLayer, cGUIDefaultMsgBoxHandlerInterface> m_HandlerInterface{this};

private:
    void LoadButtonTexture(bool first, const Qv::String& name);
};

// A standard box that shows its text as a list, one "- " line per line.
class cGUIMsgBoxListInstance : public cGUIDefaultMsgBoxInstance {
public:
    void SetupMsgBoxText(cGUIMsgBoxLayer* layer, cGUIQVMovieNodeOwner& text, bool first) override;
};
