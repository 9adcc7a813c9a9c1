#include "Process/Store/StoreDownloadServices.h"

#include "Process/MEK/MEKStartupAppProcess.h"
#include "Process/Store/SmartDownloadTableProcess.h"
#include "Standins/Store/MEKStartupScreen.h"

namespace {

// The start-up screen's download: a process only when a base table is
// missing and none runs.
PlatformLib::Process* StartBaseTableDownload()
{
    if (cStartupPaidAppProcess::ONPROGRESS || cStartupPaidAppProcess::CheckBaseTables())
        return nullptr;
    return new cStartupPaidAppProcess();
}

} // namespace

namespace StoreDownloadServices {

void Start()
{
    cZoruzozDownloadTableProcess::SetFactory(&cSmartDownloadTableProcess::CreateSmart);
    cMEKStartupScreen::Install(&StartBaseTableDownload);
}

void Stop()
{
    cMEKStartupScreen::Uninstall();
    cZoruzozDownloadTableProcess::SetFactory(nullptr);
}

} // namespace StoreDownloadServices
