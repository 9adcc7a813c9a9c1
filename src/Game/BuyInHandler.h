#pragma once
// The table's "BuyExtraBallInterface": offers one buy-in per single online
// game and runs it (cMEKBuyInProcess) when the table asks. The meta-game's
// start-up installs it behind the play table's factory (Install). Main
// thread only.
#include "Process/PlatformLib/Process.h"
#include "Game/TOVGame.h"

class BuyInHandlerImpl : public BuyInHandler {
public:
    static void Install();
    static void Uninstall();

    // Registers with the table-logic host.
    BuyInHandlerImpl();
    ~BuyInHandlerImpl() override;

    bool Enabled() const override { return m_Enabled; }
    // One buy-in per offer; a restricted user gets none.
    void StartPurchase() override;
    bool IsPurchaseFinished() override;
    bool IsPurchaseInProgress() const override { return m_Process.Get() != nullptr; }
    bool IsExtraBallPurchased() const override { return m_Purchased; }
    void OnGameStarted(int gameType, bool offline) override;

    PlatformLib::Process* GetProcess() const { return m_Process.Get(); }

private:
    PlatformLib::PPtr<PlatformLib::Process> m_Process;
    bool m_Enabled = false;
    bool m_Purchased = false;
};
