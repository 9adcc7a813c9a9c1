#pragma once
// cChallengePane: the info pane with the player's challenge on the active
// table among social-network friends: the friend directly above the player
// on the table's friends' leaderboard, that friend's score and the points
// the player still needs (at least 1); or the player as the friends'
// champion of the table; or a one-line reason (no friends, not ranked yet,
// loading, signing in, offline, social network not connected with a
// connect button).
//
// "SignInKey" (default "CHALLENGER_SIGN_IN") is shown with internet but
// not signed in, "OfflineKey" (default "CHALLENGER_OFFLINE") without
// internet.
//
// Processing: 0 request the table's friends' node, 1 wait for its data,
// 2 data read (waits for the screen), 0x80 offline, 0xFF shown (redrawn
// from scratch when the node's data are newer than the reading; the node is
// asked again when older than 30 s).
#include "TOV_GUI/InfoPane/FriendPaneBase.h"
#include "base/sharedobject.h"

class FriendsLBNode;

class cChallengePane : public cFriendPaneBase {
    RTI_DECLARE_CLASS(cChallengePane)
public:
    cChallengePane();
    ~cChallengePane() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void Activate(int flags) override;
    void Deactivate(int flags) override;
    void ProcessPane(bool online, int tableId, int tableIndex) override;
    Qv::PureUcs2 GetHeaderText() override;

    // Forgets everything shown (table, view, node, type, avatar).
    void Reset() override;
    void GetChallengerFBName(Qv::EmbeddedUcs2<NameCapacity>& name) const { GetFriendFBName(name); }

    int GetViewID() const { return m_ViewID; }
    float GetDataStamp() const { return m_DataStamp; }
    const Qv::SharedPointer<FriendsLBNode>& GetNode() const { return m_Node; }

protected:
    void WriteContent(Qv::u8 type) override;
    Qv::u8 SignInType() const override { return DisplaySignIn; }

private:
    void Evaluate();
    void Tail();

    int m_ViewID = -1;
    float m_DataStamp = 0.0f;
    Qv::SharedPointer<FriendsLBNode> m_Node;
};
