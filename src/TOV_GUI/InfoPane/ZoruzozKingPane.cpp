/*
 * Turns the king holder's state into one of several displays, driven by a small state machine that
 * ProcessPane steps. ReadHolder copies the holder's counter, king and scores into the pane, picks
 * a display and moves on to waiting; once the pane is active the display is set again and the
 * machine rests in the shown state. From there a moved change counter leads back to reading. Going
 * offline overrides every state, and Reset leads back to reading once the network and the social
 * login are there. WriteContent fills the labels from the copied values, not from the holder's
 * current ones.
 */
#include "TOV_GUI/InfoPane/ZoruzozKingPane.h"

#include <climits>

#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/GUIScreen.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/ZoruzozKingInfoHolder.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/embeddedstring.h"
#include "base/format.h"

RTI_DEFINE_CLASS(cZoruzozKingPane)
void cZoruzozKingPane::InitClass(cClassRTIBase* rti, cZoruzozKingPane* p)
{
    rti->AddParent<cFriendPaneBase>(p);
    rti->AddProperty(RTIComplexProperty("Icon", RTI_MEMBER(p, m_Icon)));
}

cZoruzozKingPane::cZoruzozKingPane() : cFriendPaneBase("KING_SIGN_IN", "KING_OFFLINE") {}

cZoruzozKingPane::~cZoruzozKingPane() = default;

void cZoruzozKingPane::OnInitialize(Qv::LoadRepository& repository)
{
    m_CounterCopy = 0;
    m_Processing = ProcessRequest;
    m_Display = DisplayNone;
    cFriendPaneBase::OnInitialize(repository);
}

void cZoruzozKingPane::OnPostInitialize()
{
    SetupNodes();
    m_AvatarPending = false;
    m_DataValid = true;
    m_Loading = true;
    // No table yet, so the first ProcessPane with a real table id sees a change and sets the icon.
    m_TableID = -1;
    RegisterEvents();
}

void cZoruzozKingPane::Activate(int flags)
{
    ActivatePane(static_cast<unsigned int>(flags));
    SetType(m_Display, true);
}

void cZoruzozKingPane::Deactivate(int flags) { DeActivatePane(static_cast<unsigned int>(flags)); }

void cZoruzozKingPane::Activated()
{
    cInfoPane::Activated();
    // Without a configured picture the table's icon stays as ProcessPane set it.
    if (m_Icon.isEmpty())
        return;
    cGUIQVTexture* texture = InfoPaneParts::PreloadedPicture(Qv::PureString(m_Icon));
    Qv::PlaneTexture* plane = texture ? texture->GetTexture() : nullptr;
    SetTableIcon(plane);
    // The picture goes to the pane and to the layer's own icon; a picture that cannot be found
    // passes null to both.
    if (m_Layer)
        m_Layer->SetTableIcon(plane);
}

Qv::PureUcs2 cZoruzozKingPane::GetHeaderText() { return InfoPaneTexts::Of("ZORUZOZKING_TITLE"); }

void cZoruzozKingPane::Reset()
{
    m_Processing = ProcessRequest;
    m_Display = DisplayNone;
    ResetAvatar();
}

// --- every frame ----------------------------------------------------------------

void cZoruzozKingPane::ProcessPane(bool online, int tableId, int tableIndex)
{
    // Checked before the switch on every call, so a lost connection interrupts reading, waiting or
    // showing alike.
    if (!online)
        m_Processing = ProcessOffline;
    // A new table changes the icon alone: the king is not tied to a table, so nothing is read
    // again.
    if (tableId != m_TableID) {
        m_TableID = tableId;
        SetTableIcon(tableId);
    }
    ZoruzozKingInfoHolder& holder = *ZoruzozKingInfoHolder::Get();
    switch (m_Processing) {
    case ProcessRequest:
        ReadHolder();
        return;
    case ProcessWait:
        // The reading is kept until the pane is active; a counter that moved in the meantime sends
        // it back to be read anew.
        if (!m_Active)
            return;
        if (holder.GetChangeCounter() != m_CounterCopy) {
            m_Processing = ProcessRequest;
        } else {
            m_Processing = ProcessShown;
            SetType(m_Display, true);
        }
        return;
    case ProcessOffline:
        if (!online) {
            SetType(DisplayKingSignIn, false);
        } else if (cFacebookHandler::Get()->IsConnected()) {
            // Back online and connected: the state returns to ProcessRequest, so the holder is
            // read on the next call.
            Reset();
        } else {
            SetType(DisplayConnect, false);
        }
        return;
    case ProcessShown:
        m_Loading = false;
        CheckAvatar();
        // Example: with a copy of 4 and the holder still at 4, the holder is just asked to update
        // if needed; once it reaches 5, an active pane reads again and copies 5.
        if (holder.GetChangeCounter() == m_CounterCopy) {
            holder.UpdateIfNeed(300.0f);
        } else if (m_Active) {
            m_Processing = ProcessRequest;
            // The state is already ProcessRequest, so this nested call reads the holder and
            // returns; it goes one level deep and saves a frame.
            ProcessPane(online, tableId, tableIndex);
        } else {
            // An inactive pane drops its display and avatar and leaves the reading to the next
            // call.
            Reset();
        }
        return;
    default:
        return;
    }
}

void cZoruzozKingPane::ReadHolder()
{
    ZoruzozKingInfoHolder& holder = *ZoruzozKingInfoHolder::Get();
    m_DataValid = true;
    // This exit and the loading one below leave the state at ProcessRequest, so the check is
    // repeated on each call until the login and the data are there.
    if (!cFacebookHandler::Get()->IsConnected()) {
        SetType(DisplayConnect, false);
        return;
    }
    if (holder.GetState() == ZoruzozKingInfoHolder::StateLoading) {
        SetType(DisplayLoading, false);
        return;
    }
    // Copied before the values are read, so a later change of the holder shows up as a difference
    // in ProcessWait or ProcessShown.
    m_CounterCopy = holder.GetChangeCounter();
    Qv::u8 type = DisplayNone;
    switch (holder.GetState()) {
    case ZoruzozKingInfoHolder::StateOffline:
        type = DisplayKingSignIn;
        break;
    case ZoruzozKingInfoHolder::StateNoKing:
        type = DisplayNotRanked;
        break;
    case ZoruzozKingInfoHolder::StateAlone:
        type = DisplayNoFriends;
        break;
    case ZoruzozKingInfoHolder::StateFriendKing: {
        const Qv::SharedPointer<FriendsLBNode>& node = holder.GetNode();
        // The friends' list has not arrived yet: try again next frame.
        if (!node || !node->m_Data)
            return;
        const FriendsLBData& data = *node->m_Data;
        // The index has to lie within both the filled count and the fixed array; a player without
        // a valid entry counts as having a score of 0.
        const bool ownValid = data.m_OwnIndex >= 0 && data.m_OwnIndex < data.m_Count &&
                              data.m_OwnIndex < FriendsLBData::MaxEntries;
        const long long own = ownValid ? data.m_Entries[data.m_OwnIndex].m_Score : 0;
        m_ShownID = holder.GetKingID();
        // The holder's own name unless the king is a known social friend
        // (never a name left from an earlier display).
        m_ShownName.set(holder.GetKingName());
        GetKingFBName(m_ShownName);
        m_ShownScore = holder.GetKingScore();
        m_NeededScore = NeededScore(m_ShownScore, own);
        TakeAvatar(m_ShownID);
        type = DisplayFriend;
        break;
    }
    case ZoruzozKingInfoHolder::StatePlayerKing:
        m_ShownID = holder.GetKingID();
        m_ShownName.set(holder.GetKingName());
        // The player holds the crown, so no points are needed, and the holder's name is used
        // without the social-network lookup.
        m_ShownScore = holder.GetKingScore();
        m_NeededScore = 0;
        TakeAvatar(m_ShownID);
        type = DisplayChampion;
        break;
    // Any other state keeps DisplayNone and still goes on to wait, until the counter moves.
    default:
        break;
    }
    SetType(type, false);
    m_Processing = ProcessWait;
}

// --- content ------------------------------------------------------------------------

void cZoruzozKingPane::WriteContent(Qv::u8 type)
{
    // Each case writes all three labels, passing the empty text for unused ones, so nothing from
    // the previous display remains.
    const Qv::PureUcs2 empty = InfoPaneTexts::Empty();
    Qv::EmbeddedUcs2<32> score;
    ScoreText(m_ShownScore, score);
    switch (type) {
    case DisplayNoFriends:
        WriteLabels(empty, empty, InfoPaneTexts::Of("KING_NEEDS_FRIENDS"));
        HideAvatarBG(false);
        break;
    case DisplayFriend: {
        Qv::EmbeddedUcs2<32> needed;
        ScoreText(m_NeededScore, needed);
        Qv::EmbeddedUcs2<128> top;
        // The top line takes the king's name and score, the bottom line the points the player
        // still needs.
        top.format(InfoPaneTexts::Of("KING_NEED_SCORE_01"), m_ShownName.view(), score.view());
        Qv::EmbeddedUcs2<128> bottom;
        bottom.format(InfoPaneTexts::Of("KING_NEED_SCORE"), needed.view());
        WriteLabels(top.view(), bottom.view(), empty);
        ShowAvatarBG();
        break;
    }
    case DisplayChampion: {
        Qv::EmbeddedUcs2<128> top;
        top.format(InfoPaneTexts::Of("KING_NEED_SCORE_02"), score.view());
        WriteLabels(top.view(), empty, empty);
        ShowAvatarBG();
        // The badge node is optional in the movie.
        if (m_Champion.IsValid())
            m_Champion.Show();
        break;
    }
    case DisplayNotRanked:
        WriteLabels(empty, empty, InfoPaneTexts::Of("KING_NO_KING_YET"));
        HideAvatarBG(false);
        break;
    case DisplayKingSignIn:
        WriteLabels(empty, empty, InfoPaneTexts::Of(SignInCentreKey("KING_LOAD")));
        HideAvatarBG(false);
        break;
    case DisplayConnect:
        WriteLabels(empty, empty, empty);
        HideAvatarBG(false);
        break;
    // DisplayLoading and DisplayNone have no case of their own and show the loading text here.
    default:
        WriteLabels(empty, empty, InfoPaneTexts::Of("KING_LOAD"));
        HideAvatarBG(false);
        break;
    }
    // The king's pane has no second top line.
    WriteBonus(empty);
}
