#pragma once
// cGUICelebrationLayer: a celebration effect on a movie of its own (a root,
// an animation and three particle nodes), drawn in the pass after the post
// effect. Nothing in the program shows it yet: it stays inactive, processes
// nothing and lets all input through to the layers below. Whoever wants the
// celebration shown sets m_Active (the layer then processes its movie every
// frame) and decides when the effect starts and ends.
#include "base/qvstring.h"
#include "base/sharedobject.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "scene/scene.h"

class cGUICelebrationLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cGUICelebrationLayer, GUI::tGUILayerClassRTI)
public:
    cGUICelebrationLayer() = default;
    ~cGUICelebrationLayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override {}
    void Render() override;
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return false; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnGestureEvent(GUI::sGestureData&) override {}
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}
    // Draws only in the pass after the post effect.
    virtual void Render(int flags);

    // The "Movie" property: a new movie, the previous one released.
    void SetMovie(const Qv::String& name);

    cGUIQVMovie* GetMovie() const { return m_Movie.get(); }
    Qv::Fp::Scene& GetScene() { return m_Scene; }

    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    cGUIQVMovieNodeOwner m_Root;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Particles[3];
    Qv::Fp::Scene m_Scene;
    bool m_Active = false;
    tTOVGUIFlaggedRenderableLayerInterface<cGUICelebrationLayer> m_FlaggedRenderable{this};
};
