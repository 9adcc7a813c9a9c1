/*
 * Changes the texture of one plane node through a small state machine. ChangeTexture puts the
 * request into m_NewTexture and starts the "out" clip; Update, called every frame, waits for the
 * clip and then for the load, and ActivateTexture moves the texture to m_ShownTexture and starts
 * "in". While the component is inactive a request is only stored, and Activate shows it without
 * animation. Activate also looks up the clip indices, so until it has run PlayClip gets -1 and
 * does nothing.
 */
#include "TOV_GUI/Components/AnimatedPlaneComponent.h"

#include "base/format.h"
#include "base/log.h"
#include "render/bitmaprepository.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/Components/MovieNodeBinding.h"
#include "TOV_GUI/GUIHelpers.h"

namespace {

using TOVGUIHelpers::FindClip;

using TOVMovieNodes::MovieName;

} // namespace

cAnimatedPlaneComponent::cAnimatedPlaneComponent(GUI::cGUIComponentGroup* group,
                                                 const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                 const Qv::PureString& path, int id)
    : cBasicGUIComponent(group, movie, path, id)
{
}

cAnimatedPlaneComponent::~cAnimatedPlaneComponent()
{
    // The plane must not keep pointing at a handle that goes away.
    if (cGUIQVPlaneNode* plane = m_Plane.AsPlane()) {
        const cGUIQVTexture* current = plane->GetCurrentTexture();
        if (current == &m_ShownTexture || current == &m_NewTexture)
            plane->SetDefaultTexture(false);
    }
}

void cAnimatedPlaneComponent::SetupNodes()
{
    TOVMovieNodes::BindChild(m_Owner, m_Anim, "Anim");
    TOVMovieNodes::BindChild(m_Owner, m_Plane, "Plane");
    if (!m_Owner.IsValid())
        return; // the component said so when it was bound
    if (!m_Plane.AsPlane()) {
        m_Plane.Invalidate();
        GUI::log_gui.log_(Qv::LogWarning, "GUI animated plane: no plane node \"Plane\" in %n, the component stays inert",
                          MovieName(m_Owner));
    }
}

void cAnimatedPlaneComponent::PostInitialize()
{
    m_State = StateIdle;
    SetupNodes();
}

bool cAnimatedPlaneComponent::AnimPlaying() const
{
    const cGameGUIQVAnim* anim = m_Anim.AsAnim();
    return anim && anim->m_Playing;
}

void cAnimatedPlaneComponent::PlayClip(int clip)
{
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    if (!anim || clip < 0)
        return;
    anim->ActivateClip(clip);
    anim->m_Loop = false;
    anim->m_Playing = true;
}

const cGUIQVTexture& cAnimatedPlaneComponent::TextureInEffect() const
{
    // While the old texture leaves or the new one loads, the request already counts as in effect.
    // Asking for the same texture again then does not restart the "out" clip.
    return m_State == StateOut || m_State == StateLoading ? m_NewTexture : m_ShownTexture;
}

void cAnimatedPlaneComponent::ChangeTexture(Qv::PlaneTexture* texture)
{
    cGUIQVPlaneNode* plane = m_Plane.AsPlane();
    if (!plane)
        return;
    const Qv::PlaneTexture* inEffect = TextureInEffect().GetTexture();
    if (texture == inEffect)
        return;
    cGUIQVTexture* fallback = plane->GetDefaultTexture();
    if (!texture && fallback && fallback->GetTexture() == inEffect)
        return;
    // A name set earlier would replace this texture at the next activation, so the newer request
    // clears it.
    m_TextureName.clear();
    m_NewTexture.Destroy();
    if (texture)
        m_NewTexture.CreateRef(texture);
    else if (fallback)
        m_NewTexture.Create(*fallback);
    if (!IsActive())
        return; // shown at the next activation
    // This also restarts a change that is under way. Without an animation PlayClip does nothing,
    // and the next Update passes straight on to loading.
    m_State = StateOut;
    PlayClip(m_OutClip);
}

void cAnimatedPlaneComponent::ActivateTexture()
{
    cGUIQVPlaneNode* plane = m_Plane.AsPlane();
    if (!plane)
        return;
    // The plane is given m_ShownTexture, so a later ChangeTexture can destroy and refill
    // m_NewTexture while this texture stays visible during the "out" clip.
    m_ShownTexture.CreateRef(m_NewTexture.GetTexture());
    plane->SetTexture(&m_ShownTexture);
    m_State = StateIn;
    PlayClip(m_InClip);
}

void cAnimatedPlaneComponent::Update(float)
{
    cGUIQVPlaneNode* plane = m_Plane.AsPlane();
    if (!plane)
        return;
    switch (m_State) {
    case StateOut:
        if (AnimPlaying())
            return;
        // The plane must let go of m_ShownTexture before the handle is destroyed. The default
        // texture stands in while loading, and the fall through swaps a texture that is already
        // loaded in the same frame.
        plane->SetDefaultTexture(false);
        m_ShownTexture.Destroy();
        m_State = StateLoading;
        [[fallthrough]];
    case StateLoading:
        if (m_NewTexture.IsLoaded())
            ActivateTexture();
        break;
    case StateIn:
        if (!AnimPlaying())
            m_State = StateIdle;
        break;
    default:
        break;
    }
}

void cAnimatedPlaneComponent::Activate()
{
    m_Flags |= FlagActive;
    cGUIQVPlaneNode* plane = m_Plane.AsPlane();
    if (!plane)
        return;
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    m_InClip = FindClip(anim, "in");
    m_OutClip = FindClip(anim, "out");
    if (anim && (m_InClip < 0 || m_OutClip < 0)) {
        GUI::log_gui.log_(Qv::LogWarning, "GUI animated plane: \"Anim\" in %n lacks \"in\" or \"out\", the plane changes without it",
                          MovieName(m_Owner));
        // With the binding gone AnimPlaying returns false, so no state waits for a clip that
        // cannot play.
        m_Anim.Invalidate();
        anim = nullptr;
        m_InClip = m_OutClip = -1;
    }
    if (!m_TextureName.isEmpty()) {
        m_NewTexture.Destroy();
        m_NewTexture.Create(m_TextureName, true);
        Qv::bitmapRepository.updateBitmapManagers();
        m_NewTexture.Upload();
    }
    // Only a texture loaded by this point is shown; otherwise the plane takes its default.
    if (m_NewTexture.IsLoaded()) {
        m_ShownTexture.CreateRef(m_NewTexture.GetTexture());
        plane->SetTexture(&m_ShownTexture);
    } else {
        plane->SetDefaultTexture(false);
    }
    m_State = StateIdle;
    if (anim) {
        anim->ActivateClip(m_InClip);
        // Parks the animation at the end of "in", the pose a finished change leaves behind.
        anim->m_Iterator.setToAndApply(anim->ClipEnd(m_InClip));
        anim->m_Playing = false;
    }
}

void cAnimatedPlaneComponent::Deactivate() { m_Flags &= ~FlagActive; }

void cAnimatedPlaneComponent::Deactivated()
{
    m_Flags &= ~FlagActive;
    if (cGUIQVPlaneNode* plane = m_Plane.AsPlane()) {
        const bool shown = m_Plane.GetMovie() && m_Plane.GetMovie()->IsShown();
        const cGUIQVTexture* current = plane->GetCurrentTexture();
        // In a hidden movie the plane is touched only if it still points at one of the two handles
        // destroyed below.
        if (shown || current == &m_ShownTexture || current == &m_NewTexture)
            plane->SetDefaultTexture(false);
    }
    m_NewTexture.Destroy();
    m_ShownTexture.Destroy();
    m_TextureName.clear();
}
