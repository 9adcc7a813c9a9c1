#pragma once
// The controls tutorial: a full-screen walk-through, shown in place of the
// menu screens, that explains the table controls in eight message boxes
// over an illustrated background. In the six middle steps a marking
// animation of the tutorial movie points at the control being explained;
// the marks hang on dummy spaces placed every frame where the player's own
// table screen puts those controls. The plunger step cross-fades the
// background to the plunger picture and the next step fades it back.
//
// Callers look the layer "Tutorial" up, check that it is a cTutorialLayer
// and call Activate("Button"); the layer is inactive again once the run has
// ended and the menu screen that was current when it started (or
// "CollectionScreen") is back.
//
// Layer states: 0 idle, 1 waiting to start (for the end of a rotation and
// for the menu screens to leave), 2 started, 3 running, 4 stopping,
// 5 rotation requested, 6 idle for a rotation.
//
// Content that lacks a node or whose background plane has no usable blend
// material leaves that part inert; the run itself always goes through.
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "TOV_GUI/TOVRenderCamera.h"
#include "scene/scene.h"

class cGameGUIQVAnim;
class cGUIMsgBoxProcess;
class cTutorialLayer;

namespace Qv {
class EffectMaterial;
class Material;
namespace Fp {
class Camera;
}
} // namespace Qv

// The background cross-fade: two pictures on the background plane's blend
// material, mixed by its float parameters (factor, 1 - factor, 0).
class cTextureBlender {
public:
    // The material's parameter layout: texture B, texture A (again), texture
    // A, then the three floats.
    static constexpr int TextureBParameter = 2;
    static constexpr int TextureA2Parameter = 3;
    static constexpr int TextureAParameter = 4;
    static constexpr int FactorParameter = 5;
    // The factor moves this much per frame: a full fade takes 20 frames.
    static constexpr float Step = 0.05f;

    cTextureBlender() = default;
    virtual ~cTextureBlender() = default;
    cTextureBlender(const cTextureBlender&) = delete;
    cTextureBlender& operator=(const cTextureBlender&) = delete;

    // Whether the material can be driven: an effect material whose
    // parameters 2 to 4 are textures and 5 to 7 floats.
    static Qv::EffectMaterial* UsableMaterial(Qv::Material* material);

    // The GUI package's picture of that name into the handle, shared through
    // the bitmap repository, and uploaded. A missing file is an orderly stop
    // naming it; a file no loader takes leaves the handle empty (one log
    // line), and the plane keeps the texture it had.
    static void LoadTextureTo(cGUIQVTexture& texture, const Qv::String& fileName);
    // One frame: the factor moves by the speed, then the material gets the
    // pictures and the factors (each written only when it changed).
    void Update();
    // Clears the material's three texture parameters and lets both pictures
    // go; the factor and the speed stay for the next run. The material is
    // forgotten (the movie that holds it may be hidden next).
    void Destroy();

    Qv::EffectMaterial* m_Material = nullptr;
    float m_Factor = 1.0f;
    float m_Speed = -1.0f;
    cGUIQVTexture m_TextureA;
    cGUIQVTexture m_TextureB;
    int m_ParamTextureA = TextureAParameter;
    int m_ParamTextureB = TextureBParameter;
    int m_ParamTextureA2 = TextureA2Parameter;
    int m_ParamFactor = FactorParameter;
};

// Plays the marking animations: the wanted one comes in ("in", then "loop"
// for as long as it is wanted) after the one on screen has gone ("out").
class cAnimationChanger {
public:
    enum eState { StateResting = 0, StateEntering = 1, StateLeaving = 2 };

    cAnimationChanger() = default;
    virtual ~cAnimationChanger() = default;
    cAnimationChanger(const cAnimationChanger&) = delete;
    cAnimationChanger& operator=(const cAnimationChanger&) = delete;

    void Update();
    // Back to rest with no animation on screen and none wanted (the players
    // are left as they are).
    void Reset();

    // Starts the clip of that name once (or looping); an animation without
    // the clip does not play.
    static void PlayClip(cGameGUIQVAnim& anim, const char* clip, bool loop);

    int m_State = StateResting;
    cGameGUIQVAnim* m_Current = nullptr;
    cGameGUIQVAnim* m_Next = nullptr;
};

// The step logic of the walk-through, held by the layer.
class cTutorialLayerHandler {
public:
    // The nodes of the background movie, in this order.
    enum eNode {
        NodeRoot,
        NodeBG,
        NodeBGP,
        NodeDummyLeftFlipper,
        NodeDummyRightFlipper,
        NodeDummyLaunch,
        NodeDummyPlunger,
        NodeDummyLeftNudge,
        NodeDummyLeftNudgeP,
        NodeDummyCenterNudge,
        NodeDummyCenterNudgeP,
        NodeDummyRightNudge,
        NodeDummyRightNudgeP,
        NodeDummyDotMatrix,
        NodeDummyCamera,
        NodeDummyPause,
        NodePlungerAnim,
        NodeFlippersAnim,
        NodeLaunchButtonAnim,
        NodePauseAnim,
        NodeCameraAnim,
        NodeNudgeAnim,
        NodeCount
    };
    static const char* const NodePaths[NodeCount];

    // Steps 0 to 7 show their box; 8 waits for a button; 9 ends the run;
    // 10 completes it.
    enum eStep { StepFirst = 0, StepLast = 7, StepWaiting = 8, StepEnd = 9, StepCompleted = 10 };
    // The results of the boxes' buttons.
    enum { ResultContinue = 0, ResultSkip = 1 };

    explicit cTutorialLayerHandler(cTutorialLayer* owner);
    virtual ~cTutorialLayerHandler();
    cTutorialLayerHandler(const cTutorialLayerHandler&) = delete;
    cTutorialLayerHandler& operator=(const cTutorialLayerHandler&) = delete;

    // Binds every node to the movie by path (a missing node stays unbound).
    void SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie);
    // A run starts (or restarts after a rotation, with an empty name): the
    // menu screen and the info panes leave; the entry event once per run.
    void Activate(const Qv::PureString& name);
    // The scene of the orientation: the background plane, its blend material
    // and, for a plane that has one, the two pictures.
    void StartActivation();
    // One running frame.
    void Update(float dt);
    void ShowState(int blendDirection, cGameGUIQVAnim* anim, const Qv::PureString& key, int nextStep);
    void OnContinue(cGUIMsgBoxProcess* box);
    void OnSkip(cGUIMsgBoxProcess* box);
    // The box goes, the step that was showing will show again.
    void OnOrientationChanged();
    // The run has ended: the menu screen comes back.
    void Deactivated();
    void Destroy();

    // The scale from display pixels to the placement area of the camera: 1
    // for an orthographic camera, 200 x (camera x) x tan(fov / 2) / width for
    // a perspective one; 0 for none (nothing is placed).
    static float PlacementScale(const Qv::Fp::Camera* camera, int displayWidth);
    // The node's local matrix for the point (x, y) of a width x height area
    // (x right, y down, origin top left); depth is the node's own depth.
    static void PlaceSpace(const cGUIQVMovieNodeOwner& node, int x, int y, int width, int height, bool keepDepth);

    cTutorialLayer* m_Owner;
    Qv::EmbeddedString<64> m_ReturnScreen;
    Qv::SharedPointer<GUI::cGUILayer> m_ScreensLayer;
    Qv::SharedPointer<GUI::cGUILayer> m_InfoPaneLayer;
    Qv::SharedPointer<GUI::cGUILayer> m_GroupInfoPaneLayer;
    int m_Step = StepFirst;
    int m_ResumeStep = StepFirst;
    int m_NextStep = StepFirst;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_MsgBox;
    cGUIQVMovieNodeOwner m_Nodes[NodeCount];
    cTextureBlender m_Blender;
    cAnimationChanger m_Changer;
    int m_Entered = 0;
    GUI::cGUITouchHandler m_TouchHandler;
    float m_Elapsed = 0.0f;
    bool m_Skipped = false;

private:
    void PlaceDummies();
    void RunStep();
    // A new box of the key (the previous one is let go); the back key
    // closes it with the result 8.
    cGUIMsgBoxProcess* MakeBox(const Qv::PureString& key);
    void DropBox(bool cancel);
    cGameGUIQVAnim* Anim(eNode node) const;
};

class cTutorialLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cTutorialLayer, GUI::tGUILayerClassRTI)
public:
    enum eState {
        StateIdle = 0,
        StateWaiting = 1,
        StateStarted = 2,
        StateRunning = 3,
        StateStopping = 4,
        StateRotationRequested = 5,
        StateRotationReady = 6,
    };

    cTutorialLayer();
    ~cTutorialLayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override;
    void Render() override;
    bool IsActive() const override { return m_State != StateIdle; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return true; }
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override;
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;
    // Draws in the main pass (0x0080 and 0x0004 both set).
    virtual void Render(int flags);

    // In state 4 the run goes on; in state 0 a run starts; else nothing.
    void Activate(const Qv::PureString& name);
    // Ends the run: at once while it waits, at the next frame while it runs.
    void Deactivate();
    void Deactivated(bool notify);
    // True when the movie shown changed.
    bool SetupBackgroundMovie();
    void ChangeBackgroundOrientation();

    // Properties (the movie keys create the movie).
    void SetLandscapeMovie(const Qv::String& name);
    void SetPortraitMovie(const Qv::String& name);
    void SetBackgroundMovie(const Qv::String& name);

    int GetState() const { return m_State; }
    int GetOrientation() const { return m_Orientation; }
    Qv::Fp::Camera* GetCamera() const { return m_Camera; }
    cTutorialLayerHandler& GetHandler() { return m_Handler; }

    Qv::SharedPointer<cGUIQVMovie> m_LandscapeMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PortraitMovie;
    Qv::SharedPointer<cGUIQVMovie> m_BackgroundMovie;
    bool m_SupportOrientationChange = true;
    GUI::cGUIComponentGroup m_Components;
    GUI::cGUITouchHandler m_TouchHandler;
    Qv::Fp::Scene m_Scene;
    Qv::Fp::Camera* m_Camera = nullptr;
    cTOVRenderCamera m_RenderCamera;
    int m_Orientation = 0;
    int m_State = StateIdle;
    tTOVGUIFlaggedRenderableLayerInterface<cTutorialLayer> m_FlaggedRenderable{this};
    cTutorialLayerHandler m_Handler{this};

private:
    void HideBackground();
    void SetupRenderCamera();
};
