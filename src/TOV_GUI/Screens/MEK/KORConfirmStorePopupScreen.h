#pragma once
// The purchase confirmation popup ("ConfirmStoreScreen" on the popup
// layer): one store item larger, with its picture, name, description and
// price, and Buy (id 0) or Cancel (id 1). The store and store item screens
// open it with a cKORConfirmStoreMBoxInstance on message-box channel 0.
//
// Items: 0 to 2 the base tables 1 to 3, 3 the ad removal, 4 the buy-in
// tokens, 5 the wizard pack. Buy starts the item's purchase and closes the
// popup with 0 at once; when the purchase later succeeds the "Screens" layer
// goes back one screen (leaving the store that opened the popup). Cancel
// closes with 1. The popup never marks an item as owned.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"

class cMEKPopupScreenButton;

class cKORConfirmStoreMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "ConfirmStoreScreen";
    static constexpr int ActivationValue = 128;

    explicit cKORConfirmStoreMBoxInstance(int item);

    int m_Item;
};

class cKORConfirmStorePopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cKORConfirmStorePopupScreen)
public:
    enum eItem { ItemTable1 = 0, ItemTable2 = 1, ItemTable3 = 2, ItemRemoveAds = 3, ItemBuyInTokens = 4,
                 ItemWizardPack = 5 };
    enum eId { IdBuy = 0, IdCancel = 1 };

    // The product an item sells (empty when unknown).
    static Qv::String ProductOf(int item);

    cKORConfirmStorePopupScreen() = default;
    ~cKORConfirmStorePopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnUpdate(float) override {}
    void OnComponentEvent(int event, int id) override;
    // The back key cancels, as Cancel does.
    void OnDefaultBack() override { OnComponentEvent(0, IdCancel); }

    void HandleBuy();
    void OnBuyFinished(bool success);

    int GetItem() const { return m_Item; }
    cMEKPopupScreenButton* GetBuyButton() const { return m_BuyButton; }
    // The texts the opening gave the header, the description and Buy.
    const Qv::Ucs2& GetHeaderText() const { return m_HeaderText; }
    const Qv::Ucs2& GetDescText() const { return m_DescText; }
    const Qv::Ucs2& GetBuyCaption() const { return m_BuyCaption; }

    cGUIQVMovieNodeOwner m_Desc;
    cGUIQVMovieNodeOwner m_Table;
    cGUIQVMovieNodeOwner m_TableHeader;
    cGUIQVMovieNodeOwner m_TableIcon;
    cGUIQVMovieNodeOwner m_TableCollected;
    cGUIQVMovieNodeOwner m_WizardPack;
    cGUIQVMovieNodeOwner m_WizardPackHeader;
    cGUIQVMovieNodeOwner m_WizardPackBestDeal;
    cGUIQVMovieNodeOwner m_WizardPackCollected;
    cGUIQVMovieNodeOwner m_BuyInToken;
    cGUIQVMovieNodeOwner m_BuyInTokenHeader;

private:
    cMEKPopupScreenButton* m_BuyButton = nullptr;
    int m_Item = -1;
    Qv::Ucs2 m_HeaderText;
    Qv::Ucs2 m_DescText;
    Qv::Ucs2 m_BuyCaption;
    PlatformLib::PPtr<cGUIMsgBoxInstance> m_Instance;
};
