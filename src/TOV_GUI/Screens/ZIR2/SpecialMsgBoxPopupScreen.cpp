/*
 * Shows a message box built by a caller and turns the player's choice into that box's result.
 * StartActivation fetches the shown instance from the popup layer, SetupMsgBox puts its text and
 * entries on the fixed set of button components made in OnInitialize, and the active list buttons
 * are then stacked by a linear layout. Component events and button codes both end in Choose, which
 * asks the entry's callback before closing. The instance is held from StartActivation to
 * Deactivated, and without it input makes no choice. An entry's index, its component id and its
 * fallback result are tied by fixed offsets, so these must change together.
 */
#include "TOV_GUI/Screens/ZIR2/SpecialMsgBoxPopupScreen.h"

#include "base/format.h"
#include "base/log.h"

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/ZIR2/EULAPopupScreenButton.h"
#include "string_table.h"

namespace {

// The position in these two tables is the entry's index in the instance and the offset from
// FirstNormalId or FirstListId, so reordering the names would pair buttons with the wrong entries.
const char* const kNormalButtonNodes[cSpecialMsgBoxInstance::MaxNormalButtons] = {
    "Root.Window.NormalButton00", "Root.Window.NormalButton01"};
const char* const kListButtonNodes[cSpecialMsgBoxInstance::MaxListButtons] = {
    "Root.Window.ListButton00", "Root.Window.ListButton01", "Root.Window.ListButton02", "Root.Window.ListButton03"};

// One line for a creator that adds more buttons than a row holds.
void RowFull(const char* row, int capacity)
{
    GUI::log_gui.log_(Qv::LogWarning, "special message box: the %n row holds %n buttons; one more is ignored",
                      Qv::PureString(row), Qv::fs32(capacity));
}

} // namespace

// ---------------------------------------------------------------------------
// cSpecialMsgBoxInstance

void cSpecialMsgBoxInstance::sButton::Setup(int code, const Qv::PureString& key, Callback callback)
{
    m_Code = code;
    m_Callback = callback;
    // Without a string table the entry keeps its code and callback and just has no caption, so it
    // can still be chosen.
    if (!StringTable::sInstance) {
        m_Caption.setNull();
        return;
    }
    const Qv::Ucs2& text = StringTable::sInstance->getData(key);
    m_Caption.set(text.units(), text.length());
}

cSpecialMsgBoxInstance::cSpecialMsgBoxInstance() : cGUIPopupScreenMBoxInstance(Qv::String(ScreenName), 0)
{
    m_Channel = BoxChannel;
    m_Tag = BoxValue;
}

cSpecialMsgBoxInstance::~cSpecialMsgBoxInstance() = default;

// The entry counts from this moment, even if the caller sets nothing on it: it then has the code
// -1 and no caption. The pointer leads into the instance's own array, so it must not be used after
// the instance is gone.
cSpecialMsgBoxInstance::sButton* cSpecialMsgBoxInstance::AddNormalButton()
{
    if (m_NormalButtonCount >= MaxNormalButtons) {
        RowFull("normal", MaxNormalButtons);
        return nullptr;
    }
    return &m_NormalButtons[m_NormalButtonCount++];
}

cSpecialMsgBoxInstance::sButton* cSpecialMsgBoxInstance::AddListButton()
{
    if (m_ListButtonCount >= MaxListButtons) {
        RowFull("list", MaxListButtons);
        return nullptr;
    }
    return &m_ListButtons[m_ListButtonCount++];
}

bool cSpecialMsgBoxInstance::AddNormalButton(int code, const Qv::PureString& key, sButton::Callback callback)
{
    sButton* button = AddNormalButton();
    if (button)
        button->Setup(code, key, callback);
    return button != nullptr;
}

bool cSpecialMsgBoxInstance::AddListButton(int code, const Qv::PureString& key, sButton::Callback callback)
{
    sButton* button = AddListButton();
    if (button)
        button->Setup(code, key, callback);
    return button != nullptr;
}

// ---------------------------------------------------------------------------
// cSpecialMsgBoxPopupScreen

RTI_DEFINE_CLASS(cSpecialMsgBoxPopupScreen)
void cSpecialMsgBoxPopupScreen::InitClass(cClassRTIBase* rti, cSpecialMsgBoxPopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
    // The value is read in OnInitialize, so a property set after that does not reach the layout
    // until the screen is initialised again.
    rti->AddProperty(RTIProperty("Padding", RTI_MEMBER(p, m_Padding)));
}

cSpecialMsgBoxPopupScreen::cSpecialMsgBoxPopupScreen() = default;

cSpecialMsgBoxPopupScreen::~cSpecialMsgBoxPopupScreen()
{
    // The area lays the layout out but leaves it to us.
    if (m_ButtonArea && m_ButtonArea->GetLayout() == m_Layout)
        m_ButtonArea->SetLayout(nullptr);
    // The parameters were allocated apart from the layout in OnInitialize, so they are deleted
    // apart from it, and the pointer is cleared before the layout itself goes.
    if (m_Layout) {
        delete m_Layout->m_Params;
        m_Layout->m_Params = nullptr;
        delete m_Layout;
    }
}

cEULAPopupScreenButton* cSpecialMsgBoxPopupScreen::GetNormalButton(int index) const
{
    return index >= 0 && index < cSpecialMsgBoxInstance::MaxNormalButtons ? m_NormalButtons[index] : nullptr;
}

cEULAPopupScreenButton* cSpecialMsgBoxPopupScreen::GetListButton(int index) const
{
    return index >= 0 && index < cSpecialMsgBoxInstance::MaxListButtons ? m_ListButtons[index] : nullptr;
}

void cSpecialMsgBoxPopupScreen::OnInitialize(Qv::LoadRepository&)
{
    // Leaving here keeps the button and area pointers null, which is why the later methods test
    // them before use.
    if (!m_Screen || !m_ComponentGroup)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    for (int j = 0; j < cSpecialMsgBoxInstance::MaxListButtons; ++j)
        m_ListButtons[j] = new cEULAPopupScreenButton(m_ComponentGroup, movie, Qv::PureString(kListButtonNodes[j]),
                                                      FirstListId + j, true);

    // The layout and its parameters belong to the screen and are made once; a repeated
    // initialisation reuses them and only sets the fields below anew.
    if (!m_Layout) {
        m_Layout = new GUI::cGUILayoutLinear();
        auto* params = new GUI::cGUILayoutParam();
        params->m_Weight = 1.0f;
        m_Layout->m_Params = params;
    }
    m_Layout->m_Orientation = GUI::cGUILayoutLinear::eVertical;
    m_Layout->m_VAlign = GUI::cGUILayoutLinear::eAlign_Centre;
    m_Layout->m_HAlign = GUI::cGUILayoutLinear::eAlign_Centre;
    m_Layout->m_FillParent = true;
    int padding = m_Padding;
    // The layout stores the padding in a signed byte. A property of 200 would turn into -56 in the
    // cast below, so anything outside -128 to 127 is replaced by the default.
    if (padding < -128 || padding > 127) {
        GUI::log_gui.log_(Qv::LogWarning, "special message box: \"Padding\" %n is out of range, 5 is used",
                          Qv::fs32(padding));
        padding = DefaultPadding;
    }
    m_Layout->m_Padding = static_cast<Qv::s8>(padding);
    m_ButtonArea = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString("Root.Window.ButtonArea"),
                                               AreaId, m_Layout);
    // The area only holds the list buttons. Its id 0 lies below both id ranges, so
    // OnComponentEvent would ignore an event from it anyway.
    m_ButtonArea->ClearFlags(GUI::cGUIComponent::FlagEnabled);

    for (int i = 0; i < cSpecialMsgBoxInstance::MaxNormalButtons; ++i)
        m_NormalButtons[i] = new cEULAPopupScreenButton(
            m_ComponentGroup, movie, Qv::PureString(kNormalButtonNodes[i]), FirstNormalId + i, true);

    m_Screen->AutoRegisterTouchableComponents(false);
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(&m_NormalButtons[0]->GetNavNode());
}

void cSpecialMsgBoxPopupScreen::SetupNodes()
{
    // The old node is dropped first, so that without a screen or movie m_Msg stays invalid and
    // SetupMsgBox skips the text.
    m_Msg.Invalidate();
    if (m_Screen && m_Screen->GetMovie())
        m_Msg.Set(m_Screen->GetMovie(), Qv::PureString("Root.Window.Msg"));
    cPopupScreenBase::SetupNodes();
}

void cSpecialMsgBoxPopupScreen::StartActivation()
{
    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(m_Collection);
    auto* instance = layer ? dynamic_cast<cSpecialMsgBoxInstance*>(layer->GetShownInstance()) : nullptr;
    if (!instance)
        GUI::log_gui.log_(Qv::LogWarning, "special message box shown without its instance");
    // The instance may be null here; it is stored all the same, so that SetupMsgBox clears the
    // text and switches the buttons off instead of showing the previous box.
    m_Instance = instance;
    cPopupScreenBase::StartActivation();
    SetupMsgBox();

    if (!m_ButtonArea)
        return;
    // The layout keeps its objects between activations, so the list is rebuilt for each box.
    // SetupMsgBox activates list buttons from index 0 without gaps, so the first inactive one ends
    // the row. m_Layout needs no test, as it is made before the area.
    m_Layout->m_Objects.removeAll();
    for (cEULAPopupScreenButton* button : m_ListButtons) {
        if (!button || !button->IsActive())
            break;
        m_Layout->m_Objects.add(&button->GetLayoutObject());
    }
    m_ButtonArea->Activate();
}

void cSpecialMsgBoxPopupScreen::SetupMsgBox()
{
    // Both counts are 0 without an instance, so the loops below take the deactivating branch for
    // each button and do not reach m_Instance.
    const int normalCount = m_Instance ? m_Instance->m_NormalButtonCount : 0;
    const int listCount = m_Instance ? m_Instance->m_ListButtonCount : 0;
    if (m_Msg.IsValid()) {
        if (m_Instance)
            m_Msg.SetScaleText(m_Instance->m_Text, -1.0f, MinimumFontSize);
        else
            m_Msg.SetScaleText(Qv::PureUcs2(), -1.0f, MinimumFontSize);
    }

    for (int i = 0; i < cSpecialMsgBoxInstance::MaxNormalButtons; ++i) {
        cEULAPopupScreenButton* button = m_NormalButtons[i];
        if (!button)
            continue;
        if (i >= normalCount) {
            button->Deactivated();
            continue;
        }
        button->Activate();
        SetupButton(button, m_Instance->m_NormalButtons[i]);
    }
    PlaceFirstNormalButton(normalCount);

    for (int j = 0; j < cSpecialMsgBoxInstance::MaxListButtons; ++j) {
        cEULAPopupScreenButton* button = m_ListButtons[j];
        if (!button)
            continue;
        if (j >= listCount) {
            button->Deactivated();
            continue;
        }
        button->Activate();
        SetupButton(button, m_Instance->m_ListButtons[j]);
    }
}

void cSpecialMsgBoxPopupScreen::PlaceFirstNormalButton(int normalCount)
{
    // The same component serves boxes with one and with two normal buttons, so its dummy is chosen
    // at each activation; otherwise it would stay where the previous box put it.
    cEULAPopupScreenButton* button = m_NormalButtons[0];
    cGUIQVMovieNode* root = button ? button->GetOwner().GetNode() : nullptr;
    if (!root || root->GetType() != eGUIMovieNode_Model)
        return;
    // A single button sits in the middle of the window, the first of two at
    // the left.
    static_cast<cGUIQVModelNode*>(root)->SetPositionDummyName(
        Qv::PureString(normalCount == 1 ? "dummy_button02" : "dummy_button01"));
}

void cSpecialMsgBoxPopupScreen::SetupButton(cEULAPopupScreenButton* button, cSpecialMsgBoxInstance::sButton& entry)
{
    if (!button)
        return;
    button->SetCaption(entry.m_Caption.view());
    // The button is given the address of the entry's own texture, so the instance must outlive
    // that use; Deactivated sees to the order.
    if (entry.m_Icon.IsLoaded())
        button->SetIconTexture(&entry.m_Icon);
}

void cSpecialMsgBoxPopupScreen::Choose(cSpecialMsgBoxInstance::sButton& entry, int result)
{
    // The callback may drop its owner's reference; ours keeps the instance.
    PlatformLib::PPtr<cSpecialMsgBoxInstance> instance = m_Instance;
    // An empty callback counts as consent. The entry is not read again after the call, and the
    // result was worked out before it, so the callback may change the entry.
    if (entry.m_Callback && !entry.m_Callback(instance.Get()))
        return;
    Close(result);
}

namespace {

// The result of closing through an entry: its code, unless the code reads
// as no outcome (negative, or the pre-empted mark), then its place.
int ResultOf(const cSpecialMsgBoxInstance::sButton& entry, int place)
{
    // A code above 127 is replaced by the place too. Normal entries have the places 0 and 1, list
    // entries 2 to 5: a second list button left at code -1 gives 1 + 2 = 3.
    const int code = entry.m_Code;
    if (code < 0 || code > 127 || code == cGUIMsgBoxInstance::ResultPreempted)
        return place;
    return code;
}

} // namespace

void cSpecialMsgBoxPopupScreen::OnComponentEvent(int event, int id)
{
    if (event != 0 || !m_Instance)
        return;
    // Normal buttons have the ids 1 and 2, list buttons 3 to 6. Id 4 gives normal = 3, which is
    // past that row, and list = 1, the second list entry.
    int normal = id - FirstNormalId;
    int list = id - FirstListId;
    if (id >= FirstNormalId && normal < cSpecialMsgBoxInstance::MaxNormalButtons) {
        if (normal >= m_Instance->m_NormalButtonCount)
            return;
        gGUISFX.PlaySlot(cGUISFX::Press);
        Choose(m_Instance->m_NormalButtons[normal], ResultOf(m_Instance->m_NormalButtons[normal], normal));
    } else if (id >= FirstListId && list < cSpecialMsgBoxInstance::MaxListButtons) {
        if (list >= m_Instance->m_ListButtonCount)
            return;
        // The sound comes before the callback, so a press is heard even when the callback keeps
        // the box open.
        gGUISFX.PlaySlot(cGUISFX::Press);
        Choose(m_Instance->m_ListButtons[list], ResultOf(m_Instance->m_ListButtons[list], list + 2));
    }
}

bool cSpecialMsgBoxPopupScreen::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Every path of this method answers true, including the ones that do nothing with the event.
    if (event.m_Type != GUI::sButtonEventData::Pressed || !m_Instance)
        return true;
    const int code = static_cast<int>(event.m_Button);
    // The raw code is compared here, not the result from ResultOf. The normal row is searched
    // first, so of two entries with one code the normal one wins.
    for (int i = 0; i < m_Instance->m_NormalButtonCount && i < cSpecialMsgBoxInstance::MaxNormalButtons; ++i) {
        cSpecialMsgBoxInstance::sButton& entry = m_Instance->m_NormalButtons[i];
        if (entry.m_Code == code) {
            gGUISFX.PlaySlot(cGUISFX::Press);
            Choose(entry, ResultOf(entry, i));
            return true;
        }
    }
    for (int j = 0; j < m_Instance->m_ListButtonCount && j < cSpecialMsgBoxInstance::MaxListButtons; ++j) {
        cSpecialMsgBoxInstance::sButton& entry = m_Instance->m_ListButtons[j];
        if (entry.m_Code == code) {
            gGUISFX.PlaySlot(cGUISFX::Press);
            Choose(entry, ResultOf(entry, j + 2));
            return true;
        }
    }
    // This is reached only when no entry claims the button, so an entry with this code replaces
    // the back action. A box without normal buttons is not closed from here.
    if (code == GUI::GUI_BUTTON_12 && m_Instance->m_NormalButtonCount > 0) {
        gGUISFX.PlaySlot(cGUISFX::Failed);
        Close(cGUIMsgBoxInstance::ResultBack);
    }
    return true;
}

void cSpecialMsgBoxPopupScreen::OnDefaultBack()
{
    gGUISFX.PlaySlot(cGUISFX::Failed);
    Close(cGUIMsgBoxInstance::ResultBack);
}

void cSpecialMsgBoxPopupScreen::Deactivated()
{
    cPopupScreenBase::Deactivated();
    // The buttons show the entries' icons: they let go of them before the
    // instance may go.
    for (cEULAPopupScreenButton* button : m_NormalButtons) {
        if (button)
            button->Deactivated();
    }
    for (cEULAPopupScreenButton* button : m_ListButtons) {
        if (button)
            button->Deactivated();
    }
    // From here on the input handlers find no instance and leave at once, until StartActivation
    // sets the next one.
    m_Instance = PlatformLib::PPtr<cSpecialMsgBoxInstance>();
}
