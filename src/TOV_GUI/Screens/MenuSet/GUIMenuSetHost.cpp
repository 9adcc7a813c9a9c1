/*
 * Owns a menu set, its interface object and a pool of component pointers, and times the change
 * from one menu to the next. CreatePool fills the pool from the movie's nodes, and ActivateMenu
 * hands that pool to the set at once. RequestMenu instead deactivates what is active and stores
 * the index, which Update lays out on the first call that finds the pool idle.
 */
#include "TOV_GUI/Screens/MenuSet/GUIMenuSetHost.h"

#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"

#include "base/embeddedstring.h"
#include "base/format.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"

cGUIMenuSetHost::~cGUIMenuSetHost()
{
    // The set goes first because it may hold a plain pointer to the interface object.
    delete m_Set;
    delete m_Interface;
}

void cGUIMenuSetHost::SetMenuSet(cGUIMenuSet* set)
{
    // Without this return, handing over the held set again would delete it and keep the dead
    // pointer.
    if (set == m_Set)
        return;
    delete m_Set;
    m_Set = set;
    if (m_Set && !m_Set->m_MenuInterface)
        m_Set->m_MenuInterface = m_Interface;
}

void cGUIMenuSetHost::SetInterface(cGUIMenuInterface* menuInterface)
{
    if (menuInterface == m_Interface)
        return;
    // Only a set that uses the old interface object is detached, before that object is deleted; a
    // set with a different one keeps it.
    if (m_Set && m_Set->m_MenuInterface == m_Interface)
        m_Set->m_MenuInterface = nullptr;
    delete m_Interface;
    m_Interface = menuInterface;
    if (m_Set && !m_Set->m_MenuInterface)
        m_Set->m_MenuInterface = m_Interface;
}

int cGUIMenuSetHost::CreatePool(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& screenMovie)
{
    Qv::SharedPointer<cGUIQVMovie> movie = screenMovie;
    if (!movie.get())
        return 0;
    int made = 0;
    for (int n = 1; n <= MaxMenuButtons; ++n) {
        Qv::EmbeddedString<64> path;
        path.format(Qv::PureString("Root.Buttons.Menu0%n"), n);
        if (!movie->GetNode(path.view()))
            break;
        auto* button = new cMenuButtonComponent(group, movie, path.view(), n - 1,
                                                static_cast<float>(n - 1) * ButtonStagger, nullptr, false);
        m_Pool.add(button);
        ++made;
    }
    // Then the value widgets, numbered on from the buttons: choosers and
    // sliders with the default descriptors, entering one after another.
    for (int n = 1; n <= MaxMenuButtons; ++n) {
        Qv::EmbeddedString<64> path;
        path.format(Qv::PureString("Root.Buttons.Chooser0%n"), n);
        if (!movie->GetNode(path.view()))
            break;
        // Ids run on from the buttons while delays restart: after 3 buttons the first chooser gets
        // id 3 and delay 0, the second id 4 and 0.05 s.
        auto* chooser = new cGUIChooser(group, movie, path.view(), cGUIChooserBase::sDescriptor(), made,
                                        static_cast<float>(n - 1) * ButtonStagger);
        // Like the buttons, shown only where the menu set places it.
        chooser->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        m_Pool.add(chooser);
        ++made;
    }
    for (int n = 1; n <= MaxMenuButtons; ++n) {
        Qv::EmbeddedString<64> path;
        path.format(Qv::PureString("Root.Buttons.Slider0%n"), n);
        if (!movie->GetNode(path.view()))
            break;
        auto* slider = new cGUISlider(group, movie, path.view(), cGUISlider::sDescriptor(), made,
                                      static_cast<float>(n - 1) * ButtonStagger);
        slider->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        m_Pool.add(slider);
        ++made;
    }
    return made;
}

void cGUIMenuSetHost::ActivateMenu(int menu, int orientation)
{
    // Drops a waiting request, which Update would otherwise lay out later over this menu.
    m_HasPending = false;
    if (m_Set)
        m_Set->ActivateMenu(menu, orientation, m_Pool);
}

void cGUIMenuSetHost::RequestMenu(int menu)
{
    for (Qv::s32 i = 0; i < m_Pool.getCount(); ++i)
        if (m_Pool[i] && m_Pool[i]->IsActive())
            m_Pool[i]->Deactivate();
    m_PendingMenu = menu;
    m_HasPending = true;
}

bool cGUIMenuSetHost::PoolIdle() const
{
    // A deactivated component may still be processing, so both states count as busy; an empty pool
    // is idle at once.
    for (Qv::s32 i = 0; i < m_Pool.getCount(); ++i)
        if (m_Pool[i] && (m_Pool[i]->IsActive() || m_Pool[i]->IsProcessing()))
            return false;
    return true;
}

void cGUIMenuSetHost::Update(int orientation)
{
    if (!m_HasPending || !PoolIdle())
        return;
    ActivateMenu(m_PendingMenu, orientation);
}

void cGUIMenuSetHost::OnComponentEvent(int event, int id)
{
    // The set takes the id first; both are ints, so the compiler would not notice a swap.
    if (m_Set)
        m_Set->OnEvent(id, event);
}

void cGUIMenuSetHost::Refresh()
{
    if (m_Set)
        m_Set->Refresh();
}
