#pragma once
// cButtonLayer: the context button bar. On its own UI movie it shows a
// centred row of up to four shortcut buttons in front of a background whose
// edges fade out around the row. The layer does not choose the buttons: a
// screen fills a button set (kinds, caption keys, flags and a delegate),
// hands it over with ChangeButtons and calls Activate. A button's component
// event reaches the set's delegate as (event, kind).
//
// The configuration gives each of the eight kinds an icon texture and a
// size ("Buttons"); with the swapped confirm/cancel layout kinds 0 and 1
// exchange them. The screens find the layer by its name "ButtonLayer".
//
// States: 0 inactive, 1 activation asked for (shows at the next frame
// without an orientation change in progress), 2 the "in" clip plays, 3
// shown (touches handled), 4 changing buttons (waits for the old ones to go,
// then rebuilds), 5 active without a movie, 6 leaving without animation
// (inactive at the next frame), 7 the "out" clip plays.
//
// Touches are taken in state 3 only; controller buttons always pass through
// to the layers below. GUI thread only.
#include "base/delegate.h"
#include "base/embeddedstring.h"
#include "base/point2_float.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Layers/TOVGUILayer.h"

class cGUIAreaLayoutComponent;
class cGUIShortcutButton;

namespace GUI {
class cGUILayoutLinear;
}

class cButtonLayer : public cTOVGUILayer {
    RTI_DECLARE_CLASS_WITH(cButtonLayer, GUI::tGUILayerClassRTI)
public:
    static constexpr int MaxButtons = 4;
    static constexpr int KindCount = 8;
    static constexpr int CaptionCapacity = 64;
    static constexpr int AreaComponentId = 128;
    // How far the background fades out beside and above/below the row.
    static constexpr float BorderFadeX = 0.3f;
    static constexpr float BorderFadeY = 0.1f;

    enum eState : Qv::s32 {
        StateInactive = 0,
        StateActivating = 1,
        StateShowing = 2,
        StateShown = 3,
        StateChanging = 4,
        StateActiveNoMovie = 5,
        StateLeaving = 6,
        StateHiding = 7,
    };

    // One button of a set.
    struct sButtonInfo {
        Qv::s8 m_Kind = 0;          // 0 to 7: icon, size and the number the delegate hears
        bool m_Touchable = false;   // the button takes touches
        bool m_NoIcon = false;      // the button shows no icon
        Qv::EmbeddedString<CaptionCapacity> m_CaptionKey;
    };

    // What a screen shows on the bar. It stays the screen's: the layer keeps
    // a pointer to it until it finishes a normal deactivation or another set
    // is attached.
    class cButtonSet {
    public:
        using Delegate = Qv::DelegateBaseVoid2<int, int>;

        cButtonSet() = default;

        // Empties the set (the delegate stays).
        void Clear() { m_Count = 0; }
        // Appends a button; false (nothing added) when the set is full.
        bool AddButton(int kind, const Qv::PureString& captionKey, bool touchable = true, bool noIcon = false);
        void SetDelegate(const Delegate& delegate) { m_Delegate = delegate; }
        bool IsDelegateBound() const { return m_Delegate.getObject() != nullptr; }

        sButtonInfo m_Buttons[MaxButtons];
        Qv::s32 m_Count = 0;
        Delegate m_Delegate;
    };

    cButtonLayer();
    ~cButtonLayer() override;

    // "Buttons": a list of { "Button" kind, "Texture" file, "Size" float }.
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository& repository) override;
    void PostInitialize() override;
    void Process(float dt) override;
    bool IsActive() const override;
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override;
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void SetOwner(cTOVMenuObject*) override {}

    // --- called by the screens
    // Attaches the set (kept by reference). With a dynamic area the row is
    // placed in the given area node when it is bound, else in the layer's
    // own. While shown, a set whose kinds or captions differ from those on
    // show makes the buttons go and come back with the new content.
    void ChangeButtons(cButtonSet& set, cGUIQVMovieNodeOwner* area);
    void ChangeButtons(cButtonSet& set) { ChangeButtons(set, nullptr); }
    // Shows the layer (only from state 0); the argument is not used.
    void Activate(unsigned int value = 0);
    // Hides the layer (not in states 0 and 7); the argument is not used.
    void Deactivate(unsigned int value = 0);

    // --- internals, open to tests
    void SetupNodes();
    void SetupButtons();
    void OnOrientationChanged();
    void OnComponentEvent(int event, int id);
    // Kinds 0 and 1 exchange their icons and sizes (the swapped
    // confirm/cancel layout).
    void SwapConfirmAndCancel();
    // The background's border around a row measured W x H layout units:
    // outer low, inner low, inner high, outer high corner, in GUI units.
    static void BorderOf(Qv::s32 width, Qv::s32 height, Qv::Point2_float corners[4]);

    // Properties: each makes a new movie from the file name.
    void SetLandscapeMovie(const Qv::String& name);
    void SetPortraitMovie(const Qv::String& name);
    void SetMovie(const Qv::String& name);

    eState GetState() const { return static_cast<eState>(m_State); }
    cButtonSet* GetButtonSet() const { return m_ButtonSet; }
    cGUIQVMovie* GetMovie() const { return m_Movie.get(); }
    cGUIShortcutButton* GetButton(int index) const;
    cGUIAreaLayoutComponent* GetAreaComponent() const;
    cGUIQVTexture* GetTexture(int kind) const { return kind >= 0 && kind < KindCount ? m_Textures[kind] : nullptr; }
    float GetSize(int kind) const { return kind >= 0 && kind < KindCount ? m_Sizes[kind] : 0.0f; }
    int GetShownCount() const { return m_ShownCount; }
    GUI::cGUIComponentGroup& GetComponentGroup() { return m_Components; }
    GUI::cGUITouchHandler& GetTouchHandler() { return m_TouchHandler; }
    const cGUIQVMovieNodeOwner& GetBackground() const { return m_Background; }

    bool m_SupportOrientationChange = false;
    bool m_UseDynamicArea = false;
    Qv::s8 m_Padding = 15;
    Qv::Fp::Scene* m_Scene = nullptr;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    Qv::SharedPointer<cGUIQVMovie> m_LandscapeMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PortraitMovie;
    GUI::cGUIComponentGroup m_Components;
    GUI::cGUITouchHandler m_TouchHandler;
    cButtonSet* m_ButtonSet = nullptr;
    cGUIQVTexture* m_Textures[KindCount] = {};
    float m_Sizes[KindCount] = {};
    Qv::s8 m_Orientation = 0;
    bool m_ReactivateAfterOrientationChange = false;
    Qv::s32 m_State = StateInactive;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Background;
    cGUIQVMovieNodeOwner m_Area;

    struct sShownButton {
        Qv::s32 m_Kind = 0;
        Qv::EmbeddedString<CaptionCapacity> m_CaptionKey;
    };
    sShownButton m_ShownButtons[MaxButtons];
    Qv::s32 m_ShownCount = 0;

private:
    // Back to state 0; the set stays attached only across an orientation change.
    void Finish();
    void HideMovie();
    GUI::cGUILayoutLinear* m_Layout = nullptr;
};
