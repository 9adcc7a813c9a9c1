#pragma once
// The booster purchase popup ("PurchaseBoosterScreen" on the popup layer):
// one booster's default pack for its store price. The popup starts the
// purchase itself; a quiet instance closes at once and lets it run on.
//
// Movie nodes: the buttons "Root.Window.Purchase" (id 0, its caption the
// price) and "Root.Window.Back" (id 1), "Root.Window.Title" (the pack's
// description), "Root.Window.Purchase.Title" (its name),
// "Root.Window.Purchase.Num" (the pack size) and "Root.Window.Purchase.Icon"
// (the booster's picture).
//
// Close codes: 0 the purchase succeeded (or, quiet, started), 6 it was
// cancelled, Back (with "BackEnabled"), or the booster has no code. A failed
// purchase keeps the popup open; the purchase reports its error itself.
//
// This header also holds what the product's booster popups share (the use
// confirmation, the token award and gift): the booster texts, the booster's
// picture and the services they ask of the program.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "base/embeddedstring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cGUIMsgBoxProcess;
class cQPGetPriceOfSKUProcess;

class cMEKBuyBoosterMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "PurchaseBoosterScreen";
    static constexpr int ActivationValue = 128;
    static constexpr Qv::s8 BoxPriority = 10;

    cMEKBuyBoosterMBoxInstance(int boosterIndex, bool quiet);

    void SetBuyBoosterProcess(const PlatformLib::PPtr<cMEKBuyBoosterProcess>& process) { m_Purchase = process; }
    cMEKBuyBoosterProcess* GetBuyBoosterProcess() const { return m_Purchase.Get(); }

    Qv::u8 m_Quiet;
    Qv::s32 m_BoosterIndex;
    PlatformLib::PPtr<cMEKBuyBoosterProcess> m_Purchase;
};

namespace MEKBoosterPopups {

// Text nodes start at their own size and shrink down to this one.
constexpr float MinimumFontSize = 12.0f;
// The buy-in token: booster 0 with the code "buyin".
constexpr int TokenIndex = 0;
constexpr const char* TokenCode = "buyin";

// What the booster popups ask of the rest of the program; tests replace it.
struct sServices {
    // The booster's code ("" for an index without one).
    Qv::String (*BoosterCode)(int index);
    // The booster's default store pack.
    sMEKBoosterSKU (*DefaultPack)(int index);
    // What one booster of the code does (the online configuration's value).
    int (*BoosterEffect)(const Qv::PureString& code);
    // Starts the purchase of the booster's default pack; quiet: no wait box.
    PlatformLib::PPtr<cMEKBuyBoosterProcess> (*StartPurchase)(const Qv::PureString& code, float price,
                                                               const Qv::String& currency, bool quiet);
};
const sServices& Services();
// Null: the real ones again.
void SetServices(const sServices* services);

// The code with the ASCII letters a to z made upper case; longer codes are
// cut at the buffer.
Qv::EmbeddedString<64> UpperCode(const Qv::PureString& code);
// "%n_%n_NAME" / "%n_%n_DESC" and the like: the key made of a format and
// two parts.
Qv::EmbeddedString<96> Key(const char* format, const Qv::PureString& first, const Qv::PureString& second);
// The pack kind's name: 1 "VIP", 2 "SPECIAL", anything else "NORMAL".
Qv::PureString KindName(int kind);
// The preloaded picture's name "<GUI graphics path>gui_booster_icon_<code>.qvt".
Qv::String IconName(const Qv::PureString& code);
// The node's text, fitted from the node's own size down to the minimum
// (nothing for a missing node).
void SetFitted(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);
// The plane shows the booster's preloaded picture (none when it was not
// preloaded, with one log line).
void ShowIcon(cGUIQVMovieNodeOwner& node, const Qv::PureString& code);
// Binds each (owner, path) pair the movie has and invalidates the others.
struct sNodeBinding {
    cGUIQVMovieNodeOwner* owner;
    const char* path;
};
void BindNodes(const Qv::SharedPointer<cGUIQVMovie>& movie, const sNodeBinding* nodes, int count);
// The instance the popup layer that shows the handler holds (null when the
// handler is in no popup layer).
cGUIMsgBoxInstance* ShownInstance(GUI::cGUIScreenCollection* collection);

} // namespace MEKBoosterPopups

class cMEKBuyBoosterPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cMEKBuyBoosterPopupScreen)
public:
    enum : int { IdPurchase = 0, IdBack = 1 };
    enum : int { KindNormal = 0, KindVIP = 1, KindSpecial = 2 };
    // The message box of the buy-in token's Back: text key, tag, priority.
    static constexpr const char* CancelQuestionKey = "BUYINTOKEN_PURCHASE_CANCEL";

    cMEKBuyBoosterPopupScreen();
    ~cMEKBuyBoosterPopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    void OnDefaultBack() override;

    void StartPurchase();
    // "GUI_YES" of the buy-in token's cancel question.
    void OnBackYes(cGUIMsgBoxProcess* box);

    int GetBoosterIndex() const { return m_BoosterIndex; }
    int GetKind() const { return m_Kind; }
    int GetPriceResultsShown() const { return m_PriceResultsShown; }
    cQPGetPriceOfSKUProcess* GetPriceLookup() const { return m_PriceLookup.Get(); }
    cMEKBuyBoosterMBoxInstance* GetInstance() const { return m_Instance.Get(); }
    cGUIMsgBoxProcess* GetCancelQuestion() const { return m_CancelQuestion.Get(); }
    cMEKPopupScreenButton* GetPurchaseButton() const { return m_PurchaseButton; }
    const Qv::String& GetProductId() const { return m_ProductId; }
    float GetPrice() const { return m_Price; }
    const Qv::String& GetCurrency() const { return m_Currency; }
    // What the opening showed (tests and diagnostics).
    const Qv::String& GetNameKey() const { return m_NameKey; }
    const Qv::String& GetDescKey() const { return m_DescKey; }
    const Qv::String& GetIconName() const { return m_IconName; }
    const Qv::Ucs2& GetNameText() const { return m_NameText; }
    const Qv::Ucs2& GetDescText() const { return m_DescText; }
    const Qv::Ucs2& GetNumText() const { return m_NumText; }
    const Qv::Ucs2& GetPurchaseCaption() const { return m_PurchaseCaption; }

    cGUIQVMovieNodeOwner m_Title;
    cGUIQVMovieNodeOwner m_PurchaseTitle;
    cGUIQVMovieNodeOwner m_PurchaseNum;
    cGUIQVMovieNodeOwner m_PurchaseIcon;

private:
    void SetPurchaseCaption(const Qv::PureUcs2& text);
    // Lets the instance go and closes the popup.
    void Release(int result);

    cMEKPopupScreenButton* m_PurchaseButton = nullptr;
    cMEKPopupScreenButton* m_BackButton = nullptr;
    int m_BoosterIndex = -1;
    int m_Kind = KindNormal;
    int m_PriceResultsShown = 0;
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> m_PriceLookup;
    Qv::String m_ProductId;
    float m_Price = 0.0f;
    Qv::String m_Currency;
    PlatformLib::PPtr<cMEKBuyBoosterMBoxInstance> m_Instance;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_CancelQuestion;
    Qv::String m_NameKey;
    Qv::String m_DescKey;
    Qv::String m_IconName;
    Qv::Ucs2 m_NameText;
    Qv::Ucs2 m_DescText;
    Qv::Ucs2 m_NumText;
    Qv::Ucs2 m_PurchaseCaption;
};

// A popup button that shows the price of a booster's default pack: started
// loading (StartLoading) with a booster index (SetBoosterIndex), it asks
// the store for the price at its activation and shows it once the answer
// came. A GUI configuration can name the class; the code that owns the
// screen sets its booster. The price text holds at most 32 characters
// (a longer one is cut at a whole character).
class cMEKBuyBoosterPopupButton : public cMEKPopupScreenButton {
    RTI_DECLARE_CLASS(cMEKBuyBoosterPopupButton)
public:
    static constexpr int PriceCapacity = 32;

    cMEKBuyBoosterPopupButton();
    cMEKBuyBoosterPopupButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                              const Qv::PureString& path, int id, bool activateWithGroup);
    ~cMEKBuyBoosterPopupButton() override;

    void Activate() override;
    void Update(float dt) override;
    void Deactivated() override;

    void SetBoosterIndex(int index) { m_BoosterIndex = index; }
    // The next activation asks for the price.
    void StartLoading() { m_Loading = true; }
    void CreateGetPriceProcess();
    void SetCaptionText(const Qv::PureUcs2& text);

    int GetBoosterIndex() const { return m_BoosterIndex; }
    bool IsLoading() const { return m_Loading; }
    cQPGetPriceOfSKUProcess* GetPriceLookup() const { return m_PriceLookup.Get(); }
    const Qv::PureUcs2 GetPriceText() const { return m_PriceText.view(); }
    float GetPrice() const { return m_Price; }
    const Qv::String& GetCurrency() const { return m_Currency; }

private:
    int m_BoosterIndex = -1;
    int m_PackSize = 0;
    bool m_Loading = false;
    PlatformLib::PPtr<cQPGetPriceOfSKUProcess> m_PriceLookup;
    Qv::EmbeddedUcs2<PriceCapacity> m_PriceText;
    float m_Price = 0.0f;
    Qv::String m_Currency;
};
