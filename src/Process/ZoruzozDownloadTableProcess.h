#pragma once
// The one way a table package reaches the device: a caller fills the
// parameter record, calls Create and keeps the process (as a rule waiting for
// it); the process ends with 0 when every table of the request is on the
// device and current, -3 when the player cancelled, else with the last
// failure. The store's mirror download installs itself behind Create at
// start-up; until then (and in tests of the screens) Create records the call
// ("cZoruzozDownloadTableProcess::Create <table> <showProgress>") and gives
// a process that ends at its first step.
#include "Process/PlatformLib/Process.h"
#include "base/delegate.h"
#include "base/qvstring.h"

class cZoruzozDownloadTableProcess : public PlatformLib::Process {
public:
    struct sParams {
        // The Library folder as the download folder.
        sParams();

        // Context id of the requested table in the table catalogue.
        int m_tableContextID = -1;
        // No wait box when the process starts (the progress box still shows).
        bool m_noWaitBox = false;
        // Failures end the process at once, without an error box or a retry.
        bool m_noErrorBox = false;
        // The progress box shows the table's display name above its text.
        bool m_showTableName = false;
        // Ask for the size first and let the player confirm it.
        bool m_confirmSize = true;
        // A cancelable progress box replaces the wait box during a transfer.
        bool m_showProgress = false;
        // No rescan of the table packages after a table arrives.
        bool m_noCatalogueRefresh = false;
        // The folder that receives a package not yet on the device.
        Qv::String m_downloadFolder;
        // Called with the downloaded fraction of the current table (0 to 1)
        // each time it grows by at least 0.01.
        Qv::Delegate<void(float)> m_progressCallback;
    };

    using Factory = cZoruzozDownloadTableProcess* (*)(const sParams& params);

    // Never null; the process is registered and starts on the next frame.
    static cZoruzozDownloadTableProcess* Create(const sParams& params);
    // The implementation behind Create (null: the recording default again).
    static void SetFactory(Factory factory);

    const sParams& GetParams() const { return m_Params; }

protected:
    explicit cZoruzozDownloadTableProcess(const sParams& params);

    sParams m_Params;
};
