#pragma once
// The splash movie of the start-up ("SplashPlayer"): a landscape and a
// portrait model ("gui_splash_screen.qvm", "gui_splash_screen_p.qvm" of the
// GUI graphics package) with their animations, whose clips play one after
// the other. The model that fits the display's orientation is in the GUI
// scene, seen through its own camera fitted to the display: the portrait
// model in the portrait orientations and on any display taller than wide
// (a portrait window), else the landscape one. Once the menus
// behind the splash have loaded (the may-finish flag) the splash may end,
// and, when the server allows it ("LogoSkippable"), a tap or the confirm
// button ends the clip on show.
#include "base/qvtypes.h"
#include "scene/animation.h"
#include "scene/model.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/TOVRenderCamera.h"

class cSplashLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cSplashLayer, GUI::tGUILayerClassRTI)
public:
    static constexpr Qv::s16 LayerPriority = 100;
    static constexpr const char* LayerName = "SplashPlayer";
    // The files, after the GUI environment's graphics path.
    static constexpr const char* LandscapeModelFile = "gui_splash_screen.qvm";
    static constexpr const char* LandscapeAnimationFile = "gui_splash_screen.qva";
    static constexpr const char* PortraitModelFile = "gui_splash_screen_p.qvm";
    static constexpr const char* PortraitAnimationFile = "gui_splash_screen_p.qva";

    cSplashLayer();
    ~cSplashLayer() override;

    // Loader thread: the four files join the load.
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    // Both models and their textures to the display's graphics context, and
    // away from it again.
    void Upload();
    void RemoveFrom();
    // The landscape model in the scene, then the display's orientation.
    void PostInitialize() override;
    // Clip 0 plays; the splash may not finish yet.
    void Activate(unsigned int flags = 0);
    void Destroy() override;
    void Process(float dt) override;
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;

    // Until the menus have loaded, while a clip plays, and while clips are
    // left to play.
    bool IsPlaying() const;
    void SetMayFinish() { m_MayFinish = true; }
    bool MayFinish() const { return m_MayFinish; }
    int GetClipIndex() const { return m_ClipIndex; }
    int GetClipCount() const;
    int GetOrientation() const { return m_Orientation; }
    Qv::Fp::Model* GetCurrentModel() const { return m_CurrentModel; }
    Qv::Fp::Model& GetLandscapeModel() { return m_LandscapeModel; }
    Qv::Fp::Model& GetPortraitModel() { return m_PortraitModel; }
    const cGameGUIQVAnim& GetPlayer() const { return m_Player; }

private:
    // Ends the clip on show when skipping is allowed now.
    void Skip();
    Qv::Fp::Animation* CurrentAnimation();
    void PlayClip(int clip);
    // Whether the portrait model fits the orientation on this display.
    static bool ShowsPortrait(int orientation);
    // The model of that orientation in the scene, in place of the other one,
    // at the clip time it played; then its camera.
    void ShowModel(bool portrait);
    // The render camera from the current model's camera, for the display.
    void SetupCamera(bool portrait);

    Qv::Fp::Model m_LandscapeModel;
    Qv::Fp::Animation m_LandscapeAnimation;
    Qv::Fp::Model m_PortraitModel;
    Qv::Fp::Animation m_PortraitAnimation;
    cGameGUIQVAnim m_Player;
    Qv::Fp::Model* m_CurrentModel = nullptr;
    int m_Orientation = -1;
    Qv::Fp::Scene* m_Scene = nullptr;
    cTOVRenderCamera m_RenderCamera;
    int m_ClipIndex = 0;
    bool m_Active = false;
    bool m_MayFinish = false;
    bool m_InScene = false;
    bool m_Uploaded = false;
};
