/*
 * Routes purchases through two file-level factory pointers, one for table purchases and one for
 * product purchases. With its pointer unset, a table or pack process ends by itself, the product
 * calls return null, and the wizard pack gets a process that answers its own callback. That
 * process finishes through Complete, called by its first step that is not held, or from outside
 * while it is held.
 */
#include "TOV_GUI/Screens/StorePurchases.h"

#include "Process/PlatformLib/CallObserver.h"
#include "base/format.h"

namespace {

cBuyTableProcess::Factory s_BuyTableFactory = nullptr;
cKORBuyProcess::Factory s_KORBuyFactory = nullptr;
bool s_HoldWizardPack = false;
cKORBuyProcess* s_LastWizardPack = nullptr;

// The count chooses the format: 1 or 2 prints that many numbers, anything else prints all four.
// Create(7, true, false, true) is recorded as "cBuyTableProcess::Create 7 1 0 1".
void Record(const char* what, int a, int b = 0, int c = 0, int d = 0, int count = 1)
{
    Qv::String text;
    switch (count) {
    case 1:
        text.format("%n %n", Qv::PureString(what), Qv::fs32(a));
        break;
    case 2:
        text.format("%n %n %n", Qv::PureString(what), Qv::fs32(a), Qv::fs32(b));
        break;
    default:
        text.format("%n %n %n %n %n", Qv::PureString(what), Qv::fs32(a), Qv::fs32(b), Qv::fs32(c), Qv::fs32(d));
        break;
    }
    PlatformLib::ReportCall(text);
}

} // namespace

cBuyTableProcess::cBuyTableProcess() : PlatformLib::Process(Qv::PureString("BuyTableProcess"), true) {}

cBuyTableProcess::cBuyTableProcess(const Qv::PureString& name) : PlatformLib::Process(name, true) {}

cBuyTableProcess* cBuyTableProcess::Create(int tableId, bool a, bool b, bool patchCheck)
{
    Record("cBuyTableProcess::Create", tableId, a, b, patchCheck, 4);
    if (s_BuyTableFactory)
        return s_BuyTableFactory(tableId, a, b, patchCheck);
    return new cBuyTableProcess();
}

void cBuyTableProcess::SetFactory(Factory factory)
{
    s_BuyTableFactory = factory;
}

cBuyPackProcess::cBuyPackProcess(int tableId, int tokens)
    : PlatformLib::Process(Qv::PureString("BuyPackProcess"), true), m_TableId(tableId)
{
    Record("cBuyPackProcess", tableId, tokens, 0, 0, 2);
}

bool cBuyPackProcess::OnWork(double)
{
    if (m_Started || !s_BuyTableFactory)
        return true;
    // Set before the factory is asked, so the step after the wait ends the process instead of
    // buying a second time.
    m_Started = true;
    m_Purchase = PlatformLib::ProcessReference(s_BuyTableFactory(m_TableId, false, false, false));
    if (!m_Purchase)
        return true;
    WaitForProcess(m_Purchase, PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::Cancel, PlatformLib::eProcessState::Finished);
    return false;
}

// The hold flag is copied here, so a later SetHoldForTest does not change a purchase that exists
// already.
cKORBuyProcess::cKORBuyProcess(Qv::Delegate<void(bool)> callback)
    : PlatformLib::Process(Qv::PureString("BuyWizardPackProcess"), true), m_Callback(callback), m_Held(s_HoldWizardPack)
{
    s_LastWizardPack = this;
}

cKORBuyProcess::cKORBuyProcess(const Qv::PureString& name) : PlatformLib::Process(name, true) {}

void cKORBuyProcess::SetFactory(Factory factory)
{
    s_KORBuyFactory = factory;
}

PlatformLib::PPtr<cKORBuyProcess> cKORBuyProcess::CreateBuyTableProcess(int tableContextId,
                                                                        Qv::Delegate<void(bool)> callback)
{
    Record("cKORBuyProcess::CreateBuyTableProcess", tableContextId);
    // Without a factory the caller gets null and the callback is not called, so the caller must
    // handle that case itself.
    return s_KORBuyFactory ? s_KORBuyFactory(eKind_Table, tableContextId, callback) : PlatformLib::PPtr<cKORBuyProcess>();
}

PlatformLib::PPtr<cKORBuyProcess> cKORBuyProcess::CreateBuyRemoveAllAdsProcess(Qv::Delegate<void(bool)> callback)
{
    PlatformLib::ReportCall(Qv::PureString("cKORBuyProcess::CreateBuyRemoveAllAdsProcess"));
    return s_KORBuyFactory ? s_KORBuyFactory(eKind_RemoveAllAds, -1, callback) : PlatformLib::PPtr<cKORBuyProcess>();
}

PlatformLib::PPtr<cKORBuyProcess> cKORBuyProcess::CreateBuyBuyInTokenProcess(Qv::Delegate<void(bool)> callback)
{
    PlatformLib::ReportCall(Qv::PureString("cKORBuyProcess::CreateBuyBuyInTokenProcess"));
    return s_KORBuyFactory ? s_KORBuyFactory(eKind_BuyInTokens, -1, callback) : PlatformLib::PPtr<cKORBuyProcess>();
}

cKORBuyProcess::~cKORBuyProcess()
{
    // Only the newest purchase clears the pointer; an older one that dies later leaves the newer
    // one reachable.
    if (s_LastWizardPack == this)
        s_LastWizardPack = nullptr;
}

PlatformLib::PPtr<cKORBuyProcess> cKORBuyProcess::CreateBuyWizardPackProcess(Qv::Delegate<void(bool)> callback)
{
    PlatformLib::ReportCall(Qv::PureString("cKORBuyProcess::CreateBuyWizardPackProcess"));
    if (s_KORBuyFactory)
        return s_KORBuyFactory(eKind_WizardPack, -1, callback);
    return PlatformLib::PPtr<cKORBuyProcess>(new cKORBuyProcess(callback));
}

void cKORBuyProcess::Complete(bool success)
{
    if (m_Done)
        return;
    m_Done = true;
    m_Held = false;
    // All state is settled before the callback runs: the delegate is copied out and cleared, and a
    // callback that calls Complete again returns at m_Done.
    const Qv::Delegate<void(bool)> callback = m_Callback;
    m_Callback.clear();
    callback(success);
}

bool cKORBuyProcess::OnWork(double)
{
    // A held purchase stays here until Complete clears m_Held. The next step then calls
    // Complete(false), which does nothing because m_Done is set, and the process ends with the
    // outcome already reported.
    if (m_Held)
        return false;
    // No store here: the purchase does not go through.
    Complete(false);
    return true;
}

void cKORBuyProcess::SetHoldForTest(bool hold) { s_HoldWizardPack = hold; }

cKORBuyProcess* cKORBuyProcess::GetLastForTest() { return s_LastWizardPack; }
