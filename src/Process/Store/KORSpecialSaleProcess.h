#pragma once
// Whether a special sale runs: the wizard-pack purchase would then sell its
// sale product and the table collection would label its offer button
// "SPECIAL_OFFER". Nothing in this product starts a sale, so the answer is
// always false. The one process is made on first use (the game object's
// start-up) and runs, doing nothing, for the whole run. Main thread only.
#include "Process/PlatformLib/DateTime.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/Singleton.h"

class cKORSpecialSaleProcess : public PlatformLib::Process, public PlatformLib::Singleton<cKORSpecialSaleProcess> {
public:
    bool IsSpecialSaleActive() const { return m_Active; }

    bool OnWork(double dt) override;

private:
    friend class PlatformLib::Singleton<cKORSpecialSaleProcess>;
    cKORSpecialSaleProcess();

    PlatformLib::PPtr<PlatformLib::Process> m_Process;
    int m_Value = 0;
    bool m_Active = false;
    PlatformLib::DateTime m_End;
};
