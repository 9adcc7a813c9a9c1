/*
 * Moves a layer from one current screen to the next and passes frame calls and input to the right
 * screens. Navigation calls on the collection go to its installed navigator, which edits the
 * collection's current screen, stack, history and active list in place. Those only borrow
 * pointers: m_Screens owns the screens, so the rest is emptied before they are deleted. A forward
 * step looks up its target before it changes anything. Process later drops screens from the active
 * list once they are inactive, and resets the navigation state when nothing is left.
 */
#include "GUI/GUIScreenCollection.h"

#include "GUI/GUIInput.h"
#include "base/format.h"
#include "scene/camera.h"
#include "scene/scene.h"

namespace GUI {

namespace {

bool NameIs(const cGUIScreen* screen, const Qv::PureString& name) { return screen->GetName() == name; }

void RemoveFirst(cGUIScreenCollection::ScreenList& list, const cGUIScreen* screen)
{
    for (int i = 0; i < list.getCount(); ++i) {
        if (list[i] == screen) {
            list.removeAt(i);
            return;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Navigators

RTI_DEFINE_ABSTRACT_CLASS_NAMED(cGUIScreenCollectionNavigationInterface, "cGUIScreenCollectionNavigationInterface")

void cGUIScreenCollectionNavigationInterface::InitClass(cClassRTIBase*, cGUIScreenCollectionNavigationInterface*) {}

// Asks IsActive after Deactivate, because the answer tells whether the screen finished at once or
// still has a deactivation to run. In the second case it joins the active list, where Process
// keeps updating it. m_Current still points to the old screen on return, so the caller has to set
// it.
void cGUIScreenCollectionNavigationInterface::LeaveCurrent(unsigned int deactivation)
{
    cGUIScreen* current = m_Collection->m_Current;
    if (!current)
        return;
    current->Deactivate(deactivation);
    if (current->IsActive())
        m_Collection->m_ActiveList.add(current);
}

cGUIScreen* cGUIScreenCollectionNavigationInterface::EntryScreen(const Qv::PureString& name) const
{
    cGUIScreen* screen = m_Collection->GetScreenByName(name);
    if (!screen)
        log_gui.log_(Qv::LogWarning, "GUI screen collection %n: no screen \"%n\" to navigate to, nothing changes",
                     m_Collection->GetLayerName(), name);
    return screen;
}

void cGUIScreenCollectionNavigationInterface::Unoffered(const char* operation) const
{
    log_gui.log_(Qv::LogWarning, "GUI screen collection navigator %n does not offer %n, nothing changes",
                 GetClass()->GetName(), Qv::PureString(operation));
}

void cGUIScreenCollectionNavigationInterface::NavBackTo(const Qv::PureString& name, unsigned int, unsigned int)
{
    cGUIScreenCollection& c = *m_Collection;
    if (c.m_Current && NameIs(c.m_Current, name))
        return;
    // Turns the position into a step count for NavBack. With the stack A, B, C, D and the name B,
    // i is 1 and the count is 4 - 1 - 1 = 2, which leaves A, B. If a screen is on the stack twice,
    // the lower entry is taken.
    for (int i = 0; i < c.m_Stack.getCount(); ++i) {
        if (NameIs(c.m_Stack[i], name)) {
            // The flags given are not passed on.
            NavBack(static_cast<unsigned int>(c.m_Stack.getCount() - i - 1), 0, 0);
            return;
        }
    }
}

void cGUIScreenCollectionNavigationInterface::NavBackToEntryPoint(unsigned int, unsigned int)
{
    const int size = m_Collection->m_Stack.getCount();
    if (size >= 2)
        NavBack(static_cast<unsigned int>(size - 1), 0, 0);
}

void cGUIScreenCollectionNavigationInterface::NavToEntryPoint(const Qv::PureString& name, unsigned int activation,
                                                           unsigned int deactivation)
{
    cGUIScreenCollection& c = *m_Collection;
    // Looked up before anything is changed, so an unknown name leaves the current screen and the
    // stack as they were.
    cGUIScreen* screen = EntryScreen(name);
    if (!screen)
        return;
    LeaveCurrent(deactivation);
    c.m_Stack.removeAll();
    c.m_Current = screen;
    // Has to follow LeaveCurrent: when the target is the current screen itself, LeaveCurrent may
    // just have put it on the active list, and Process would then update it twice a frame.
    c.RemoveFromActiveList(screen);
    c.m_Stack.add(screen);
    // During an orientation change the screen waits, current but inactive.
    if (!gGUI.IsOrientationChangePending())
        screen->Activate(activation);
}

void cGUIScreenCollectionNavigationInterface::NavForwardFromEntryPoint(const Qv::PureString& entry,
                                                                    const Qv::PureString& name,
                                                                    unsigned int activation, unsigned int deactivation)
{
    // Both names are resolved before the first change, so one unknown name stops the whole
    // operation. The entry screen is only placed under the new one; a later NavBack of one step
    // makes it current.
    cGUIScreenCollection& c = *m_Collection;
    cGUIScreen* entryScreen = EntryScreen(entry);
    cGUIScreen* screen = entryScreen ? EntryScreen(name) : nullptr;
    if (!screen)
        return;
    LeaveCurrent(deactivation);
    c.m_Stack.removeAll();
    c.m_Stack.add(entryScreen);
    c.m_Current = screen;
    c.m_Stack.add(screen);
    c.RemoveFromActiveList(screen);
    screen->Activate(activation);
}

RTI_DEFINE_CLASS_NAMED(cDefaultGUIScreenCollectionNavigator, "cDefaultGUIScreenCollectionNavigator", tClassRTI)

void cDefaultGUIScreenCollectionNavigator::InitClass(cClassRTIBase* rti, cDefaultGUIScreenCollectionNavigator* p)
{
    rti->AddParent<cGUIScreenCollectionNavigationInterface>(p);
}

// An unknown name is ignored without a log line here. Only the current screen is refused as a
// target, so a screen may stand on the stack more than once: A, then B, then A again gives A, B,
// A.
void cDefaultGUIScreenCollectionNavigator::NavForward(const Qv::PureString& name, unsigned int activation,
                                                      unsigned int deactivation)
{
    cGUIScreenCollection& c = *m_Collection;
    cGUIScreen* screen = c.GetScreenByName(name);
    if (!screen || screen == c.m_Current)
        return;
    LeaveCurrent(deactivation);
    c.m_Stack.add(screen);
    c.RemoveFromActiveList(screen);
    c.m_Current = screen;
    screen->Activate(activation);
}

void cDefaultGUIScreenCollectionNavigator::NavBack(unsigned int count, unsigned int activation,
                                                   unsigned int deactivation)
{
    cGUIScreenCollection& c = *m_Collection;
    const unsigned int size = static_cast<unsigned int>(c.m_Stack.getCount());
    if (count == 0 || count >= size)
        return;
    c.m_Stack.chop(static_cast<int>(size - count));
    cGUIScreen* top = c.m_Stack.last();
    // Possible when a screen is on the stack twice: from A, B, A two steps back end on A, which is
    // already current. The stack is shortened but the screen runs on untouched.
    if (top == c.m_Current)
        return;
    LeaveCurrent(deactivation);
    c.m_Current = top;
    c.RemoveFromActiveList(top);
    top->Activate(activation);
}

void cDefaultGUIScreenCollectionNavigator::NavBackPrevious(unsigned int, unsigned int) { Unoffered("NavBackPrevious"); }

// Searches from the top, so the latest of several entries is taken, and the stack is not cut. The
// collection's Deactivate clears m_Current but keeps the stack, which leaves something to return
// to here.
void cDefaultGUIScreenCollectionNavigator::NavBackToScreenInStack(const Qv::PureString& name, unsigned int activation)
{
    cGUIScreenCollection& c = *m_Collection;
    for (int i = c.m_Stack.getCount() - 1; i >= 0; --i) {
        cGUIScreen* screen = c.m_Stack[i];
        if (NameIs(screen, name)) {
            c.m_Current = screen;
            c.RemoveFromActiveList(screen);
            screen->Activate(activation);
            return;
        }
    }
}

RTI_DEFINE_CLASS_NAMED(cQP3GUIScreenCollectionNavigator, "cQP3GUIScreenCollectionNavigator", tClassRTI)

void cQP3GUIScreenCollectionNavigator::InitClass(cClassRTIBase* rti, cQP3GUIScreenCollectionNavigator* p)
{
    rti->AddParent<cGUIScreenCollectionNavigationInterface>(p);
}

void cQP3GUIScreenCollectionNavigator::UpdateBackground() const
{
    if (m_Collection->m_Current)
        m_Collection->UpdateBackgroundAnimation(m_Collection->m_Current->PlayBackgroundAnim());
}

// The old screen goes on the active list in either case, so Process and Render still reach it; a
// dependent one is also told to deactivate. Example: from independent A to dependent B and then
// dependent C, A stays active below while B closes. Going on to independent D deactivates A, B and
// C through the stack.
void cQP3GUIScreenCollectionNavigator::NavForward(const Qv::PureString& name, unsigned int activation,
                                                  unsigned int deactivation)
{
    cGUIScreenCollection& c = *m_Collection;
    cGUIScreen* screen = c.GetScreenByName(name);
    if (!screen || screen == c.m_Current)
        return;
    if (cGUIScreen* current = c.m_Current) {
        // An independent screen stays active under the new one until an
        // independent screen covers it.
        c.m_ActiveList.add(current);
        if (!current->IsIndependent())
            current->Deactivate(deactivation);
    }
    c.m_Current = screen;
    screen->Activate(activation);
    c.m_Stack.add(screen);
    c.m_History.add(screen);
    c.RemoveFromActiveList(screen);
    UpdateBackground();
    if (screen->IsIndependent() && c.m_Stack.getCount() >= 2)
        for (int i = 0; i < c.m_Stack.getCount() - 1; ++i)
            c.m_Stack[i]->Deactivate(deactivation);
}

// With two or more screens the count must leave at least one. A stack of one is never cut,
// whatever the count; the call then matters only if that screen is not current, as after the
// collection's Deactivate, and makes it current again.
void cQP3GUIScreenCollectionNavigator::NavBack(unsigned int count, unsigned int activation,
                                               unsigned int deactivation)
{
    cGUIScreenCollection& c = *m_Collection;
    const unsigned int size = static_cast<unsigned int>(c.m_Stack.getCount());
    if (size == 0 || (size >= 2 && count >= size))
        return;
    if (size >= 2)
        c.m_Stack.chop(static_cast<int>(size - count));
    cGUIScreen* top = c.m_Stack.last();
    if (top == c.m_Current)
        return;
    LeaveCurrent(deactivation);
    c.m_Current = top;
    // An independent screen kept active under an overlay is resumed as it is.
    if (!top->IsActive())
        top->Activate(activation);
    c.RemoveFromActiveList(top);
    UpdateBackground();
}

// Goes to the bottom of the stack and then forward to the visit before the last. Example: forward
// to A and then B above an entry screen E gives stack E, A, B and history A, B; the call leaves
// stack E, A and history A, B, A. A second call finds B in that place, so repeated calls switch
// between the two.
void cQP3GUIScreenCollectionNavigator::NavBackPrevious(unsigned int activation, unsigned int deactivation)
{
    cGUIScreenCollection& c = *m_Collection;
    const int visits = c.m_History.getCount();
    if (visits < 2)
        return;
    cGUIScreen* previous = c.m_History[visits - 2];
    NavBack(static_cast<unsigned int>(c.m_Stack.getCount() - 1), 0, 0);
    NavForward(previous->GetName(), activation, deactivation);
}

void cQP3GUIScreenCollectionNavigator::NavBackToScreenInStack(const Qv::PureString&, unsigned int)
{
    Unoffered("NavBackToScreenInStack");
}

// ---------------------------------------------------------------------------
// cGUIScreenCollection

RTI_DEFINE_ABSTRACT_CLASS_NAMED(cGUIScreenCollection, "cGUIScreenCollection")

void cGUIScreenCollection::InitClass(cClassRTIBase* rti, cGUIScreenCollection* p) { rti->AddParent<cGUILayer>(p); }

// The navigation calls use m_Navigator without a null check, so one is installed from the start
// and SetNavigator refuses null.
cGUIScreenCollection::cGUIScreenCollection() { SetNavigator(new cDefaultGUIScreenCollectionNavigator); }

cGUIScreenCollection::~cGUIScreenCollection()
{
    Destroy();
    m_Navigator.release();
}

void cGUIScreenCollection::SetNavigator(cGUIScreenCollectionNavigationInterface* navigator)
{
    if (!navigator)
        return;
    m_Navigator = navigator;
    navigator->SetCollection(this);
}

void cGUIScreenCollection::AddScreenToList(cGUIScreen* screen)
{
    if (screen)
        m_Screens.add(screen);
}

void cGUIScreenCollection::ForgetActiveScreens()
{
    // Each screen hears it once: the current screen is on the active list
    // too, and a layer may have let its screens go before.
    if (m_Current && m_Current->IsActive())
        m_Current->Deactivated();
    for (int i = 0; i < m_ActiveList.getCount(); ++i)
        if (m_ActiveList[i]->IsActive())
            m_ActiveList[i]->Deactivated();
    m_Current = nullptr;
    m_ActiveList.removeAll();
    m_Stack.removeAll();
    m_History.removeAll();
}

void cGUIScreenCollection::Destroy()
{
    // Has to come first: it calls the screens through m_Current and the active list, and clears
    // the borrowed pointers that the deletes below would leave dangling.
    ForgetActiveScreens();
    for (int i = 0; i < m_Screens.getCount(); ++i)
        delete m_Screens[i];
    m_Screens.removeAll();
}

// Hands m_Scene to each screen, so SetScene has to be called earlier for the screens to get the
// scene.
void cGUIScreenCollection::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    for (int i = 0; i < m_Screens.getCount(); ++i)
        m_Screens[i]->Initialize(repository, library, m_Scene);
    m_Current = nullptr;
}

void cGUIScreenCollection::Upload(Qv::UploadRepository& repository)
{
    for (int i = 0; i < m_Screens.getCount(); ++i)
        m_Screens[i]->Upload(repository);
}

void cGUIScreenCollection::PostInitialize()
{
    for (int i = 0; i < m_Screens.getCount(); ++i)
        m_Screens[i]->PostInitialize();
}

void cGUIScreenCollection::Process(float dt)
{
    for (int i = 0; i < m_ActiveList.getCount();) {
        cGUIScreen* screen = m_ActiveList[i];
        if (screen->IsActive())
            screen->Update(dt);
        // Asked again because Update may have ended the deactivation. The index moves on only if
        // the entry stays: when the first of two is removed, the second slides to index 0 and is
        // handled next.
        if (screen->IsActive())
            ++i;
        else
            m_ActiveList.removeAt(i);
    }
    if (m_Current)
        m_Current->Update(dt);
    // Turns inactive once the active list has run empty and no screen is current, so a closed
    // collection loses its stack and history at this point and not at the Deactivate call.
    if (!IsActive())
        Deactivated();
}

void cGUIScreenCollection::PreRender()
{
    for (int i = 0; i < m_ActiveList.getCount(); ++i)
        m_ActiveList[i]->PreRender();
    if (m_Current)
        m_Current->PreRender();
}

// The current screen is rendered last, after those that are closing or lie beneath it, and so
// comes on top where drawing order decides.
void cGUIScreenCollection::Render()
{
    for (int i = 0; i < m_ActiveList.getCount(); ++i)
        m_ActiveList[i]->Render();
    if (m_Current)
        m_Current->Render();
}

bool cGUIScreenCollection::OnButtonEvent(sButtonEventData& event)
{
    return m_Current && m_Current->OnButtonEvent(event);
}

Qv::Fp::Camera* cGUIScreenCollection::GetCamera() const { return SceneCamera(m_Scene); }

Qv::Fp::Camera* cGUIScreenCollection::SceneCamera(Qv::Fp::Scene* scene)
{
    if (!scene)
        return nullptr;
    if (Qv::Fp::Camera* camera = scene->getExplicitCamera())
        return camera;
    const Qv::s32 index = scene->getCurrentCamera();
    const auto& cameras = scene->getCameras();
    return index >= 0 && index < cameras.getCount() ? cameras[index].camera : nullptr;
}

// Converts the event in place, so the caller's event is changed too. Without a camera or a
// parameter holder it is passed on as it came. The result is false when no screen is current.
bool cGUIScreenCollection::OnTouchEvent(sTouchEventData& event)
{
    cGUIParamHolder* holder = gGUI.GetParamHolder();
    if (Qv::Fp::Camera* camera = GetCamera(); camera && holder)
        cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    return m_Current && m_Current->OnTouchEvent(event);
}

void cGUIScreenCollection::OnGestureEvent(sGestureData& event)
{
    cGUIParamHolder* holder = gGUI.GetParamHolder();
    if (Qv::Fp::Camera* camera = GetCamera(); camera && holder)
        cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    if (m_Current)
        m_Current->OnGestureEvent(event);
}

void cGUIScreenCollection::Activate(const Qv::PureString& name, unsigned int flags)
{
    m_Navigator->NavToEntryPoint(name, flags, 0);
}

// Adds the screen to the active list even if it is inactive already; the next Process removes it
// then, and until that run the collection counts as active. The stack is kept, which lets
// ActivateLastScreenStack bring a screen back before everything has closed.
void cGUIScreenCollection::Deactivate(unsigned int flags)
{
    if (!m_Current)
        return;
    m_Current->Deactivate(flags);
    m_ActiveList.add(m_Current);
    m_Current = nullptr;
}

void cGUIScreenCollection::Deactivated() { ForgetActiveScreens(); }

void cGUIScreenCollection::ActivateLastScreenStack(const Qv::PureString& name, unsigned int flags)
{
    m_Navigator->NavBackToScreenInStack(name, flags);
}

void cGUIScreenCollection::NavForward(const Qv::PureString& name, unsigned int activation, unsigned int deactivation)
{
    m_Navigator->NavForward(name, activation, deactivation);
}

void cGUIScreenCollection::NavBack(unsigned int count, unsigned int activation, unsigned int deactivation)
{
    m_Navigator->NavBack(count, activation, deactivation);
}

void cGUIScreenCollection::NavBackPrevious(unsigned int activation, unsigned int deactivation)
{
    m_Navigator->NavBackPrevious(activation, deactivation);
}

void cGUIScreenCollection::NavBackTo(const Qv::PureString& name, unsigned int activation, unsigned int deactivation)
{
    m_Navigator->NavBackTo(name, activation, deactivation);
}

void cGUIScreenCollection::NavToEntryPoint(const Qv::PureString& name, unsigned int activation,
                                           unsigned int deactivation)
{
    m_Navigator->NavToEntryPoint(name, activation, deactivation);
}

void cGUIScreenCollection::NavBackToEntryPoint(unsigned int activation, unsigned int deactivation)
{
    m_Navigator->NavBackToEntryPoint(activation, deactivation);
}

void cGUIScreenCollection::NavForwardFromEntryPoint(const Qv::PureString& entry, const Qv::PureString& name,
                                                    unsigned int activation, unsigned int deactivation)
{
    m_Navigator->NavForwardFromEntryPoint(entry, name, activation, deactivation);
}

cGUIScreen* cGUIScreenCollection::GetScreenByName(const Qv::PureString& name) const
{
    const int index = FindScreenByName(name);
    return index >= 0 ? m_Screens[index] : nullptr;
}

int cGUIScreenCollection::FindScreenByName(const Qv::PureString& name) const
{
    for (int i = 0; i < m_Screens.getCount(); ++i)
        if (NameIs(m_Screens[i], name))
            return i;
    return -1;
}

cGUIScreen* cGUIScreenCollection::GetScreenByIndex(int index) const
{
    return index >= 0 && index < m_Screens.getCount() ? m_Screens[index] : nullptr;
}

void cGUIScreenCollection::RemoveFromActiveList(cGUIScreen* screen) { RemoveFirst(m_ActiveList, screen); }

} // namespace GUI
