#pragma once
// cCommunicationsSettingsScreen ("CommunicationsSettingsScreen", reached by
// the menus' "NavToCommSettingsScreen"): the player's communication
// settings as rows of its menu set. The rows' snippets read and write the
// screen's script properties and call its script functions:
//
//   UseFacebookName, UseFacebookAvatar   the two options kept in the
//                                        player's extra data on the server
//   DownloadFacebookAvatar               the profile's avatar-download byte
//   UsePushNotification                  push notifications (the telemetry
//                                        state and the profile at once)
//   ChangeNickName, GetChangeNickCaption the nickname row (offline a box
//                                        says it needs a connection)
//   FBConnect, FBDisconnect, IsSignedInToFacebook, IsSignedInToGoogle,
//   IsFBSettingDisabled, IsFBButton      the social-network rows
//   SwitchAccount, UpdateSwitchAccountButton
//                                        the account row, greyed: it names
//                                        the device's account, which no
//                                        screen of this system switches
//
// Below the rows: feedback mail (257, disabled when no mail can be sent),
// the maker's social-network page (258) and short-message page (259), the
// same two addresses the root screen opens (empty opens nothing). The first
// menu button's area carries a layout component (256).
//
// Leaving (Back, Home) writes the choices; when the extra data changed, a
// cMEKSyncExtraDataProcess commits them first (its wait box shows) and the
// screen navigates once it has ended, whatever its outcome. While a
// nickname change or that sync runs, the nickname row, Back and Home do
// nothing. A re-activation for an orientation change (255) keeps them.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/MEK/MEKUserData.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "base/embeddedstring.h"
#include "base/ucs2.h"

class cButtonSetButton;
class cGUIAreaLayoutComponent;
class cGUIMsgBoxProcess;
class cMEKSyncExtraDataProcess;
class cQGSChangeNickNameProcess;

class cCommunicationsSettingsScreen : public cMenuScreen {
    RTI_DECLARE_CLASS(cCommunicationsSettingsScreen)
public:
    enum eId { IdArea = 256, IdFeedback = 257, IdSocialPage = 258, IdMicroBlog = 259 };
    enum ePending { PendingNone = 0, PendingNickName = 1, PendingSync = 2 };
    static constexpr int NickNameCapacity = 256;

    cCommunicationsSettingsScreen();
    ~cCommunicationsSettingsScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void StartActivation() override;
    bool OnActivate(float) override { return true; }
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float) override { return true; }
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    void SetupNodes() override;
    void OnDefaultBack() override;
    void OnDefaultHome() override;

    // ---- Script properties and functions.
    void SetUsePushNotification(int value);
    int GetUsePushNotification() const { return m_UsePushNotification; }
    void ChangeNickName(int unused);
    Qv::Ucs2 GetChangeNickCaption(const Qv::PureString& unused);
    void FBConnect();
    void FBDisconnect();
    bool IsSignedInToFacebook();
    bool IsSignedInToGoogle() { return false; }
    bool IsFBSettingDisabled(const Qv::PureString& unused);
    bool IsFBButton(cBasicGUIComponent* component);
    void SwitchAccount() {}
    void UpdateSwitchAccountButton(cBasicGUIComponent* component);

    void LoadSettingsData();
    void SaveSettingsData();
    void OnSignInStateChanged(int state);

    int GetPending() const { return m_Pending; }
    bool IsLeavingHome() const { return m_LeaveHome; }
    Qv::PureUcs2 GetNickName() const { return m_NickName.view(); }
    cMEKSyncExtraDataProcess* GetSyncProcess() const { return m_SyncProcess.Get(); }
    cQGSChangeNickNameProcess* GetNickNameProcess() const { return m_NickNameProcess.Get(); }
    cGUIMsgBoxProcess* GetSignOutBox() const { return m_SignOutBox.Get(); }
    cGUIMsgBoxProcess* GetOfflineBox() const { return m_OfflineBox.Get(); }
    cButtonSetButton* GetButton(int id) const;
    cGUIAreaLayoutComponent* GetArea() const { return m_Area; }

    int m_UseFacebookName = 0;
    int m_UseFacebookAvatar = 0;
    int m_DownloadFacebookAvatar = 0;

protected:
    cGUIMenuInterface* CreateMenuInterface() override;

private:
    void OnSignOutConfirmed(cGUIMsgBoxProcess* box);
    // Back or home as the base screen does them.
    void Leave(bool home);

    int m_UsePushNotification = 1;
    int m_DeactivationParam = 0;
    Qv::EmbeddedUcs2<NickNameCapacity> m_NickName;
    PlatformLib::PPtr<cMEKUserStatsData> m_Stats;
    float m_StatsStamp = 0.0f;
    int m_Pending = PendingNone;
    bool m_LeaveHome = false;
    PlatformLib::PPtr<cQGSChangeNickNameProcess> m_NickNameProcess;
    PlatformLib::PPtr<cMEKSyncExtraDataProcess> m_SyncProcess;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_SignOutBox;
    // The box that tells the nickname needs a connection.
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_OfflineBox;
    cGUIQVMovieNodeOwner m_SocialAnim;
    cGUIAreaLayoutComponent* m_Area = nullptr;
    PlatformLib::EventHandler<void(int)> m_SignInHandler;
};

GUI_MENU_INTERFACE_DECLARE(cCommunicationsSettingsScreen)

// The menu interface of the screen's rows ("cCommunicationsSettingsScreen"
// as their target class): the menu-set operations go to the screen.
class cCommunicationsSettingsScreenMenuInterface : public tGUIMenuInterface<cCommunicationsSettingsScreen> {
    RTI_DECLARE_CLASS(cCommunicationsSettingsScreenMenuInterface)
public:
    explicit cCommunicationsSettingsScreenMenuInterface(cCommunicationsSettingsScreen* screen = nullptr)
        : tGUIMenuInterface<cCommunicationsSettingsScreen>(screen)
    {
    }
};
