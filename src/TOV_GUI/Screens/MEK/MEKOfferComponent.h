#pragma once
// The tiles of the multi-offer popup: each is a button bound to one offer
// node of the popup's movie and shows one offer of a booster's offer list. A
// tap reports the tile's component id (event 0); the popup looks up the
// tile's offer index. A tile can slide from where it stands to a new place
// of the popup's layout (0.25 s), and is clipped to the popup's offer area.
//
//   cMEKOfferComponent                     the base: slide, clipping, saturation
//   cMEKAdOfferComponent                   kind 1: watch an advertisement once
//                                          its waiting time has passed
//   cMEKPurchaseOfferComponent             kind 0: the booster's default pack
//   cMEKIncrementalPurchaseOfferComponent  kind 2: one step of the ladder of
//                                          larger packs; only the first is
//                                          for sale
//
// Sub-nodes below the tile's node: "Area" (touch area), "Anim" (its clips),
// and per kind "Title", "Num", "NumBG", "BG", "Icon", "PriceText",
// "TimerText". Material 0 of "BG" carries "color"; material 0 of "BG",
// "Icon" and "NumBG" carries "textureSaturation". Every text is formatted
// into a fixed buffer: a tile's frame never allocates.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/PlatformLib/DateTime.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "base/embeddedstring.h"
#include "base/matrix.h"
#include "base/ucs2.h"

class cQPGetPriceOfSKUProcess;

class cMEKOfferComponent : public cGUIButtonComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cMEKOfferComponent)
public:
    using tOffer = cKOROnlineConfig::sBoosterOffer;

    // Above the button flags: the tile takes taps (the watch-ad tile while
    // waiting and the later ladder steps do not).
    enum : Qv::u32 { FlagOfferEnabled = 1u << 12 };
    // Layout progress per second of a slide: a slide lasts 0.25 s.
    static constexpr float SlideSpeed = 4.0f;
    static constexpr float MinimumFontSize = 12.0f;
    static constexpr int KeyCapacity = 32;
    static constexpr int NumCapacity = 32;
    static constexpr int TitleCapacity = 256;
    static constexpr int PriceCapacity = 64;

    cMEKOfferComponent();
    cMEKOfferComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       const Qv::PureString& path, int id);
    ~cMEKOfferComponent() override;

    void PostInitialize() override { SetupNodes(); }
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetLayoutPosition(Qv::Fp::Space* space, const Qv::Matrix_float& matrix) override;
    // Only an enabled tile answers the accept button, and only an enabled
    // one takes the focus of the direction keys.
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool IsNavigationActive() const override { return IsOfferEnabled() && HasFlags(FlagActive | FlagNavigable); }
    // The focus lifts the tile ("select") and sets it down again ("default").
    void OnFocused() override;
    void OnFocusLost() override;

    virtual bool CanHandle(int kind) const = 0;
    virtual void Setup(int boosterIndex, const tOffer& offer, int offerIndex) = 0;
    virtual void SetSKUInfo(const cQPGetPriceOfSKUProcess& lookup) = 0;
    virtual void UpdateClipArea(const cGUIQVMovieNodeOwner& clip);

    // The pose at the layout progress between the start and target poses.
    void UpdateLayoutAnim();
    // Places the tile at a world matrix (inside its layout space); a slide
    // under way starts from there.
    void MoveTo(const Qv::Matrix_float& world);
    // Material 0's "textureSaturation" of the node, marked changed.
    static void SetSaturation(const cGUIQVMovieNodeOwner& node, float value);

    // The title key of a booster: the booster's code in capitals, then the
    // suffix ("_FREE_NAME", "_NORMAL_NAME"); cut at KeyCapacity.
    static void BoosterKey(int boosterIndex, const char* suffix, Qv::EmbeddedString<KeyCapacity>& key);
    // A price text for the tiles: at most PriceCapacity units, cut before a
    // character that would not fit whole.
    static void CutPrice(const Qv::PureUcs2& text, Qv::EmbeddedUcs2<PriceCapacity>& out);

    bool IsOfferEnabled() const { return (m_Flags & FlagOfferEnabled) != 0; }
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_Area); }
    tTOVAutoNavInterface<cMEKOfferComponent> m_AutoNav{this};
    const cGUIQVMovieNodeOwner& GetAnimNode() const { return m_AnimNode; }
    const Qv::EmbeddedString<KeyCapacity>& GetTitleKey() const { return m_TitleKey; }
    Qv::PureUcs2 GetTitleText() const { return m_TitleText.view(); }
    Qv::PureUcs2 GetNumText() const { return m_NumText.view(); }

    Qv::s32 m_OfferIndex = -1;
    Qv::u8 m_Activated = 0;
    Qv::u8 m_LayoutAnimating = 0;
    Qv::Matrix_float m_StartPose{};
    Qv::Matrix_float m_TargetPose{};
    float m_LayoutProgress = 0.0f;
    cGUIQVMovieNodeOwner m_AnimNode;

protected:
    // The text fitted into a bound text node.
    static void ShowText(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);
    void ShowTitle(const Qv::PureString& key, bool withCode, int boosterIndex);
    void ShowNum(int count);
    // "BG"'s "color": read into the three floats, or written from them.
    static void ReadColor(const cGUIQVMovieNodeOwner& node, float* rgb);
    static void WriteColor(const cGUIQVMovieNodeOwner& node, const float* rgb);
    // Enabled or greyed: the flag, the touch input, "BG"'s colour and the
    // saturation of "BG", "Icon" and "NumBG".
    void ShowEnabled(bool enabled, const cGUIQVMovieNodeOwner& bg, const cGUIQVMovieNodeOwner& icon,
                     const cGUIQVMovieNodeOwner& numBG, const float* color);
    bool IsMovieShown() const;
    // The visibility of the tile's text nodes.
    void ShowTexts(bool shown);
    // Hands the tile's clips over from one to the other at the mirrored point.
    void SwitchClip(const char* from, const char* to);

    Qv::EmbeddedString<KeyCapacity> m_TitleKey;
    Qv::EmbeddedUcs2<TitleCapacity> m_TitleText;
    Qv::EmbeddedUcs2<NumCapacity> m_NumText;
    bool m_TextsShown = true;
};

class cMEKAdOfferComponent : public cMEKOfferComponent {
    RTI_DECLARE_CLASS(cMEKAdOfferComponent)
public:
    static constexpr int TimerCapacity = 256;
    static constexpr int MaxHours = 99;

    // The clock the waiting time is measured on; tests replace it.
    struct sClock {
        bool (*IsSynchronised)();
        // The server's UTC time now.
        PlatformLib::DateTime (*UTCNow)();
    };
    // Null: the game-server clock again.
    static void SetClock(const sClock* clock);

    cMEKAdOfferComponent() = default;
    cMEKAdOfferComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                         const Qv::PureString& path, int id);
    ~cMEKAdOfferComponent() override;

    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    bool CanHandle(int kind) const override { return kind == tOffer::KindWatchAd; }
    void Setup(int boosterIndex, const tOffer& offer, int offerIndex) override;
    void SetSKUInfo(const cQPGetPriceOfSKUProcess&) override {}

    void UpdateTimer(bool force);
    // -1: unknown; a positive count: hours (at most 99), minutes, seconds.
    void UpdateTimerText(Qv::s64 seconds);

    Qv::PureUcs2 GetTimerText() const { return m_TimerText.view(); }

    Qv::s64 m_RemainingSeconds = 0;
    Qv::BigTime m_AvailableFrom;
    Qv::u8 m_RewardCount = 0;
    float m_Color[3] = {1.0f, 1.0f, 1.0f};

private:
    cGUIQVMovieNodeOwner m_Title;
    cGUIQVMovieNodeOwner m_Timer;
    cGUIQVMovieNodeOwner m_BG;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_NumBG;
    cGUIQVMovieNodeOwner m_Num;
    Qv::EmbeddedUcs2<TimerCapacity> m_TimerText;
    // The seconds "TimerText" shows (-1 unknown), or none yet.
    static constexpr Qv::s64 NoSecondsShown = -2;
    Qv::s64 m_ShownSeconds = NoSecondsShown;
};

class cMEKPurchaseOfferComponent : public cMEKOfferComponent {
    RTI_DECLARE_CLASS(cMEKPurchaseOfferComponent)
public:
    cMEKPurchaseOfferComponent() = default;
    cMEKPurchaseOfferComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                               const Qv::PureString& path, int id);
    ~cMEKPurchaseOfferComponent() override;

    void SetupNodes() override;
    void Activate() override;
    void Deactivated() override;
    bool CanHandle(int kind) const override { return kind == tOffer::KindBuyDefaultPack; }
    void Setup(int boosterIndex, const tOffer& offer, int offerIndex) override;
    void SetSKUInfo(const cQPGetPriceOfSKUProcess& lookup) override;

    Qv::PureUcs2 GetPriceText() const { return m_PriceText.view(); }
    // What "PriceText" shows: the price, or the text of "BUY".
    Qv::PureUcs2 GetShownPrice() const { return m_ShownPrice.view(); }

private:
    cGUIQVMovieNodeOwner m_Title;
    cGUIQVMovieNodeOwner m_Num;
    cGUIQVMovieNodeOwner m_Price;
    cGUIQVMovieNodeOwner m_Icon;
    Qv::EmbeddedUcs2<PriceCapacity> m_PriceText;
    Qv::EmbeddedUcs2<PriceCapacity> m_ShownPrice;
};

class cMEKIncrementalPurchaseOfferComponent : public cMEKOfferComponent {
    RTI_DECLARE_CLASS(cMEKIncrementalPurchaseOfferComponent)
public:
    cMEKIncrementalPurchaseOfferComponent() = default;
    cMEKIncrementalPurchaseOfferComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                          const Qv::PureString& path, int id);
    ~cMEKIncrementalPurchaseOfferComponent() override;

    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override { cMEKOfferComponent::Update(dt); }
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    bool CanHandle(int kind) const override { return kind == tOffer::KindBuyLargerPack; }
    void Setup(int boosterIndex, const tOffer& offer, int offerIndex) override;
    void SetSKUInfo(const cQPGetPriceOfSKUProcess& lookup) override;

    Qv::PureUcs2 GetPriceText() const { return m_PriceText.view(); }
    Qv::PureUcs2 GetShownPrice() const { return m_ShownPrice.view(); }

    float m_Color[3] = {1.0f, 1.0f, 1.0f};

private:
    cGUIQVMovieNodeOwner m_Title;
    cGUIQVMovieNodeOwner m_BG;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_NumBG;
    cGUIQVMovieNodeOwner m_Num;
    cGUIQVMovieNodeOwner m_Price;
    Qv::EmbeddedUcs2<PriceCapacity> m_PriceText;
    Qv::EmbeddedUcs2<PriceCapacity> m_ShownPrice;
};
