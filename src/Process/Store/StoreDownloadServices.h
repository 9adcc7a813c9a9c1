#pragma once
// The store's start-up of the table download: its server parameters are
// declared and the mirror download answers cZoruzozDownloadTableProcess::
// Create from here on. Main thread only.
namespace StoreDownloadServices {
void Start();
// Create gives the recording default again.
void Stop();
} // namespace StoreDownloadServices
