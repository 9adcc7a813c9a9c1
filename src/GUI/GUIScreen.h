#pragma once
// Screens: one page of the menu GUI. A screen is the handle of its UI movie
// (the movie's root node), with a group of components, a focus layout for
// key navigation, a touch handler for touch receivers, and a handler that
// holds the page's own behaviour. Screens live in a screen collection, which
// activates, updates and deactivates them.
//
// States: 0 inactive -Activate-> 1 pre-activating -> 2 activating -> 4
// active -Deactivate-> 3 deactivating -> 0. Deactivate in state 1 goes
// straight to 0; Activate in any state starts again at 1. The handler's
// phase operations answer true when their phase is done and are asked every
// frame until then. Only an active (state 4) screen takes input.
#include "base/embeddedstring.h"
#include "base/purestring.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"

namespace Qv {
class LoadRepository;
class UploadRepository;
namespace Fp {
class Scene;
}
} // namespace Qv

class cGraphicsLib;

namespace GUI {

class cGUIScreen;
class cGUIScreenCollection;

// The page's own behaviour; every hook does nothing (or answers "done",
// "not taken") unless a page overrides it.
class cGUIScreenHandler {
    RTI_DECLARE_CLASS(cGUIScreenHandler)
public:
    cGUIScreenHandler() = default;
    virtual ~cGUIScreenHandler() = default;
    cGUIScreenHandler(const cGUIScreenHandler&) = delete;
    cGUIScreenHandler& operator=(const cGUIScreenHandler&) = delete;

    virtual void OnInitialize(Qv::LoadRepository&) {}
    virtual void OnUpload(Qv::UploadRepository&) {}
    virtual void OnPostInitialize() {}
    virtual void Activate(int) {}
    virtual bool OnPreActivate(float) { return true; }
    virtual void StartActivation() {}
    virtual bool OnActivate(float) { return true; }
    virtual void OnUpdate(float) {}
    virtual void Deactivate(int) {}
    // Done when no component is still processing.
    virtual bool OnDeactivate(float);
    virtual void Deactivated() {}
    virtual void OnComponentEvent(int, int) {}
    virtual bool OnButtonEvent(sButtonEventData&) { return false; }
    virtual bool OnTouchEvent(sTouchEventData&) { return false; }
    virtual void OnGestureEvent(sGestureData&) {}
    virtual void OnPreRender() {}
    virtual void OnRender() {}

    cGUIScreen* GetScreen() const { return m_Screen; }
    cGUIComponentGroup* GetComponentGroup() const { return m_ComponentGroup; }
    cGUINavigationLayout* GetNavigationLayout() const { return m_NavigationLayout; }
    cGUITouchHandler* GetTouchHandler() const { return m_TouchHandler; }
    cGUIScreenCollection* GetCollection() const { return m_Collection; }

    // Set by the screen that owns the handler.
    cGUIScreen* m_Screen = nullptr;
    cGUIComponentGroup* m_ComponentGroup = nullptr;
    cGUINavigationLayout* m_NavigationLayout = nullptr;
    cGUITouchHandler* m_TouchHandler = nullptr;
    cGUIScreenCollection* m_Collection = nullptr;
};

class cGUIScreen : public cGUIQVMovieNodeOwner {
public:
    static constexpr int MaxNameLength = 32;

    enum : Qv::u8 {
        StateInactive = 0,
        StatePreActivating = 1,
        StateActivating = 2,
        StateDeactivating = 3,
        StateActive = 4,
    };

    // Takes the handler (null: a default one) and makes a movie object for
    // the movie name (loaded by Initialize). A name over 32 bytes is cut
    // (one log line).
    cGUIScreen(cGUIScreenHandler* handler, const Qv::PureString& name, const Qv::PureString& movieName,
               cGUIScreenCollection* collection);
    // Hides the movie and deletes the handler.
    ~cGUIScreen() override;
    cGUIScreen(const cGUIScreen&) = delete;
    cGUIScreen& operator=(const cGUIScreen&) = delete;

    virtual void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library, Qv::Fp::Scene* scene);
    virtual void Upload(Qv::UploadRepository& repository);
    virtual void PostInitialize();
    virtual void Activate(unsigned int flags);
    virtual void Deactivate(unsigned int flags);
    virtual void Deactivated();
    virtual void Update(float dt);
    virtual bool OnButtonEvent(sButtonEventData& event);
    virtual bool OnTouchEvent(sTouchEventData& event);
    virtual void OnGestureEvent(sGestureData& event);
    virtual void PreRender();
    virtual void Render();
    virtual bool IsActive() const { return m_Active; }

    // Registers the touch receiver of every component that has one with the
    // touch handler, in index order; clearFirst empties the list before.
    void AutoRegisterTouchableComponents(bool clearFirst);

    Qv::PureString GetName() const { return m_Name.view(); }
    Qv::u8 GetState() const { return m_State; }
    bool IsIndependent() const { return m_Independent; }
    void SetIndependent(bool independent) { m_Independent = independent; }
    bool PlayBackgroundAnim() const { return m_PlayBackgroundAnim; }
    void SetPlayBackgroundAnim(bool play) { m_PlayBackgroundAnim = play; }
    // The screen definition keys "Independent" and "PlayBackgroundAnim": 1
    // is true, any other value false.
    static bool DefinitionFlag(int value) { return value == 1; }

    cGUIComponentGroup& GetComponentGroup() { return m_ComponentGroup; }
    cGUINavigationLayout& GetNavigationLayout() { return m_NavigationLayout; }
    cGUITouchHandler& GetTouchHandler() { return m_TouchHandler; }
    cGUIScreenHandler* GetHandler() const { return m_Handler; }
    cGUIScreenCollection* GetCollection() const { return m_Collection; }

    cGUIComponentGroup m_ComponentGroup;
    cGUINavigationLayout m_NavigationLayout;
    cGUITouchHandler m_TouchHandler;
    cGUIScreenHandler* m_Handler = nullptr;
    cGUIScreenCollection* m_Collection = nullptr;
    bool m_Active = false;
    Qv::u8 m_State = StateInactive;
    Qv::EmbeddedString<MaxNameLength> m_Name;
    bool m_Independent = true;
    bool m_PlayBackgroundAnim = true;

private:
    bool MovieShown() const { return m_Movie && m_Movie->IsShown(); }
};

} // namespace GUI
