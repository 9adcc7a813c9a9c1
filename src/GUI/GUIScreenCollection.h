#pragma once
// Screen collections: a GUI layer that owns named screens and shows one
// current screen at a time, with a navigation stack, a list of further
// active screens (still running their deactivation, or kept visible under
// the current one) and a navigator that decides what forward and back do.
//
// Input goes to the current screen only: touch and gesture positions are
// first turned into a ray through the camera of the collection's scene.
// When neither a current screen nor an active one is left, the collection
// is an inactive layer and empties its stack and history.
//
// Navigators: the default one is a plain stack; the QP3 one lets dependent
// screens ("Independent" 0) overlay the independent screen below them,
// which stays active and is resumed without a new activation, keeps a
// history of visits and switches the layer's background animation.
// Entry-point navigation to a name no screen has changes nothing (one log
// line); an operation a navigator does not offer logs and changes nothing.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/sharedobject.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"

namespace Qv {
namespace Fp {
class Camera;
class Scene;
} // namespace Fp
} // namespace Qv

namespace GUI {

class cGUIScreenCollection;

class cGUIScreenCollectionNavigationInterface : public Qv::SharedObject {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIScreenCollectionNavigationInterface)
public:
    cGUIScreenCollectionNavigationInterface() = default;
    virtual ~cGUIScreenCollectionNavigationInterface() = default;

    // In every operation the first flags after the names go to the screen
    // that becomes current (Activate), the next to the one that is left
    // (Deactivate).
    virtual void NavForward(const Qv::PureString& name, unsigned int activation, unsigned int deactivation) = 0;
    virtual void NavBack(unsigned int count, unsigned int activation, unsigned int deactivation) = 0;
    virtual void NavBackPrevious(unsigned int activation, unsigned int deactivation) = 0;
    // Back (with this navigator's NavBack and flags 0) to the first screen
    // of the name from the bottom of the stack; nothing when it is current
    // or not on the stack.
    virtual void NavBackTo(const Qv::PureString& name, unsigned int activation, unsigned int deactivation);
    // Back to the bottom of a stack of at least two screens.
    virtual void NavBackToEntryPoint(unsigned int activation, unsigned int deactivation);
    // Leaves the current screen and starts a new stack with the screen; it
    // is activated unless an orientation change is pending.
    virtual void NavToEntryPoint(const Qv::PureString& name, unsigned int activation, unsigned int deactivation);
    // Leaves the current screen; the stack becomes entry, name; name is
    // activated.
    virtual void NavForwardFromEntryPoint(const Qv::PureString& entry, const Qv::PureString& name,
                                          unsigned int activation, unsigned int deactivation);
    virtual void NavBackToScreenInStack(const Qv::PureString& name, unsigned int activation) = 0;

    void SetCollection(cGUIScreenCollection* collection) { m_Collection = collection; }
    cGUIScreenCollection* GetCollection() const { return m_Collection; }

    cGUIScreenCollection* m_Collection = nullptr;

protected:
    // Leaves the current screen: deactivates it and keeps it in the active
    // list while it still runs its deactivation.
    void LeaveCurrent(unsigned int deactivation);
    // The screen of the name, or null with one log line.
    cGUIScreen* EntryScreen(const Qv::PureString& name) const;
    // An operation this navigator does not offer: one log line.
    void Unoffered(const char* operation) const;
};

// A plain stack.
class cDefaultGUIScreenCollectionNavigator : public cGUIScreenCollectionNavigationInterface {
    RTI_DECLARE_CLASS(cDefaultGUIScreenCollectionNavigator)
public:
    void NavForward(const Qv::PureString& name, unsigned int activation, unsigned int deactivation) override;
    void NavBack(unsigned int count, unsigned int activation, unsigned int deactivation) override;
    // Not offered: logs and changes nothing.
    void NavBackPrevious(unsigned int activation, unsigned int deactivation) override;
    void NavBackToScreenInStack(const Qv::PureString& name, unsigned int activation) override;
};

// Dependent screens overlay the independent screen below them; a history of
// forward visits; the layer's background animation follows the current
// screen.
class cQP3GUIScreenCollectionNavigator : public cGUIScreenCollectionNavigationInterface {
    RTI_DECLARE_CLASS(cQP3GUIScreenCollectionNavigator)
public:
    void NavForward(const Qv::PureString& name, unsigned int activation, unsigned int deactivation) override;
    void NavBack(unsigned int count, unsigned int activation, unsigned int deactivation) override;
    void NavBackPrevious(unsigned int activation, unsigned int deactivation) override;
    // Not offered: logs and changes nothing.
    void NavBackToScreenInStack(const Qv::PureString& name, unsigned int activation) override;

private:
    void UpdateBackground() const;
};

class cGUIScreenCollection : public cGUILayer {
    RTI_DECLARE_ABSTRACT_CLASS(cGUIScreenCollection)
public:
    using ScreenList = Qv::DynamicArray<cGUIScreen*>;

    // Starts with a default navigator.
    cGUIScreenCollection();
    // Destroy, then the navigator is released.
    ~cGUIScreenCollection() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository& repository) override;
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override;
    void Render() override;
    bool IsActive() const override { return m_Current != nullptr || !m_ActiveList.isEmpty(); }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(sButtonEventData& event) override;
    bool OnTouchEvent(sTouchEventData& event) override;
    void OnGestureEvent(sGestureData& event) override;

    virtual void Activate(const Qv::PureString& name, unsigned int flags);
    virtual void Deactivate(unsigned int flags);
    virtual void Deactivated();
    virtual void ActivateLastScreenStack(const Qv::PureString& name, unsigned int flags);

    // The navigator's operations.
    void NavForward(const Qv::PureString& name, unsigned int activation = 0, unsigned int deactivation = 0);
    void NavBack(unsigned int count = 1, unsigned int activation = 0, unsigned int deactivation = 0);
    void NavBackPrevious(unsigned int activation = 0, unsigned int deactivation = 0);
    void NavBackTo(const Qv::PureString& name, unsigned int activation = 0, unsigned int deactivation = 0);
    void NavToEntryPoint(const Qv::PureString& name, unsigned int activation = 0, unsigned int deactivation = 0);
    void NavBackToEntryPoint(unsigned int activation = 0, unsigned int deactivation = 0);
    void NavForwardFromEntryPoint(const Qv::PureString& entry, const Qv::PureString& name,
                                  unsigned int activation = 0, unsigned int deactivation = 0);

    // Lookups by name (byte-wise, length included): the first screen, or
    // null / -1.
    cGUIScreen* GetScreenByName(const Qv::PureString& name) const;
    int FindScreenByName(const Qv::PureString& name) const;
    // The member at the index; null outside the members.
    cGUIScreen* GetScreenByIndex(int index) const;
    int GetScreenCount() const { return m_Screens.getCount(); }
    // The active list's screens plus the current one.
    int GetActiveScreenNum() const { return m_ActiveList.getCount() + (m_Current ? 1 : 0); }
    int GetOrientation() const { return gGUI.GetCurrentOrientation(); }
    void RemoveFromActiveList(cGUIScreen* screen);

    // Takes ownership of the screen (null is ignored); the concrete layer
    // fills its screens with it.
    void AddScreenToList(cGUIScreen* screen);
    // Installs a navigator (null keeps the present one) and points it here.
    void SetNavigator(cGUIScreenCollectionNavigationInterface* navigator);
    cGUIScreenCollectionNavigationInterface* GetNavigator() const { return m_Navigator.get(); }
    void SetScene(Qv::Fp::Scene* scene) { m_Scene = scene; }
    Qv::Fp::Scene* GetScene() const { return m_Scene; }
    cGUIScreen* GetCurrentScreen() const { return m_Current; }
    const ScreenList& GetStack() const { return m_Stack; }
    const ScreenList& GetHistory() const { return m_History; }
    const ScreenList& GetActiveList() const { return m_ActiveList; }

    // The background animation of the layer the QP3 navigator drives: shown
    // or hidden as the new current screen asks. The application's screen
    // layer shows its animation here; the collection itself has none.
    virtual void UpdateBackgroundAnimation(bool play) {}

    // The camera that turns positions into rays: the scene's explicit camera,
    // else its current one; null without either.
    Qv::Fp::Camera* GetCamera() const;
    // The camera through which a scene is seen: its explicit camera, else
    // its current one; null for none.
    static Qv::Fp::Camera* SceneCamera(Qv::Fp::Scene* scene);

    ScreenList m_Screens;
    ScreenList m_Stack;
    ScreenList m_History;
    cGUIScreen* m_Current = nullptr;
    ScreenList m_ActiveList;
    Qv::Fp::Scene* m_Scene = nullptr;
    Qv::SharedPointer<cGUIScreenCollectionNavigationInterface> m_Navigator;

private:
    // Tells the current and the closing screens that are still active (each
    // once) they are deactivated and forgets the current screen, the closing
    // list, the stack and the history.
    void ForgetActiveScreens();
};

} // namespace GUI
