#pragma once
// cKORTableCollectionScreen ("KORTableCollectionScreen"): the main menu's
// root screen over the table carousel ("KORTableLayer"). It adds the top row
// (options, help, trophies, leaderboards and, on systems of version 6.0 or
// above, the game-centre dashboard) laid out by an area, the store button
// with its special-offer label, an optional cross-promotion button, its
// intro and outro clips, and a background check that keeps the player
// connected and signed in while the menu is open.
//
// The check (OnUpdate) runs as states: 0 waits 3 s, 1 checks the owned base
// tables and the internet ("GO_ONLINE" with a single retry when offline
// without an owned table), 2 checks the game server, 3 waits on the offline
// box, 4 waits on the connection process, 5 waits on the sign-in error box.
// While a base table is owned it never blocks the player.
#include "base/sharedobject.h"

#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"

class cButtonSetButton;
class cCrossPromotionBase;
class cGUIAreaLayoutComponent;
class cGUIMsgBoxProcess;
class cKORTableLayer;
class cTOVConnectToQGSProcess;

class cKORTableCollectionScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cKORTableCollectionScreen)
public:
    enum eId {
        IdOptions = 256,
        IdTrophy = 257,
        IdLeaderboards = 258,
        IdHelp = 259,
        IdDashboard = 260,
        IdSocialPage = 261,
        IdMicroBlog = 262,
        IdFeedback = 263,
        IdStore = 264,
        IdUnused = 265,
        IdPromotion = 266,
        IdButtonArea = 267,
    };
    enum eCheckState {
        CheckWait = 0,
        CheckTables = 1,
        CheckServer = 2,
        CheckOfflineBox = 3,
        CheckConnection = 4,
        CheckSignInErrorBox = 5,
    };
    static constexpr float CheckInterval = 3.0f;
    // The activation of the main menu's entry point after start-up.
    static constexpr int EntryActivation = 128;
    // The table made active at the entry point.
    static constexpr int DefaultTable = 2;

    cKORTableCollectionScreen();
    ~cKORTableCollectionScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void Activate(int param) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    void SetupNodes() override;
    GUI::cGUINavigationNode* DoNavigation(GUI::cGUINavigationNode* focused,
                                          const Qv::Point2_float& direction) override;

    void UpdatePromotionButton();
    void OnTablesChanged() { UpdatePromotionButton(); }
    void SigninCB_Leaderboard(bool success);
    void OnInternetRetry(cGUIMsgBoxProcess* box);
    void OnQGSRetry(cGUIMsgBoxProcess* box);

    // The addresses of the maker's two social-network pages (settings; empty
    // opens nothing).
    static void SetSocialPageAddresses(const Qv::PureString& socialNetwork, const Qv::PureString& microBlog);
    // The two addresses as set (the table screen opens the same pages).
    static Qv::PureString GetSocialPageAddress();
    static Qv::PureString GetMicroBlogAddress();

    // The carousel layer, or null.
    static cKORTableLayer* FindTableLayer();

    int GetCheckState() const { return m_CheckState; }
    float GetCheckTimer() const { return m_CheckTimer; }
    bool HasOwnedBaseTable() const { return m_HasOwnedBaseTable; }
    const PlatformLib::PPtr<PlatformLib::Process>& GetConnectProcess() const { return m_ConnectProcess; }
    const PlatformLib::PPtr<PlatformLib::Process>& GetMsgBox() const { return m_MsgBox; }
    cButtonSetButton* GetButton(int id) const;
    cGUIAreaLayoutComponent* GetButtonArea() const { return m_ButtonArea; }

    // How the check makes its connection process (tests put their own).
    using tConnectFactory = PlatformLib::Process* (*)(const cTOVConnectToQGSProcess::sConfig& config);
    static tConnectFactory& ConnectFactory();

    // Shared by every instance for the whole run: the next reconnection
    // signs in (true) or only connects.
    static bool m_SignInOrConnect;

    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_ButtonsAnim;

private:
    // A carousel icon's navigation interface placed where the carousel's
    // camera shows the icon, in the plane of the screen's own buttons: the
    // focus search then weighs the icons and the buttons alike.
    class cScreenPlacedNav : public cTOVAutoNavInterfaceBase {
    public:
        // False when the icon cannot be brought into the screen's plane.
        bool Place(cTOVAutoNavInterfaceBase* inner, const Qv::Fp::Camera& from, const Qv::Fp::Camera& to);
        GUI::cGUINavigationNode* GetNavNode() const override { return m_Inner ? m_Inner->GetNavNode() : nullptr; }
        void AddTo(tTOVAutoNavList& list) override { Append(list, this); }
        void SetNavigationLayout(GUI::cGUINavigationLayout* layout) override
        {
            if (m_Inner)
                m_Inner->SetNavigationLayout(layout);
        }
        Qv::Matrix_float GetWorldMatrix() const override { return m_Matrix; }
        Qv::Point2_float GetSize() const override { return m_Size; }

    private:
        cTOVAutoNavInterfaceBase* m_Inner = nullptr;
        Qv::Matrix_float m_Matrix = Qv::Matrix_float::identity;
        Qv::Point2_float m_Size{0.0f, 0.0f};
    };

    void Reconnect();
    void OpenRetryBox(const char* key, void (cKORTableCollectionScreen::*retry)(cGUIMsgBoxProcess*));

    PlatformLib::PPtr<PlatformLib::Process> m_ConnectProcess;
    PlatformLib::PPtr<PlatformLib::Process> m_MsgBox;
    float m_CheckTimer = CheckInterval;
    int m_CheckState = CheckWait;
    cButtonSetButton* m_StoreButton = nullptr;
    bool m_HasOwnedBaseTable = false;
    Qv::SharedPointer<cCrossPromotionBase> m_Promotion;
    cGUIQVTexture m_PromotionTexture;
    cGUIAreaLayoutComponent* m_ButtonArea = nullptr;
    PlatformLib::EventHandler<void()> m_TablesHandler;
    // The argument of the activation this visit began with (the root-screen
    // events carry it).
    int m_OpenedParam = 0;
};
