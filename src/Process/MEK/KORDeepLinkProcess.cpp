/*
 * Runs a small state machine over m_Step that grants one promotional reward. OnWork performs one
 * step per call and returns false throughout, so the process goes from looking for the link,
 * through reading the inventory, showing the pop-up and crediting, to closing and then idling.
 * LookForLink and the reward step each start a child process and hand it to Await; the following
 * step judges that child's outcome and clears the error it left here. Each path that grants
 * nothing leads to StepClose, which also waits for the player to answer a pop-up that is still
 * open.
 */
#include "Process/MEK/KORDeepLinkProcess.h"

#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "_linux/AttributionClient.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Screens/MEKAwardBuyInTokenMBoxInstance.h"
#include "app_delegate.h"
#include "base/format.h"
#include "base/log.h"

extern Qv::Log log_boosters;

namespace deeplinkprocess {

// Both children are waited for with this same set of finish tasks. The wait does not decide what a
// failed child means: the step that runs afterwards must test the child itself.
void Await(PlatformLib::Process& waiter, PlatformLib::Process* child)
{
    waiter.WaitForProcess(PlatformLib::ProcessReference(child), PlatformLib::eSubProcessFinishTask::None,
                          PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                          PlatformLib::eProcessState::Finished);
}

// Compares lengths first, so the loop stays inside both strings and a name that is merely the
// start of another does not match: "gift" and "gift5" differ.
bool SameBytes(const Qv::PureString& a, const Qv::PureString& b)
{
    if (a.length() != b.length())
        return false;
    for (Qv::s32 i = 0; i < a.length(); ++i)
        if (a.chars()[i] != b.chars()[i])
            return false;
    return true;
}

} // namespace deeplinkprocess


cKORDeepLinkProcess::cKORDeepLinkProcess()
    : PlatformLib::Process(Qv::PureString("cKORDeepLinkProcess"), true), m_Step(StepLookForLink), m_Quantity(0)
{
}

cKORDeepLinkProcess::~cKORDeepLinkProcess() = default;

cMEKAwardBuyInTokenProcess* cKORDeepLinkProcess::GetAwardProcess() const
{
    return m_AwardProcess.Get();
}

cMEKAwardBuyInTokenMBoxInstance* cKORDeepLinkProcess::GetAwardBox() const
{
    return m_AwardBox.Get();
}

PlatformLib::GameServerInventoryItem cKORDeepLinkProcess::ClaimMarker(const Qv::PureString& rewardName)
{
    return PlatformLib::GameServerInventoryItem(rewardName, 0, 1, 0, true, PlatformLib::eUserProfileOverflowResult(0));
}

bool cKORDeepLinkProcess::IsClaimed(const PlatformLib::GameServerInventoryItemList& items,
                                    const Qv::PureString& rewardName)
{
    for (const PlatformLib::GameServerInventoryItem& item : items)
        if (deeplinkprocess::SameBytes(item.GetName(), rewardName) && item.GetFirstInt() != 0)
            return true;
    return false;
}

int cKORDeepLinkProcess::FindLink(const std::vector<Qv::String>& texts, const Qv::PureString& rewardName)
{
    // An empty name stands for no reward, so it matches no text and is kept away from the
    // substring search.
    if (rewardName.length() == 0)
        return -1;
    for (size_t i = 0; i < texts.size(); ++i)
        if (Qv::PureString(texts[i]).lastIndexOf(rewardName) != -1)
            return int(i);
    return -1;
}

void cKORDeepLinkProcess::LookForLink()
{
    // The step stays as it is, so the look is repeated on the next call until the player is signed
    // in. After that the decision is final for this run: no path leads back to StepLookForLink.
    if (!gQANGameServer.IsSignedIn())
        return;
    const Qv::String name = cKOROnlineConfig::Get()->GetDeepLinkRewardName();
    const int quantity = cKOROnlineConfig::Get()->GetDeepLinkRewardQuantity();
    const cAttributionDelegate* delegate = cAttributionTracker::Get().GetDelegate();
    // The order matters: the delegate is tested for null before its link data are read. A quantity
    // below 1 switches the reward off even when a text matches.
    if (name.length() == 0 || quantity < 1 || !delegate || !delegate->deepLinkDataReceived() ||
        delegate->deepLinkData().empty() || FindLink(delegate->deepLinkData(), name) < 0) {
        m_Step = StepClose;
        return;
    }
    const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager =
        gQANGameServer.GetTransactionManager();
    // Without a manager the inventory cannot be read, so an earlier claim cannot be ruled out and
    // nothing is granted.
    if (!manager) {
        m_Step = StepClose;
        return;
    }
    // An empty item list reads the inventory as it stands.
    m_InventoryTransaction = new PlatformLib::GameServerInventoryTransaction(*manager);
    m_Step = StepClaimedAlready;
    deeplinkprocess::Await(*this, m_InventoryTransaction.Get());
}

bool cKORDeepLinkProcess::OnWork(double)
{
    switch (m_Step) {
    case StepLookForLink:
        LookForLink();
        break;
    case StepClaimedAlready: {
        const Qv::String name = cKOROnlineConfig::Get()->GetDeepLinkRewardName();
        // A failed read counts like an existing claim: no pop-up and no credit. The test for
        // failure comes first because IsClaimed needs a finished transaction's items.
        const bool failed = !m_InventoryTransaction || m_InventoryTransaction->HasError() ||
                            m_InventoryTransaction->GetState() != PlatformLib::eProcessState::Finished;
        m_Step = failed || IsClaimed(m_InventoryTransaction->m_Items, name) ? StepClose : StepReward;
        // The read's error came over with the wait; this process goes on.
        ClearError();
        if (failed)
            log_boosters.log_(Qv::LogNotice, "boosters: the deep-link reward's inventory could not be read");
        break;
    }
    case StepReward: {
        // Name and quantity are copied here once, so the marker, the credit and the later event
        // agree even if the online configuration changes while the request runs.
        m_RewardName = cKOROnlineConfig::Get()->GetDeepLinkRewardName();
        m_Quantity = cKOROnlineConfig::Get()->GetDeepLinkRewardQuantity();
        m_InventoryTransaction = nullptr;
        // The pop-up always shows the buy-in tokens, whatever the reward's name.
        m_AwardBox = new cMEKAwardBuyInTokenMBoxInstance(Qv::PureString("buyin"), m_Quantity);
        m_AwardBox->SetDeepLinkReward(true);
        cGUIMsgBoxHandler::Get()->OpenMsgBox(m_AwardBox.Get(), 0);
        // The claim marker travels with the credit: both apply or neither.
        m_AwardProcess = new cMEKAwardBuyInTokenProcess(m_Quantity, ClaimMarker(m_RewardName));
        m_Step = StepCredit;
        deeplinkprocess::Await(*this, m_AwardProcess.Get());
        break;
    }
    case StepCredit:
        // A process that has not ended keeps the machine in this step. Each of the tests below
        // needs m_AwardProcess, so it is released only after them.
        if (m_AwardProcess && !m_AwardProcess->IsEnded())
            break;
        // The award process's own error box has told the player; the
        // request left the account unchanged, so a later run may try again.
        if (m_AwardProcess && !m_AwardProcess->HasError() &&
            m_AwardProcess->GetState() == PlatformLib::eProcessState::Finished)
            cDeepLinkRewardEvent(m_RewardName, m_Quantity).Trigger();
        // Claimed by another device of the account meanwhile: this one got
        // nothing, so its pop-up goes.
        if (m_AwardProcess && m_AwardProcess->GetErrorCode() == cMEKAwardBuyInTokenProcess::ErrorClaimedAlready &&
            m_AwardBox) {
            cGUIMsgBoxHandler::Get()->CloseMsgBox(m_AwardBox.Get());
            m_AwardBox = nullptr;
        }
        ClearError();
        m_AwardProcess = nullptr;
        m_Step = StepClose;
        break;
    case StepClose:
        if (m_AwardBox) {
            // ResultNone means the player has not answered yet, so the step repeats. With no
            // pop-up, or one already taken away by the credit step, the machine goes idle at once.
            if (m_AwardBox->m_Result == cGUIMsgBoxInstance::ResultNone)
                break;
            m_AwardBox = nullptr;
        }
        m_Step = StepIdle;
        break;
    default:
        break;
    }
    return false;
}
