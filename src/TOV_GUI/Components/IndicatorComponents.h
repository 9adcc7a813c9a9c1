#pragma once
// Page indicators: where the user stands in paged content.
//
// - cIndicatorInterface: what an owner (an info pane, a paged book, a
//   leaderboard) drives, whichever kind of indicator its movie holds; it
//   asks the component for this interface (GetInterface).
// - cIndicatorHandlerComponent: a bar divided into as many segments as
//   there are pages; the highlight segment ("Indicator") slides to the
//   selected page with its hide (clip 2), show (clip 0) and idle (clip 1,
//   looping) clips, and squashes when the content is dragged past either end.
//   "SizeAnim" stretches the segment: its frame at 30 a second is the
//   segment's width times 100.
// - cCircleIndicatorHandlerComponent: an arc of 360° / pages turned to the
//   selected page; a loading animation ("Loading", clips 0 in, 1 loop, 2 out)
//   replaces it while the owner loads.
#include "GUI/Components/BasicGUIComponent.h"
#include "base/matrix.h"
#include "base/qvtypes.h"

class cIndicatorInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cIndicatorInterface)
public:
    virtual ~cIndicatorInterface() = default;
    virtual void Activate() = 0;
    virtual void Deactivated() = 0;
    virtual void SetSize(int size) = 0;
    virtual void SetLoading(bool loading) = 0;
    virtual void SetSelected(int selected) = 0;
    // The content's position out of its range while it moves.
    virtual void SetPosition(float position, float range) = 0;
    virtual void OnScrollFinished() = 0;
    // The narrowest a segment is drawn.
    virtual void SetSizeLimit(float limit) = 0;
};

// The interface inside an indicator component of class C; the page count
// travels as an unsigned byte and the page as a signed byte.
template<class C>
class tIndicatorInterface : public cIndicatorInterface {
public:
    explicit tIndicatorInterface(C* component) : m_Component(component) {}
    cClassRTIBase* GetClass() const override { return &cIndicatorInterface::s_ClassRTI; }

    void Activate() override { m_Component->Activate(); }
    void Deactivated() override { m_Component->Deactivated(); }
    void SetSize(int size) override { m_Component->SetSize(static_cast<Qv::u8>(size)); }
    void SetLoading(bool loading) override { m_Component->SetLoading(loading); }
    void SetSelected(int selected) override { m_Component->SetSelected(static_cast<Qv::s8>(selected)); }
    void SetPosition(float position, float range) override { m_Component->SetPosition(position, range); }
    void OnScrollFinished() override { m_Component->OnScrollFinished(); }
    void SetSizeLimit(float limit) override { m_Component->SetSizeLimit(limit); }

    C* m_Component;
};

class cIndicatorHandlerComponent : public cBasicGUIComponent {
    RTI_DECLARE_CLASS(cIndicatorHandlerComponent)
public:
    enum eState : Qv::u8 { StateIdle = 0, StateHiding = 1, StateShowing = 2, StateDragged = 3 };
    enum eClip { ClipShow = 0, ClipIdle = 1, ClipHide = 2 };
    static constexpr float DefaultSizeLimit = 0.34f;

    cIndicatorHandlerComponent();
    cIndicatorHandlerComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                               const Qv::PureString& path, int id);
    ~cIndicatorHandlerComponent() override = default;

    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;

    void SetSize(Qv::u8 size);
    void SetLoading(bool) {}
    void SetSelected(Qv::s8 selected);
    void SetPosition(float position, float range);
    void OnScrollFinished();
    void SetSizeLimit(float limit) { m_SizeLimit = limit; }

    cIndicatorInterface& GetIndicator() { return m_Interface; }
    Qv::u8 GetSize() const { return m_Size; }
    Qv::s8 GetSelected() const { return m_Selected; }
    Qv::u8 GetState() const { return m_State; }

    cGUIQVMovieNodeOwner m_Area;
    cGUIQVMovieNodeOwner m_Indicator;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_SizeAnim;
    Qv::u8 m_Size = 0;
    Qv::s8 m_Selected = -1;
    Qv::u8 m_State = StateIdle;
    float m_SizeLimit = DefaultSizeLimit;
    tIndicatorInterface<cIndicatorHandlerComponent> m_Interface;

private:
    float AreaWidth() const;
    void ShowBySize();
    // The segment in the middle of the selected page.
    void SetIndicatorPosSize();
    // The segment's centre x from the area's centre, and its width.
    void PlaceSegment(float x, float width);
};

class cCircleIndicatorHandlerComponent : public cBasicGUIComponent {
    RTI_DECLARE_CLASS(cCircleIndicatorHandlerComponent)
public:
    enum eState : Qv::u8 { StatePage = 0, StateLoadingIn = 1, StateLoading = 2, StateLoadingOut = 3 };
    enum eClip { ClipIn = 0, ClipLoop = 1, ClipOut = 2 };

    cCircleIndicatorHandlerComponent();
    cCircleIndicatorHandlerComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                     const Qv::PureString& path, int id);
    ~cCircleIndicatorHandlerComponent() override = default;

    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;

    void SetSize(Qv::u8 size);
    void SetLoading(bool loading);
    void SetSelected(Qv::s8 selected);
    void SetPosition(float position, float range);
    void OnScrollFinished() {}
    void SetSizeLimit(float) {}

    cIndicatorInterface& GetIndicator() { return m_Interface; }
    Qv::u8 GetState() const { return m_State; }

    cGUIQVMovieNodeOwner m_Indicator;
    cGUIQVMovieNodeOwner m_IndicatorAnim;
    cGUIQVMovieNodeOwner m_Loading;
    cGUIQVMovieNodeOwner m_LoadingAnim;
    Qv::u8 m_Size = 0;
    Qv::s8 m_Selected = -1;
    Qv::u8 m_State = StatePage;
    bool m_LoadingOn = false;
    tIndicatorInterface<cCircleIndicatorHandlerComponent> m_Interface;

private:
    // The arc for the selected page.
    void SetIndicatorPosSize();
    // Turns the arc clockwise by the angle (degrees).
    void SetIndicatorPos(float degrees);
};

// Helpers the indicators and the thumb bar share: a child of a component's
// node, animations played by clip index.
namespace IndicatorNodes {

// Binds the owner to the dotted path below the parent; one log line naming
// the component when a required node is missing.
void Bind(const cGUIQVMovieNodeOwner& parent, cGUIQVMovieNodeOwner& owner, const char* path, bool required,
          const Qv::PureString& component);
// Plays the clip from its start, once or looping.
void Play(const cGUIQVMovieNodeOwner& anim, int clip, bool loop);
bool IsPlaying(const cGUIQVMovieNodeOwner& anim);
void Stop(const cGUIQVMovieNodeOwner& anim);
// Stands at the time (seconds) without playing; the clip, when given,
// becomes the player's clip.
void SetTime(const cGUIQVMovieNodeOwner& anim, float time, int clip = -1);
// The start and end of the clip (seconds); false without it.
bool ClipRange(const cGUIQVMovieNodeOwner& anim, int clip, float& start, float& end);
// The whole animation's length in seconds (0 without one).
float Length(const cGUIQVMovieNodeOwner& anim);
// Gives a model node an offset matrix and brings its world matrix up to date.
void SetOffset(const cGUIQVMovieNodeOwner& node, const Qv::Matrix_float& offset);

} // namespace IndicatorNodes
