// The message boxes over the play table's game: whether one is on screen,
// and the warning that the table's settings are not the factory ones (OK,
// or the operator menu). Installed into the play table's reports when this
// library loads.
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "play_table_reports.h"

namespace {

class cFactorySettingsWarningBox final : public cGUIMsgBoxProcess {
public:
    explicit cFactorySettingsWarningBox(Qv::Delegate<void()> openOperatorMenu)
        : cGUIMsgBoxProcess(Qv::PureString("NOT_FACTORY_SETTINGS_POPUP"), 4, 1, 0), m_OpenOperatorMenu(openOperatorMenu)
    {
        AddFunction(Qv::PureString("MBOK"), 0);
        AddFunction(Qv::PureString("OPERATOR_MENU"), 1,
                    Function::create<cFactorySettingsWarningBox, &cFactorySettingsWarningBox::OnOperatorMenu>(this));
    }

private:
    void OnOperatorMenu(cGUIMsgBoxProcess*) { m_OpenOperatorMenu(); }

    Qv::Delegate<void()> m_OpenOperatorMenu;
};

bool installPlayTableMessageBoxes()
{
    PlayTableReports& reports = playTableReports();
    reports.anyMessageBoxActive = [] { return cGUIMsgBoxHandler::IsAnyActive(); };
    reports.showFactorySettingsWarning = [](Qv::Delegate<void()> openOperatorMenu) {
        return PlatformLib::PPtr<PlatformLib::Process>(new cFactorySettingsWarningBox(openOperatorMenu));
    };
    reports.forgetMessageBox = [](PlatformLib::Process& box) {
        if (auto* msgBox = dynamic_cast<cGUIMsgBoxProcess*>(&box))
            msgBox->Invalidate(false);
    };
    return true;
}

[[maybe_unused]] const bool s_PlayTableMessageBoxesInstalled = installPlayTableMessageBoxes();

} // namespace
