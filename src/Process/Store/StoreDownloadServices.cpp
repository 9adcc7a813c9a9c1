#include "Process/Store/StoreDownloadServices.h"

#include "Process/Store/SmartDownloadTableProcess.h"

namespace StoreDownloadServices {

void Start()
{
    cZoruzozDownloadTableProcess::SetFactory(&cSmartDownloadTableProcess::CreateSmart);
}

void Stop()
{
    cZoruzozDownloadTableProcess::SetFactory(nullptr);
}

} // namespace StoreDownloadServices
