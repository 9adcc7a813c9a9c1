#pragma once
// cZoruzozKingPane: the info pane with the king among the player's
// social-network friends (the best score on the friends' leaderboard of
// view 1, as the best-friend holder reads it): a friend king with the
// points the player needs to take the crown, the player as king with the
// champion badge, or a one-line reason (needs friends, no king yet,
// loading, signing in, offline, social network not connected with a
// connect button). The same movie and shape as the challenge pane.
//
// Keys: "SignInKey" (default "KING_SIGN_IN"), "OfflineKey" (default
// "KING_OFFLINE") and "Icon" (a picture below the GUI graphics path shown
// as the pane's icon in place of the active table's; empty for none).
//
// Processing: 0 read the holder, 1 wait for the screen, 0x80 offline,
// 0xFF shown (read again when the holder's change counter moves).
#include "TOV_GUI/InfoPane/FriendPaneBase.h"

class cZoruzozKingPane : public cFriendPaneBase {
    RTI_DECLARE_CLASS(cZoruzozKingPane)
public:
    cZoruzozKingPane();
    ~cZoruzozKingPane() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void Activate(int flags) override;
    void Deactivate(int flags) override;
    void Activated() override;
    void ProcessPane(bool online, int tableId, int tableIndex) override;
    Qv::PureUcs2 GetHeaderText() override;
    bool HasIconOverride() const override { return !m_Icon.isEmpty(); }

    // Forgets the shown king (the table and the counter copy stay).
    void Reset() override;
    void GetKingFBName(Qv::EmbeddedUcs2<NameCapacity>& name) const { GetFriendFBName(name); }

    int GetCounterCopy() const { return m_CounterCopy; }
    Qv::PureString GetIcon() const { return m_Icon; }

protected:
    void WriteContent(Qv::u8 type) override;
    Qv::u8 SignInType() const override { return DisplayKingSignIn; }

private:
    // State 0: a reading of the holder.
    void ReadHolder();

    int m_CounterCopy = 0;
    Qv::String m_Icon;
};
