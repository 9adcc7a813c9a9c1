#pragma once
// The handlers of the menu sets' screen layers.
//
// cTabletScreenLayerHandler builds the layer's screens from its
// configuration, owns the furniture of the background movie (a title text,
// a Home and a Back button, a looping background animation), turns Home and
// Back presses and the platform's back key into the current screen's
// default actions, and sends the player back to the entry screen while the
// current screen needs the online state and the player is offline.
//
// A screen entry of the layer's configuration:
//   Name = { Handler = { Class = cMyScreen ... }     a structure,
//            Handler = "my_screen.cfg"               a file of the GUI configuration,
//            Handler = cMyScreen                     or a class name;
//            Movie = name.cfg  MovieP = name_p.cfg   (MovieP with orientation support)
//            Independent = 1  PlayBackgroundAnim = 1 }
// An entry without its handler or movies, or whose handler cannot be made,
// is left out with one log line.
//
// The corner markers of the background (the movie's node of the component
// prefix) are moved to the display's safe area.
//
// The variants: Dusk (fixed node names, a title background that follows the
// background state, the skinned background layer "Skin", the corner markers
// those of "Root.Background"), MEK (Dusk with Home and Back sliding in
// and out) and QP3 (fixed node names and a background each screen switches).
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cDelayedActivationScreen;
class cDynamicTextComponent;
class cTabletDuskSkinLayer;

class cPSScreenLayerHandler : public cTOVScreenLayerHandler {
    RTI_DECLARE_ABSTRACT_CLASS(cPSScreenLayerHandler)
};

class cTabletScreenLayerHandler : public cPSScreenLayerHandler {
    RTI_DECLARE_CLASS(cTabletScreenLayerHandler)
public:
    enum : int { TitleId = 0, HomeId = 1, BackId = 2 };
    static constexpr float kHomeDelay = 0.05f;
    static constexpr float kBackDelay = 0.1f;
    static constexpr unsigned int kReactivation = 255;
    // From this width over height on, the display's sides are kept clear
    // (a device's rounded corners and camera notch).
    static constexpr float kWideAspect = 1.8f;

    cTabletScreenLayerHandler();
    ~cTabletScreenLayerHandler() override;

    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void PostInitialize() override;
    void Activate(unsigned int reason) override;
    void Deactivate(unsigned int) override {}
    void Deactivated() override;
    void Destroy() override;
    void Update(float dt) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    // Moves the corner markers of the background ("dummy_resolution_top_left"
    // and the others, where present) to the display's safe area, so that
    // whatever hangs from them (Home, Back, a title) keeps to the corners;
    // a window taller than wide that shows the landscape layout gets it in a
    // 5:3 band across its middle, the markers at the band's corners. Then
    // the current screen hears of the new size.
    void SetResolution() override;

    // The safe-area edges for a display (normalised device coordinates).
    static void SafeArea(int width, int height, float& left, float& right, float& top, float& bottom);

    virtual void SetTitle(const Qv::PureUcs2& text, int);
    virtual void HideTitle(bool animate);
    virtual void SetTooltip(const Qv::PureUcs2&) {}
    virtual void HideTooltip(bool) {}
    virtual void ShowBackButton(cGUIMultiScreenButton::cScreenNavNode* node);
    virtual void HideBackButton();
    virtual void ShowHomeButton(cGUIMultiScreenButton::cScreenNavNode* node);
    virtual void HideHomeButton();
    virtual void ShowDarkenScreen() {}
    virtual void HideDarkenScreen() {}
    virtual void ChangeBGState(int state) { m_BGState = state; }
    virtual void OnStartLoad() {}
    virtual void OnLoadEnd() {}

    // The component group's events: Home and Back clicks.
    void OnComponentEvent(int event, int id);

    cDynamicTextComponent* GetTitle() const;
    cGUIMultiScreenButton* GetButton(int id) const;
    int GetBGState() const { return m_BGState; }
    const Qv::SharedPointer<cGUIQVMovie>& GetMovie() const { return m_Movie; }
    const cGUIQVMovieNodeOwner& GetBackgroundAnim() const { return m_BackgroundAnim; }
    const cGUIQVMovieNodeOwner& GetTitleBackground() const { return m_TitleBackground; }

    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    cGUIQVMovieNodeOwner m_BackgroundAnim;
    cGUIQVMovieNodeOwner m_TitleBackground;
    Qv::String m_ComponentPrefix{"Root"};
    int m_BGState = 0;

    // The handler's place in the GUI's focus chain.
    class cKeyHandler : public GUI::cGUIFocusableKeyboardEventDispatcher {
    public:
        explicit cKeyHandler(cTabletScreenLayerHandler* owner) : m_Owner(owner) {}
        cTabletScreenLayerHandler* m_Owner;
    };
    cKeyHandler m_KeyHandler{this};

protected:
    // The node paths of the variant (empty: no such component).
    virtual Qv::String TitlePath(bool& onlyWhenPresent) const;
    virtual Qv::String HomePath() const;
    virtual Qv::String BackPath(bool& onlyWhenPresent) const;
    // The current screen's handler when the screen is active and is a
    // menu screen; null otherwise.
    cDelayedActivationScreen* ActiveScreenHandler() const;
    bool InputBlocked() const;
    void AddKeyHandler();
    void RemoveKeyHandler();
    // Re-applies the stored background state (after an orientation change).
    virtual void ReapplyBGState() { ChangeBGState(m_BGState); }
    void CreateButton(int id, const Qv::String& path, float delay);
    // The background model holding the corner markers: the movie's node of
    // the component prefix.
    virtual Qv::Fp::Model* CornerModel() const;

    bool m_KeyHandlerAdded = false;
    cGUIQVMovieNodeOwner m_CornerModel;
};

class cTabletDuskScreenLayerHandler : public cTabletScreenLayerHandler {
    RTI_DECLARE_CLASS(cTabletDuskScreenLayerHandler)
public:
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void PostInitialize() override;
    void Activate(unsigned int reason) override;
    void Deactivated() override;
    void Destroy() override;
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void ChangeBGState(int state) override;

    // The skinned background layer among the default layers, or the GUI
    // layer "Skin".
    static cTabletDuskSkinLayer* FindSkinLayer();
    int GetDuskBGState() const { return m_DuskBGState; }

    cGUIQVMovieNodeOwner m_BackgroundModel;
    int m_DuskBGState = 0;

protected:
    Qv::String TitlePath(bool& onlyWhenPresent) const override;
    Qv::String HomePath() const override;
    Qv::String BackPath(bool& onlyWhenPresent) const override;
    void ReapplyBGState() override { ChangeBGState(m_DuskBGState); }
    // The corner markers are those of "Root.Background".
    Qv::Fp::Model* CornerModel() const override { return m_BackgroundModel.AsModel(); }
    void LeaveSkinLayer();
};

class cTabletMEKScreenLayerHandler : public cTabletDuskScreenLayerHandler {
    RTI_DECLARE_CLASS(cTabletMEKScreenLayerHandler)
public:
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void ShowBackButton(cGUIMultiScreenButton::cScreenNavNode* node) override;
    void HideBackButton() override;
    void ShowHomeButton(cGUIMultiScreenButton::cScreenNavNode* node) override;
    void HideHomeButton() override;

    cGUIQVMovieNodeOwner m_HomeSlide;
    cGUIQVMovieNodeOwner m_BackSlide;
    cGUIQVMovieNodeOwner m_Panel;
    int m_HomeHidden = 1;
    int m_BackHidden = 1;

private:
    void ResetPanel();
};

class cTabletQP3ScreenLayerHandler : public cTabletScreenLayerHandler {
    RTI_DECLARE_CLASS(cTabletQP3ScreenLayerHandler)
public:
    void Update(float dt) override;
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    // Shows or hides "Root.BG" (the screen navigator calls it with the new
    // screen's "PlayBackgroundAnim").
    void UpdateBackgroundAnimation(bool show);

    cGUIQVMovieNodeOwner m_Background;

protected:
    Qv::String TitlePath(bool& onlyWhenPresent) const override;
    Qv::String HomePath() const override;
    Qv::String BackPath(bool& onlyWhenPresent) const override;
};
