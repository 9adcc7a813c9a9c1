/*
 * Loads a landscape and a portrait splash model, plays the clips of the fitting one in turn and
 * swaps models when the orientation or the window shape changes. Initialize queues the files, the
 * parameterless Upload hands both models to the graphics context, and PostInitialize fills the
 * scene and the player, so it has to run before Activate starts clip 0. From then on Process steps
 * m_ClipIndex, while ChangeOrientation and OnResolutionChanged meet in ShowModel, which carries
 * clip and time over. m_InScene and m_Uploaded record what teardown still has to undo.
 */
#include "TOV_GUI/Layers/SplashLayer.h"

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/loadrepository.h"
#include "display_manager.h"
#include "scene/camera.h"
#include "scene/scene.h"

#include "Process/IntroduceBuyInTokenAtStartUp.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/TOVMenuObject.h"

RTI_DEFINE_CLASS_WITH(cSplashLayer, GUI::tGUILayerClassRTI)

void cSplashLayer::InitClass(cClassRTIBase* rti, cSplashLayer* p) { rti->AddParent<GUI::cGUILayer>(p); }

namespace {

// The first camera among the model's nodes, or null.
Qv::Fp::Camera* ModelCamera(const Qv::Fp::Model& model)
{
    for (Qv::Fp::Space* space : model.getSpaces())
        if (space && space->isKindOf(Qv::Fp::Camera::m_stypeInfo))
            return static_cast<Qv::Fp::Camera*>(space);
    return nullptr;
}

void ProcessModel(const Qv::Fp::Model& model, float dt)
{
    for (Qv::Fp::Processable* processable : model.getProcessables())
        processable->process(dt);
}

// Without a parameter holder the orientation counts as 0, which leaves the choice of model to the
// display's shape.
int RootOrientation()
{
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    return holder ? holder->GetOrientation() : 0;
}

} // namespace

cSplashLayer::cSplashLayer()
{
    SetLayerName(Qv::PureString(LayerName));
    SetPriority(LayerPriority);
    m_Scene = TOVGUIScene();
}

cSplashLayer::~cSplashLayer()
{
    // Destroy runs here only while a model is still in the scene; the graphics resources go
    // separately, because Destroy leaves them uploaded.
    if (m_InScene)
        Destroy();
    RemoveFrom();
}

void cSplashLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib*)
{
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    const Qv::PureString path = holder ? holder->GetGFxPath() : Qv::PureString();
    struct File {
        const char* name;
        Qv::Loadable* loadable;
    };
    const File files[] = {{LandscapeModelFile, &m_LandscapeModel},
                          {LandscapeAnimationFile, &m_LandscapeAnimation},
                          {PortraitModelFile, &m_PortraitModel},
                          {PortraitAnimationFile, &m_PortraitAnimation}};
    for (const File& file : files) {
        Qv::EmbeddedString<512> name;
        name.format(Qv::PureString("%n%n"), path, Qv::PureString(file.name));
        repository.add(Qv::ConstString(name.view()), *file.loadable);
    }
}

// The override that takes an UploadRepository is empty, so this overload has to be called
// explicitly. Without a context m_Uploaded stays false and a later call can still do the work.
void cSplashLayer::Upload()
{
    Qv::GraphicsContext* context = displayManager.m_GraphicsContext;
    if (!context || m_Uploaded)
        return;
    for (Qv::Fp::Model* model : {&m_LandscapeModel, &m_PortraitModel}) {
        model->upload(*context, false);
        model->uploadTextures(*context, false);
    }
    m_Uploaded = true;
}

void cSplashLayer::RemoveFrom()
{
    Qv::GraphicsContext* context = displayManager.m_GraphicsContext;
    if (!context || !m_Uploaded)
        return;
    for (Qv::Fp::Model* model : {&m_LandscapeModel, &m_PortraitModel}) {
        model->removeFrom(*context);
        model->removeTexturesFrom(*context);
    }
    m_Uploaded = false;
}

void cSplashLayer::PostInitialize()
{
    if (!m_Scene)
        m_Scene = TOVGUIScene();
    m_CurrentModel = &m_LandscapeModel;
    if (m_Scene && m_LandscapeModel.getRoot()) {
        m_Scene->add(m_LandscapeModel);
        m_InScene = true;
        TOVMakeCurrentCamera(*m_Scene, ModelCamera(m_LandscapeModel));
    }
    if (m_LandscapeModel.getRoot())
        m_Player.Init(m_LandscapeModel, &m_LandscapeAnimation);
    // -1 matches no orientation the GUI root reports, so ChangeOrientation cannot return early and
    // the model and camera are set up at least once.
    m_Orientation = -1;
    ChangeOrientation(RootOrientation());
}

// Counts the clips of the animation the player holds now, so the result can change when ShowModel
// gives the player the other model.
int cSplashLayer::GetClipCount() const
{
    return m_Player.m_Animation ? m_Player.m_Animation->m_clips.getCount() : 0;
}

void cSplashLayer::PlayClip(int clip)
{
    m_Player.ActivateClip(clip);
    m_Player.m_Playing = true;
}

void cSplashLayer::Activate(unsigned int)
{
    m_ClipIndex = 0;
    // An animation without clips has nothing to play: the splash is over
    // once it may finish.
    if (GetClipCount() > 0)
        PlayClip(0);
    GUI::gGUI.SetControllerDeviceIndex(-1);
    m_Active = true;
    // Cleared on each activation, so SetMayFinish has to be called after Activate to have an
    // effect.
    m_MayFinish = false;
}

void cSplashLayer::Destroy()
{
    m_Active = false;
    if (!m_Scene) {
        m_InScene = false;
        return;
    }
    // The scene keeps no camera of a layer that goes; a camera of the next
    // menu that is current already stays current.
    const auto& cameras = m_Scene->getCameras();
    const int index = m_Scene->getCurrentCamera();
    // The pointer is kept rather than the index, because the index need not fit the camera list
    // after the removals below.
    Qv::Fp::Camera* current = index >= 0 && index < cameras.getCount() ? cameras[index].camera : nullptr;
    // A camera is this layer's own when it is one of the two render cameras or the current model's
    // camera. This is decided while the model is still in the scene.
    const bool mine = current == &m_RenderCamera.GetOrthoCamera() || current == &m_RenderCamera.GetPerspectiveCamera() ||
                      (m_CurrentModel && current == ModelCamera(*m_CurrentModel));
    if (m_InScene && m_CurrentModel)
        m_Scene->remove(*m_CurrentModel);
    m_InScene = false;
    TOVRemoveRenderCamera(*m_Scene, m_RenderCamera);
    m_Scene->setCurrentCamera(-1);
    if (current && !mine)
        m_Scene->setCurrentCamera(m_Scene->add(*current));
}

// The player advances before the check, so a clip that ends in this call is followed by the next
// one in the same call. With three clips m_ClipIndex runs 0, 1, 2, 3, and at 3 nothing is started.
void cSplashLayer::Process(float dt)
{
    m_Player.Update(dt);
    ProcessModel(m_LandscapeModel, dt);
    ProcessModel(m_PortraitModel, dt);
    // The index stops one past the last clip: the splash is over.
    if (!m_Player.m_Playing && m_ClipIndex < GetClipCount()) {
        ++m_ClipIndex;
        if (m_ClipIndex < GetClipCount())
            PlayClip(m_ClipIndex);
    }
}

bool cSplashLayer::IsPlaying() const
{
    return !m_MayFinish || m_Player.m_Playing || m_ClipIndex < GetClipCount();
}

// Stops just the current clip: the next Process moves on to the following one. Skipping clip 0 of
// 3 therefore starts clip 1, and the splash ends only after the last clip.
void cSplashLayer::Skip()
{
    if (!m_MayFinish || !PlatformLib::GameServerTelemetryParameters::ParameterLogoSkippable().Get())
        return;
    m_Player.m_Playing = false;
}

bool cSplashLayer::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Button == GUI::GUI_BUTTON_CONFIRM && event.m_Type == GUI::sButtonEventData::Pressed)
        Skip();
    // False even after a skip, so the button is not reported as taken.
    return false;
}

void cSplashLayer::OnGestureEvent(GUI::sGestureData& event)
{
    if (event.m_Type == GUI::GESTURE_TAP || event.m_Type == GUI::GESTURE_SCROLL_END)
        Skip();
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
}

Qv::Fp::Animation* cSplashLayer::CurrentAnimation()
{
    return m_CurrentModel == &m_PortraitModel ? &m_PortraitAnimation : &m_LandscapeAnimation;
}

void cSplashLayer::ChangeOrientation(int orientation)
{
    if (orientation == m_Orientation)
        return;
    m_Orientation = orientation;
    ShowModel(ShowsPortrait(orientation));
}

// Orientations 1 and 3 give portrait whatever the display size. For the others the size decides:
// 600 by 800 gives portrait, 800 by 600 and a square 800 by 800 give landscape.
bool cSplashLayer::ShowsPortrait(int orientation)
{
    // The GUI root reports 0 to 3 only; anything else counts as landscape.
    if (orientation == 1 || orientation == 3)
        return true;
    return displayManager.m_Height > displayManager.m_Width;
}

void cSplashLayer::ShowModel(bool portrait)
{
    Qv::Fp::Model* chosen = portrait ? &m_PortraitModel : &m_LandscapeModel;
    // Also entered when the chosen model is current but not in the scene, for example after an
    // earlier call found it without a root.
    if (chosen != m_CurrentModel || !m_InScene) {
        if (m_Scene) {
            if (m_InScene && m_CurrentModel)
                m_Scene->remove(*m_CurrentModel);
            m_InScene = false;
            if (chosen->getRoot()) {
                m_Scene->add(*chosen);
                m_InScene = true;
            }
        }
        m_CurrentModel = chosen;
        if (chosen->getRoot()) {
            // Clip state is read before Init hands the player the other model and animation. The
            // clip then resumes at the same index and time, provided the new animation has a clip
            // of that index.
            const bool playing = m_Player.m_Playing;
            const int clip = m_ClipIndex;
            const float time = m_Player.GetTime();
            m_Player.Init(*chosen, CurrentAnimation());
            if (playing && clip >= 0 && clip < GetClipCount()) {
                m_Player.ActivateClip(clip);
                m_Player.m_Iterator.setToAndApply(time);
                m_Player.m_Playing = true;
            }
        }
    }
    // Runs even when the model stays, since the display's aspect may have changed.
    SetupCamera(portrait);
}

void cSplashLayer::SetupCamera(bool portrait)
{
    if (!m_Scene)
        return;
    Qv::Fp::Camera* camera = m_CurrentModel ? ModelCamera(*m_CurrentModel) : nullptr;
    if (!camera) {
        TOVMakeCurrentCamera(*m_Scene, nullptr);
        return;
    }
    const int width = displayManager.m_Width;
    const int height = displayManager.m_Height;
    // 1920 by 1080 gives about 1.78; a height of 0 falls back to 1.0 instead of dividing by zero.
    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    // The portrait model keeps its camera's height in view, the landscape
    // one its width.
    TOVMakeCurrentCamera(*m_Scene, m_RenderCamera.Setup(*camera, 0, portrait ? 1 : 0, aspect));
}

void cSplashLayer::OnResolutionChanged()
{
    // A window turned taller than wide (or back) changes the model.
    if (m_Active && m_Scene && m_CurrentModel)
        ShowModel(ShowsPortrait(m_Orientation));
}
