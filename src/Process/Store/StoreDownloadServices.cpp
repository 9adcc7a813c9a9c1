#include "Process/Store/StoreDownloadServices.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/MEK/MEKStartupAppProcess.h"
#include "Process/QP/QPTableDownloader.h"
#include "Process/Store/SmartDownloadTableProcess.h"
#include "Process/Store/MEKStartupScreen.h"
#include "net.h"

namespace {

// The first opening of the root screen in a run shows the start-up screen,
// whose download button fetches the base tables: only when a base table is
// missing and the table-file server answers the size of the base tables
// (a program without a reachable server never stops at a screen it cannot
// act on; offline it does not ask at all). A program whose "Screens" layer
// has no start-up screen starts the download itself. The start-up download
// then asks again for its question.
class cStartupDownloadProbe : public PlatformLib::Process {
public:
    static constexpr const char* StartupScreenName = "StartupScreen";

    cStartupDownloadProbe() : PlatformLib::Process(Qv::PureString("cStartupDownloadProbe"), true)
    {
        Qv::DynamicArray<int> tables;
        tables.add(2);
        tables.add(3);
        m_Query.getTablesSize(tables);
    }

    bool OnWork(double) override
    {
        if (m_Query.m_status == QPTableSizeDownloader::Running)
            return false;
        if (m_Query.m_status != QPTableSizeDownloader::Done || cStartupPaidAppProcess::ONPROGRESS ||
            cStartupPaidAppProcess::CheckBaseTables())
            return true;
        const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens"));
        auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(layer.get());
        if (screens && screens->FindScreenByName(Qv::PureString(StartupScreenName)) != -1)
            screens->NavForward(Qv::PureString(StartupScreenName));
        else
            s_Started = PlatformLib::PPtr<PlatformLib::Process>(new cStartupPaidAppProcess());
        return true;
    }
    bool OnCancel(double) override
    {
        m_Query.stopDownload();
        return true;
    }

    static inline PlatformLib::PPtr<PlatformLib::Process> s_Started;

private:
    QPTableSizeDownloader m_Query;
};

PlatformLib::Process* StartBaseTableDownload()
{
    if (cStartupPaidAppProcess::ONPROGRESS || !net.IsInternet() || cStartupPaidAppProcess::CheckBaseTables())
        return nullptr;
    return new cStartupDownloadProbe();
}

} // namespace

PlatformLib::Process* StoreDownloadServices::GetStartedStartupDownload()
{
    return cStartupDownloadProbe::s_Started.Get();
}

namespace StoreDownloadServices {

void Start()
{
    cZoruzozDownloadTableProcess::SetFactory(&cSmartDownloadTableProcess::CreateSmart);
    cMEKStartupScreen::Install(&StartBaseTableDownload);
}

void Stop()
{
    cStartupDownloadProbe::s_Started = PlatformLib::PPtr<PlatformLib::Process>();
    cMEKStartupScreen::Uninstall();
    cZoruzozDownloadTableProcess::SetFactory(nullptr);
}

} // namespace StoreDownloadServices
