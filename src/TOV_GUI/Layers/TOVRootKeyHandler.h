#pragma once
// A layer's keyboard handler in the root keyboard dispatcher of the GUI
// environment: joined once (sorted by priority) while the layer shows
// something, taken out by its id when it stops. Without an environment
// that offers the dispatcher nothing happens.
#include "GUI/GUI.h"
#include "GUI/GUIKeyboardEventHandler.h"

class cTOVRootKeyHandler {
public:
    explicit cTOVRootKeyHandler(GUI::cGUIKeyboardEventHandler& handler) : m_Handler(handler) {}
    cTOVRootKeyHandler(const cTOVRootKeyHandler&) = delete;
    cTOVRootKeyHandler& operator=(const cTOVRootKeyHandler&) = delete;

    void Join()
    {
        GUI::cGUIKeyboardEventDispatcher* root = Root();
        if (!root || m_Joined)
            return;
        root->AddHandler(&m_Handler, true);
        m_Joined = true;
    }
    void Leave()
    {
        if (!m_Joined)
            return;
        m_Joined = false;
        if (GUI::cGUIKeyboardEventDispatcher* root = Root())
            root->RemoveHandler(m_Handler.GetId());
    }
    bool IsJoined() const { return m_Joined; }

private:
    static GUI::cGUIKeyboardEventDispatcher* Root()
    {
        GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
        return holder ? holder->GetKeyEventHandlersRoot() : nullptr;
    }

    GUI::cGUIKeyboardEventHandler& m_Handler;
    bool m_Joined = false;
};
