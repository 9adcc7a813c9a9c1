#pragma once
// The restore of tables the collection starts (cMobileRestoreTablesProcess
// runs it once the store installed it): after signing in it walks the
// catalogue and downloads, one after the other, every table the player owns
// that is not on the device, asking once before the first. A failed
// download is passed over (the connection is checked again before the next
// table); without internet the restore ends with "GO_ONLINE". Tables on sale
// but not owned are left alone. Main thread only.
#include "Process/Store/StoreRestoreProcessBase.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"

class cMobileRestoreTablesStoreProcess : public cStoreRestoreProcessBase {
public:
    enum eStep { eConnect = 0, eConnectResult = 1, eSignedIn = 3, eScan = 4, eAsk = 7, eAnswer = 8, eDownloaded = 9 };

    cMobileRestoreTablesStoreProcess();
    ~cMobileRestoreTablesStoreProcess() override;

    static PlatformLib::PPtr<PlatformLib::Process> Create();
    static void Install();
    static void Uninstall();

    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    int GetStep() const { return m_Step; }
    int GetRestoredCount() const { return m_Restored; }

private:
    bool Step() override;
    void End();

    int m_Step = eConnect;
    int m_Current = -1;
    int m_ScanIndex = 0;
    int m_Restored = 0;
    bool m_ErrorBox = true;
    bool m_AskFirst = true;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_QuestionBox;
    PlatformLib::PPtr<PlatformLib::Process> m_Download;
    PlatformLib::PPtr<PlatformLib::Process> m_Connect;
    bool m_Ended = false;
};
