/*
 * Runs a small state machine, m_Processing, once per ProcessPane call to decide what the pane
 * shows. A request leads to waiting for the node's data; Evaluate then picks the display type and
 * copies name and scores into members, and Tail holds the result until the screen is active.
 * WriteContent turns the type and those members into label texts. A change of table, a return from
 * offline or data newer than m_DataStamp goes back through Reset to a new request.
 */
#include "TOV_GUI/InfoPane/ChallengePane.h"

#include <climits>

#include "GUI/GUIScreen.h"
#include "Process/FriendsLBData.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "base/format.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS(cChallengePane)
void cChallengePane::InitClass(cClassRTIBase* rti, cChallengePane* p) { rti->AddParent<cFriendPaneBase>(p); }

cChallengePane::cChallengePane() : cFriendPaneBase("CHALLENGER_SIGN_IN", "CHALLENGER_OFFLINE") {}

cChallengePane::~cChallengePane() = default;

void cChallengePane::OnInitialize(Qv::LoadRepository& repository)
{
    m_Display = DisplayNone;
    cFriendPaneBase::OnInitialize(repository);
}

void cChallengePane::OnPostInitialize()
{
    SetupNodes();
    m_AvatarPending = false;
    m_DataValid = true;
    m_Loading = true;
    Reset();
    RegisterEvents();
}

void cChallengePane::Activate(int flags)
{
    ActivatePane(static_cast<unsigned int>(flags));
    // A pane that was already showing a result asks for its node again, accepting data up to 30 s
    // old, and then shows the last type at once.
    if (m_Processing == ProcessShown && m_Node)
        m_Node = FriendsLB::GetLBData(m_Node->GetViewID(), 30.0f);
    SetType(m_Display, true);
}

void cChallengePane::Deactivate(int flags) { DeActivatePane(static_cast<unsigned int>(flags)); }

Qv::PureUcs2 cChallengePane::GetHeaderText() { return InfoPaneTexts::Of("CHALLENGE_TITLE"); }

void cChallengePane::Reset()
{
    // An id of -1 differs from that of a real table, so the next ProcessPane with a table looks it
    // up again and starts a new request.
    m_TableID = -1;
    m_Processing = ProcessRequest;
    m_Display = DisplayNone;
    m_ViewID = -1;
    m_Node = Qv::SharedPointer<FriendsLBNode>();
    m_DataStamp = 0.0f;
    ResetAvatar();
}

// --- every frame ----------------------------------------------------------------

void cChallengePane::ProcessPane(bool online, int tableId, int tableIndex)
{
    if (tableIndex != -1 && tableId != m_TableID) {
        Reset();
        m_TableID = tableId;
        // An index outside the catalogue gives no entry, and the view id then stays -1.
        const Qv::SharedPointer<cTableInfoBase> entry = tableIndex >= 0 && tableIndex < gTableInfoHolder.entries.getCount()
                                                            ? gTableInfoHolder.GetTableInfo(tableIndex)
                                                            : Qv::SharedPointer<cTableInfoBase>();
        m_ViewID = entry ? entry->leaderboardIdAllTime : -1;
        SetTableIcon(tableId);
        // A table that cannot be played yet has no ranking to ask for.
        if (entry && entry->state <= 2) {
            SetType(DisplayNotRanked, false);
            // Skips the request. Reset has left m_Node null, so the shown state neither compares
            // stamps nor asks for data.
            m_Processing = ProcessShown;
        }
    }
    // Tested before the switch so that losing the connection overrides whichever state the pane is
    // in. Once online again, the ProcessOffline case resets, and the call after that starts from
    // the request.
    if (!online) {
        m_Processing = ProcessOffline;
        SetType(DisplaySignIn, false);
        return;
    }
    switch (m_Processing) {
    case ProcessRequest:
        if (m_TableID == -1)
            return;
        m_DataValid = true;
        m_Node = FriendsLB::GetLBData(m_ViewID, 300.0f);
        if (!cFacebookHandler::Get()->IsConnected()) {
            SetType(DisplayConnect, false);
            // The state stays at the request, so the connection is tested again on each call until
            // it is there.
            return;
        }
        if (!m_Node || !m_Node->m_Data)
            SetType(DisplayLoading, false);
        m_Processing = ProcessWait;
        [[fallthrough]];
    case ProcessWait:
        if (!m_Node || !m_Node->m_Data)
            return;
        // Remembers which reading the result comes from; a later m_UpdateTime on the node marks it
        // as outdated.
        m_DataStamp = m_Node->m_UpdateTime;
        Evaluate();
        // Set before Tail, which may itself move on to shown or, through Reset, back to the
        // request.
        m_Processing = ProcessRead;
        Tail();
        return;
    case ProcessRead:
        Tail();
        return;
    case ProcessOffline:
        Reset();
        SetType(cFacebookHandler::Get()->IsConnected() ? DisplayLoading : DisplayConnect, false);
        return;
    default:
        m_Loading = false;
        CheckAvatar();
        if (m_Node && m_DataStamp < m_Node->m_UpdateTime) {
            Reset();
            // Starts over in the same call instead of a frame later. The recursion goes one level
            // deep, because after Reset the state is either the request or shown with a null node.
            ProcessPane(online, tableId, tableIndex);
        } else if (ScreenActive() && m_Node) {
            m_Node = FriendsLB::GetLBData(m_Node->GetViewID(), 30.0f);
        }
        return;
    }
}

void cChallengePane::Evaluate()
{
    const FriendsLBData& data = *m_Node->m_Data;
    // Clamped to 0..MaxEntries so that the indexes below stay inside m_Entries.
    const int count = data.m_Count < 0 ? 0 : (data.m_Count > FriendsLBData::MaxEntries ? FriendsLBData::MaxEntries : data.m_Count);
    m_Display = DisplayNotRanked;
    int own = data.m_OwnIndex;
    // An own index outside the list counts as no entry, as does a score of 0.
    if (own < 0 || own >= count || data.m_Entries[own].m_Score == 0)
        own = -1;
    // Copies what is shown into members, so Tail and WriteContent do not depend on the node's
    // data.
    const auto show = [&](int index) {
        const sFriendsLBEntry& entry = data.m_Entries[index];
        m_ShownID = entry.m_UserID;
        entry.GetName(m_ShownName);
        m_ShownScore = entry.m_Score;
    };
    // First place makes a champion only with at least two entries; a player alone in the list gets
    // the no-friends line.
    if (own == 0) {
        if (count >= 2) {
            show(0);
            m_Display = DisplayChampion;
        } else {
            m_Display = DisplayNoFriends;
        }
        if (ScreenActive())
            SetType(m_Display, true);
    } else if (own > 0) {
        m_Display = DisplayFriend;
        // The list runs from best to worst, so the entry before the player's is the next one to
        // beat: own index 3 shows entry 2.
        show(own - 1);
        m_NeededScore = NeededScore(data.m_Entries[own - 1].m_Score, data.m_Entries[own].m_Score);
    } else {
        // A player without a score is set against the lowest friend who has one. With scores 900,
        // 400 and 0 the loop stops at scored = 2, entry 1 is shown and the needed score is 400.
        int scored = 0;
        while (scored < count && data.m_Entries[scored].m_Score >= 1)
            ++scored;
        if (scored >= 1) {
            m_Display = DisplayFriend;
            show(scored - 1);
            m_NeededScore = m_ShownScore < 2 ? 1 : m_ShownScore;
        } else if (ScreenActive()) {
            SetType(DisplayNotRanked, true);
        }
    }
}

void cChallengePane::Tail()
{
    if (m_Node && m_DataStamp < m_Node->m_UpdateTime) {
        // The data changed after they were read: the next frames start over.
        Reset();
        return;
    }
    // Stays in ProcessRead, so ProcessPane calls again each frame until the screen is active.
    if (!ScreenActive())
        return;
    if (m_Display == DisplayFriend || m_Display == DisplayChampion)
        TakeAvatar(m_ShownID);
    m_Processing = ProcessShown;
    SetType(m_Display, true);
}

// --- content ------------------------------------------------------------------------

void cChallengePane::WriteContent(Qv::u8 type)
{
    const Qv::PureUcs2 empty = InfoPaneTexts::Empty();
    switch (type) {
    case DisplayNoFriends:
        WriteLabels(empty, empty, InfoPaneTexts::Of("CHALLENGER_NOFRIENDS"));
        WriteBonus(empty);
        HideAvatarBG(false);
        break;
    case DisplayFriend:
    case DisplayChampion: {
        Qv::EmbeddedUcs2<NameCapacity> name;
        // Works on a copy, because GetChallengerFBName may rewrite the buffer it is given and
        // m_ShownName has to stay as read.
        name.set(m_ShownName.view());
        GetChallengerFBName(name);
        Qv::EmbeddedUcs2<32> score;
        ScoreText(m_ShownScore, score);
        const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableID);
        const Qv::Ucs2 tableName = table ? table->GetName() : Qv::Ucs2(empty);
        Qv::EmbeddedUcs2<128> top;
        if (type == DisplayChampion) {
            top.format(InfoPaneTexts::Of("CHALLENGER_NEED_SCORE_02"), score.view(), Qv::PureUcs2(tableName));
            WriteLabels(top.view(), empty, empty);
            WriteBonus(empty);
            ShowAvatarBG();
            if (m_Champion.IsValid())
                m_Champion.Show();
            break;
        }
        Qv::EmbeddedUcs2<32> needed;
        ScoreText(m_NeededScore, needed);
        Qv::EmbeddedUcs2<128> bottom;
        bottom.format(InfoPaneTexts::Of("CHALLENGER_NEED_SCORE"), name.view(), needed.view());
        // With a bonus label the sentence is split in two, part 1 for the top label and part 2 for
        // the bonus label. Without one, a single text carries the whole sentence.
        if (m_TopBonus.IsValid()) {
            top.format(InfoPaneTexts::Of("CHALLENGER_NEED_SCORE_01_PART1"), name.view(), score.view(),
                       Qv::PureUcs2(tableName));
            Qv::EmbeddedUcs2<128> bonus;
            bonus.format(InfoPaneTexts::Of("CHALLENGER_NEED_SCORE_01_PART2"), name.view(), score.view(),
                         Qv::PureUcs2(tableName));
            WriteBonus(bonus.view());
        } else {
            top.format(InfoPaneTexts::Of("CHALLENGER_NEED_SCORE_01"), name.view(), score.view(),
                       Qv::PureUcs2(tableName));
        }
        WriteLabels(top.view(), bottom.view(), empty);
        ShowAvatarBG();
        break;
    }
    case DisplayNotRanked:
        WriteLabels(empty, empty, InfoPaneTexts::Of("CHALLENGER_NOT_RANKED_YET"));
        WriteBonus(empty);
        HideAvatarBG(false);
        break;
    case DisplaySignIn:
        WriteLabels(empty, empty, InfoPaneTexts::Of(SignInCentreKey("CHALLENGER_LOAD")));
        WriteBonus(empty);
        HideAvatarBG(false);
        break;
    case DisplayConnect:
        WriteLabels(empty, empty, empty);
        WriteBonus(empty);
        HideAvatarBG(false);
        m_Loading = true;
        break;
    // DisplayLoading has no case of its own and is handled here.
    default:
        WriteLabels(empty, empty, InfoPaneTexts::Of("CHALLENGER_LOAD"));
        WriteBonus(empty);
        HideAvatarBG(false);
        m_Loading = true;
        break;
    }
}
