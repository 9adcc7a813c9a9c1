#pragma once
// The popups of notifications that carry a picture, each shown for its
// message-box instance (OfferMsgBoxInstances.h) and closed with 0; a touch
// that ends outside "Root.Panel.Area" closes each of them.
//
// - cPushNotifUpsellScreen ("PushNotifUpsellScreen"): a table offer with Buy
//   (id 0), the trailer button (id 1, showing the trailer picture) and the
//   second trailer button (id 2, when the movie has it). In trailer mode Buy
//   is hidden and only the second trailer button is live: it closes the
//   popup and plays the trailer; otherwise a trailer plays over the open
//   popup. Buy closes and starts the table purchase for a table the
//   catalogue holds, that cannot be started and is no base table. Showing
//   the offer of the remote data's start tip counts that showing in the
//   player profile.
// - cPushNotifSpecialOfferScreen ("PushNotifSpecialOfferScreen"): the
//   wizard pack with its header, text and sale badge; Buy starts the
//   purchase and the popup closes when the purchase ends.
// - cTexturedInformScreen ("TexturedInformScreen"): a picture with a text;
//   no buttons.
//
// A notification picture that is missing leaves the plane's default picture.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"

class cPushNotifUpsellMsgBoxInstance;
class cPushNotifSpecialOfferMsgBoxInstance;
class cTexturedInformMsgBoxInstance;

class cPushNotifUpsellScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cPushNotifUpsellScreen)
public:
    enum : int { BuyButton = 0, TrailerButton = 1, SecondTrailerButton = 2 };

    cPushNotifUpsellScreen();
    ~cPushNotifUpsellScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    bool OnDeactivate(float dt) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnComponentEvent(int event, int id) override;

    cGUIQVMovieNodeOwner m_Panel;
    cGUIQVMovieNodeOwner m_Area;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_TrailerIcon;
    PlatformLib::PPtr<cPushNotifUpsellMsgBoxInstance> m_Instance;
};

class cPushNotifSpecialOfferScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cPushNotifSpecialOfferScreen)
public:
    enum : int { BuyButton = 0 };
    static constexpr const char* HalfPriceBadge = "upsell_image_percent.qvt";
    static constexpr const char* ThirdOffBadge = "upsell_image_percent_33.qvt";

    cPushNotifSpecialOfferScreen();
    ~cPushNotifSpecialOfferScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    bool OnDeactivate(float dt) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnComponentEvent(int event, int id) override;
    // The wizard-pack purchase ended: the popup closes with 0.
    void OnBuyFinished(bool success);

    cGUIQVMovieNodeOwner m_Panel;
    cGUIQVMovieNodeOwner m_Area;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_SaleBadge;
    cGUIQVMovieNodeOwner m_Header;
    cGUIQVMovieNodeOwner m_Text;
    PlatformLib::PPtr<cPushNotifSpecialOfferMsgBoxInstance> m_Instance;
};

class cTexturedInformScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cTexturedInformScreen)
public:
    cTexturedInformScreen();
    ~cTexturedInformScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    bool OnDeactivate(float dt) override;
    void Deactivate(int flags) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;

    cGUIQVMovieNodeOwner m_Panel;
    cGUIQVMovieNodeOwner m_Area;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_Text;
    cGUIQVMovieNodeOwner m_DarkenPlaneAnim;
    PlatformLib::PPtr<cTexturedInformMsgBoxInstance> m_Instance;
};
