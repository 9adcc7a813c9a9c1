#include "Process/Store/StoreDownloadServices.h"

#include "Process/Store/SmartDownloadTableProcess.h"

namespace StoreDownloadServices {

void Start()
{
    PlatformLib::GameServerTelemetryParameters::DeclareTableDownloadParameters();
    cZoruzozDownloadTableProcess::SetFactory(&cSmartDownloadTableProcess::CreateSmart);
}

void Stop()
{
    cZoruzozDownloadTableProcess::SetFactory(nullptr);
}

} // namespace StoreDownloadServices
