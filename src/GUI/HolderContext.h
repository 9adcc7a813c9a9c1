#pragma once
// The graphics context the GUI's objects give their resources back to, as
// the GUI's parameter holder has it.
#include "GUI/GUI.h"

namespace GUI {

// Null while the GUI has no parameter holder.
inline Qv::GraphicsContext* HolderContext()
{
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    return holder ? holder->GetGraphicsContext() : nullptr;
}

} // namespace GUI
