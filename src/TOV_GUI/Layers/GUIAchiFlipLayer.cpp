/*
 * Plays achievement notices one at a time on a movie with a scene and camera of its own. Activate
 * appends a notice to m_Queue and, when idle, shows the movie, sets the camera and calls
 * NextNotice, which loads the icon, rewinds the animation and removes the notice from the queue.
 * Process advances the movie each frame and, once the animation has stopped, starts the next
 * notice or deactivates the layer. SetMovie has to come before Initialize, and PostInitialize
 * binds the nodes the notices are shown on.
 */
#include "TOV_GUI/Layers/GUIAchiFlipLayer.h"

#include "base/embeddedstring.h"
#include "base/format.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"

#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "achievement_handler.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "table_info_holder.h"
#include "table_path.h"

RTI_DEFINE_CLASS_WITH(cGUIAchiFlipLayer, GUI::tGUILayerClassRTI)

void cGUIAchiFlipLayer::InitClass(cClassRTIBase* rti, cGUIAchiFlipLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cGUIAchiFlipLayer,
                                         tTOVGUIFlaggedRenderableLayerInterface<cGUIAchiFlipLayer>,
                                         &cGUIAchiFlipLayer::m_FlaggedRenderable>(p));
    rti->AddProperty(RTISetterProperty<cGUIAchiFlipLayer, cGUIAchiFlipLayer, const Qv::String&>(
        "Movie", p, &cGUIAchiFlipLayer::SetMovie));
}

namespace {

using TOVGUIHelpers::Holder;

} // namespace

cGUIAchiFlipLayer::cGUIAchiFlipLayer() = default;

cGUIAchiFlipLayer::~cGUIAchiFlipLayer()
{
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    // m_RenderCamera is declared after m_Scene and so is destroyed before it; it is taken out of
    // the scene here while both still exist.
    TOVRemoveRenderCamera(m_Scene, m_RenderCamera);
}

void cGUIAchiFlipLayer::SetMovie(const Qv::String& name)
{
    m_Movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(name));
}

void cGUIAchiFlipLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    if (m_Movie)
        m_Movie->Initialize(repository, library, &m_Scene);
}

void cGUIAchiFlipLayer::PostInitialize()
{
    // Without a movie the nodes stay unbound. Notices are still accepted, but with no animation to
    // wait for, each one ends at the next Process.
    if (!m_Movie) {
        GUI::log_gui.log_(Qv::LogError, "AchiFlip: no Movie configured, achievement notices play without a picture");
        return;
    }
    m_Movie->PostInitialize();
    m_Root.Set(m_Movie, Qv::PureString("Root"));
    m_Anim.Set(m_Movie, Qv::PureString("Root.Anim"));
    m_IconNode.Set(m_Movie, Qv::PureString("Root.Icon"));
}

void cGUIAchiFlipLayer::Destroy()
{
    // NextNotice gave the plane the address of m_Icon, so the plane goes back to its default
    // texture before ReleaseIcon destroys that icon.
    if (cGUIQVPlaneNode* icon = m_IconNode.IsVisible() ? m_IconNode.AsPlane() : nullptr)
        icon->SetDefaultTexture(false);
    ReleaseIcon();
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    m_Root.Invalidate();
    m_Anim.Invalidate();
    m_IconNode.Invalidate();
    m_Movie = Qv::SharedPointer<cGUIQVMovie>();
}

// Derives m_RenderCamera from the movie's camera for this orientation and the display's aspect,
// then makes it the scene's current camera. When no source camera is found or Setup yields none,
// the current camera stays as it is.
void cGUIAchiFlipLayer::SetupCamera(int orientation)
{
    Qv::Fp::Camera* source = TOVFirstMovieCamera(m_Scene, m_RenderCamera);
    Qv::Fp::Camera* camera =
        source ? m_RenderCamera.Setup(*source, 1, orientation, cTOVRenderCamera::DisplayAspect()) : nullptr;
    if (camera)
        TOVMakeCurrentCamera(m_Scene, camera);
}

void cGUIAchiFlipLayer::Activate(int contextId, int achievementIndex)
{
    // The count covers waiting notices only, because NextNotice removes the one it starts: ten can
    // wait behind the one on screen.
    if (m_QueueCount >= QueueCapacity) {
        GUI::log_gui.log_(Qv::LogWarning, "AchiFlip: ten notices wait already, achievement %n of table %n not shown",
                          Qv::fs32(achievementIndex), Qv::fs32(contextId));
        return;
    }
    m_Queue[m_QueueCount].m_ContextId = contextId;
    m_Queue[m_QueueCount].m_Index = achievementIndex;
    ++m_QueueCount;
    // While a notice plays, queueing is enough: Process takes the next one when the animation
    // stops.
    if (m_Active)
        return;
    m_Active = true;
    if (m_Movie && m_Movie->IsLoaded() && !m_Movie->IsShown())
        m_Movie->Show();
    SetupCamera(GUI::gGUI.GetCurrentOrientation());
    NextNotice();
}

// Starts the notice at the front of the queue. The entry is removed only at the end, after its ids
// have been used to load the icon.
void cGUIAchiFlipLayer::NextNotice()
{
    if (m_QueueCount <= 0) {
        Deactivate();
        return;
    }
    LoadIcon(m_Queue[0].m_ContextId, m_Queue[0].m_Index);
    if (m_IconNode.IsValid()) {
        cGUIQVPlaneNode* plane = m_IconNode.AsPlane();
        // A notice without a picture hides the plane, so the icon of the notice before it does not
        // stay on screen.
        if (plane && m_Icon.GetTexture()) {
            plane->SetTexture(&m_Icon);
            m_IconNode.Show();
        } else {
            m_IconNode.Hide();
        }
    }
    if (cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr) {
        if (player->m_Animation && player->m_Iterator.m_instance) {
            // Rewinds by hand to play the whole animation once from time 0. The end is length
            // divided by rate, so a length of 90 at a rate of 30 ends at 3.0; a rate of 0 gives an
            // end of 0 instead of a division by zero.
            player->m_Iterator.setToAndApply(0.0f);
            player->m_Start = 0.0f;
            player->m_End =
                player->m_Animation->m_rate > 0.0f ? player->m_Animation->m_length / player->m_Animation->m_rate : 0.0f;
            player->m_Reverse = false;
            player->m_Loop = false;
            player->m_Finished = false;
            player->m_Playing = true;
        }
    }
    // Moves the waiting notices one place forward, keeping their order: A, B, C becomes B, C with
    // a count of 2.
    for (int i = 1; i < m_QueueCount; ++i)
        m_Queue[i - 1] = m_Queue[i];
    --m_QueueCount;
}

Qv::String cGUIAchiFlipLayer::IconPath(int contextId, int achievementIndex)
{
    const cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
    const int group = achievements.FindSocialTrophyGrp(contextId);
    if (const cZoruzozAchievementHandler::sSocialTrophyGroup* trophies = achievements.GetSocialTrophyGrp(group)) {
        // An index outside the group's list is no error here; it falls through to the table's own
        // picture below.
        if (achievementIndex >= 0 && static_cast<size_t>(achievementIndex) < trophies->m_IconPaths.size()) {
            const std::string& path = trophies->m_IconPaths[static_cast<size_t>(achievementIndex)];
            return Qv::String(Qv::PureString(path.c_str(), static_cast<Qv::s32>(path.size())));
        }
    }
    Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    // An id of -1 marks an achievement the table does not have. Negative indices are rejected
    // before the table is asked.
    if (!table || achievementIndex < 0 || table->GetAchivementId(achievementIndex) == -1)
        return Qv::String();
    // Only a table with local data has pictures of its own.
    const Qv::String base = table->GetDataPath();
    if (base.isEmpty())
        return Qv::String();
    Qv::EmbeddedString<PathCapacity> name;
    name.format("meta/achievement_0%n.qvt", Qv::fs32(achievementIndex));
    Qv::String path;
    if (!joinTableFileName(base, name.view(), path))
        return Qv::String();
    return path;
}

// Releases the old icon before anything can fail, so that every early return leaves no picture of
// the previous notice for NextNotice to show.
void cGUIAchiFlipLayer::LoadIcon(int contextId, int achievementIndex)
{
    ReleaseIcon();
    // Stored before loading, so GetIconPath also reports a path whose picture could not be loaded.
    m_IconPath = IconPath(contextId, achievementIndex);
    if (m_IconPath.isEmpty())
        return;
    if (!m_Icon.Create(m_IconPath, true)) {
        GUI::log_gui.log_(Qv::LogWarning, "AchiFlip: the icon %n cannot be loaded, the notice shows none",
                          static_cast<const Qv::PureString&>(m_IconPath));
        m_Icon.Destroy();
        return;
    }
    Qv::bitmapRepository.updateBitmapManagers();
    m_Icon.Upload();
}

void cGUIAchiFlipLayer::ReleaseIcon() { m_Icon.Destroy(); }

void cGUIAchiFlipLayer::Process(float dt)
{
    if (!m_Active)
        return;
    // The movie advances before the player is tested, so an animation that stops during this step
    // is followed by the next notice in the same call.
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Process(dt);
    const cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    if (player && player->m_Playing)
        return;
    if (m_QueueCount > 0)
        NextNotice();
    else
        Deactivate();
}

// Does nothing when idle. Otherwise the icon is taken off the plane before it is released, and the
// waiting notices are dropped by resetting the count; their old entries are overwritten by later
// calls of Activate.
void cGUIAchiFlipLayer::Deactivate()
{
    if (!m_Active)
        return;
    m_Active = false;
    if (m_Movie && m_Movie->IsShown()) {
        if (cGUIQVPlaneNode* icon = m_IconNode.IsValid() ? m_IconNode.AsPlane() : nullptr)
            icon->SetDefaultTexture(false);
        ReleaseIcon();
        m_Movie->Hide();
    }
    m_QueueCount = 0;
}

// Claiming the gesture keeps it from handlers that check the flag, as cGUIMsgBoxButton::OnGesture
// does.
void cGUIAchiFlipLayer::OnGestureEvent(GUI::sGestureData& event) { event.m_Flags |= GUI::sGestureData::FlagClaimed; }

void cGUIAchiFlipLayer::ChangeOrientation(int orientation) { SetupCamera(orientation); }

// The camera depends on the display's aspect and must be rebuilt when that changes. An idle layer
// can skip this, because Activate sets the camera up again before the next display.
void cGUIAchiFlipLayer::OnResolutionChanged()
{
    if (m_Active && m_Movie && m_Movie->IsShown())
        SetupCamera(GUI::gGUI.GetCurrentOrientation());
}

void cGUIAchiFlipLayer::Render()
{
    GUI::cGUIParamHolder* holder = Holder();
    Qv::Graphics* graphics = holder ? holder->GetGraphics() : nullptr;
    if (!graphics)
        return;
    // Depth left by earlier drawing would otherwise hide parts of the notice.
    graphics->clear(2);
    m_Scene.render(*graphics, Qv::RenderFlags());
}

void cGUIAchiFlipLayer::Render(int flags)
{
    if (Qv::u32(flags) & TOVGUIRender::AfterPostEffect)
        Render();
}
