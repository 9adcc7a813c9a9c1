#pragma once
// The paged help book.
//
// BookInfo describes one book: its pages are found in a string table by key
// pattern. For the key base B, chapter c (two digits at least) has the
// header key "B_cc_HEAD" and the pages "B_cc_1", "B_cc_2" ... while they
// exist; its picture is "b_cc.qvt" (the chapter key lower-cased). The first
// missing header ends the book (at most 255 chapters); a chapter without its
// first page adds no page. In right-to-left languages the page list is
// reversed.
//
// cBookScreen shows the book one page at a time on a strip of three page
// slots ("Root.BookPanel.Page1" to "Page3", each with "Text.Text", "Header"
// and "ContentClipArea") that a page switch (the "DialSwitch" class) slides
// left and right. Pages turn by swiping the strip, by the arrows
// ("Root.BookPanel.ArrowLeft"/"ArrowRight"), by the touch areas beside the
// strip, by the direction keys and the page buttons; the up and down arrows
// and the scroll buttons scroll a long page. A shared header
// ("Root.BookPanel.Header"), page indicator and scroll bar serve every page
// unless "MoveWholePage" gives each slot its own. The chapter picture is
// shown by a cBookImageHolder on "Root". A last page whose text key contains
// "ABOUT" gets the version, the user id and the device id appended.
//
// Keys (besides the menu screens' keys; "UseAutoNav" defaults to off here):
//   MoveWholePage (0)  UseQVA (0)  UseOrientationForImageName (0)
//   Indicator (class)  IndicatorMinSize (0.34)  ScrollBar (class)
//   DialSwitch (class, cBookPaneDialSwitch)  PageRatio (1.0)  PageRatioP (1.0)
//   HowToPlay (0): the screen fills itself with the how-to-play book when it
//   opens, so buttons can go forward to it by name alone.
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/Movie/GUIModelAnimation.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"

class StringTable;
class cBookImageHolder;
class cBookPaneDialSwitch;
class cDynamicTextComponent;
class cGUIScrollBar;
class cIndicatorInterface;
class cScrollableTextComponent;

class BookInfo {
public:
    static constexpr int KeyCapacity = 64;
    static constexpr int PrefixCapacity = 128;
    static constexpr int MaxChapters = 255;

    struct sPage {
        Qv::EmbeddedString<KeyCapacity> m_HeaderKey;
        Qv::EmbeddedString<KeyCapacity> m_TextKey;
        Qv::EmbeddedString<KeyCapacity> m_ImageName;
    };

    // Fills the page list from the table (see above); the current page is
    // left as it is. A null table gives no pages.
    void Create(const Qv::PureString& imagePrefix, const Qv::PureString& titleKey, const Qv::PureString& keyBase,
                const StringTable* table, int horizontal, int vertical);

    int GetPageCount() const { return m_Pages.getCount(); }
    const sPage& GetPage(int index) const { return m_Pages[index]; }
    bool IsPage(int index) const { return index >= 0 && index < m_Pages.getCount(); }

    Qv::EmbeddedString<PrefixCapacity> m_ImagePrefix;
    Qv::DynamicArray<sPage> m_Pages;
    int m_CurrentPage = -1;
    Qv::s16 m_Horizontal = 0;
    Qv::s16 m_Vertical = 0;
    Qv::EmbeddedString<KeyCapacity> m_TitleKey;
};

class cBookScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cBookScreen)
public:
    enum {
        ComponentHeader = 0,
        ComponentSwitch = 1,
        ComponentIndicator = 2,
        ComponentScrollBar = 3,
        ComponentImageHolder = 4,
        ComponentArrowLeft = 5,
        ComponentArrowRight = 6,
        ComponentArrowUp = 7,
        ComponentArrowDown = 8,
        FirstPageComponentId = 64,
    };
    static constexpr int SlotCount = 3;
    static constexpr Qv::s8 BookKeyboardPriority = 20;
    static constexpr Qv::s8 BookKeyboardId = 20;
    static constexpr float DefaultIndicatorMinSize = 0.34f;
    static constexpr int AboutPartCapacity = 256;
    static constexpr int AboutTextCapacity = 2048;

    // One slot of the strip.
    struct sBookPage {
        cScrollableTextComponent* m_Text = nullptr;
        cGUIScrollBar* m_ScrollBar = nullptr;
        cIndicatorInterface* m_Indicator = nullptr;
        cGUIQVMovieNodeOwner m_Header;
        cGUIQVMovieNodeOwner m_TextNode;
        cGUIQVMovieNodeOwner m_Page;
        cGUIQVMovieNodeOwner m_ClipArea;
        cGUIBasicModelAnimation m_Slide;
        bool m_InUse = false;
    };
    // A page on screen: its index in the book and its slot.
    struct sActivePage {
        int m_Page = -1;
        int m_SlotIndex = -1;
        sBookPage* m_Slot = nullptr;
    };

    cBookScreen();
    ~cBookScreen() override;

    // --- filling the book (the caller then navigates to the screen)
    void SetInfo(const Qv::PureString& imagePrefix, const Qv::PureString& keyBase, const StringTable* table,
                 const Qv::PureString& titleKey, int horizontal, int vertical);
    // The how-to-play book: the GUI configuration path as picture prefix,
    // "HTP_GENERAL", the GUI's table, "HOWTOPLAY", layout values 2 and 2;
    // then forward to "BookScreen" on the collection. False (nothing
    // happens) without such a screen or without pages.
    static bool ShowHowToPlay(GUI::cGUIScreenCollection* collection);
    // Fills the book with the how-to-play book (as above, without going
    // anywhere).
    void FillHowToPlay();

    // --- page operations
    void ActivatePage(int page);
    void DeactivatePage(int page);
    void DeactivatePageByIndex(int index);
    void SeekPage(int page, float t);
    bool SetActivePage(int page);
    virtual void OnSetActivePage(int page);
    void OnScrollFinished();

    // --- screen handler
    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void OnOrientationChanged(int orientation) override;
    void Activate(int param) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& event) override;
    bool OnKeyEvent(GUI::sButtonEventData& event) override;
    void OnGainKeyboardFocus() override;
    void OnLoseKeyboardFocus() override {}
    void TriggerActivationEvent() const override;

    // --- state
    const BookInfo& GetBook() const { return m_Book; }
    BookInfo& GetBook() { return m_Book; }
    int GetPageCount() const { return m_Book.GetPageCount(); }
    int GetCurrentPage() const { return m_Book.m_CurrentPage; }
    int GetActivePageCount() const { return m_ActiveCount; }
    const sActivePage& GetActivePage(int index) const { return m_ActivePages[index]; }
    // The active entry of the page, or null.
    const sActivePage* FindActivePage(int page) const;
    const sBookPage& GetSlot(int index) const { return m_Slots[index]; }
    cBookPaneDialSwitch* GetSwitch() const { return m_Switch; }
    cBookImageHolder* GetImageHolder() const { return m_ImageHolder; }
    cIndicatorInterface* GetIndicator() const { return m_Indicator; }
    cGUIScrollBar* GetScrollBar() const { return m_ScrollBar; }
    bool IsScrolling() const { return m_Scrolling; }
    void SetScrolling(bool scrolling) { m_Scrolling = scrolling; }
    bool IsGuide() const { return m_Guide; }
    int GetBackgroundPageCount() const { return m_BackgroundPages.getCount(); }
    GUI::tGUIFocusableKeyboardEventHandler<cBookScreen>& GetBookKeyboardHandler() { return m_BookKeyboardHandler; }
    GUI::cGUINavigationNode* GetFocusNode() const { return m_FocusNode; }
    const cGUIQVMovieNodeOwner& GetSelection() const { return m_Selection; }
    const cGUIQVMovieNodeOwner& GetIndicatorAnim() const { return m_IndicatorAnim; }
    // The slot's clip area, or the screen's when it has none.
    const cGUIQVMovieNodeOwner& ClipAreaOf(const sBookPage& slot) const;
    // The last page of the list whose text key contains "ABOUT".
    bool IsAboutPage(int page) const;
    // The about text of a page's text key (version line, device line).
    Qv::Ucs2 MakeAboutText(const Qv::PureString& textKey) const;

    // --- keys
    void SetIndicatorClass(const Qv::String& name);
    void SetScrollBarClass(const Qv::String& name);
    void SetDialSwitchClass(const Qv::String& name);

    bool m_MoveWholePage = false;
    bool m_UseQVA = false;
    bool m_UseOrientationForImageName = false;
    float m_PageRatio = 1.0f;
    float m_PageRatioP = 1.0f;
    float m_IndicatorMinSize = DefaultIndicatorMinSize;
    bool m_HowToPlay = false;

protected:
    // A derived table-guide screen sets it in its constructor: no picture,
    // and page changes are reported.
    bool m_Guide = false;
    int m_LastGuidePage = -1;

private:
    void CreateSlots();
    void BindSlotNodes();
    void BindSlotTexts();
    void SetupAnimations();
    // The next free id of 64 and above.
    int NextPageComponentId() const;
    // Exactly one page on screen and the strip at rest.
    sActivePage* SinglePageUp();
    bool PassToSinglePage(GUI::sButtonEventData& event, Qv::u32 code);
    bool IsBookHandlerFocused() const { return m_BookKeyboardHandler.HasFocus(); }
    bool IsBaseHandlerFocused() const { return m_KeyboardHandler.HasFocus(); }
    GUI::cGUINavigationNode* AutoNavNode();
    void Next();
    void Prev();

    bool m_Scrolling = false;
    cGUIQVMovieNodeOwner m_BookArea;
    cGUIQVMovieNodeOwner m_LeftTouchArea;
    cGUIQVMovieNodeOwner m_RightTouchArea;
    cGUIQVMovieNodeOwner m_ClipArea;
    cGUIQVMovieNodeOwner m_Panel;
    cGUIQVMovieNodeOwner m_ScreenAnim;
    cGUIQVMovieNodeOwner m_Selection;
    cGUIQVMovieNodeOwner m_IndicatorAnim;
    cIndicatorInterface* m_Indicator = nullptr;
    cClassRTIBase* m_IndicatorClass = nullptr;
    cGUIScrollBar* m_ScrollBar = nullptr;
    cClassRTIBase* m_ScrollBarClass = nullptr;
    cClassRTIBase* m_DialSwitchClass = nullptr;
    cBookPaneDialSwitch* m_Switch = nullptr;
    cDynamicTextComponent* m_Header = nullptr;
    cBookImageHolder* m_ImageHolder = nullptr;
    BookInfo m_Book;
    sBookPage m_Slots[SlotCount];
    sActivePage m_ActivePages[SlotCount];
    int m_ActiveCount = 0;
    Qv::DynamicArray<cGUIQVMovieNodeOwner> m_BackgroundPages;
    GUI::tGUIFocusableKeyboardEventHandler<cBookScreen> m_BookKeyboardHandler{this, BookKeyboardPriority,
                                                                              BookKeyboardId};
    GUI::cGUINavigationNode* m_FocusNode = nullptr;
};
