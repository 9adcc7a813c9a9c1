#pragma once
// cFriendPaneBase: the shared shape of the two info panes that show one
// social-network friend against the player (the challenge pane and the
// best-friend ranking pane): three labels (top, bottom, centre), an avatar
// (background, picture, dark frame), an optional second top line, a
// champion badge and an overlay that asks the player to connect to the
// social network, with its connect button.
//
// Movie nodes below the content root ("ContentRoot", "Root" when empty):
// "TopText", "BottomText" and "CenterText" (labels 0, 1, 2),
// "FacebookOverlay.ConnectBtn" (menu button 4, only when the node exists),
// and the optional nodes "AvatarBG", "AvatarIcon" (a plane node),
// "AvatarBlack", "FacebookOverlay", "TopBonusText" and "Champion"; every
// use of an optional node first checks that it is bound.
//
// A pane class fills in the content of each display type (WriteContent),
// its reset and its per-frame steps; the display-type switch, the avatar,
// the overlay and the event wiring are here.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/OnlineID.h"
#include "TOV_GUI/InfoPane/InfoPane.h"
#include "GUI/GUIQVTexture.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cMenuButtonComponent;
class cSimpleLabelComponent;

class cFriendPaneBase : public cInfoPane {
    RTI_DECLARE_ABSTRACT_CLASS(cFriendPaneBase)
public:
    // Processing states.
    enum eProcessing : Qv::u8 {
        ProcessRequest = 0,
        ProcessWait = 1,
        ProcessRead = 2,
        ProcessOffline = 0x80,
        ProcessShown = 0xFF,
    };
    // Display types.
    enum eDisplay : Qv::u8 {
        DisplayNone = 0,
        DisplayLoading = 1,
        DisplayNoFriends = 2,
        DisplayFriend = 3,
        DisplayChampion = 4,
        DisplayNotRanked = 5,
        DisplaySignIn = 6,
        DisplayKingSignIn = 7,
        DisplayConnect = 8,
    };
    enum eComponent : int { ComponentTop = 0, ComponentBottom = 1, ComponentCenter = 2, ComponentConnect = 4 };
    static constexpr int NameCapacity = 32;
    // The least size of fitted texts.
    static constexpr float MinimumFontSize = 12.0f;

    cFriendPaneBase(const char* signInKey, const char* offlineKey);
    ~cFriendPaneBase() override;

    // --- screen handler and pane
    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnComponentEvent(int event, int id) override;
    void OnPreRender() override;
    void SetupNodes() override;
    void GetActiveExternalNavNodes(Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>& list) override;

    // --- the shared steps
    // Shows a display type; with force even when it is the one shown. Only
    // the type is stored unless the pane is active and its movie shown.
    void SetType(Qv::u8 type, bool force);
    void CheckAvatar();
    void ShowAvatarBG();
    void HideAvatarBG(bool resetIcon);
    void ActivateConnectFacebookOverlay();
    void DeactivateConnectFacebookOverlay();
    // Replaces the name with the social friend's name (fitted to the first
    // GUI font) when the shown entry is a known friend; else leaves it.
    void GetFriendFBName(Qv::EmbeddedUcs2<NameCapacity>& name) const;
    virtual void Reset() = 0;

    // --- events
    void OnFBSigninStateChanged(int);
    void OnFBFriendsChanged(int);
    void OnQGSStateChanged(int);

    // --- state, for the layer's neighbours and tests
    Qv::u8 GetProcessingState() const { return m_Processing; }
    Qv::u8 GetDisplayType() const { return m_Display; }
    const PlatformLib::OnlineID& GetShownID() const { return m_ShownID; }
    Qv::PureUcs2 GetShownName() const { return m_ShownName.view(); }
    long long GetShownScore() const { return m_ShownScore; }
    long long GetNeededScore() const { return m_NeededScore; }
    int GetTableID() const { return m_TableID; }
    bool IsAvatarPending() const { return m_AvatarPending; }
    cGUIQVTexture& GetAvatarTexture() { return m_Avatar; }
    cSimpleLabelComponent* GetLabel(int id) const;
    cMenuButtonComponent* GetConnectButton() const { return m_ConnectButton; }
    // The texts last written, for tests: the three labels and the bonus line.
    Qv::PureUcs2 GetTopText() const { return m_TopShown.view(); }
    Qv::PureUcs2 GetBottomText() const { return m_BottomShown.view(); }
    Qv::PureUcs2 GetCenterText() const { return m_CenterShown.view(); }
    Qv::PureUcs2 GetTopBonusText() const { return m_BonusShown.view(); }
    const cGUIQVMovieNodeOwner& GetAvatarBG() const { return m_AvatarBG; }
    const cGUIQVMovieNodeOwner& GetAvatarIcon() const { return m_AvatarIcon; }
    const cGUIQVMovieNodeOwner& GetAvatarFrame() const { return m_AvatarFrame; }
    const cGUIQVMovieNodeOwner& GetTopBonus() const { return m_TopBonus; }
    const cGUIQVMovieNodeOwner& GetChampion() const { return m_Champion; }
    const cGUIQVMovieNodeOwner& GetOverlay() const { return m_Overlay; }
    Qv::PureString GetSignInKey() const { return m_SignInKey; }
    Qv::PureString GetOfflineKey() const { return m_OfflineKey; }

protected:
    // The content of a display type: the labels, the bonus line, the avatar
    // and the badge (step 3 of SetType).
    virtual void WriteContent(Qv::u8 type) = 0;
    // The display type of the sign-in texts (6 or 7).
    virtual Qv::u8 SignInType() const = 0;
    // The pane's screen is the current one of its collection.
    bool ScreenActive() const;
    bool MovieShown() const;
    Qv::String ContentRoot() const;
    // The centre key of the sign-in type: loadingKey while the game server
    // signs in, with internet its status message key or "SignInKey", else
    // "OfflineKey".
    Qv::PureString SignInCentreKey(const char* loadingKey) const;
    // Writes the labels' texts (empty texts clear them).
    void WriteLabels(const Qv::PureUcs2& top, const Qv::PureUcs2& bottom, const Qv::PureUcs2& centre);
    void WriteBonus(const Qv::PureUcs2& text);
    // The avatar's reset of Reset(): hidden when the movie is shown, else the
    // icon back on its default picture; the texture let go.
    void ResetAvatar();
    // The points needed to pass a score from one's own: at least 1.
    static long long NeededScore(long long above, long long own);
    // The score's text in full with thousands grouping.
    static void ScoreText(long long score, Qv::EmbeddedUcs2<32>& out);
    // The avatar of the shown entry.
    void TakeAvatar(const PlatformLib::OnlineID& user);
    // Registers the three event handlers (OnPostInitialize of the panes).
    void RegisterEvents();

    Qv::u8 m_Processing = ProcessRequest;
    Qv::u8 m_Display = DisplayNone;
    bool m_AvatarPending = false;
    PlatformLib::OnlineID m_ShownID;
    Qv::EmbeddedUcs2<NameCapacity> m_ShownName;
    long long m_ShownScore = 0;
    long long m_NeededScore = 0;
    int m_TableID = -1;
    cGUIQVTexture m_Avatar;
    cGUIQVMovieNodeOwner m_AvatarBG;
    cGUIQVMovieNodeOwner m_AvatarIcon;
    cGUIQVMovieNodeOwner m_AvatarFrame;
    cGUIQVMovieNodeOwner m_TopBonus;
    cGUIQVMovieNodeOwner m_Champion;
    cGUIQVMovieNodeOwner m_Overlay;
    cSimpleLabelComponent* m_Top = nullptr;
    cSimpleLabelComponent* m_Bottom = nullptr;
    cSimpleLabelComponent* m_Centre = nullptr;
    cMenuButtonComponent* m_ConnectButton = nullptr;
    Qv::String m_SignInKey;
    Qv::String m_OfflineKey;

private:
    Qv::EmbeddedUcs2<128> m_TopShown;
    Qv::EmbeddedUcs2<128> m_BottomShown;
    Qv::EmbeddedUcs2<128> m_CenterShown;
    Qv::EmbeddedUcs2<128> m_BonusShown;
    PlatformLib::EventHandler<void(int)> m_FBStateHandler;
    PlatformLib::EventHandler<void(int)> m_FBFriendsHandler;
    PlatformLib::EventHandler<void(int)> m_QGSHandler;
};
