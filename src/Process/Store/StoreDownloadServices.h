#pragma once
// The store's start-up of the table download: its server parameters are
// declared and the mirror download answers cZoruzozDownloadTableProcess::
// Create from here on, and the start-up screen's download button starts the
// download of missing base tables. Main thread only.
namespace StoreDownloadServices {
void Start();
// Create gives the recording default again.
void Stop();
} // namespace StoreDownloadServices
