#pragma once
// The store's update of a downloaded table behind cKORUpdateTableProcess::
// Create: the table's download is started with its name and a progress box
// and without its own rescan, and waited for; a download that ended without
// an error (also one that found the table current and fetched nothing) is
// followed by a rescan of the table packages. A failed or cancelled download
// ends the update with the download's error and nothing is rescanned (the
// download has shown its own error box). Main thread only.
#include "Process/KORUpdateTableProcess.h"
#include "Process/ZoruzozDownloadTableProcess.h"

class cStoreUpdateTableProcess : public cKORUpdateTableProcess {
public:
    explicit cStoreUpdateTableProcess(int tableContextId);

    static cKORUpdateTableProcess* Make(int tableContextId);

    bool OnWork(double dt) override;

private:
    enum { StepDownload = 2, StepCheck = 4, StepEnd = 5 };

    PlatformLib::PPtr<cZoruzozDownloadTableProcess> m_Download;
    int m_Step = StepDownload;
};
