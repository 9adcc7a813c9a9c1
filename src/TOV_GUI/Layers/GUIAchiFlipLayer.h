#pragma once
// cGUIAchiFlipLayer: notices of unlocked achievements over everything else.
// Each notice plays the layer's whole "Root.Anim" once with the
// achievement's icon on the "Root.Icon" plane; notices that arrive while
// one shows wait in a queue of at most ten (an eleventh is dropped). While
// a notice shows the layer takes all input. The result screen and the
// meta-game find it by its layer name ("AchiFlip") and call Activate with
// the table's context id and the achievement's index.
//
// The icon is the social trophy group's picture for the table when there
// is one; otherwise "meta/achievement_0<index>.qvt" in the table's own data
// (index 3 gives "achievement_03", index 12 "achievement_012"). A table
// without local data, or an index the table does not have, plays the
// notice with the icon hidden. Main thread only.
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"

#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "TOV_GUI/TOVRenderCamera.h"
#include "scene/scene.h"

class cGUIAchiFlipLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cGUIAchiFlipLayer, GUI::tGUILayerClassRTI)
public:
    static constexpr int QueueCapacity = 10;
    static constexpr int PathCapacity = 256;

    struct sNotice {
        int m_ContextId = 0;
        int m_Index = 0;
    };

    cGUIAchiFlipLayer();
    ~cGUIAchiFlipLayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override {}
    // Clears the depth and draws the layer's scene.
    void Render() override;
    bool IsActive() const override { return m_Active; }
    // Everything is taken while a notice shows.
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return true; }
    bool OnTouchEvent(GUI::sTouchEventData&) override { return true; }
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;
    // Draws only in the pass after the post effect.
    virtual void Render(int flags);

    // Queues a notice; shows at once when idle.
    void Activate(int contextId, int achievementIndex);
    // Ends the display at once and drops the queue.
    void Deactivate();

    // The icon path of a table's achievement ("": none).
    static Qv::String IconPath(int contextId, int achievementIndex);

    // The "Movie" property.
    void SetMovie(const Qv::String& name);

    int GetQueueCount() const { return m_QueueCount; }
    const sNotice& GetQueued(int i) const { return m_Queue[i]; }
    cGUIQVMovie* GetMovie() const { return m_Movie.get(); }
    const cGUIQVTexture& GetIcon() const { return m_Icon; }
    const cGUIQVMovieNodeOwner& GetIconNode() const { return m_IconNode; }
    const cGUIQVMovieNodeOwner& GetAnim() const { return m_Anim; }
    Qv::Fp::Scene& GetScene() { return m_Scene; }
    // The path of the icon last asked for ("": none).
    Qv::PureString GetIconPath() const { return m_IconPath; }

    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    Qv::Fp::Scene m_Scene;
    bool m_Active = false;
    cGUIQVMovieNodeOwner m_Root;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_IconNode;
    cGUIQVTexture m_Icon;
    tTOVGUIFlaggedRenderableLayerInterface<cGUIAchiFlipLayer> m_FlaggedRenderable{this};
    sNotice m_Queue[QueueCapacity];
    int m_QueueCount = 0;
    cTOVRenderCamera m_RenderCamera;

private:
    void SetupCamera(int orientation);
    void NextNotice();
    void LoadIcon(int contextId, int achievementIndex);
    void ReleaseIcon();

    Qv::String m_IconPath;
};
