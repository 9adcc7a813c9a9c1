#pragma once
// cAnimatedPlaneComponent: a texture on a plane node of a UI movie that
// changes with an animation. A new texture given while the component is
// shown plays the "out" clip, waits until the texture has loaded, swaps it
// onto the plane and plays the "in" clip; without an "Anim" node the swap
// happens as soon as the texture is there.
//
// States: 0 idle, 1 waiting for "out", 2 waiting for the new texture to
// load, 3 waiting for "in". A change during 1 to 3 starts again from 1.
//
// "Plane" must exist; without it the component stays inert (one log line).
// "Anim" is optional; when present it must hold "in" and "out" (a movie
// whose "Anim" lacks one is treated as having no "Anim", one log line).
#include "base/qvstring.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUIQVTexture.h"

namespace Qv {
class PlaneTexture;
} // namespace Qv

class cAnimatedPlaneComponent : public cBasicGUIComponent {
public:
    enum eState : Qv::s32 { StateIdle = 0, StateOut = 1, StateLoading = 2, StateIn = 3 };

    cAnimatedPlaneComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                            const Qv::PureString& path, int id);
    ~cAnimatedPlaneComponent() override;

    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;

    // Asks for the texture to be shown next; null stands for the plane's
    // default texture. The texture already in effect changes nothing.
    void ChangeTexture(Qv::PlaneTexture* texture);
    // Puts the new texture on the plane and starts the "in" clip.
    void ActivateTexture();
    // A texture to load by name at the next activation (a name the GUI
    // graphics path resolves); ChangeTexture and Deactivated forget it.
    void SetTextureName(const Qv::PureString& name) { m_TextureName = name; }

    int GetState() const { return m_State; }
    bool IsInert() const { return !m_Plane.IsValid(); }
    const cGUIQVTexture& GetShownTexture() const { return m_ShownTexture; }
    const cGUIQVTexture& GetNewTexture() const { return m_NewTexture; }
    Qv::PureString GetTextureName() const { return m_TextureName; }

    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Plane;

private:
    // The handle whose texture is in effect in the current state.
    const cGUIQVTexture& TextureInEffect() const;
    bool AnimPlaying() const;
    void PlayClip(int clip);

    Qv::s32 m_State = StateIdle;
    cGUIQVTexture m_ShownTexture;
    cGUIQVTexture m_NewTexture;
    Qv::String m_TextureName;
    int m_InClip = -1;
    int m_OutClip = -1;
};
