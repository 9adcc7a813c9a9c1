#pragma once
// cBundleLayer ("Bundles"): the offer of table bundles. A strip of bundle
// icons to scroll; for the bundle under the strip's centre its description,
// its tables, the original price struck through, the bundle price, the
// saving, and a buy button; a back button.
//
// The layer is a basic movie layer (landscape and portrait movies, a
// component group, a touch handler, a scene and a render camera) whose
// phases are timed by the movie's "Root.Anim" (clip 0 in, clip 1 out); the
// work is its embedded cBundleLayerHandler's, which the layer's handler
// slot reaches through cBundleLayerPhases.
//
// Layer states: 0 inactive, 1 waiting for the handler's consent, 2 opening,
// 3 active (input handled), 4 closing, 5 closing for an orientation change,
// 6 closed for an orientation change.
//
// While the layer is open "Screens", "InfoPane" and "GroupInfoPane" are
// closed and the GUI skin takes a red tint; closing brings back the screen
// that was current and the active table's skin colours.
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/Event.h"
#include "cross_promotion_gates.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/Layers/BundlePriceEvents.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "TOV_GUI/TOVRenderCamera.h"
#include "scene/scene.h"

class cBundleLayer;
class cBundleSwitchComponent;
class cBundleIconComponent;
class cBundleDefinition;
class cGUIListBox;
class cMenuButtonComponent;

class cBundleLayerHandler {
public:
    enum eState { StateClosed = 0, StateIdle = 1, StateWaitingForPrices = 2, StateCounting = 3 };
    enum eComponent { BuyButtonId = 0, BackButtonId = 1, StripId = 2, TableListId = 3, FirstIconId = 64 };
    // The skin tint while the offer is open (0xRRGGBB).
    static constexpr int SkinTint = 200 << 16;
    static constexpr int ReturnScreenCapacity = 64;

    struct sActiveBundleEntry {
        bool m_Shown = false;
        Qv::SharedPointer<cBundleDefinition> m_Bundle;
    };

    // How the offer closes an info pane ("InfoPane", "GroupInfoPane"): by
    // default the info-pane layer's deactivation; tests put in their own.
    // Without one the panes are left as they are and not waited for.
    using tLayerCloser = void (*)(GUI::cGUILayer& layer);
    static tLayerCloser s_CloseInfoPane;

    explicit cBundleLayerHandler(cBundleLayer* layer);
    virtual ~cBundleLayerHandler();
    cBundleLayerHandler(const cBundleLayerHandler&) = delete;
    cBundleLayerHandler& operator=(const cBundleLayerHandler&) = delete;

    void CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie);
    void AddTouchableComponents(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch);
    void SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie);
    void Activate(const Qv::PureString& source);
    bool OnPreActivate(float dt);
    void StartActivation();
    void Update(float dt);
    void Deactivate();
    void Deactivated();
    void Destroy();
    bool OnButtonEvent(GUI::sButtonEventData& event);
    void OnComponentEvent(int event, int id);
    void FindActiveBundles();
    void OnSelectedBundleChanged(const Qv::SharedPointer<cBundleDefinition>& bundle);
    void CheckBundleInfo();
    void ClearTexts();
    void SetLoadingTexts();
    void UpdateBuyButton();
    void CreateEvents(cBundleIconComponent* icon);
    void ClearEvents();
    void OnSKUInfoUpdated(const Qv::PureString& sku, unsigned short flags);
    void OnTableOwnershipChanged(int contextId);
    void OnBundleOwnershipChanged(cObjectPtr event);

    // The price events' view of the handler: the three price texts
    // (cBundleGUIEvent::ePriceText) and the pattern their amounts go into.
    // A shown price is remembered until the texts are cleared or read
    // "LOADING".
    void ShowPrice(int text, Qv::s64 value);
    bool GetShownPrice(int text, Qv::s64& value) const;
    Qv::PureUcs2 GetPricePattern() const { return m_PricePattern.view(); }
    cBundleTablesData* GetTablesData() const { return m_TablesData.get(); }

    int GetState() const { return m_State; }
    int GetActiveBundleCount() const { return m_ActiveBundles.getCount(); }
    const sActiveBundleEntry& GetActiveBundle(int index) const { return m_ActiveBundles[index]; }
    const Qv::SharedPointer<cBundleDefinition>& GetSelectedBundle() const { return m_SelectedBundle; }
    cBundleSwitchComponent* GetStrip() const { return m_Strip; }
    cMenuButtonComponent* GetBuyButton() const { return m_BuyButton; }
    const cBundleGUIEvent& GetBundlePriceEvent() const { return m_BundlePriceEvent; }
    const Qv::DynamicArray<cBundleGUITableDiscountEvent>& GetTableDiscountEvents() const { return m_TableEvents; }
    const cResultEventHandler& GetPriceEvents() const { return m_PriceEvents; }
    bool AreAllTablesOwned() const { return m_AllTablesOwned; }
    Qv::PureString GetReturnScreen() const { return m_ReturnScreen.view(); }
    Qv::PureString GetRequestedBundle() const { return m_RequestedBundle; }
    void SetRequestedBundle(const Qv::PureString& id) { m_RequestedBundle = Qv::String(id); }
    int GetPreselectedIndex() const { return m_PreselectedIndex; }

    cBundleLayer* m_Layer = nullptr;

private:
    bool IsLayerActive() const;
    void CloseLayer();
    static void SetNodeText(cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text);
    static Qv::PureUcs2 EmptyText();
    cGUIQVMovieNodeOwner* PriceNode(int text);

    Qv::EmbeddedString<ReturnScreenCapacity> m_ReturnScreen;
    Qv::SharedPointer<GUI::cGUILayer> m_ScreensLayer;
    Qv::SharedPointer<GUI::cGUILayer> m_InfoPaneLayer;
    Qv::SharedPointer<GUI::cGUILayer> m_GroupInfoPaneLayer;
    Qv::SharedPointer<cBundleTablesData> m_TablesData;
    Qv::DynamicArray<sActiveBundleEntry> m_ActiveBundles;
    cBundleSwitchComponent* m_Strip = nullptr;
    cGUIListBox* m_TableList = nullptr;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Description;
    cGUIQVMovieNodeOwner m_TablesArea;
    cGUIQVMovieNodeOwner m_TablesClipArea;
    cGUIQVMovieNodeOwner m_OriginalPrice;
    cGUIQVMovieNodeOwner m_DiscountPrice;
    cGUIQVMovieNodeOwner m_YouSave;
    cGUIQVMovieNodeOwner m_RedLine;
    Qv::s64 m_ShownPrice[3] = {};
    bool m_PriceShown[3] = {};
    int m_State = StateClosed;
    cBundleGUIEvent m_BundlePriceEvent;
    Qv::DynamicArray<cBundleGUITableDiscountEvent> m_TableEvents;
    cResultEventHandler m_PriceEvents;
    Qv::EmbeddedUcs2<128> m_PricePattern;
    Qv::String m_RequestedBundle;
    Qv::s16 m_PreselectedIndex = -1;
    bool m_AllTablesOwned = false;
    Qv::SharedPointer<cBundleDefinition> m_SelectedBundle;
    GUI::cGUITouchHandler m_StripTouchHandler;
    cMenuButtonComponent* m_BuyButton = nullptr;

    PlatformLib::EventHandler<void(const Qv::PureString&, unsigned short)> m_SKUHandler;
    PlatformLib::EventHandler<void(int)> m_OwnershipHandler;
    PlatformLib::EventHandler<void(cObjectPtr)> m_BundleOwnershipHandler;

    friend class cBundleLayer;
    friend class cBundleLayerPhases;
};

// The bundle handler's face towards the basic movie layer: the layer's
// phases run the handler's operations and wait on "Root.Anim".
class cBundleLayerPhases : public cBasicGUILayerHandler {
public:
    explicit cBundleLayerPhases(cBundleLayer* layer) : m_Bundles(layer) {}

    void CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void AddTouchableComponents(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler& touch) override;
    void SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void Destroy() override;
    // The source of the next opening (the screen-entry event's parameter).
    void SetParam(const Qv::PureString& source) override { m_Source = Qv::String(source); }
    void Activate() override;
    bool OnPreActivate(float dt) override;
    void StartActivation() override;
    void InvertDeactivation() override;
    bool OnActivate(float) override;
    void Update(float dt) override;
    void MoviePostProcess() override;
    void Deactivate() override;
    bool OnDeactivate(float) override;
    void InvertActivation() override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    void OnComponentEvent(int event, int id) override;

private:
    cBundleLayerHandler& Handler() const;
    cBundleLayer* m_Bundles;
    Qv::String m_Source;
};

class cBundleLayer : public cBasicGUILayer, public cBundleOfferOpener {
    RTI_DECLARE_CLASS_WITH(cBundleLayer, GUI::tGUILayerClassRTI)
public:
    cBundleLayer();
    ~cBundleLayer() override;

    // Both the strip's touch handler and the layer's get the touch.
    bool OnTouchEvent(GUI::sTouchEventData& event) override;

    // Opens the layer; the source is the screen-entry event's parameter.
    void Activate(const Qv::PureString& source);
    // Opens the layer with the bundle of that id preselected.
    void Activate(const Qv::PureString& bundleId, const Qv::PureString& source) override;

    cBundleLayerHandler& GetBundleHandler() { return m_Bundles; }
    const Qv::SharedPointer<cGUIQVMovie>& GetCurrentMovie() const { return m_BackgroundMovie; }
    // Whether "Root.Anim" of the current movie plays.
    bool IsAnimPlaying() const;
    // Clip from to clip to of "Root.Anim" at the mirrored time.
    void InvertAnim(int from, int to);

private:
    cBundleLayerHandler m_Bundles{this};
};
