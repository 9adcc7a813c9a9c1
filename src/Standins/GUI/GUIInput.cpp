/*
 * Sums frame time into a clock and counts updates; initialising again restarts the clock but keeps
 * the count.
 */
#include "Standins/GUI/GUIInput.h"

#include "GUI/GUI.h"

namespace GUI {

void cGUIInput::Initialize(cGUIParamHolder* holder)
{
    m_Clock = 0.0f;
    m_KeyRoot = holder ? holder->GetKeyEventHandlersRoot() : nullptr;
}

void cGUIInput::Update(float dt, int, const Qv::DynamicArray<Qv::SharedPointer<cGUILayer>>&)
{
    m_Clock += dt;
    ++m_UpdateCount;
}

} // namespace GUI
