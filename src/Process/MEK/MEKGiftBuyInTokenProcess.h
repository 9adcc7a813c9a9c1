#pragma once
// The buy-in's gift of tokens before it asks the player: this product gives
// none, so the process ends on its first frame without an error and credits
// nothing. Main thread only.
#include "Process/PlatformLib/Process.h"
#include "base/qvtypes.h"

class cMEKGiftBuyInTokenProcess : public PlatformLib::Process {
public:
    cMEKGiftBuyInTokenProcess();
    ~cMEKGiftBuyInTokenProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    int GetAmount() const { return m_Amount; }
    Qv::u64 GetTransactionToken() const { return m_TransactionToken; }

private:
    Qv::u64 m_TransactionToken;
    int m_Amount;
};
