#pragma once
namespace PlatformLib {
class Process;
}

// The store's start-up of the table download: its server parameters are
// declared and the mirror download answers cZoruzozDownloadTableProcess::
// Create from here on, and the start-up screen's download button starts the
// download of missing base tables. Main thread only.
namespace StoreDownloadServices {
void Start();
// Create gives the recording default again.
void Stop();
// The start-up download that the root screen's first opening started, or
// null.
PlatformLib::Process* GetStartedStartupDownload();
} // namespace StoreDownloadServices
