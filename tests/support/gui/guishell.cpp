/*
 * Brings the global GUI root up on a given game-data folder and text direction, and takes it down
 * again, keeping the applet's former path and direction so that the destructor can restore them.
 */
#include "support/gui/guishell.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"

namespace zzgui {

GuiShell::GuiShell(const GuiPackages& packages, bool rightToLeft) : GuiShell(packages.dataPath(), rightToLeft) {}

GuiShell::GuiShell(const std::string& dataPath, bool rightToLeft)
{
    // Copied into our own string before SetGameDataPath below changes the path, as saved is only a
    // reference.
    const Qv::String& saved = gApplet.GetGameDataPath();
    m_SavedDataPath.assign(saved.chars() ? saved.chars() : "", static_cast<size_t>(saved.length()));
    m_SavedRightToLeft = DevConfig.rightToLeftText;
    // The launch's start of the reflected classes.
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    gApplet.SetGameDataPath(Qv::PureString(dataPath.c_str()));
    DevConfig.rightToLeftText = rightToLeft;
    m_Holder = new cTOVGUIParamHolder;
    GUI::gGUI.Initialize(m_Holder);
}

GuiShell::~GuiShell()
{
    // The root deletes the holder.
    GUI::gGUI.Shutdown();
    gApplet.SetGameDataPath(Qv::PureString(m_SavedDataPath.c_str()));
    DevConfig.rightToLeftText = m_SavedRightToLeft;
}

} // namespace zzgui
