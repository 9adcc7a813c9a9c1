/*
 * Refreshes the social friends in stages, driven by repeated calls of FacebookFriends::Work, with
 * all progress kept in the handler. The friend list is fetched from the social network (states 0
 * and 1), its ids are uploaded to the game server (2 waits for the server, 3 for the upload), and
 * the server's friend records are read and merged into the handler's friends (4). State 5 rests
 * until another refresh is requested. Failures set m_Failed and also go to 5.
 */
#include "Process/Facebook/FacebookFriends.h"

#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/Facebook/FacebookLog.h"
#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Events/Vocabulary/SocialEvents.h"
#include "_linux/SocialNetworkClient.h"
#include "base/format.h"
#include "net.h"
#include "table_info_holder.h"

namespace {

constexpr int kSignedIn = 4;
// Used both to label the uploaded ids and to pick out the matching records in Merge, so the two
// sides must keep the same value.
constexpr int kSocialAuthType = 11;

Qv::String FriendText(const std::string& s)
{
    return Qv::String(Qv::PureString(s.data(), static_cast<Qv::s32>(s.size())));
}

Qv::String CurrentScreenName()
{
    const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens"));
    auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(layer.get());
    // A missing layer, a layer of another type and a collection without a current screen all give
    // the text "NULL", so the connect event is still sent.
    if (!screens || !screens->GetCurrentScreen())
        return Qv::String(Qv::PureString("NULL"));
    return Qv::String(screens->GetCurrentScreen()->GetName());
}

void Upload(cFacebookFriendsHandler& handler)
{
    // State 2 means "try again": Work calls this again while the server's state is above 1, but
    // only kSignedIn gets past this test. A server state of 3, for example, leaves the handler in
    // state 2 until a later call.
    if (gQANGameServer.m_State != kSignedIn) {
        handler.m_State = 2;
        return;
    }
    const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
    if (!manager) {
        handler.m_State = 2;
        return;
    }
    Qv::DynamicArray<Qv::String> ids;
    for (int i = 0; i < handler.GetFriendCount(); ++i) {
        Qv::String id;
        // Friend 123 on a platform named "x" is sent as "123|x".
        id.format(Qv::PureString("%n|%n"), Qv::FormatParameter(handler.GetFriend(i).m_SocialID),
                  Qv::FormatParameter(handler.GetPlatformName()));
        ids.add(id);
    }
    handler.m_Transaction = new PlatformLib::GSUpdateFriendsTransaction(
        *manager, static_cast<PlatformLib::eGameServerAuthenticationType>(kSocialAuthType), ids);
    handler.m_State = 3;
}

void TakeOverSocialList(cFacebookFriendsHandler& handler)
{
    auto* list = dynamic_cast<cFacebookGetFriendListProcess*>(handler.m_FriendListProcess.Get());
    // A null process fails the cast just as one of another type does, so Work may come here
    // without a process.
    if (!list || list->HasError()) {
        handler.m_FriendListProcess = nullptr;
        handler.m_Failed = true;
        handler.m_State = 5;
        return;
    }
    // Parallel arrays: index i is the same friend in both. Friends beyond MaxFriends are dropped.
    Qv::DynamicArray<Qv::String> ids;
    Qv::DynamicArray<Qv::String> names;
    for (Qv::s32 i = 0; i < list->m_Friends.getCount() && i < cFacebookFriendsHandler::MaxFriends; ++i) {
        ids.add(list->m_Friends[i].m_ID);
        names.add(list->m_Friends[i].m_Name);
    }
    // The order counts. Upload reads the friends back from the handler, so they must be set before
    // it, and list points into m_FriendListProcess, so it must not be used once that is cleared.
    handler.SetSocialFriends(ids, names);
    handler.m_FriendListProcess = nullptr;
    Upload(handler);
    cFacebookConnectEvent(gActiveTableID, CurrentScreenName()).Trigger();
}

bool Finished(const PlatformLib::PPtr<PlatformLib::Process>& p)
{
    // Null counts as not finished; state 1 of Work tests for null separately.
    return p && p->GetState() == PlatformLib::eProcessState::Finished;
}

} // namespace

// --- the platform's friend list

PlatformLib::PPtr<cFacebookGetFriendListProcess> cFacebookGetFriendListProcess::Create(FacebookFriendFilter, int)
{
    return PlatformLib::PPtr<cFacebookGetFriendListProcess>(new cFacebookiOSGetFriendListProcess());
}

cFacebookGetFriendListProcess::cFacebookGetFriendListProcess()
    : PlatformLib::Process(Qv::PureString("cFacebookGetFriendListProcess"), true)
{
}

cFacebookGetFriendListProcess::~cFacebookGetFriendListProcess() = default;

bool cFacebookiOSGetFriendListProcess::OnStart(double)
{
    m_Step = 0;
    return true;
}

bool cFacebookiOSGetFriendListProcess::OnWork(double)
{
    switch (m_Step) {
    case 0: {
        // Moved on before the request, so that a reply arriving within RequestFriends can set step
        // 2 without being overwritten.
        m_Step = 1;
        m_Friends.removeAll();
        // The callback keeps a PPtr to the process because the reply may come after this call has
        // returned.
        PlatformLib::PPtr<cFacebookiOSGetFriendListProcess> self(this);
        SocialNetwork::Client::Get().RequestFriends(
            [self](const SocialNetwork::Value* reply, bool) { self->OnFriends(reply); });
        return false;
    }
    case 1:
        return false;
    default:
        return true;
    }
}

void cFacebookiOSGetFriendListProcess::OnFriends(const void* replyValue)
{
    // The pointer must be null or a SocialNetwork::Value, as the callback in OnWork passes; the
    // cast cannot check it.
    const auto* reply = static_cast<const SocialNetwork::Value*>(replyValue);
    // Set first, so that a reply without a list ends the process as well.
    m_Step = 2;
    const SocialNetwork::Value* data = reply ? reply->Find("data") : nullptr;
    if (!data || data->kind != SocialNetwork::Value::Kind::List)
        return;
    for (const SocialNetwork::Value& entry : data->items) {
        sFBFriendData& f = m_Friends.add();
        f.m_ID = FriendText(entry.TextOf("id"));
        f.m_Name = FriendText(entry.TextOf("name"));
    }
}

// --- the refresh

void FacebookFriends::Merge(cFacebookFriendsHandler& handler, const Qv::DynamicArray<PlatformLib::GSFriend>& records)
{
    for (Qv::s32 i = 0; i < records.getCount(); ++i) {
        const PlatformLib::GSFriend& record = records[i];
        if (static_cast<int>(record.m_AuthType) != kSocialAuthType || record.m_Name.length() == 0)
            continue;
        Qv::u32 words[8];
        // Records are matched by digest, not by plain id: 64 hexadecimal digits become eight
        // 32-bit words, which FindFriendByHash looks up among the handler's friends.
        if (!cFacebookFriendsHandler::ParseDigest(record.m_UniqueID, words)) {
            log_social.log_(Qv::LogWarning, "social friends: a friend record's digest is not 64 hexadecimal digits; "
                                            "skipped");
            continue;
        }
        auto* known = const_cast<sFacebookFriend*>(handler.FindFriendByHash(words));
        if (!known)
            continue;
        // These two fields are all that a record changes; friends without a matching record keep
        // what they had.
        known->m_ID = PlatformLib::OnlineID(Qv::PureString(""), static_cast<long long>(record.m_UserID));
        known->m_UserData = record.m_ExtraData;
    }
}

void FacebookFriends::Work(cFacebookFriendsHandler& handler)
{
    switch (handler.m_State) {
    case 0:
        // Without internet or a connection the state stays 0, and the test is repeated at each
        // call.
        if (net.IsInternet() && cFacebookHandler::Get()->m_Connected) {
            handler.m_FriendListProcess =
                cFacebookGetFriendListProcess::Create(cFacebookGetFriendListProcess::FilterApplicationUsers, 100);
            handler.m_State = 1;
        }
        break;
    case 1:
        if (Finished(handler.m_FriendListProcess) || !handler.m_FriendListProcess)
            TakeOverSocialList(handler);
        break;
    case 2:
        if (gQANGameServer.m_State > 1)
            Upload(handler);
        break;
    case 3:
        if (Finished(handler.m_Transaction)) {
            const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager =
                gQANGameServer.GetTransactionManager();
            // Asked for again, since calls have passed since the upload began and the manager may
            // be gone by now.
            if (!manager) {
                handler.m_Transaction = nullptr;
                handler.m_Failed = true;
                handler.m_State = 5;
                break;
            }
            // Replaces the finished upload in the same member; the state tells which kind of
            // transaction m_Transaction holds.
            handler.m_Transaction = new PlatformLib::GSGetFriendsTransaction(*manager);
            handler.m_State = 4;
        }
        break;
    case 4:
        if (Finished(handler.m_Transaction)) {
            auto* list = dynamic_cast<PlatformLib::GSGetFriendsTransaction*>(handler.m_Transaction.Get());
            if (!list || list->HasError()) {
                handler.m_Transaction = nullptr;
                handler.m_Failed = true;
                handler.m_State = 5;
                break;
            }
            // The records come from the transaction, so it is let go only after the merge.
            // FinishRefresh runs last, when the state and the transaction already show the refresh
            // as over.
            Merge(handler, list->GetFriends());
            handler.m_State = 5;
            handler.m_Transaction = nullptr;
            handler.FinishRefresh();
        }
        break;
    case 5:
        // A request made during a running refresh stays set until this state is reached and then
        // starts one new round, however often it was made.
        if (handler.m_RefreshRequested) {
            handler.m_RefreshRequested = false;
            handler.m_State = 0;
        }
        break;
    default:
        log_social.log_(Qv::LogError, "social friends: state %n cannot occur; back to waiting",
                        static_cast<int>(handler.m_State));
        handler.m_State = 5;
        break;
    }
}
