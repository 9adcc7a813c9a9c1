/*
 * Runs a tutorial as a chain of message boxes over an animated background movie, while the normal
 * screens are put away. cTutorialLayer owns the movies, the scene, the camera and a state machine
 * driven by Process. Once the screens are gone and no rotation is pending, it starts
 * cTutorialLayerHandler, which steps through the boxes. The handler steers two helpers:
 * cTextureBlender fades between two background pictures and cAnimationChanger swaps the animated
 * marks. A rotation tears down whatever belongs to the old movie but keeps the handler's step, so
 * the same box comes back afterwards; a real end restores the earlier screen.
 */
#include "TOV_GUI/Screens/ZIR2/TutorialLayer.h"

#include <cmath>

#include "base/delegate.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "base/matrix.h"
#include "render/bitmaploader.h"
#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "render/graphics.h"
#include "render/texture.h"
#include "scene/animation.h"
#include "scene/camera.h"
#include "scene/space.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Game/TOVGame.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "table_hud_layout.h"
#include "user_profile.h"

namespace {

using TOVGUIHelpers::Holder;

// Without a holder the size reads as 0 and the orientation as 0, which counts as landscape.
int DisplayWidth() { return Holder() ? Holder()->GetDisplayWidth() : 0; }
int DisplayHeight() { return Holder() ? Holder()->GetDisplayHeight() : 0; }
int HolderOrientation() { return Holder() ? Holder()->GetOrientation() : 0; }

// Codes other than 0 to 3 are neither landscape nor portrait, so a failed IsLandscape does not by
// itself mean portrait.
bool IsLandscape(int orientation) { return orientation == 0 || orientation == 2; }
bool IsPortrait(int orientation) { return orientation == 1 || orientation == 3; }

using TOVGUIHelpers::AsScreens;

// An empty pointer or a layer of another class fails the cast and is left alone.
void HideInfoPane(const Qv::SharedPointer<GUI::cGUILayer>& layer)
{
    if (auto* pane = dynamic_cast<cInfoPaneLayer*>(layer.get()))
        pane->Deactivate(0);
}

void SetFloatParameter(Qv::EffectMaterial& material, int index, float value)
{
    Qv::EffectMaterial::Parameter& parameter = material.m_parameters[index];
    // An unchanged value returns early, so the instance hash is marked stale only when the
    // material really differs.
    if (parameter.floatAt(0) == value)
        return;
    parameter.setFloatAt(0, value);
    material.m_flags |= Qv::Material::flagInstanceHashStale;
}

void SetTextureParameter(Qv::EffectMaterial& material, int index, cGUIQVTexture& texture)
{
    // A picture that did not load leaves the plane's own texture.
    if (Qv::PlaneTexture* picture = texture.GetTexture())
        material.setParameterValue(index, picture);
}

} // namespace

// ---------------------------------------------------------------------------
// cTextureBlender

Qv::EffectMaterial* cTextureBlender::UsableMaterial(Qv::Material* material)
{
    // Update writes textures and floats by index, so a material is accepted only if its parameters
    // have the expected types at those places. Null means the background is shown without fading.
    auto* effect = dynamic_cast<Qv::EffectMaterial*>(material);
    if (!effect)
        return nullptr;
    const auto& parameters = effect->m_parameters;
    // The count is tested before anything is indexed: the three factors end at FactorParameter +
    // 2, so at least FactorParameter + 3 parameters are needed.
    if (parameters.getCount() < FactorParameter + 3)
        return nullptr;
    for (int i : {TextureBParameter, TextureA2Parameter, TextureAParameter})
        if (parameters[i].m_type != Qv::EffectMaterial::ParameterTexture)
            return nullptr;
    for (int i = FactorParameter; i < FactorParameter + 3; ++i)
        if (parameters[i].m_type != Qv::EffectMaterial::ParameterFloat)
            return nullptr;
    return effect;
}

void cTextureBlender::LoadTextureTo(cGUIQVTexture& texture, const Qv::String& fileName)
{
    // Emptied first, so a failed load ends with no picture rather than the previous one, and
    // SetTextureParameter then skips it.
    texture.Destroy();
    // A member of the GUI package ("gui.qvp|<name>", the GUI pictures' path).
    Qv::EmbeddedString<1024> path;
    path.format("%n%n", Holder() ? Holder()->GetGFxPath() : Qv::PureString("gui.qvp|"),
                static_cast<const Qv::PureString&>(fileName));
    // The lookup uses the same full path that is given to setName below, so a picture loaded once
    // is shared by later runs and rotations instead of being read again.
    const Qv::s32 slot = Qv::bitmapRepository.findTexture(path.view());
    if (slot >= 0 && Qv::bitmapRepository.hasTexture(slot)) {
        // A slot holding some other kind of texture does not count as a hit; the code goes on to
        // load the file.
        if (auto* shared = dynamic_cast<Qv::PlaneTexture*>(Qv::bitmapRepository.texture(slot))) {
            texture.CreateRef(shared);
            texture.Upload();
            return;
        }
    }
    // The pictures belong to the program's own GUI package: a missing one
    // stops here, naming the file.
    Qv::InputStream* stream = Qv::fileSystem->open(path.view());
    Qv::Texture* loaded = Qv::BitmapLoader::sloadTexture(*stream, nullptr, nullptr);
    Qv::fileSystem->close(*stream);
    auto* picture = dynamic_cast<Qv::PlaneTexture*>(loaded);
    if (!picture) {
        // A texture of the wrong kind has not been handed to the repository yet, so it has to be
        // destroyed here or it would leak.
        if (loaded)
            Qv::Texture::destroy(loaded, nullptr);
        GUI::log_gui.log_(Qv::LogError, "tutorial: %n is no picture the program loads; the background keeps its own",
                          path.view());
        return;
    }
    // The name must be set for the repository lookup above to find this picture by path next time.
    picture->setName(path.view());
    Qv::bitmapRepository.add(*picture, true);
    texture.CreateRef(picture);
    texture.Upload();
}

void cTextureBlender::Update()
{
    // The fade advances by a fixed amount per call, independent of the frame time. With m_Speed 1
    // the factor climbs to 1 and stays there, with -1 it falls to 0. It moves even when there is
    // no material to show it.
    m_Factor += m_Speed * Step;
    if (m_Factor < 0.0f)
        m_Factor = 0.0f;
    if (m_Factor > 1.0f)
        m_Factor = 1.0f;
    if (!m_Material)
        return;
    // Picture A is bound to two parameters and B to one. The three factors add up to 1, the last
    // staying at 0: a factor of 0.25 writes 0.25, 0.75 and 0.
    SetTextureParameter(*m_Material, m_ParamTextureA, m_TextureA);
    SetTextureParameter(*m_Material, m_ParamTextureB, m_TextureB);
    SetTextureParameter(*m_Material, m_ParamTextureA2, m_TextureA);
    SetFloatParameter(*m_Material, m_ParamFactor, m_Factor);
    SetFloatParameter(*m_Material, m_ParamFactor + 1, 1.0f - m_Factor);
    SetFloatParameter(*m_Material, m_ParamFactor + 2, 0.0f);
}

void cTextureBlender::Destroy()
{
    // The material belongs to the movie and outlives this run, so its parameters are cleared
    // before the pictures are released. m_Factor is not reset, so a later start fades on from
    // where it stood.
    if (m_Material) {
        m_Material->setParameterValue(m_ParamTextureA, nullptr);
        m_Material->setParameterValue(m_ParamTextureB, nullptr);
        m_Material->setParameterValue(m_ParamTextureA2, nullptr);
    }
    m_Material = nullptr;
    m_TextureA.Destroy();
    m_TextureB.Destroy();
}

// ---------------------------------------------------------------------------
// cAnimationChanger

void cAnimationChanger::PlayClip(cGameGUIQVAnim& anim, const char* clip, bool loop)
{
    // A missing animation or clip is marked as not playing. Update then sees it as finished and
    // moves on instead of waiting for a clip that never ends.
    const int index = anim.m_Animation ? anim.m_Animation->findClipIndexByName(Qv::PureString(clip)) : -1;
    if (index < 0) {
        anim.m_Playing = false;
        return;
    }
    anim.ActivateClip(index);
    anim.m_Loop = loop;
    anim.m_Playing = true;
}

void cAnimationChanger::Update()
{
    // A change from mark X to mark Y takes several calls: "out" on X, then "in" on Y once X has
    // stopped, then "loop" on Y. m_Next may be set at any time, but it is only looked at while
    // resting and when "out" has ended, so a request made during "in" waits until that clip is
    // over.
    switch (m_State) {
    case StateResting:
        if (m_Current == m_Next)
            return;
        if (m_Current) {
            PlayClip(*m_Current, "out", false);
            m_State = StateLeaving;
        } else {
            // m_Next cannot be null here: it differs from m_Current, which is null.
            m_Current = m_Next;
            PlayClip(*m_Current, "in", false);
            m_State = StateEntering;
        }
        return;
    case StateEntering:
        if (m_Current && m_Current->m_Playing)
            return;
        if (m_Current)
            PlayClip(*m_Current, "loop", true);
        m_State = StateResting;
        return;
    case StateLeaving:
        if (m_Current && m_Current->m_Playing)
            return;
        // m_Next is read only now, so the latest request wins if several came during "out". Null
        // means no mark follows, and the changer rests empty.
        m_Current = m_Next;
        if (m_Current) {
            PlayClip(*m_Current, "in", false);
            m_State = StateEntering;
        } else {
            m_State = StateResting;
        }
        return;
    default:
        return;
    }
}

void cAnimationChanger::Reset()
{
    // Drops the marks without playing "out". The next mark then starts directly with "in", because
    // there is no current one to take away.
    m_State = StateResting;
    m_Current = nullptr;
    m_Next = nullptr;
}

// ---------------------------------------------------------------------------
// cTutorialLayerHandler

const char* const cTutorialLayerHandler::NodePaths[NodeCount] = {
    "Root",
    "Root.BG",
    "Root.BGP",
    "Root.DummyLeftFlipper",
    "Root.DummyRightFlipper",
    "Root.DummyLaunch",
    "Root.DummyPlunger",
    "Root.DummyLeftNudge",
    "Root.DummyLeftNudgeP",
    "Root.DummyCenterNudge",
    "Root.DummyCenterNudgeP",
    "Root.DummyRightNudge",
    "Root.DummyRightNudgeP",
    "Root.DummyDotMatrix",
    "Root.DummyCamera",
    "Root.DummyPause",
    "Root.PlungerAnim",
    "Root.FlippersAnim",
    "Root.LaunchButtonAnim",
    "Root.PauseAnim",
    "Root.CameraAnim",
    "Root.NudgeAnim",
};

cTutorialLayerHandler::cTutorialLayerHandler(cTutorialLayer* owner) : m_Owner(owner) {}

// The buttons of an open box call back into this object, so the box must not outlive it.
cTutorialLayerHandler::~cTutorialLayerHandler() { DropBox(true); }

void cTutorialLayerHandler::SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    // NodePaths is indexed by eNode, so both must keep the same order. Each owner is invalidated
    // first, which leaves them all invalid when there is no movie.
    for (int i = 0; i < NodeCount; ++i) {
        m_Nodes[i].Invalidate();
        if (movie)
            m_Nodes[i].Set(movie, Qv::PureString(NodePaths[i]));
    }
    // The marks belong to the old movie.
    m_Changer.Reset();
}

void cTutorialLayerHandler::Activate(const Qv::PureString& name)
{
    // Also runs after a rotation. The step members are deliberately left untouched here, so the
    // run goes on with the step it was at.
    m_Skipped = false;
    m_MsgBox = nullptr;
    m_ScreensLayer = GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens"));
    if (GUI::cGUIScreenCollection* screens = AsScreens(m_ScreensLayer)) {
        // Stored only when a screen is current. On the second call after a rotation the screens
        // are normally gone already, and the name from the first call has to survive.
        if (GUI::cGUIScreen* current = screens->GetCurrentScreen())
            m_ReturnScreen.set(current->GetName());
        screens->Deactivate(0);
    } else {
        // The layer's Process waits for this layer to become inactive; a layer that is no screen
        // collection is never deactivated here, so it must not be waited for.
        m_ScreensLayer = Qv::SharedPointer<GUI::cGUILayer>();
    }
    m_InfoPaneLayer = GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane"));
    HideInfoPane(m_InfoPaneLayer);
    m_GroupInfoPaneLayer = GUI::gGUI.GetGUILayerByName(Qv::PureString("GroupInfoPane"));
    HideInfoPane(m_GroupInfoPaneLayer);
    // m_Entered is cleared only when the run really ends, so the event is sent once per run and
    // not again after a rotation.
    if (!m_Entered) {
        cZoruzozOnEnterScreenWithParamEvent event(Qv::String(m_Owner->GetLayerName()), Qv::String(name));
        event.Trigger();
        m_Entered = 1;
    }
}

void cTutorialLayerHandler::StartActivation()
{
    // Needs the nodes of the current movie, so SetupNodes must have run for it before. An
    // orientation that is not landscape takes the portrait background.
    const int orientation = HolderOrientation();
    const bool landscape = IsLandscape(orientation);
    cGUIQVMovieNodeOwner& shown = m_Nodes[landscape ? NodeBG : NodeBGP];
    m_Nodes[landscape ? NodeBGP : NodeBG].Hide();
    Qv::Material* material = shown.IsValid() ? shown.AsMaterial(0) : nullptr;
    m_Blender.m_Material = cTextureBlender::UsableMaterial(material);
    if (shown.IsValid() && !m_Blender.m_Material)
        GUI::log_gui.log_(Qv::LogWarning, "tutorial: %n has no blend material; the background does not fade",
                          Qv::PureString(NodePaths[landscape ? NodeBG : NodeBGP]));
    // The pictures go onto the plane's material; content without one needs
    // none.
    if (m_Blender.m_Material) {
        cTextureBlender::LoadTextureTo(m_Blender.m_TextureA,
                                       Qv::String(landscape ? "tutorial.qvt" : "tutorial_p.qvt"));
        cTextureBlender::LoadTextureTo(m_Blender.m_TextureB,
                                       Qv::String(landscape ? "tutorial_plunger.qvt" : "tutorial_plunger_p.qvt"));
    }
    shown.Show();
    // The time reported by cTutorialEndEvent counts from here, and this runs again after a
    // rotation.
    m_Elapsed = 0.0f;
    m_Entered = 1;
    m_Skipped = false;
}

float cTutorialLayerHandler::PlacementScale(const Qv::Fp::Camera* camera, int displayWidth)
{
    // The scale turns display pixels into the units PlaceSpace expects, 100 of which make one
    // scene unit. An orthographic camera needs no conversion.
    if (dynamic_cast<const Qv::Fp::OrthoCamera*>(camera))
        return 1.0f;
    const auto* perspective = dynamic_cast<const Qv::Fp::PerspectiveCamera*>(camera);
    // 0 tells PlaceDummies to place nothing; a null camera ends up here too, since both casts give
    // null.
    if (!perspective || displayWidth <= 0)
        return 0.0f;
    // Element 12 is the camera's x translation, its distance from the plane x = 0 on which the
    // marks lie. The visible width there is 2 * x * tan(fov / 2) scene units, or 100 times that in
    // placement units. With x = 10, a field of view of 90 degrees and a display 1000 wide the
    // scale is 200 * 10 * 1 / 1000 = 2.
    const float x = perspective->getWorldMatrix().m[12];
    const float fov = static_cast<const Qv::Fp::PerspectiveFrustum&>(perspective->frustum()).getHorizontalFov();
    return 200.0f * x * std::tan(fov * 0.5f) / static_cast<float>(displayWidth);
}

void cTutorialLayerHandler::PlaceSpace(const cGUIQVMovieNodeOwner& node, int x, int y, int width, int height,
                                       bool keepDepth)
{
    Qv::Fp::Space* space = node.IsValid() ? node.AsSpace() : nullptr;
    // The static_cast below relies on this test.
    if (!space || !space->isTransformable())
        return;
    auto* transformable = static_cast<Qv::Fp::Transformable*>(space);
    // Read before the matrix is replaced; otherwise the depth the content gave the node would be
    // lost.
    const float depth = keepDepth ? transformable->getMatrix().m[12] : 0.0f;
    // Replaces the whole local matrix, including any rotation or scale the node had. x and y count
    // from a corner of the width by height area and are re-centred: for 1000 by 600 the point (0,
    // 0) gives 3 and 5, the middle (500, 300) gives 0 and 0, and (1000, 600) gives -3 and -5.
    const Qv::Matrix_float local(0.0f, 0.0f, -1.0f, 0.0f, //
                                 -1.0f, 0.0f, 0.0f, 0.0f, //
                                 0.0f, 1.0f, 0.0f, 0.0f,  //
                                 depth, static_cast<float>(height) / 200.0f - static_cast<float>(y) / 100.0f,
                                 static_cast<float>(width) / 200.0f - static_cast<float>(x) / 100.0f, 1.0f);
    transformable->setMatrix(local);
}

void cTutorialLayerHandler::PlaceDummies()
{
    const int displayWidth = DisplayWidth();
    const float s = PlacementScale(m_Owner->GetCamera(), displayWidth);
    // A scale that is not a number passes the first comparison, hence the isfinite test. The nodes
    // then keep their last place.
    if (s <= 0.0f || !std::isfinite(s))
        return;
    // The display size in placement units: with a scale of 2 and a display 1000 wide, w is 2000.
    const int w = static_cast<int>(s * static_cast<float>(displayWidth));
    const int h = static_cast<int>(s * static_cast<float>(DisplayHeight()));

    TableHudLayout layout;
    layout.set(static_cast<Qv::u16>(userProfile.tableHudLayout() & 0xFFFF));
    // The safe frame is zeroed before get, so the positions are computed without its margins.
    layout.safeFrameX = 0.0f;
    layout.safeFrameY = 0.0f;
    TableHudLayoutData data{};
    layout.get(data, TableRenderTarget_Screen, true, false, false, false, 1, 15, false, 0, true);
    auto scaled = [s](Qv::s32 v) { return static_cast<int>(s * static_cast<float>(v)); };

    const int orientation = HolderOrientation();
    // Landscape takes the launch button's place from the table HUD layout. Portrait ignores the
    // layout and uses the middle, 16 percent short of the full height: for w = 1000 and h = 2000
    // that is (500, 1680). In any other orientation the node is not moved.
    if (IsLandscape(orientation))
        PlaceSpace(m_Nodes[NodeDummyLaunch], scaled(data.words[TableHudLayoutData::LaunchButtonX]),
                   scaled(data.words[TableHudLayoutData::LaunchButtonY]), w, h, false);
    else if (IsPortrait(orientation))
        PlaceSpace(m_Nodes[NodeDummyLaunch], static_cast<int>(static_cast<float>(w) * 0.5f),
                   static_cast<int>(static_cast<float>(h) + static_cast<float>(h) * -0.16f), w, h, false);
    PlaceSpace(m_Nodes[NodeDummyPlunger], w, h, w, h, false);
    PlaceSpace(m_Nodes[NodeDummyLeftFlipper], 0, h, w, h, false);
    PlaceSpace(m_Nodes[NodeDummyRightFlipper], w, h, w, h, false);
    const int centre = static_cast<int>(static_cast<float>(w) * 0.5f);
    for (eNode node : {NodeDummyLeftNudge, NodeDummyLeftNudgeP})
        PlaceSpace(m_Nodes[node], 0, 0, w, h, false);
    for (eNode node : {NodeDummyCenterNudge, NodeDummyCenterNudgeP})
        PlaceSpace(m_Nodes[node], centre, 0, w, h, false);
    for (eNode node : {NodeDummyRightNudge, NodeDummyRightNudgeP})
        PlaceSpace(m_Nodes[node], w, 0, w, h, false);
    // The background is the one node here that keeps its own depth; the others are put at depth 0.
    PlaceSpace(m_Nodes[NodeBG], centre, h, w, h, true);
    PlaceSpace(m_Nodes[NodeDummyDotMatrix], data.words[TableHudLayoutData::DotMatrixX],
               data.words[TableHudLayoutData::DotMatrixY], w, h, false);
    PlaceSpace(m_Nodes[NodeDummyCamera], scaled(data.words[TableHudLayoutData::CameraIconX]),
               scaled(data.words[TableHudLayoutData::CameraIconY]), w, h, false);
    PlaceSpace(m_Nodes[NodeDummyPause], scaled(data.words[TableHudLayoutData::PauseIconX]),
               scaled(data.words[TableHudLayoutData::PauseIconY]), w, h, false);
}

void cTutorialLayerHandler::Update(float dt)
{
    m_Elapsed += dt;
    m_TouchHandler.Update(dt);
    // The back key closed the box (every box here lets it): that skips.
    if (!m_Skipped && m_MsgBox && m_MsgBox->GetInstance() &&
        m_MsgBox->GetInstance()->m_Result == cGUIMsgBoxInstance::ResultBack) {
        m_MsgBox->Invalidate(true);
        // The box is still held with its result, so without this flag the same key press could be
        // counted as a skip a second time.
        m_Skipped = true;
        // RunStep below handles StepEnd in this same call, so no further box appears.
        m_Step = StepEnd;
        cTutorialSkippedEvent().Trigger();
    }
    // Placed anew on each update, so the marks follow changes of the camera, display size or HUD
    // layout. The step runs before the blender and the changer so that the direction and mark it
    // picks take effect in the same frame.
    PlaceDummies();
    RunStep();
    m_Blender.Update();
    m_Changer.Update();
}

cGameGUIQVAnim* cTutorialLayerHandler::Anim(eNode node) const
{
    const cGUIQVMovieNodeOwner& owner = m_Nodes[node];
    // Null when the movie has no such node; the changer then takes the old mark away and shows
    // none.
    return owner.IsValid() ? owner.AsAnim() : nullptr;
}

cGUIMsgBoxProcess* cTutorialLayerHandler::MakeBox(const Qv::PureString& key)
{
    auto* box = new cGUIMsgBoxProcess(key, 0, 1, 0);
    // Lets the back key end the box with a result of its own, which Update looks for to treat it
    // as a skip.
    box->GetInstance()->m_BackGives8 = true;
    m_MsgBox = box;
    return box;
}

void cTutorialLayerHandler::DropBox(bool cancel)
{
    // A box that has already ended needs no cancelling. Once the reference is gone, a late
    // callback no longer matches m_MsgBox and is ignored.
    if (cancel && m_MsgBox && !m_MsgBox->IsEnded())
        m_MsgBox->Invalidate(true);
    m_MsgBox = nullptr;
}

void cTutorialLayerHandler::ShowState(int blendDirection, cGameGUIQVAnim* anim, const Qv::PureString& key,
                                      int nextStep)
{
    m_Changer.m_Next = anim;
    // Direction 1 drives the blend factor down to 0, any other value up to 1.
    m_Blender.m_Speed = blendDirection == 1 ? -1.0f : 1.0f;
    cGUIMsgBoxProcess* box = MakeBox(key);
    box->AddFunction(Qv::PureString("TUTORIAL_BUTTON_GOTIT"), ResultContinue,
                     cGUIMsgBoxProcess::Function::create<cTutorialLayerHandler, &cTutorialLayerHandler::OnContinue>(
                         this));
    m_NextStep = nextStep;
    // m_Step must be saved before it is overwritten, or a rotation would resume in StepWaiting and
    // no box would ever come back. In step 2, for example, m_NextStep is 3 and m_ResumeStep is 2:
    // the button leads to 3, a rotation shows 2 again.
    m_ResumeStep = m_Step;
    m_Step = StepWaiting;
}

void cTutorialLayerHandler::RunStep()
{
    const int orientation = HolderOrientation();
    // A step's case runs once: it puts up its box and switches to StepWaiting, for which there is
    // no case, so later calls do nothing until a button, the back key or a rotation changes
    // m_Step.
    switch (m_Step) {
    case 0: {
        m_Changer.m_Next = nullptr;
        m_Blender.m_Speed = 1.0f;
        m_Nodes[NodeDummyLeftNudge].Hide();
        m_Nodes[NodeDummyLeftNudgeP].Hide();
        cGUIMsgBoxProcess* box = MakeBox(Qv::PureString("TUTORIAL_DESC_01_1"));
        box->AddFunction(
            Qv::PureString("TUTORIAL_BUTTON_GOTIT"), ResultContinue,
            cGUIMsgBoxProcess::Function::create<cTutorialLayerHandler, &cTutorialLayerHandler::OnContinue>(this));
        // Only this first box can offer the skip button, and only if the online configuration
        // allows it; the back key skips at any box.
        if (cQGSOnlineConfigBase::Current().IsEnabledTutorialSkipButton())
            box->AddFunction(
                Qv::PureString("TUTORIAL_BUTTON_SKIP"), ResultSkip,
                cGUIMsgBoxProcess::Function::create<cTutorialLayerHandler, &cTutorialLayerHandler::OnSkip>(this));
        m_ResumeStep = 0;
        m_NextStep = 1;
        m_Step = StepWaiting;
        return;
    }
    case 1:
        ShowState(1, Anim(NodePlungerAnim), Qv::PureString("TUTORIAL_DESC_01_2"), 2);
        return;
    case 2:
        ShowState(0, Anim(NodeFlippersAnim), Qv::PureString("TUTORIAL_DESC_01_3"), 3);
        return;
    case 3: {
        const eNode nudges[6] = {NodeDummyLeftNudge,  NodeDummyLeftNudgeP,  NodeDummyCenterNudge,
                                 NodeDummyCenterNudgeP, NodeDummyRightNudge, NodeDummyRightNudgeP};
        const eNode shown = IsLandscape(orientation)  ? NodeDummyCenterNudge
                            : IsPortrait(orientation) ? NodeDummyCenterNudgeP
                                                      : NodeCount;
        // Exactly one of the six nudge nodes stays visible, the centre one made for the
        // orientation. With an unknown orientation their visibility is left as it is.
        if (shown != NodeCount)
            for (eNode node : nudges) {
                if (node == shown)
                    m_Nodes[node].Show();
                else
                    m_Nodes[node].Hide();
            }
        ShowState(0, Anim(NodeNudgeAnim), Qv::PureString("TUTORIAL_DESC_01_4"), 4);
        return;
    }
    case 4:
        ShowState(0, Anim(NodeLaunchButtonAnim), Qv::PureString("TUTORIAL_DESC_01_5"), 5);
        return;
    case 5:
        ShowState(0, Anim(NodeCameraAnim), Qv::PureString("TUTORIAL_DESC_01_6"), 6);
        return;
    case 6:
        ShowState(0, Anim(NodePauseAnim), Qv::PureString("TUTORIAL_DESC_01_7"), 7);
        return;
    case 7: {
        m_Changer.m_Next = nullptr;
        cGUIMsgBoxProcess* box = MakeBox(Qv::PureString("TUTORIAL_DESC_01_8"));
        box->AddFunction(
            Qv::PureString("TUTORIAL_BUTTON_PLAY"), ResultContinue,
            cGUIMsgBoxProcess::Function::create<cTutorialLayerHandler, &cTutorialLayerHandler::OnContinue>(this));
        m_ResumeStep = 7;
        m_NextStep = StepCompleted;
        m_Step = StepWaiting;
        return;
    }
    case StepCompleted:
        // Reached only by playing through to the last box. A skip goes straight to StepEnd, having
        // sent its own event, so a run does not report both.
        cTutorialEndEvent(m_Elapsed).Trigger();
        [[fallthrough]];
    case StepEnd:
        m_NextStep = 0;
        m_Step = 0;
        m_Changer.m_Next = nullptr;
        // While the layer is running this only requests the stop; the teardown follows in a later
        // Process. Update can therefore still use the blender and the changer after RunStep
        // returns.
        m_Owner->Deactivate();
        return;
    default:
        return;
    }
}

void cTutorialLayerHandler::OnContinue(cGUIMsgBoxProcess* box)
{
    // A box this run has let go of (a rotation, a new run) changes nothing.
    if (box != m_MsgBox.Get())
        return;
    // Only the step number changes here; the next RunStep acts on it, outside the box's callback.
    m_Step = m_NextStep;
}

void cTutorialLayerHandler::OnSkip(cGUIMsgBoxProcess* box)
{
    if (box != m_MsgBox.Get())
        return;
    m_Step = StepEnd;
    cTutorialSkippedEvent().Trigger();
}

void cTutorialLayerHandler::OnOrientationChanged()
{
    if (m_MsgBox && !m_MsgBox->IsEnded())
        m_MsgBox->Cancel();
    m_MsgBox = nullptr;
    // Goes back to the step whose box was up, so its text and mark are set up again for the new
    // orientation.
    m_Step = m_ResumeStep;
    // The material and the marks belong to the movie that may now be replaced, so both helpers
    // must let go of them.
    m_Blender.Destroy();
    m_Changer.Reset();
}

void cTutorialLayerHandler::Deactivated()
{
    // A box still up (the run was ended from outside) goes with the run, and
    // the next run starts at the first step.
    DropBox(true);
    m_Step = StepFirst;
    m_NextStep = StepFirst;
    m_ResumeStep = StepFirst;
    m_Changer.m_Next = nullptr;
    // Screens are brought back only if Activate found a screen collection and put it away.
    if (GUI::cGUIScreenCollection* screens = AsScreens(m_ScreensLayer)) {
        if (!m_ReturnScreen.isEmpty()) {
            screens->ActivateLastScreenStack(m_ReturnScreen.view(), 0);
            // A screen layer that let its stack go when it emptied has no
            // stack to go back into: the screen comes back as an entry point.
            if (!screens->GetCurrentScreen())
                screens->Activate(m_ReturnScreen.view(), 0);
        } else {
            // No screen was current when the run began, so there is none to return to.
            screens->Activate(Qv::PureString("CollectionScreen"), 0);
        }
    }
    // Activate stores a name only when a screen is current, so an old name left here could be
    // returned to by the wrong run.
    m_ReturnScreen.setLength(0);
    m_ScreensLayer = Qv::SharedPointer<GUI::cGUILayer>();
    m_InfoPaneLayer = Qv::SharedPointer<GUI::cGUILayer>();
    m_GroupInfoPaneLayer = Qv::SharedPointer<GUI::cGUILayer>();
    m_Entered = 0;
    m_Blender.Destroy();
}

void cTutorialLayerHandler::Destroy()
{
    // Unlike Deactivated, this releases the layers without bringing any screen back.
    DropBox(true);
    m_ScreensLayer = Qv::SharedPointer<GUI::cGUILayer>();
    m_InfoPaneLayer = Qv::SharedPointer<GUI::cGUILayer>();
    m_GroupInfoPaneLayer = Qv::SharedPointer<GUI::cGUILayer>();
}

// ---------------------------------------------------------------------------
// cTutorialLayer

RTI_DEFINE_CLASS_WITH(cTutorialLayer, GUI::tGUILayerClassRTI)

void cTutorialLayer::InitClass(cClassRTIBase* rti, cTutorialLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    rti->AddProperty(RTIProperty("SupportOrientationChange", RTI_MEMBER(p, m_SupportOrientationChange)));
    // The movie properties go through setters because a name has to be turned into a movie object.
    // The strings are the names the content uses, so renaming them breaks existing content.
    rti->AddProperty(RTISetterProperty<cTutorialLayer, cTutorialLayer, const Qv::String&>(
        "LandscapeMovie", p, &cTutorialLayer::SetLandscapeMovie));
    rti->AddProperty(RTISetterProperty<cTutorialLayer, cTutorialLayer, const Qv::String&>(
        "PortraitMovie", p, &cTutorialLayer::SetPortraitMovie));
    rti->AddProperty(RTISetterProperty<cTutorialLayer, cTutorialLayer, const Qv::String&>(
        "BackgroundMovie", p, &cTutorialLayer::SetBackgroundMovie));
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cTutorialLayer,
                                         tTOVGUIFlaggedRenderableLayerInterface<cTutorialLayer>,
                                         &cTutorialLayer::m_FlaggedRenderable>(p));
}

cTutorialLayer::cTutorialLayer() = default;

cTutorialLayer::~cTutorialLayer()
{
    HideBackground();
    // The scene refers to its cameras by pointer, and the render camera is a member of this layer,
    // so it has to leave the scene before the members are destroyed.
    TOVRemoveRenderCamera(m_Scene, m_RenderCamera);
}

namespace {

void MakeMovie(Qv::SharedPointer<cGUIQVMovie>& slot, const Qv::String& name)
{
    // Only creates the movie; loading it is left to Initialize.
    slot = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(name));
}

} // namespace

void cTutorialLayer::SetLandscapeMovie(const Qv::String& name) { MakeMovie(m_LandscapeMovie, name); }
void cTutorialLayer::SetPortraitMovie(const Qv::String& name) { MakeMovie(m_PortraitMovie, name); }
void cTutorialLayer::SetBackgroundMovie(const Qv::String& name) { MakeMovie(m_BackgroundMovie, name); }

void cTutorialLayer::HideBackground()
{
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Hide();
}

void cTutorialLayer::Activate(const Qv::PureString& name)
{
    if (m_State == StateStopping) {
        // A stop that Process has not carried out yet is simply withdrawn. The components are
        // still active and the handler is not started anew.
        m_State = StateStarted;
    } else if (m_State == StateIdle) {
        m_Handler.Activate(name);
        m_State = StateWaiting;
    }
}

void cTutorialLayer::Deactivate()
{
    switch (m_State) {
    case StateWaiting:
    case StateRotationReady:
        // In these two states the components are not active and no handler update is under way, so
        // the run can end at once.
        Deactivated(true);
        break;
    case StateStarted:
    case StateRunning:
    case StateRotationRequested:
        // The handler calls this from inside its own Update, so ending right here would release
        // its nodes' material and screens while it still works with them. Process finishes the
        // stop.
        m_State = StateStopping;
        break;
    default:
        break;
    }
}

void cTutorialLayer::Deactivated(bool notify)
{
    m_Components.Deactivated();
    // A true notify ends the run: the step is reset and the earlier screen returns. Rotations and
    // Destroy pass false, so no screen is brought back.
    if (notify)
        m_Handler.Deactivated();
    HideBackground();
    // Always ends in StateIdle, so a caller that wants another state has to set it after this
    // call.
    m_State = StateIdle;
}

void cTutorialLayer::Process(float dt)
{
    switch (m_State) {
    case StateWaiting: {
        if (GUI::gGUI.IsOrientationChangePending())
            return;
        // The screens may take several frames to leave; the tutorial does not appear before they
        // are gone.
        if (m_Handler.m_ScreensLayer && m_Handler.m_ScreensLayer->IsActive())
            return;
        m_Orientation = GUI::gGUI.GetCurrentOrientation();
        // Must come before StartActivation, which reads the background nodes that this binds to
        // the movie of the new orientation.
        ChangeBackgroundOrientation();
        m_State = StateStarted;
        m_Components.Activate();
        m_Handler.StartActivation();
        return;
    }
    case StateStarted:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        // The components get one update of their own before the handler begins and puts up its
        // first box.
        m_State = StateRunning;
        return;
    case StateRunning:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        m_Handler.Update(dt);
        return;
    case StateStopping:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        Deactivated(true);
        return;
    case StateRotationRequested:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        m_State = StateRotationReady;
        // The handler saves its step first, then the layer is torn down without ending the run,
        // then the handler is activated again. The empty name does no harm, as the enter event has
        // already been sent. StateWaiting is set last because Deactivated leaves StateIdle.
        m_Handler.OnOrientationChanged();
        Deactivated(false);
        m_Handler.Activate(Qv::PureString());
        m_State = StateWaiting;
        return;
    default:
        return;
    }
}

bool cTutorialLayer::SetupBackgroundMovie()
{
    // True is returned only when the movie was really exchanged, which tells
    // ChangeBackgroundOrientation to bind nodes and components again. Without orientation support
    // the movie stays as configured.
    if (!m_SupportOrientationChange)
        return false;
    // Any other code keeps the movie shown; the content decides what a
    // missing movie of an orientation means: the other stays.
    if (!IsLandscape(m_Orientation) && !IsPortrait(m_Orientation))
        return false;
    Qv::SharedPointer<cGUIQVMovie>& wanted = IsLandscape(m_Orientation) ? m_LandscapeMovie : m_PortraitMovie;
    if (!wanted || wanted.get() == m_BackgroundMovie.get())
        return false;
    // Hidden before the pointer changes, since HideBackground acts only on the current background
    // movie.
    HideBackground();
    m_BackgroundMovie = wanted;
    return true;
}

void cTutorialLayer::ChangeBackgroundOrientation()
{
    if (SetupBackgroundMovie()) {
        m_Handler.SetupNodes(m_BackgroundMovie);
        for (int i = 0; i < m_Components.GetComponentCount(); ++i) {
            auto* component = dynamic_cast<cBasicGUIComponent*>(m_Components.GetComponentByIndex(i));
            // Components that manage their movie themselves keep the one they have.
            if (component && component->AutoHandleMovieChange())
                component->SetMovie(m_BackgroundMovie);
        }
    }
    // Needed even when the movie did not change, because Deactivated hides it before every
    // restart.
    if (m_BackgroundMovie && m_BackgroundMovie->IsLoaded() && !m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Show();
    SetupRenderCamera();
}

void cTutorialLayer::SetupRenderCamera()
{
    // The movies' cameras in load order: the landscape movie's first, the
    // portrait movie's second (one camera serves both).
    Qv::Fp::Camera* cameras[2] = {nullptr, nullptr};
    int found = 0;
    const auto& list = m_Scene.getCameras();
    for (int i = 0; i < list.getCount() && found < 2; ++i) {
        Qv::Fp::Camera* camera = list[i].camera;
        // The layer's own render cameras can be in the same list; taking one as the source would
        // set the render camera up from itself.
        if (camera && camera != &m_RenderCamera.GetOrthoCamera() && camera != &m_RenderCamera.GetPerspectiveCamera())
            cameras[found++] = camera;
    }
    // Portrait falls back to the first camera when the scene has only one.
    Qv::Fp::Camera* source = IsPortrait(m_Orientation) && cameras[1] ? cameras[1] : cameras[0];
    // Without a source camera m_Camera is null, and touches are then passed on unconverted.
    m_Camera = source ? m_RenderCamera.Setup(*source, 1, m_Orientation, cTOVRenderCamera::DisplayAspect()) : nullptr;
    TOVMakeCurrentCamera(m_Scene, m_Camera);
}

void cTutorialLayer::PrepareForOrientationChange()
{
    // Nothing is laid out yet while waiting, as the orientation is read only when that state ends,
    // and a stopping layer is about to go away. The other states hand the teardown to the next
    // Process.
    if (m_State == StateIdle || m_State == StateWaiting || m_State == StateStopping)
        return;
    m_State = StateRotationRequested;
}

bool cTutorialLayer::IsReadyForOrientationChange() const
{
    return m_State == StateWaiting || m_State == StateRotationReady;
}

void cTutorialLayer::BeReadyForOrientationChangeNow()
{
    switch (m_State) {
    case StateIdle:
    case StateWaiting:
        return;
    case StateStopping:
        // A stop already requested is completed now instead of in the next Process.
        Deactivated(true);
        return;
    case StateStarted:
    case StateRunning:
    case StateRotationRequested:
        // The box goes now and shows again after the rotation.
        m_Handler.OnOrientationChanged();
        break;
    default:
        break;
    }
    Deactivated(false);
    // Set after Deactivated, which would overwrite it with StateIdle. ChangeOrientation picks the
    // run up from this state.
    m_State = StateRotationReady;
}

void cTutorialLayer::ChangeOrientation(int)
{
    // Relies on the numeric order of the states: an idle layer must not be started by a rotation,
    // and a waiting one already goes on by itself. The new orientation is not taken from the
    // argument but read in Process.
    if (m_State < StateStarted)
        return;
    m_Handler.Activate(Qv::PureString());
    m_State = StateWaiting;
}

void cTutorialLayer::OnResolutionChanged()
{
    // The render camera is set up with the display's aspect, so a new resolution needs it computed
    // again. A hidden movie gets its camera when it is next shown.
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        SetupRenderCamera();
}

void cTutorialLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    // The order matters: the movies bring their cameras into the scene as they load, and
    // SetupRenderCamera takes the first as landscape and the second as portrait. The IsLoaded test
    // also keeps a movie shared by two slots from being loaded twice.
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie};
    for (Qv::SharedPointer<cGUIQVMovie>* movie : movies)
        if (*movie && !(*movie)->IsLoaded())
            (*movie)->Initialize(repository, library, &m_Scene);
    m_Orientation = GUI::gGUI.GetCurrentOrientation();
    SetupBackgroundMovie();
    m_Components.Initialize();
}

void cTutorialLayer::PostInitialize()
{
    cGUIQVMovie* done[3] = {nullptr, nullptr, nullptr};
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie};
    for (int i = 0; i < 3; ++i) {
        cGUIQVMovie* movie = movies[i]->get();
        // After Initialize the background is often the same object as the landscape or portrait
        // movie, which must not be post-initialized twice.
        if (!movie || movie == done[0] || movie == done[1])
            continue;
        movie->PostInitialize();
        done[i] = movie;
    }
    m_Components.PostInitialize();
    // Binds the handler to the movie chosen in Initialize. Later exchanges bind it again in
    // ChangeBackgroundOrientation.
    m_Handler.SetupNodes(m_BackgroundMovie);
    m_State = StateIdle;
}

void cTutorialLayer::PreRender()
{
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Process(GUI::gGUI.GetLastFrameTime());
}

void cTutorialLayer::Render()
{
    Qv::Graphics* graphics = Holder() ? Holder()->GetGraphics() : nullptr;
    if (!graphics)
        return;
    m_Scene.render(*graphics, Qv::RenderFlags());
}

void cTutorialLayer::Render(int flags)
{
    const Qv::u32 pass = TOVGUIRender::PassPrimary | TOVGUIRender::ScenePrimary;
    // Both bits must be set. Flags with only one of them draw nothing, so the scene is not drawn
    // again in other passes.
    if ((Qv::u32(flags) & pass) == pass)
        Render();
}

bool cTutorialLayer::OnTouchEvent(GUI::sTouchEventData& event)
{
    // Outside StateRunning the touch is reported as handled without being passed to either touch
    // handler.
    if (m_State != StateRunning)
        return true;
    // Converts the event in place, so both touch handlers below receive the converted position.
    if (m_Camera && Holder())
        GUI::cGUIInput::ConvertTouchTo(event, *m_Camera, DisplayWidth(), DisplayHeight());
    // Both results are stored before they are combined; calling the handlers inside the || would
    // keep the layer's own from seeing a touch the first one took.
    const bool handler = m_Handler.m_TouchHandler.OnTouch(event);
    const bool layer = m_TouchHandler.OnTouch(event);
    return handler || layer;
}

void cTutorialLayer::OnGestureEvent(GUI::sGestureData& event)
{
    if (m_State != StateRunning) {
        // Gestures have no return value, so the claimed flag does here what returning true does
        // for touches.
        event.m_Flags |= GUI::sGestureData::FlagClaimed;
        return;
    }
    if (m_Camera && Holder())
        GUI::cGUIInput::ConvertTouchTo(event, *m_Camera, DisplayWidth(), DisplayHeight());
    m_Handler.m_TouchHandler.OnGesture(event);
    m_TouchHandler.OnGesture(event);
}

void cTutorialLayer::Destroy()
{
    // False keeps the handler from activating a screen during shutdown; its Destroy then cancels a
    // box still open and lets go of the layers.
    Deactivated(false);
    m_Handler.Destroy();
    HideBackground();
}
