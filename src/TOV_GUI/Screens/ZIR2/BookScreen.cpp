/*
 * Shows a string-table book on a small pool of page slots. BookInfo builds the page list from
 * table keys, OnInitialize creates the components that the properties ask for, and StartActivation
 * hands the start page to the dial switch. From there the switch calls ActivatePage, SeekPage and
 * SetActivePage as it moves, and OnScrollFinished once it rests, which leaves the current page
 * alone on view. m_ActivePages lists the slots in use; header, picture and indicator follow
 * m_Book.m_CurrentPage. Input ends either in a step of the switch or in scrolling the text of a
 * page that is up.
 */
#include "TOV_GUI/Screens/ZIR2/BookScreen.h"

#include "Events/Vocabulary/TableContentEvents.h"
#include "GUI/Components/BasicGUIComponent.h"
#include "Events/Vocabulary/TableContentEvents.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/Components/ScrollableTextComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/PlatformLib/System.h"
#include "Game/TOVGame.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/IndicatorComponents.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/ZIR2/BookPaneDialSwitch.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "applet.h"
#include "base/format.h"
#include "base/log.h"
#include "base/matrix.h"
#include "online_services.h"
#include "scene/animation.h"
#include "scene/space.h"
#include "score_text.h"
#include "string_table.h"
#include "table_path.h"

namespace {

const Qv::PureString kBookScreenName("BookScreen");
const Qv::PureString kHowToPlayKeyBase("HTP_GENERAL");
const Qv::PureString kHowToPlayTitle("HOWTOPLAY");
constexpr int kHowToPlayLayout = 2;

// The arrows: node, id, whether they come up with the group.
struct sBookArrow {
    const char* path;
    int id;
    // When false, the arrow's enabled flag is cleared, and StartActivation activates it itself for
    // books of two pages or more.
    bool withGroup;
};
constexpr sBookArrow kBookArrows[4] = {{"Root.BookPanel.ArrowLeft", cBookScreen::ComponentArrowLeft, false},
                                       {"Root.BookPanel.ArrowRight", cBookScreen::ComponentArrowRight, false},
                                       {"Root.BookPanel.ArrowUp", cBookScreen::ComponentArrowUp, true},
                                       {"Root.BookPanel.ArrowDown", cBookScreen::ComponentArrowDown, true}};
constexpr float kArrowDelay = -0.5f;

// Key codes 0-3 and 5 of the screen's own key handler as GUI buttons.
constexpr int kBookKeyButtons[6] = {6, 5, 7, 4, -1, 0};

// The texts of a book come from the GUI's table.
using TOVGUIHelpers::LocalText;

using TOVGUIHelpers::EmptyText;

void LowerAscii(Qv::EmbeddedString<BookInfo::KeyCapacity>& text)
{
    char* chars = text.buffer();
    for (Qv::s32 i = 0; i < text.length(); ++i)
        if (chars[i] >= 'A' && chars[i] <= 'Z')
            chars[i] = static_cast<char>(chars[i] - 'A' + 'a');
}

using TOVScreenClips::BindOptional;
using TOVScreenClips::IsPlaying;
using TOVScreenClips::Player;
using TOVScreenClips::PlayClip;

} // namespace

// ---------------------------------------------------------------------------
// BookInfo

void BookInfo::Create(const Qv::PureString& imagePrefix, const Qv::PureString& titleKey, const Qv::PureString& keyBase,
                      const StringTable* table, int horizontal, int vertical)
{
    // Rebuilds the page list by probing the string table for numbered keys until one is missing.
    // Pages keep keys and not texts, so the wording is looked up when a page is shown. A null
    // table leaves an empty book that still has its prefix, title key and layout.
    m_Pages.removeAll();
    if (imagePrefix.length() > PrefixCapacity || titleKey.length() > KeyCapacity)
        GUI::log_gui.log_(Qv::LogWarning, "book: the picture prefix or the title key is too long; it is cut");
    m_ImagePrefix.set(imagePrefix);
    m_TitleKey.set(titleKey);
    m_Horizontal = static_cast<Qv::s16>(horizontal);
    m_Vertical = static_cast<Qv::s16>(vertical);
    if (!table)
        return;
    // The chapter count is bounded: a table holding every header key would
    // otherwise start the book over.
    for (int chapter = 1; chapter <= MaxChapters; ++chapter) {
        // For the key base "HTP_GENERAL" and chapter 1, the header key is "HTP_GENERAL_01_HEAD",
        // the text keys are "HTP_GENERAL_01_1", "HTP_GENERAL_01_2" and so on, and the picture is
        // "htp_general_01.qvt". Chapter numbers have two digits, while text numbers are not
        // padded.
        Qv::EmbeddedString<KeyCapacity> chapterKey;
        chapterKey.format(Qv::PureString("%n_%n"), keyBase, Qv::fs32(chapter, 2, Qv::FormatPad::zero));
        Qv::EmbeddedString<KeyCapacity> headerKey;
        headerKey.format(Qv::PureString("%n_HEAD"), chapterKey.view());
        // A missing header ends the book, so a gap in the chapter numbers hides the chapters after
        // it.
        if (table->getIndex(headerKey.view()) < 0)
            break;
        // The name is made once per chapter and shared by its pages. Turning between them
        // therefore asks the picture holder for the path it already has, and the picture is not
        // swapped.
        Qv::EmbeddedString<KeyCapacity> imageName;
        imageName.format(Qv::PureString("%n.qvt"), chapterKey.view());
        LowerAscii(imageName);
        // A picture name from the texts must stay a plain name in the
        // picture folder; any other shows no picture.
        if (!isPlainTableFileName(imageName.view())) {
            GUI::log_gui.log_(Qv::LogWarning, "book: \"%n\" is no plain picture name; the chapter shows none",
                              imageName.view());
            imageName.setLength(0);
        }
        // A chapter with a header but no text 1 adds no page, and the search goes on with the next
        // chapter.
        for (int number = 1;; ++number) {
            Qv::EmbeddedString<KeyCapacity> textKey;
            textKey.format(Qv::PureString("%n_%n"), chapterKey.view(), Qv::fs32(number));
            if (table->getIndex(textKey.view()) < 0)
                break;
            sPage& page = m_Pages.add();
            page.m_HeaderKey = headerKey;
            page.m_TextKey = textKey;
            page.m_ImageName = imageName;
        }
    }
    // For a right-to-left language the list is turned round: A, B, C becomes C, B, A. This happens
    // once, at the end, so page indexes used by the switch, the indicator and the slots refer to
    // the turned order.
    if (!gApplet.IsTextFromLeftToRight() && m_Pages.getCount() >= 2) {
        for (int i = 0, j = m_Pages.getCount() - 1; i < j; ++i, --j) {
            const sPage swap = m_Pages[i];
            m_Pages[i] = m_Pages[j];
            m_Pages[j] = swap;
        }
    }
}

// ---------------------------------------------------------------------------
// class information

RTI_DEFINE_CLASS(cBookScreen)
void cBookScreen::InitClass(cClassRTIBase* rti, cBookScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    // The properties must be in place before OnInitialize, which reads them to choose the
    // components it builds. The three class names go through setters that look the class up at
    // once, and the other values are written straight to their members.
    rti->AddProperty(RTIProperty("MoveWholePage", RTI_MEMBER(p, m_MoveWholePage)));
    rti->AddProperty(RTIProperty("UseQVA", RTI_MEMBER(p, m_UseQVA)));
    rti->AddProperty(RTIProperty("UseOrientationForImageName", RTI_MEMBER(p, m_UseOrientationForImageName)));
    rti->AddProperty(
        RTISetterProperty<cBookScreen, cBookScreen, const Qv::String&>("Indicator", p, &cBookScreen::SetIndicatorClass));
    rti->AddProperty(RTIProperty("IndicatorMinSize", RTI_MEMBER(p, m_IndicatorMinSize)));
    rti->AddProperty(
        RTISetterProperty<cBookScreen, cBookScreen, const Qv::String&>("ScrollBar", p, &cBookScreen::SetScrollBarClass));
    rti->AddProperty(RTISetterProperty<cBookScreen, cBookScreen, const Qv::String&>("DialSwitch", p,
                                                                                     &cBookScreen::SetDialSwitchClass));
    rti->AddProperty(RTIProperty("PageRatio", RTI_MEMBER(p, m_PageRatio)));
    rti->AddProperty(RTIProperty("PageRatioP", RTI_MEMBER(p, m_PageRatioP)));
    rti->AddProperty(RTIProperty("HowToPlay", RTI_MEMBER(p, m_HowToPlay)));
}

cBookScreen::cBookScreen()
{
    // The book pages with left and right itself.
    m_UseAutoNav = false;
}

// The handler is a member, so it has to leave the list of keyboard handlers before its memory
// goes.
cBookScreen::~cBookScreen() { RemoveKeyboardEventHandler(&m_BookKeyboardHandler); }

void cBookScreen::SetIndicatorClass(const Qv::String& name)
{
    m_IndicatorClass = InfoPaneParts::FindComponentClass(name, cBasicGUIComponent::s_ClassRTI, "Indicator");
}

void cBookScreen::SetScrollBarClass(const Qv::String& name)
{
    m_ScrollBarClass = InfoPaneParts::FindComponentClass(name, cGUIScrollBar::s_ClassRTI, "ScrollBar");
}

void cBookScreen::SetDialSwitchClass(const Qv::String& name)
{
    m_DialSwitchClass = InfoPaneParts::FindComponentClass(name, cBookPaneDialSwitch::s_ClassRTI, "DialSwitch");
}

// ---------------------------------------------------------------------------
// Filling the book

void cBookScreen::SetInfo(const Qv::PureString& imagePrefix, const Qv::PureString& keyBase, const StringTable* table,
                          const Qv::PureString& titleKey, int horizontal, int vertical)
{
    m_Book.Create(imagePrefix, titleKey, keyBase, table, horizontal, vertical);
    SetTitleKey(Qv::String(titleKey));
}

// Fills the book before navigating, so a string table without these keys gives false and leaves
// the current screen up. False also comes back for a missing collection, screen or parameter
// holder, and for a screen whose handler is no cBookScreen.
bool cBookScreen::ShowHowToPlay(GUI::cGUIScreenCollection* collection)
{
    GUI::cGUIScreen* screen = collection ? collection->GetScreenByName(kBookScreenName) : nullptr;
    auto* book = screen ? dynamic_cast<cBookScreen*>(screen->GetHandler()) : nullptr;
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!book || !holder)
        return false;
    book->FillHowToPlay();
    if (book->GetPageCount() == 0)
        return false;
    collection->NavForward(kBookScreenName, 0, 0);
    return true;
}

void cBookScreen::FillHowToPlay()
{
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    SetInfo(holder ? holder->GetConfigPath() : Qv::PureString(), kHowToPlayKeyBase, StringTable::sInstance,
            kHowToPlayTitle, kHowToPlayLayout, kHowToPlayLayout);
}

// ---------------------------------------------------------------------------
// Initialisation

int cBookScreen::NextPageComponentId() const
{
    // The id grows with the group: with 7 components in it, the next one gets FirstPageComponentId
    // + 7. Ask for it right where a component is created, since two calls without a new component
    // between them give the same id.
    return FirstPageComponentId + (m_ComponentGroup ? m_ComponentGroup->GetComponentCount() : 0);
}

void cBookScreen::OnInitialize(Qv::LoadRepository&)
{
    // Builds the components from the properties. With m_MoveWholePage, CreateSlots makes an
    // indicator and a scroll bar for each slot, and the header is a node of the page; otherwise
    // one shared set is made here.
    if (!m_Screen || !m_ComponentGroup)
        return;
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    GUI::cGUIComponentGroup& group = *m_ComponentGroup;
    if (!m_MoveWholePage)
        m_Header = new cDynamicTextComponent(m_ComponentGroup, movie, Qv::PureString("Root.BookPanel.Header"),
                                             ComponentHeader);

    cClassRTIBase* switchClass = m_DialSwitchClass ? m_DialSwitchClass : &cBookPaneDialSwitch::s_ClassRTI;
    if (cBasicGUIComponent* dial =
            InfoPaneParts::CreateComponent(switchClass, group, movie, "Root.BookPanel.Switch", ComponentSwitch)) {
        m_Switch = dynamic_cast<cBookPaneDialSwitch*>(dial);
        // The cleared flag keeps the group from bringing the switch up with its other components.
        // StartActivation does it instead, once it has set the start page.
        dial->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        if (m_Switch) {
            m_Switch->SetOwnerScreen(this);
            m_Switch->m_PageRatio = m_PageRatio;
            m_Switch->m_PageRatioP = m_PageRatioP;
        }
    }

    if (m_IndicatorClass && !m_MoveWholePage)
        if (cBasicGUIComponent* indicator = InfoPaneParts::CreateComponent(m_IndicatorClass, group, movie,
                                                                           "Root.BookPanel.Indicator",
                                                                           ComponentIndicator)) {
            m_Indicator = indicator->GetInterface<cIndicatorInterface>();
            if (m_Indicator)
                m_Indicator->SetSizeLimit(m_IndicatorMinSize);
        }

    // A guide has no chapter picture; OnSetActivePage returns early while m_ImageHolder is null.
    if (!m_Guide)
        m_ImageHolder = new cBookImageHolder(m_ComponentGroup, movie, Qv::PureString("Root"), ComponentImageHolder);

    if (m_ScrollBarClass && !m_MoveWholePage)
        if (cBasicGUIComponent* bar = InfoPaneParts::CreateComponent(m_ScrollBarClass, group, movie,
                                                                     "Root.BookPanel.ScrollBar", ComponentScrollBar)) {
            m_ScrollBar = dynamic_cast<cGUIScrollBar*>(bar);
            if (m_ScrollBar)
                m_ScrollBar->SetPlayAnimOnDeactivate(false);
        }

    for (const sBookArrow& arrow : kBookArrows) {
        // Arrows are optional in the movie. One whose node is missing is not created, so a lookup
        // by its id has to allow for null.
        if (!InfoPaneParts::HasNode(movie, arrow.path))
            continue;
        auto* button =
            new cPressableGUIButton(m_ComponentGroup, movie, Qv::PureString(arrow.path), arrow.id, kArrowDelay);
        if (!arrow.withGroup)
            button->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    }

    CreateSlots();
    BindSlotNodes();
    m_Screen->AutoRegisterTouchableComponents(true);

    if (m_UseAutoNav && m_NavigationLayout)
        if (GUI::cGUINavigationNode* node = AutoNavNode())
            m_NavigationLayout->SetDefaultNode(node);
}

void cBookScreen::CreateSlots()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    for (int i = 0; i < SlotCount; ++i) {
        sBookPage& slot = m_Slots[i];
        Qv::EmbeddedString<64> pageNode;
        pageNode.format(Qv::PureString("Root.BookPanel.Page%n"), Qv::fs32(i + 1));
        Qv::EmbeddedString<96> path;
        path.format(Qv::PureString("%n.Text"), pageNode.view());
        cScrollableTextComponent::sDescriptor descriptor;
        // The text scrolls down on button 4 and up on button 7. OnButtonEvent depends on these two
        // codes when it turns 30 into 7 and 31 into 4.
        descriptor.m_ScrollDownButton = 4;
        descriptor.m_ScrollUpButton = 7;
        descriptor.m_ScrollSpeed = 2.0f;
        descriptor.m_ExternalNodes = true;
        slot.m_Text = new cScrollableTextComponent(m_ComponentGroup, movie, path.view(), descriptor,
                                                   NextPageComponentId());
        slot.m_Text->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        slot.m_Indicator = nullptr;
        if (m_MoveWholePage && m_IndicatorClass) {
            path.format(Qv::PureString("%n.Indicator"), pageNode.view());
            if (cBasicGUIComponent* indicator = InfoPaneParts::CreateComponent(
                    m_IndicatorClass, *m_ComponentGroup, movie, path.chars(), NextPageComponentId())) {
                indicator->ClearFlags(GUI::cGUIComponent::FlagEnabled);
                slot.m_Indicator = indicator->GetInterface<cIndicatorInterface>();
            }
        }
        slot.m_ScrollBar = nullptr;
        if (m_MoveWholePage && m_ScrollBarClass) {
            path.format(Qv::PureString("%n.ScrollBar"), pageNode.view());
            if (cBasicGUIComponent* bar = InfoPaneParts::CreateComponent(m_ScrollBarClass, *m_ComponentGroup, movie,
                                                                         path.chars(), NextPageComponentId())) {
                bar->ClearFlags(GUI::cGUIComponent::FlagEnabled);
                slot.m_ScrollBar = dynamic_cast<cGUIScrollBar*>(bar);
                if (slot.m_ScrollBar) {
                    slot.m_ScrollBar->SetPlayAnimOnDeactivate(false);
                    slot.m_ScrollBar->SetTarget(slot.m_Text->GetScrollBarTarget());
                }
            }
        }
        slot.m_InUse = false;
    }
}

void cBookScreen::BindSlotNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    for (int i = 0; i < SlotCount; ++i) {
        sBookPage& slot = m_Slots[i];
        Qv::EmbeddedString<64> pageNode;
        pageNode.format(Qv::PureString("Root.BookPanel.Page%n"), Qv::fs32(i + 1));
        // The four links are cleared before the search. A movie without this page node leaves them
        // invalid, as does a child that the page lacks, and code that uses the children tests for
        // it.
        slot.m_Page.Invalidate();
        slot.m_TextNode.Invalidate();
        slot.m_Header.Invalidate();
        slot.m_ClipArea.Invalidate();
        if (!movie || !movie->GetNode(pageNode.view()))
            continue;
        slot.m_Page.Set(movie, pageNode.view());
        if (cGUIQVMovieNode* node = slot.m_Page.FindNodeByName(Qv::PureString("Text.Text")))
            slot.m_TextNode.Set(movie, node);
        if (cGUIQVMovieNode* node = slot.m_Page.FindNodeByName(Qv::PureString("Header")))
            slot.m_Header.Set(movie, node);
        if (cGUIQVMovieNode* node = slot.m_Page.FindNodeByName(Qv::PureString("ContentClipArea")))
            slot.m_ClipArea.Set(movie, node);
    }
}

const cGUIQVMovieNodeOwner& cBookScreen::ClipAreaOf(const sBookPage& slot) const
{
    // A page's own clip area wins. The screen's is the fallback and may itself be invalid, so code
    // that sets a text border tests the result first.
    return slot.m_ClipArea.IsValid() ? slot.m_ClipArea : m_ClipArea;
}

void cBookScreen::BindSlotTexts()
{
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    for (sBookPage& slot : m_Slots) {
        // This needs the nodes from BindSlotNodes and m_ClipArea from SetupNodes, so both must
        // have run. A slide gets a null target when the page node is missing or is no model. With
        // m_UseQVA the slides are left out, since the QVA switch hangs the pages on spaces itself.
        if (slot.m_Text)
            slot.m_Text->Init(ClipAreaOf(slot), ClipAreaOf(slot));
        if (!m_UseQVA)
            slot.m_Slide.SetTarget(movie, slot.m_Page.IsValid()
                                              ? dynamic_cast<cGUIQVModelNode*>(slot.m_Page.GetNode())
                                              : nullptr);
    }
}

void cBookScreen::OnPostInitialize()
{
    m_BookKeyboardHandler.m_Owner = this;
    m_BookKeyboardHandler.SetPriority(BookKeyboardPriority);
    m_BookKeyboardHandler.SetId(BookKeyboardId);
    cDelayedActivationScreen::OnPostInitialize();
    m_Scrolling = false;
    BindSlotTexts();
}

void cBookScreen::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    BindOptional(m_BookArea, movie, "Root.BookPanel.Area");
    BindOptional(m_LeftTouchArea, movie, "Root.BookPanel.LeftTouchArea.Area");
    BindOptional(m_RightTouchArea, movie, "Root.BookPanel.RightTouchArea.Area");
    BindOptional(m_ClipArea, movie, "Root.BookPanel.ClipArea");
    BindOptional(m_Panel, movie, "Root.BookPanel");
    BindOptional(m_ScreenAnim, movie, "Root.Anim");
    BindOptional(m_Selection, movie, "Root.BookPanel.Selection");
    BindOptional(m_IndicatorAnim, movie, "Root.BookPanel.IndicatorAnim");
    m_BackgroundPages.removeAll();
    for (int n = 1; m_Panel.IsValid(); ++n) {
        Qv::EmbeddedString<32> name;
        name.format(Qv::PureString("BGPage%n"), Qv::fs32(n));
        cGUIQVMovieNode* node = m_Panel.FindNodeByName(name.view());
        if (!node)
            break;
        m_BackgroundPages.add().Set(movie, node);
    }
}

void cBookScreen::OnOrientationChanged(int orientation)
{
    cDelayedActivationScreen::OnOrientationChanged(orientation);
    // The slot nodes are looked up anew first. Texts and slides were set up with the earlier nodes
    // and clip areas, so they are then pointed at the new ones; in the other order they would keep
    // the old links.
    BindSlotNodes();
    for (sBookPage& slot : m_Slots) {
        if (slot.m_Text)
            slot.m_Text->Init(ClipAreaOf(slot), ClipAreaOf(slot));
        Qv::SharedPointer<cGUIQVMovie> movie = slot.m_Page.GetMovie();
        slot.m_Slide.SetTarget(movie, slot.m_Page.IsValid() ? dynamic_cast<cGUIQVModelNode*>(slot.m_Page.GetNode())
                                                            : nullptr);
    }
}

void cBookScreen::SetupAnimations()
{
    auto* panel = m_Panel.IsValid() ? dynamic_cast<cGUIQVModelNode*>(m_Panel.GetNode()) : nullptr;
    if (!panel)
        return;
    Qv::Fp::Space* main = panel->FindSpaceByName(Qv::PureString("dummy_list"));
    Qv::Fp::Space* right = panel->FindSpaceByName(Qv::PureString("dummy_list_right"));
    Qv::Fp::Space* left = panel->FindSpaceByName(Qv::PureString("dummy_list_left"));
    if (!main || !right || !left) {
        GUI::log_gui.log_(Qv::LogWarning, "book: the panel lacks a dummy_list space; the pages do not slide");
        return;
    }
    Qv::Matrix_float inverse;
    // Multiplying by the inverse of the main space gives the side places relative to it. With
    // plain shifts, main at x = 10, right at 30 and left at -10, the results are +20 and -20, so
    // the panel's own position drops out.
    main->getWorldMatrix().getInverse(inverse);
    Qv::Matrix_float toRight;
    Qv::Matrix_float toLeft;
    Qv::multiply(&toRight, &inverse, &right->getWorldMatrix());
    Qv::multiply(&toLeft, &inverse, &left->getWorldMatrix());
    for (sBookPage& slot : m_Slots)
        slot.m_Slide.Init(toRight, toLeft);
}

GUI::cGUINavigationNode* cBookScreen::AutoNavNode()
{
    if (m_UseBackButton)
        return &m_BackNavNode;
    if (m_UseHomeButton)
        return &m_HomeNavNode;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Activation

void cBookScreen::Activate(int param)
{
    // Coming back to it keeps the page the player was on.
    if (m_HowToPlay && (param != ReactivationParam || GetPageCount() == 0))
        FillHowToPlay();
    cDelayedActivationScreen::Activate(param);
    if (!m_Book.m_TitleKey.isEmpty())
        SetTitle(LocalText(m_Book.m_TitleKey.view()), 0);
    else
        HideTitle(false);
    if (m_Indicator)
        m_Indicator->SetSize(m_Book.GetPageCount());
}

void cBookScreen::StartActivation()
{
    if (!m_UseQVA)
        SetupAnimations();
    for (sBookPage& slot : m_Slots) {
        slot.m_Page.Hide();
        if (!m_UseQVA)
            slot.m_Slide.Seek(0.0f);
    }
    const int pages = m_Book.GetPageCount();
    if (pages > 0 && m_Switch) {
        if (GetActivationParam() != ReactivationParam)
            m_Book.m_CurrentPage = -1;
        m_Switch->m_StartOption = m_Book.m_CurrentPage;
        // The remembered page goes to the switch and is then cleared, because SetActivePage
        // ignores a page that is already current. Returning to page 3 gives m_StartOption 3 and
        // m_CurrentPage -1, so SetActivePage(3) takes effect and fills header and picture. A start
        // option of -1 makes InitOptions choose page 0.
        m_Book.m_CurrentPage = -1;
        m_Switch->Activate();
    }
    for (cGUIQVMovieNodeOwner& background : m_BackgroundPages) {
        if (pages >= 2)
            background.Show();
        else
            background.Hide();
    }
    // These two arrows do not come up with the group. A book of one page has nothing to turn to
    // and leaves them down.
    if (pages >= 2 && m_ComponentGroup)
        for (int id : {int(ComponentArrowLeft), int(ComponentArrowRight)})
            if (GUI::cGUIComponent* arrow = m_ComponentGroup->GetComponent(id))
                arrow->Activate();
    if (m_Indicator)
        m_Indicator->SetSelected(m_Book.m_CurrentPage);
    ActivateButtonLayer();
    PlayClip(m_ScreenAnim, "in");

    if (cGameGUIQVAnim* player = Player(m_IndicatorAnim)) {
        const Qv::Fp::Animation& animation = *player->m_Animation;
        // Clip 0 is for a book of several pages, clip 1 for one page or none. The animation is set
        // to the end of that clip instead of playing it.
        const int clip = pages > 1 ? 0 : 1;
        if (clip < animation.m_clips.getCount() && animation.m_length > 0.0f && animation.m_rate > 0.0f) {
            // The clip's end as a fraction of the animation, then in seconds.
            const float fraction = animation.m_clips[clip].end / animation.m_length;
            // A clip that ends at 60 in an animation of length 120 and rate 30 gives the fraction
            // 0.5 and then 2 seconds.
            player->m_Iterator.setToAndApply(fraction * animation.m_length / animation.m_rate);
        }
    }
    m_Selection.Hide();

    // A lone page too long for its area still needs the book's key handler, because that handler
    // passes buttons 4 and 7 on to the text.
    const bool longSinglePage = pages == 1 && m_ScrollBar && m_ActiveCount > 0 && m_ActivePages[0].m_Slot->m_Text &&
                                m_ActivePages[0].m_Slot->m_Text->IsScrollable();
    if ((pages >= 2 || longSinglePage) && m_Switch) {
        m_FocusNode = &m_Switch->GetNavNode();
        // Removed before it is added, so that activating twice does not register the handler
        // twice.
        RemoveKeyboardEventHandler(&m_BookKeyboardHandler);
        AddKeyboardEventHandler(&m_BookKeyboardHandler, false);
        m_BookKeyboardHandler.SetFocused();
    } else {
        m_KeyboardHandler.SetFocused();
    }
    if (m_UseAutoNav)
        m_FocusNode = AutoNavNode();
    if (m_NavigationLayout)
        m_NavigationLayout->SetFocused(m_FocusNode);
}

bool cBookScreen::OnActivate(float) { return !IsPlaying(m_ScreenAnim); }

void cBookScreen::OnUpdate(float)
{
    if (m_Scrolling && m_Indicator && m_Switch)
        m_Indicator->SetPosition(m_Switch->GetPosition(), m_Switch->GetPeriod());
}

// ---------------------------------------------------------------------------
// Pages

const cBookScreen::sActivePage* cBookScreen::FindActivePage(int page) const
{
    // The result points into m_ActivePages, whose entries shift when a page is deactivated, so it
    // must not be kept across such a call.
    for (int i = 0; i < m_ActiveCount; ++i)
        if (m_ActivePages[i].m_Page == page)
            return &m_ActivePages[i];
    return nullptr;
}

Qv::Ucs2 cBookScreen::MakeAboutText(const Qv::PureString& textKey) const
{
    Qv::EmbeddedUcs2<AboutPartCapacity> userId;
    // The user id counts only while signed in.
    cOnlineServices& online = GetOnlineServices();
    const unsigned long long id =
        online.GetGameServerState() >= 4 ? static_cast<unsigned long long>(online.GetGameServerUserID()) : 0;
    if (id != 0) {
        Qv::u16 units[AboutPartCapacity];
        Qv::StaticUcs2 text(units, AboutPartCapacity);
        getUserIDString(id, text);
        userId.set(text);
    } else {
        userId.set(LocalText(Qv::PureString("NOT_AVAILABLE")));
    }
    PlatformLib::System& system = *PlatformLib::Singleton<PlatformLib::System>::Get();
    Qv::EmbeddedUcs2<AboutPartCapacity> version;
    // The USER_ID text is itself the format, filled with the version code first and the user id
    // second. Despite its name, the variable version then holds this whole line.
    version.format(LocalText(Qv::PureString("USER_ID")), Qv::fstring(system.GetGameVersionCode()),
                   Qv::fucs2(userId.view()));
    Qv::EmbeddedUcs2<AboutPartCapacity> versionLine;
    versionLine.format(Qv::PureString("%n/\n%n"), Qv::fucs2(version.view()), Qv::fu64(system.GetDeviceID()));
    Qv::EmbeddedUcs2<AboutTextCapacity> whole;
    // The result is the page text, two empty lines, the USER_ID line ending in "/", and the device
    // id on a line of its own.
    whole.format(Qv::PureString("%n\n\n%n"), Qv::fucs2(LocalText(textKey)), Qv::fucs2(versionLine.view()));
    return Qv::Ucs2(whole.view());
}

bool cBookScreen::IsAboutPage(int page) const
{
    // A page counts when it is the last one and its text key has "ABOUT" somewhere in it. In an
    // empty book the last index works out as -1, so page >= 0 must be tested first to keep GetPage
    // from being asked for page -1.
    return page >= 0 && page == m_Book.GetPageCount() - 1 &&
           m_Book.GetPage(page).m_TextKey.view().firstIndexOf(Qv::PureString("ABOUT")) >= 0;
}

void cBookScreen::ActivatePage(int page)
{
    // The switch may ask for a page that is already up; it then keeps its slot and its text as
    // they are.
    if (FindActivePage(page))
        return;
    int free = -1;
    for (int i = 0; i < SlotCount && free < 0; ++i)
        if (!m_Slots[i].m_InUse)
            free = i;
    if (free < 0 || m_ActiveCount >= SlotCount) {
        // The switch never asks for a fourth page while three are up.
        GUI::log_gui.log_(Qv::LogError, "book: no free page slot for page %n; it is not shown", Qv::fs32(page));
        return;
    }
    // The event goes out when the page differs from the last one reported, so bringing the same
    // page up again stays silent.
    if (m_Guide && page != m_LastGuidePage) {
        m_LastGuidePage = page;
        cTableGuidePageChangedEvent event(page);
        event.Trigger();
    }
    sBookPage& slot = m_Slots[free];
    // New entries go to the end, so the list is in order of activation, and its index need not
    // match the slot number.
    m_ActivePages[m_ActiveCount++] = sActivePage{page, free, &slot};
    slot.m_InUse = true;
    slot.m_Page.Show();
    if (slot.m_Text) {
        slot.m_Text->Activate();
        const int h = m_Book.m_Horizontal;
        const int v = m_Book.m_Vertical;
        if (!m_Book.IsPage(page)) {
            slot.m_Text->SetText(EmptyText(), h, v);
        } else {
            const BookInfo::sPage& info = m_Book.GetPage(page);
            if (IsAboutPage(page)) {
                const Qv::Ucs2 about = MakeAboutText(info.m_TextKey.view());
                slot.m_Text->SetText(Qv::PureUcs2(about.units(), about.length()), h, v);
            } else {
                slot.m_Text->SetText(info.m_TextKey.view(), h, v);
            }
        }
    }
    if (slot.m_ScrollBar)
        slot.m_ScrollBar->Activate();
    if (slot.m_Indicator) {
        slot.m_Indicator->SetSize(m_Book.GetPageCount());
        slot.m_Indicator->SetSelected(page);
        slot.m_Indicator->Activate();
    }
    // The slot's header moves with its page. Without m_MoveWholePage the shared m_Header shows the
    // title, and the slot's own is hidden.
    if (m_MoveWholePage) {
        if (slot.m_Header.IsValid() && m_Book.IsPage(page)) {
            slot.m_Header.SetScaleText(LocalText(m_Book.GetPage(page).m_HeaderKey.view()), -1.0f, 12.0f);
            slot.m_Header.Show();
        }
    } else if (slot.m_Header.IsValid()) {
        slot.m_Header.Hide();
    }
}

void cBookScreen::DeactivatePageByIndex(int index)
{
    if (index < 0 || index >= m_ActiveCount)
        return;
    sBookPage& slot = *m_ActivePages[index].m_Slot;
    if (slot.m_Text)
        slot.m_Text->Deactivated();
    if (slot.m_ScrollBar)
        slot.m_ScrollBar->Deactivated();
    if (slot.m_Indicator)
        slot.m_Indicator->Deactivated();
    if (slot.m_Header.IsValid())
        slot.m_Header.SetScaleText(EmptyText(), -1.0f, 12.0f);
    slot.m_InUse = false;
    slot.m_Page.Hide();
    // Closes the gap and keeps the order: removing index 0 from pages 2, 3, 4 leaves 3, 4, and the
    // freed last entry is reset. A caller that walks the list must go backwards or stop after the
    // call.
    for (int i = index; i + 1 < m_ActiveCount; ++i)
        m_ActivePages[i] = m_ActivePages[i + 1];
    --m_ActiveCount;
    m_ActivePages[m_ActiveCount] = sActivePage{};
}

void cBookScreen::DeactivatePage(int page)
{
    for (int i = 0; i < m_ActiveCount; ++i)
        if (m_ActivePages[i].m_Page == page) {
            DeactivatePageByIndex(i);
            return;
        }
}

void cBookScreen::SeekPage(int page, float t)
{
    const sActivePage* active = FindActivePage(page);
    if (!active)
        return;
    sBookPage& slot = *active->m_Slot;
    // The page is moved and its world matrix dropped before the text border is set, so that
    // clipping goes by the page's new place.
    slot.m_Slide.Seek(t);
    slot.m_Page.InvalidateWorldMatrix();
    if (slot.m_TextNode.IsValid() && ClipAreaOf(slot).IsValid())
        slot.m_TextNode.SetWorldBorder(ClipAreaOf(slot), 0);
}

bool cBookScreen::SetActivePage(int page)
{
    // True means a real change. The switch uses this to keep its sound to page changes, and the
    // header and picture are not set again on each update while the dial stays near one page.
    if (page == m_Book.m_CurrentPage)
        return false;
    m_Book.m_CurrentPage = page;
    if (!m_MoveWholePage && m_Header)
        m_Header->SetText(m_Book.IsPage(page) ? LocalText(m_Book.GetPage(page).m_HeaderKey.view()) : EmptyText());
    OnSetActivePage(page);
    // During a scroll OnUpdate moves the indicator along with the dial, and selecting a page here
    // would interfere with that.
    if (!m_Scrolling && m_Indicator)
        m_Indicator->SetSelected(page);
    return true;
}

void cBookScreen::OnSetActivePage(int page)
{
    if (!m_Book.IsPage(page) || !m_ImageHolder)
        return;
    Qv::EmbeddedString<BookInfo::KeyCapacity> name(m_Book.GetPage(page).m_ImageName.view());
    const int orientation = GetOrientation();
    if (orientation < 0 || orientation > 3)
        GUI::log_gui.log_(Qv::LogError, "book: orientation code %n outside 0-3; the landscape picture is shown",
                          Qv::fs32(orientation));
    // The portrait name replaces the four-character ending: "htp_general_01.qvt" becomes
    // "htp_general_01_p.qvt". The length test keeps an empty name empty, so a chapter without a
    // picture stays without one.
    if (m_UseOrientationForImageName && (orientation == 1 || orientation == 3) && name.length() >= 4) {
        Qv::EmbeddedString<BookInfo::KeyCapacity> portrait;
        portrait.format(Qv::PureString("%n_p.qvt"), name.view().sub(0, name.length() - 4));
        name = portrait;
    }
    m_ImageHolder->ChangeTexture(m_Book.m_ImagePrefix.view(), name.view());
}

void cBookScreen::OnScrollFinished()
{
    m_Scrolling = false;
    // Walks backwards because DeactivatePageByIndex shifts the later entries down. Afterwards
    // entry 0 can be no page but the current one, which the scroll bar target below relies on.
    for (int i = m_ActiveCount - 1; i >= 0; --i)
        if (m_ActivePages[i].m_Page != m_Book.m_CurrentPage)
            DeactivatePageByIndex(i);
    if (!m_UseQVA)
        SeekPage(m_Book.m_CurrentPage, 0.5f);
    if (m_ScrollBar && m_ActiveCount > 0 && m_ActivePages[0].m_Slot->m_Text)
        m_ScrollBar->SetTarget(m_ActivePages[0].m_Slot->m_Text->GetScrollBarTarget());
    if (m_Indicator && m_Switch)
        m_Indicator->SetPosition(m_Switch->GetPosition(), m_Switch->GetPeriod());
}

// ---------------------------------------------------------------------------
// Input

void cBookScreen::Next()
{
    if (m_Switch && m_Book.GetPageCount() >= 2)
        m_Switch->Next();
}

void cBookScreen::Prev()
{
    if (m_Switch && m_Book.GetPageCount() >= 2)
        m_Switch->Prev();
}

void cBookScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    switch (id) {
    case ComponentArrowLeft:
        Prev();
        break;
    case ComponentArrowRight:
        Next();
        break;
    case ComponentArrowUp:
    case ComponentArrowDown:
        for (sBookPage& slot : m_Slots) {
            if (!slot.m_InUse || !slot.m_Text)
                continue;
            if (id == ComponentArrowUp)
                slot.m_Text->ScrollBar_OnPrev();
            else
                slot.m_Text->ScrollBar_OnNext();
        }
        break;
    default:
        break;
    }
}

cBookScreen::sActivePage* cBookScreen::SinglePageUp()
{
    // Gives a page just when the strip rests with exactly one up, so scrolling input does not
    // reach a page that is on its way out. The pointer holds until the list changes.
    if (m_Scrolling || m_ActiveCount != 1)
        return nullptr;
    return &m_ActivePages[0];
}

bool cBookScreen::PassToSinglePage(GUI::sButtonEventData& event, Qv::u32 code)
{
    sActivePage* page = SinglePageUp();
    if (!page || !page->m_Slot->m_Text)
        return false;
    GUI::sButtonEventData copy = event;
    copy.m_Button = code;
    return page->m_Slot->m_Text->OnButtonEvent(copy);
}

bool cBookScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    const Qv::u32 code = event.m_Button;
    // Scrolling is tried before the repeat test below, so a held 4 or 7 can keep scrolling the
    // text, while a held page button turns one page. With automatic navigation 4 and 7 are not
    // taken here.
    if ((code == 4 || code == 7) && !m_UseAutoNav && SinglePageUp())
        return PassToSinglePage(event, code);
    if (code == 30 && SinglePageUp())
        return PassToSinglePage(event, 7);
    if (code == 31 && SinglePageUp())
        return PassToSinglePage(event, 4);
    // A held button's repeats do not turn pages.
    if ((event.m_Type & 2) != 0)
        return false;
    switch (code) {
    case 5:
        // With automatic navigation 5 and 6 are left to others, while 28 and 29 turn pages in
        // either mode.
        if (m_UseAutoNav)
            return false;
        Next();
        return true;
    case 6:
        if (m_UseAutoNav)
            return false;
        Prev();
        return true;
    case 28:
        Prev();
        return true;
    case 29:
        Next();
        return true;
    default:
        return false;
    }
}

bool cBookScreen::OnKeyEvent(GUI::sButtonEventData& event)
{
    if (IsBaseHandlerFocused()) {
        // The range test has to come first, as it guards the table lookup. Key code 2, for
        // example, goes to the collection as button 7.
        if (event.m_Button > 5 || kBookKeyButtons[event.m_Button] < 0 || !m_Collection)
            return false;
        GUI::sButtonEventData button = event;
        button.m_Button = static_cast<Qv::u32>(kBookKeyButtons[event.m_Button]);
        return m_Collection->OnButtonEvent(button);
    }
    if (IsBookHandlerFocused()) {
        switch (event.m_Button) {
        case 5:
        case 6:
            if ((event.m_Type & 2) != 0)
                return false;
            if (event.m_Button == 5)
                Next();
            else
                Prev();
            return true;
        case 4:
        case 7:
            return PassToSinglePage(event, event.m_Button);
        default:
            // Other buttons go to the collection, yet the result stays false, so the caller sees
            // the key as not handled here.
            if (m_Collection)
                m_Collection->OnButtonEvent(event);
            return false;
        }
    }
    return false;
}

void cBookScreen::OnGainKeyboardFocus()
{
    // Focus that arrives while the screen is closing or its movie is hidden changes nothing, so
    // the selection does not come back then.
    if (!m_Screen || m_Screen->GetState() == GUI::cGUIScreen::StateDeactivating || !m_Screen->GetMovie() ||
        !m_Screen->GetMovie()->IsShown())
        return;
    // The book's selection and the navigation layout's focus exclude each other. The book handler
    // clears the layout's focus and shows m_Selection, the base handler hides m_Selection, and
    // with any other handler the layout loses its focus.
    if (IsBookHandlerFocused()) {
        if (m_NavigationLayout) {
            m_NavigationLayout->SetDefaultNode(nullptr);
            m_NavigationLayout->SetFocused(nullptr);
        }
        m_Selection.Show();
    } else if (IsBaseHandlerFocused()) {
        if (m_UseAutoNav && m_NavigationLayout)
            m_NavigationLayout->SetFocused(AutoNavNode());
        m_Selection.Hide();
    } else if (m_NavigationLayout) {
        m_NavigationLayout->SetFocused(nullptr);
    }
}

void cBookScreen::OnGestureEvent(GUI::sGestureData& event)
{
    if ((event.m_Flags & GUI::sGestureData::FlagClaimed) != 0 || event.m_Type != GUI::GESTURE_TAP)
        return;
    if ((event.m_Flags & GUI::sGestureData::FlagRayValid) == 0 && m_Screen && m_Screen->GetMovie()) {
        GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
        Qv::Fp::Camera* camera = GUI::cGUIScreenCollection::SceneCamera(m_Screen->GetMovie()->GetScene());
        if (camera && holder)
            GUI::cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    }
    const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float ray(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    // Left is tested first, so where both areas are hit the tap goes back a page. A hidden area is
    // passed over.
    if (m_LeftTouchArea.IsValid() && m_LeftTouchArea.IsVisible() &&
        m_LeftTouchArea.IntersectSegmentMin(start, ray) < 1.5f) {
        if (m_Switch)
            m_Switch->Prev();
    } else if (m_RightTouchArea.IsValid() && m_RightTouchArea.IsVisible() &&
               m_RightTouchArea.IntersectSegmentMin(start, ray) < 1.5f) {
        if (m_Switch)
            m_Switch->Next();
    }
}

// ---------------------------------------------------------------------------
// Deactivation

void cBookScreen::Deactivate(int param)
{
    // The parameter is kept as the menu screens keep it, so that a leave
    // after a rotation still ends the visit.
    m_ActivationParam = param;
    // Starts the screen's closing clip and the closing of the components; OnDeactivate then holds
    // the screen until both have ended.
    PlayClip(m_ScreenAnim, "out");
    if (m_ComponentGroup)
        m_ComponentGroup->Deactivate();
}

bool cBookScreen::OnDeactivate(float)
{
    return !IsPlaying(m_ScreenAnim) && !(m_ComponentGroup && m_ComponentGroup->IsProcessing());
}

void cBookScreen::Deactivated()
{
    RemoveKeyboardEventHandler(&m_BookKeyboardHandler);
    if (m_Screen && m_Screen->GetMovie() && m_Screen->GetMovie()->IsShown()) {
        for (sBookPage& slot : m_Slots) {
            const bool wasInUse = slot.m_InUse;
            slot.m_InUse = false;
            if (!wasInUse)
                slot.m_Page.Show();
        }
    } else {
        for (sBookPage& slot : m_Slots)
            slot.m_InUse = false;
    }
    for (sActivePage& page : m_ActivePages)
        page = sActivePage{};
    m_ActiveCount = 0;
    cDelayedActivationScreen::Deactivated();
}

void cBookScreen::TriggerActivationEvent() const
{
    // Sends the title's key and not its translated text, so the event does not depend on the
    // language. Without a screen the name is empty.
    cZoruzozOnEnterScreenWithParamEvent event(Qv::String(m_Screen ? m_Screen->GetName() : Qv::PureString()),
                                              Qv::String(m_Book.m_TitleKey.view()));
    event.Trigger();
}
