#pragma once
// The multi-offer popup ("MultiOfferScreen" on the popup layer): up to four
// offers for one booster, side by side in landscape and stacked in portrait.
// Its instance carries everything that must survive a pre-emption by a more
// urgent box on the same channel, so the popup carries on where it was.
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "base/dynamicarray.h"

class cGUIAreaLayoutComponent;
class cGUIMsgBoxProcess;
class cMEKOfferComponent;
class cMEKPopupScreenButton;
namespace GUI {
class cGUILayoutLinear;
class cGUILayoutParam;
} // namespace GUI

class cMEKMultiOfferMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "MultiOfferScreen";
    static constexpr int ActivationValue = 128;
    static constexpr Qv::s8 BoxPriority = 10;

    cMEKMultiOfferMBoxInstance(const cKOROnlineConfig::sOfferList& offers, int timer, bool quiet);

    Qv::u8 m_Quiet;
    cKOROnlineConfig::sOfferList m_OfferList;
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> m_PriceLookup;
    PlatformLib::PPtr<cMEKBuyBoosterProcess> m_Purchase;
    Qv::s32 m_SelectedOffer = -1;
    Qv::s32 m_State = 0;
    float m_AnimPosition = -1.0f;
    float m_RemainingTime;
    Qv::u8 m_TimerOn;
};

// The handler of "MultiOfferScreen". Component ids: the offer tiles 0 to
// N-1 in creation order (the movie's "Root.Window.AdOffer0k",
// "BasicOffer0k" and "IncrementalOffer0k" nodes, k from 1 while the node
// exists), 64 the offer area's layout, 65 Back. At most four offers show.
//
// Close codes: 0 a purchase finished, 1 the watch-ad offer was chosen, 6
// Back, the countdown ran out or the purchase failed. A bought ladder step
// is played out before the popup closes: its tile leaves with "out", the
// others slide together, the next step slides in from
// "Root.Window.OutsideDummy", and half a second later the popup closes.
class cMEKMultiOfferPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cMEKMultiOfferPopupScreen)
public:
    enum eState : Qv::s32 {
        StateIdle = 0,
        StateBuying = 1,
        StateBuyingStep = 2,
        StateWaitingForBoxes = 3,
        StateOfferLeaving = 4,
        StateOffersMoving = 5,
        StateClosing = 6,
    };
    enum : int { IdOfferArea = 64, IdBack = 65 };
    static constexpr int MaxShownOffers = 4;
    static constexpr float ClosingDelay = 0.5f;
    static constexpr float MinimumFontSize = 12.0f;

    // What the popup asks of the store; tests replace it.
    struct sServices {
        PlatformLib::PPtr<cQPGetPriceOfSKUProcess> (*CreatePriceLookup)(const Qv::PureString& productId);
        PlatformLib::PPtr<cMEKBuyBoosterProcess> (*CreatePurchase)(const Qv::PureString& code, int purchaseType,
                                                                  float price, const Qv::String& currency,
                                                                  bool quiet);
    };
    // Null: the real ones again.
    static void SetServices(const sServices* services);

    cMEKMultiOfferPopupScreen();
    ~cMEKMultiOfferPopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void OnPreRender() override;
    void OnDefaultBack() override;

    void QuerrySKUInfoIsNeeded();
    bool ActivateOffer(const cKOROnlineConfig::sBoosterOffer& offer, int offerIndex);
    void CheckSKUInfoQuery();
    void UpdateLayout();
    void UpdateTimer(float dt);
    void StartOfferAnim();
    void UpdateOfferAnim();
    void StartLayoutAnim();
    void UpdateLayoutAnim(float dt);
    void SeekLayoutAnim(float seconds);
    void OnOfferSelected(int offerIndex);
    void CreateDefaultPurchaseProcess(int purchaseType);
    void OnBackYes(cGUIMsgBoxProcess* box);

    cMEKMultiOfferMBoxInstance* GetInstance() const { return m_Instance.Get(); }
    int GetOfferComponentCount() const { return m_Offers.getCount(); }
    cMEKOfferComponent* GetOfferComponent(int id) const
    {
        return id >= 0 && id < m_Offers.getCount() ? m_Offers[id] : nullptr;
    }
    // The component that shows the offer of that index, or null.
    cMEKOfferComponent* FindShowing(int offerIndex) const;
    int GetActiveCount() const { return m_ActiveCount; }
    int GetBoosterIndex() const { return m_BoosterIndex; }
    bool IsPriceKnown() const { return m_PriceKnown; }
    GUI::cGUILayoutLinear* GetLayout() const { return m_Layout; }
    cGUIMsgBoxProcess* GetBackConfirmation() const { return m_BackConfirmation.Get(); }
    // The counter's text as last set.
    Qv::PureUcs2 GetCounterText() const { return m_CounterText.view(); }
    const cGUIQVMovieNodeOwner& GetOutsideDummy() const { return m_OutsideDummy; }
    float GetClosingDelay() const { return m_ClosingDelay; }

private:
    void SetCounter(const Qv::PureUcs2& text);
    void CloseWith(int code);

    PlatformLib::PPtr<cMEKMultiOfferMBoxInstance> m_Instance;
    Qv::DynamicArray<cMEKOfferComponent*> m_Offers;
    cGUIAreaLayoutComponent* m_Area = nullptr;
    GUI::cGUILayoutLinear* m_Layout = nullptr;
    GUI::cGUILayoutParam* m_LayoutParam = nullptr;
    int m_BoosterIndex = -1;
    bool m_PriceKnown = false;
    Qv::u8 m_ActiveCount = 0;
    int m_ShownSeconds = -1;
    cGUIQVMovieNodeOwner m_OfferClipArea;
    cGUIQVMovieNodeOwner m_SelectedAnim;
    cGUIQVMovieNodeOwner m_OutsideDummy;
    cGUIQVMovieNodeOwner m_WindowArea;
    cGUIQVMovieNodeOwner m_Counter;
    float m_ClosingDelay = ClosingDelay;
    int m_OutClip = -1;
    // The confirmation of Back and the instance it was asked for: its yes
    // closes only that instance, and only while the layer still shows it.
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_BackConfirmation;
    PlatformLib::PPtr<cMEKMultiOfferMBoxInstance> m_BackInstance;
    Qv::EmbeddedUcs2<256> m_CounterText;
};
