/*
 * Shows an agreement view and polls it to its end. The first step locks rotation, makes the view
 * through the set maker or the shell's default and shows it; later steps wait, unlock rotation and
 * finish.
 */
#include "Process/QP/iOSViewEULAProcess.h"

#include "GUI/GUI.h"
#include "_linux/ViewControllers.h"

namespace {

// The shell's agreement page.
class cShellAgreementView : public cAgreementView {
public:
    void Show() override { m_View.Show(); }
    bool IsFinished() const override { return m_View.IsFinished(); }
    bool IsShown() const override { return m_View.IsShown(); }

private:
    // Takes the orientation once, when the view is made; the process has switched rotation off
    // just before that.
    EULAViewController m_View{GUI::gGUI.GetCurrentOrientation()};
};

cAgreementView* makeShellView()
{
    return new cShellAgreementView();
}

ciOSViewEULAProcess::ViewMaker s_ViewMaker = nullptr;

} // namespace

ciOSViewEULAProcess::ciOSViewEULAProcess() : PlatformLib::Process(Qv::PureString("ciOSViewEULAProcess"), true) {}

ciOSViewEULAProcess::~ciOSViewEULAProcess()
{
    delete m_Controller;
}

void ciOSViewEULAProcess::SetViewMaker(ViewMaker maker)
{
    // Read in a process's first step, so a view already made is not affected.
    s_ViewMaker = maker;
}

bool ciOSViewEULAProcess::OnWork(double)
{
    switch (m_State) {
    case 0:
        RootViewController::setRotate(false);
        m_Controller = s_ViewMaker ? s_ViewMaker() : makeShellView();
        m_Controller->Show();
        m_State = 1;
        return false;
    case 1:
        // Both must hold: a view that is merely not shown does not end the wait.
        if (!m_Controller->IsShown() && m_Controller->IsFinished()) {
            RootViewController::setRotate(true);
            m_State = 2;
        }
        return false;
    case 2:
        return true;
    default:
        return false;
    }
}
