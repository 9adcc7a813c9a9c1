#pragma once
// The store ("KORStoreScreen"): the three base tables, the ad removal, the
// buy-in tokens and the wizard pack, each a panel (which opens the purchase
// confirmation popup) with a Buy button inside (which starts the purchase
// at once), and Restore. Texts and prices are set at each activation (only
// from the price cache: the store never asks for prices); the ownership
// marks follow the catalogue every frame. A successful purchase leaves the
// screen by its default back action.
//
// cKORStoreItemScreen ("KORStoreItemScreen"): the active base table's panel
// alone, with the wizard pack as the second offer and an upsell line: the
// countdown until the free-table rotation changes ("REMAINING_TIME_FMT",
// days, then hours, minutes and seconds in two digits) or the hint that eggs
// unlock the table ("UPSELL_HATCH_EGGS"); focus starts on the table's Buy.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "base/ucs2.h"

class cKORStoreButton;
class cKORConfirmStoreMBoxInstance;

class cKORStoreScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cKORStoreScreen)
public:
    enum eId {
        IdBuyTable1 = 0,
        IdBuyTable2 = 1,
        IdBuyTable3 = 2,
        IdBuyRemoveAds = 3,
        IdBuyBuyInTokens = 4,
        IdBuyWizardPack = 5,
        IdTable1 = 6,
        IdTable2 = 7,
        IdTable3 = 8,
        IdRemoveAds = 9,
        IdBuyInTokens = 10,
        IdWizardPack = 11,
        IdRestore = 13,
    };
    static constexpr int ButtonCount = 12;

    cKORStoreScreen();
    ~cKORStoreScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void OnUpdate(float dt) override;
    void OnComponentEvent(int event, int id) override;

    void RefreshUI();
    void OnBuyFinished(bool success);

    // The button of the id (0 to 11), or null.
    cKORStoreButton* GetButton(int id) const;
    cKORConfirmStoreMBoxInstance* GetConfirmInstance() const { return m_Confirm.Get(); }
    // The price text the Buy button of the id (0 to 5) was given last.
    const Qv::Ucs2& GetPriceText(int id) const { return m_Prices[id >= 0 && id < 6 ? id : 0]; }

private:
    void OpenConfirm(int item);
    void ApplyOwnership();
    void SetPrice(int id, const Qv::Ucs2& text);

    Qv::Ucs2 m_Prices[6];

    cGUIQVMovieNodeOwner m_Anim;
    // The focused item's large picture ("Root.Picture", optional).
    cGUIQVMovieNodeOwner m_Picture;
    cKORStoreButton* m_Buttons[ButtonCount] = {};
    PlatformLib::PPtr<cKORConfirmStoreMBoxInstance> m_Confirm;
};

class cKORStoreItemScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cKORStoreItemScreen)
public:
    enum eId {
        IdBuyTable1 = 0,
        IdBuyTable2 = 1,
        IdBuyTable3 = 2,
        IdBuyWizardPack = 3,
        IdTable1 = 4,
        IdTable2 = 5,
        IdTable3 = 6,
        IdWizardPack = 7,
        IdRestore = 9,
    };
    static constexpr int ButtonCount = 8;

    cKORStoreItemScreen();
    ~cKORStoreItemScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void OnUpdate(float dt) override;
    void OnComponentEvent(int event, int id) override;

    void RefreshUI();
    void OnBuyFinished(bool success);

    // Timer mode: egg unlock off and the free-table rotation not switched off.
    static bool IsTimerMode();
    // The countdown text of a span in whole seconds.
    static Qv::Ucs2 FormatRemaining(long long seconds);
    // Where the countdown reads the product tables (the online
    // configuration's; tests put their own).
    using tTablesSource = cKOROnlineConfig::sKORTables (*)();
    static tTablesSource& TablesSource();

    cKORStoreButton* GetButton(int id) const;
    cKORConfirmStoreMBoxInstance* GetConfirmInstance() const { return m_Confirm.Get(); }
    enum eUpsell { UpsellTopText = 0, UpsellTimer = 1, UpsellBuyInfo = 2, UpsellBuyInfoLarge = 3 };
    // The text the upsell node was given last.
    const Qv::Ucs2& GetUpsellText(int which) const { return m_Upsell[which >= 0 && which < 4 ? which : 0]; }

    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Timer;
    cGUIQVMovieNodeOwner m_TopText;
    cGUIQVMovieNodeOwner m_BuyInfo;
    cGUIQVMovieNodeOwner m_BuyInfoLarge;
    // The focused item's large picture ("Root.Picture", optional).
    cGUIQVMovieNodeOwner m_Picture;

private:
    void OpenConfirm(int item);
    void UpdateTimer();
    void SetUpsell(int which, const Qv::Ucs2& text, bool countdown = false);

    Qv::Ucs2 m_Upsell[4];

    cKORStoreButton* m_Buttons[ButtonCount] = {};
    PlatformLib::PPtr<cKORConfirmStoreMBoxInstance> m_Confirm;
};
