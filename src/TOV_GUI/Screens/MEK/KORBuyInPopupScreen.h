#pragma once
// cKORBuyInPopupScreen: the continue offer "BuyInPopupScreen" on the popup
// layer, shown for a cKORBuyInMBoxInstance when the last ball is lost. The
// player spends a buy-in token (buying some first when none is left),
// watches a rewarded advertisement, or declines with Back; the popup writes
// the answer into the instance and closes:
//   0 (accepted) a token is to be spent, 2 (accepted) the advertisement was
//   watched, 6 Back or an advertisement that failed.
//
// The offer's layout comes in variants: the server's message-key postfix
// "_V2", "_V3" or "_V4" (any case) picks its buttons, else the English ones
// for the language "eng", else the plain ones; each has a form with the
// token button and a centred form of the advertisement alone, used while the
// token offer is withheld (no token owned and the server's
// "BuyInScreenBuyButtonDisabled").
//
// The advertisement has a cool-down: pressing it stamps the profile with the
// server time after which the next one may be watched; until then the
// button is disabled and counts down minutes and seconds (whole hours are
// not shown).
//
// Movie nodes: the sixteen buttons of the button table below,
// "Root.Window.Msg", "Root.Window.TokenNumber", "Root.Window.Or",
// "Root.Window.Anim" (the popup's in and out clips) and the window's anchors
// "dummy_resolution_top" and "dummy_resolution_bottom".
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/KORBuyInMBoxInstance.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cGUIMsgBoxProcess;
class cMEKPopupScreenButton;

class cKORBuyInPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cKORBuyInPopupScreen)
public:
    enum : int {
        ButtonToken = 0,      // 0-4: plain, English, variants 2 to 4
        ButtonAd = 5,         // 5-9: the same for the advertisement
        ButtonAdCentered = 10, // 10-14: the advertisement alone
        ButtonBack = 15,
        ButtonCount = 16,
    };
    // The variants' offsets from the first button of a kind.
    enum : int { VariantPlain = 0, VariantEnglish = 1, VariantV2 = 2, VariantV3 = 3, VariantV4 = 4 };
    // The advertisement placement of the continue.
    static constexpr int AdPlacement = 1;
    static constexpr float MinimumFontSize = 12.0f;

    // What the popup asks of the rest of the program; tests replace it.
    struct sServices {
        int (*TokenCount)();
        bool (*IsInternet)();
        bool (*IsSignedIn)();
        // The game-server clock has synchronised with the server.
        bool (*IsClockSynchronised)();
        // The server's UTC time now, as an engine time.
        Qv::u64 (*ServerNow)();
        // Starts the purchase of buy-in tokens, which shows its own wait box.
        PlatformLib::PPtr<PlatformLib::Process> (*StartTokenPurchase)();
    };
    static const sServices& RealServices();
    // Null: the real ones again.
    static void SetServices(const sServices* services);

    cKORBuyInPopupScreen();
    ~cKORBuyInPopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void Activate(int flags) override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    // The back key declines, as Back does.
    void OnDefaultBack() override;
    void SetupNodes() override;
    void OnResolutionChanged() override;

    // No token owned and the server withholds the offer.
    bool IsDisableBuyButton() const;
    void OnBoostersChanged();
    void OnBuyIn();
    void OnAdFinished(bool error);
    // The error boxes' button: nothing to do.
    void OnSignInError(cGUIMsgBoxProcess* box);

    // The variant (VariantPlain ... VariantV4) of a postfix and language.
    static int ChooseVariant(const Qv::PureString& postfix, const Qv::PureString& languageCode);
    // The advertisement's caption key for a postfix (compared exactly).
    static Qv::PureString AdCaptionKey(const Qv::PureString& postfix);
    // Minutes and seconds of a cool-down: whole days and hours are dropped.
    static void CooldownParts(Qv::u64 remainingSeconds, int& minutes, int& seconds);

    cMEKPopupScreenButton* GetButton(int id) const { return id >= 0 && id < ButtonCount ? m_Buttons[id] : nullptr; }
    cMEKPopupScreenButton* GetAdButton() const { return m_AdButton; }
    cMEKPopupScreenButton* GetTokenButton() const { return m_TokenButton; }
    cKORBuyInMBoxInstance* GetInstance() const { return m_Instance.Get(); }
    PlatformLib::Process* GetTokenPurchase() const { return m_TokenPurchase.Get(); }
    cGUIMsgBoxProcess* GetMessageBox() const { return m_MessageBox.Get(); }
    bool IsAdAvailable() const { return m_AdAvailable; }
    bool IsCooldownShown() const { return m_CooldownShown; }
    const cGUIQVMovieNodeOwner& GetMsgNode() const { return m_Msg; }
    const cGUIQVMovieNodeOwner& GetTokenNumberNode() const { return m_TokenNumber; }
    const cGUIQVMovieNodeOwner& GetOrNode() const { return m_Or; }
    // The caption key last given to the advertisement button (tests and
    // diagnostics) and the numbers it was filled with.
    const Qv::String& GetAdCaptionKey() const { return m_AdCaptionKey; }
    const Qv::String& GetTokenTextKey() const { return m_TokenTextKey; }
    // The texts last shown (the caption of the chosen buttons, "Or" and
    // "TokenNumber").
    const Qv::Ucs2& GetAdCaption() const { return m_AdCaption; }
    const Qv::Ucs2& GetTokenCaption() const { return m_TokenCaption; }
    const Qv::Ucs2& GetOrText() const { return m_OrText; }
    const Qv::Ucs2& GetTokenNumberText() const { return m_TokenNumberText; }

private:
    void ShowButton(cMEKPopupScreenButton* button, bool shown);
    void SetText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);
    void SetAdCaption(const Qv::PureString& key, const Qv::PureUcs2& text);
    void AskAdAvailability();
    void UpdateAdButton();
    void CheckTokenPurchase();
    void OpenMessage(const char* key);

    PlatformLib::PPtr<cKORBuyInMBoxInstance> m_Instance;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_MessageBox;
    cMEKPopupScreenButton* m_AdButton = nullptr;
    cMEKPopupScreenButton* m_TokenButton = nullptr;
    PlatformLib::PPtr<PlatformLib::Process> m_TokenPurchase;
    bool m_AdAvailable = false;
    bool m_CooldownShown = true;
    cMEKPopupScreenButton* m_Buttons[ButtonCount] = {};
    cMEKPopupScreenButton* m_BackButton = nullptr;
    cGUIQVMovieNodeOwner m_Msg;
    cGUIQVMovieNodeOwner m_TokenNumber;
    cGUIQVMovieNodeOwner m_Or;
    Qv::String m_AdCaptionKey;
    Qv::String m_TokenTextKey;
    Qv::Ucs2 m_AdCaption;
    Qv::Ucs2 m_TokenCaption;
    Qv::Ucs2 m_OrText;
    Qv::Ucs2 m_TokenNumberText;
    PlatformLib::EventHandler<void()> m_BoostersHandler;
    PlatformLib::EventHandler<void(bool)> m_AdFinishedHandler;
};
