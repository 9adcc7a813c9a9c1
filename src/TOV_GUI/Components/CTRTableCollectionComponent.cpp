/*
 * Shows the visible tables of the catalogue as rows of icons that scroll sideways behind a window.
 * Each activation sorts the tables into a matrix of context ids, whose columns then become the
 * options of the base class's dial. When the dial moves, the options inside the window are worked
 * out anew, and the icons of their columns are activated, filled, placed or hidden. The same pass
 * derives the first column in view, to which the focus column is relative, so keys and icon events
 * share one notion of focus. While a scroll runs, a switching flag holds back button input, and
 * the focus returns to an icon when it ends. The icons are made once in Initialize, which must
 * succeed before anything can be shown.
 */
#include "TOV_GUI/Components/CTRTableCollectionComponent.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "base/log.h"
#include "render/texture.h"
#include "scene/model.h"
#include "scene/space.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/Components/CollectionIconComponent.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS(cCTRTableCollectionComponent)

void cCTRTableCollectionComponent::InitClass(cClassRTIBase* rti, cCTRTableCollectionComponent* p)
{
    rti->AddParent<cLinearSwitchBaseComponent>(p);
}

namespace {

// An option counts as holding the reference point only this far inside it.
constexpr float ReferenceSlack = 0.01f;
// Options that only touch the window's edges by this much are not in it.
constexpr float EdgeSlack = 0.01f;

// Takes the smaller of the stated count and the array's real length, so a walk over the indices
// stays inside both: a count of 12 with 10 entries gives 10.
int TableCount()
{
    return std::min(static_cast<int>(gTableInfoHolder.tableCount), static_cast<int>(gTableInfoHolder.entries.getCount()));
}

// Returns -1 for an index without an entry, the same value that AddTable treats as belonging to no
// group.
Qv::s32 PurchaseGroupOf(int index)
{
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetTableInfo(index);
    return entry ? entry->purchaseGroup : -1;
}

} // namespace

cCTRTableCollectionComponent::cCTRTableCollectionComponent() { Construct(); }

cCTRTableCollectionComponent::cCTRTableCollectionComponent(GUI::cGUIComponentGroup* group,
                                                           const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                           const Qv::PureString& path, int id)
    : cLinearSwitchBaseComponent(group, movie, path, id)
{
    Construct();
}

void cCTRTableCollectionComponent::Construct()
{
    m_Axis = cGUITouchAreaBase::eFilter_Horizontal;
    m_ButtonSpeed = ButtonSwitchSpeed;
    std::fill(std::begin(m_ShownIds), std::end(m_ShownIds), NoTable);
    // Rows start with a count of 0 here, but CreateMatrix restarts them at 1 because it keeps slot
    // 0 empty.
    for (sRow& row : m_Matrix) {
        std::fill(std::begin(row.m_Ids), std::end(row.m_Ids), -1);
        row.m_Count = 0;
    }
}

// The delegate is bound to this object, so it is cleared before the members go and a late icon
// event cannot reach a half-destroyed strip.
cCTRTableCollectionComponent::~cCTRTableCollectionComponent()
{
    // The icons go with their group; none may be left on screen.
    m_IconGroup.SetEventDelegate(GUI::cGUIComponentGroup::EventDelegate());
    m_VisibleOptions.removeAll();
    m_EmptyTexture.Destroy();
}

// --- loading ------------------------------------------------------------------------

void cCTRTableCollectionComponent::Initialize()
{
    cLinearSwitchBaseComponent::Initialize();
    // Icons are made only once. After a failed load the total is still 0, so a later call tries
    // again, which is why the empty texture is destroyed before it is created.
    if (m_IconTotal > 0)
        return;
    m_EmptyTexture.Destroy();
    m_EmptyTexture.Create(Qv::PureString("gui_table_icon.qvt"), false);

    const Qv::SharedPointer<cGUIQVMovie>& own = m_Owner.GetMovie();
    // Prefers the graphics library of the strip's own movie and falls back to the GUI's shared one
    // when there is no movie or it has none.
    cGraphicsLib* lib = own && own->GetGraphicsLib() ? own->GetGraphicsLib() : &GUI::gGUI.GetGraphicsLib();
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    Qv::LoadRepository* repository = holder ? holder->GetLoadRepository() : nullptr;
    Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString("table_icon.cfg")));
    // Loads through the GUI's repository when a parameter holder provides one, otherwise through
    // the strip's own.
    movie->Initialize(repository ? *repository : m_OwnRepository, lib, own ? own->GetScene() : nullptr);
    // Returning here leaves m_IconTotal at 0. The methods that index m_Icons test that total or
    // loop up to it, so the strip still runs, just without icons.
    if (!movie->IsLoaded()) {
        GUI::log_gui.log_(Qv::LogError, "Table strip at \"%n\": the icon movie %n did not load, the strip shows no icons",
                          GetNodePath(), movie->GetPath());
        return;
    }
    for (int id = 0; id < IconCount; ++id) {
        // Icon 0 uses the loaded movie itself and the others get clones, so each icon has its own
        // nodes to place and hide.
        Qv::SharedPointer<cGUIQVMovie> copy = id == 0 ? movie : Qv::SharedPointer<cGUIQVMovie>(movie->Clone());
        auto* icon = new cCollectionIconComponent(&m_IconGroup, copy, id);
        // The icons navigate in the strip's private layout. The screen's focus stays with the
        // strip's own node, and the strip passes it on to one icon.
        icon->m_AutoNav.SetNavigationLayout(&m_IconLayout);
        m_Icons[id] = icon;
    }
    m_IconTotal = IconCount;
    m_IconGroup.Initialize();
}

void cCTRTableCollectionComponent::PostInitialize()
{
    cLinearSwitchBaseComponent::PostInitialize();
    m_EmptyTexture.Upload();
    // Bound before the group's PostInitialize, so events raised from there on arrive in
    // OnIconEvent.
    m_IconGroup.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<&cCTRTableCollectionComponent::OnIconEvent>(this));
    m_IconGroup.PostInitialize();
}

void cCTRTableCollectionComponent::SetupNodes() { cLinearSwitchBaseComponent::SetupNodes(); }

// --- the matrix ------------------------------------------------------------------------

int cCTRTableCollectionComponent::GetNextVisible(int index) const
{
    const int count = TableCount();
    for (int i = std::max(index, 0); i < count; ++i) {
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetTableInfo(i);
        if (entry && entry->IsVisible())
            return i;
    }
    return -1;
}

// Places one run of tables in a single row where possible and moves index to the first visible
// table after the run, or to -1 at the end. Hidden tables inside a run do not break it: if 3, 4
// and 6 share a group and 5 is hidden, the run length is 3 and index moves to the next visible
// table after 6. A group of -1 never joins its neighbours, so such a table is a run of one.
void cCTRTableCollectionComponent::AddTable(int& index)
{
    // The run of visible tables of the same purchase group from here.
    const Qv::s32 group = PurchaseGroupOf(index);
    int runLength = 1;
    int next = GetNextVisible(index + 1);
    while (group != -1 && next >= 0 && PurchaseGroupOf(next) == group) {
        ++runLength;
        next = GetNextVisible(next + 1);
    }
    // The row with the fewest entries (the lower row on a tie) that holds
    // the whole run; else the row with the most room.
    int row = -1;
    for (int r = 0; r < Rows; ++r) {
        // A row is a candidate only if the whole run fits. With counts of 5 and 3 and a run of 2
        // that fits both, row 1 wins; the strict comparison below keeps the lower row on a tie.
        if (m_Matrix[r].m_Count + runLength > Slots)
            continue;
        if (row < 0 || m_Matrix[r].m_Count < m_Matrix[row].m_Count)
            row = r;
    }
    // No row can take the whole run, so it goes to the emptiest one and is cut off there. With one
    // free slot and a run of 3, one table is placed and 2 are added to m_LeftOut.
    if (row < 0) {
        row = 0;
        for (int r = 1; r < Rows; ++r) {
            if (m_Matrix[r].m_Count < m_Matrix[row].m_Count)
                row = r;
        }
    }
    sRow& target = m_Matrix[row];
    for (int i = index, placed = 0; i >= 0 && placed < runLength; i = GetNextVisible(i + 1), ++placed) {
        if (target.m_Count >= Slots) {
            // The rest of the run fits nowhere.
            m_LeftOut += runLength - placed;
            break;
        }
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetTableInfo(i);
        // Stores the table's context id, not its catalogue index; ShowSlot and the search in
        // Activate both compare context ids.
        target.m_Ids[target.m_Count++] = entry ? entry->contextId : -1;
    }
    index = next;
}

// Rebuilds the rows from the catalogue. It has to run before InitOptions, which takes the number
// of options from m_LastFirstColumn.
void cCTRTableCollectionComponent::CreateMatrix()
{
    for (sRow& row : m_Matrix) {
        std::fill(std::begin(row.m_Ids), std::end(row.m_Ids), -1);
        // Counting starts at 1, so slot 0 of each row keeps its -1 and tables begin in column 1.
        row.m_Count = 1;
    }
    m_LeftOut = 0;
    for (int index = GetNextVisible(0); index >= 0;)
        AddTable(index);
    if (m_LeftOut > 0)
        GUI::log_gui.log_(Qv::LogWarning, "Table strip at \"%n\": %n visible tables do not fit into its rows and are left out",
                          GetNodePath(), Qv::fs32(m_LeftOut));
    m_WidestRow = 1;
    // The widest row is measured before the counts are overwritten with Slots. Afterwards m_Count
    // no longer tells how many tables a row holds; only m_WidestRow keeps the used width, slot 0
    // included.
    for (sRow& row : m_Matrix) {
        m_WidestRow = std::max(m_WidestRow, row.m_Count);
        row.m_Count = Slots;
    }
    m_ScrollStart = 1;
    // The last column that may stand first in the window. With a widest row of 10 and, say, 4
    // columns in view it is 6, showing columns 6 to 9. It never drops below 1, because column 0
    // holds no table.
    m_LastFirstColumn = static_cast<Qv::s8>(std::max(m_WidestRow - ColumnsInView, 1));
}

// --- options ------------------------------------------------------------------------

void cCTRTableCollectionComponent::InitOptions()
{
    m_Options.removeAll();
    float length = 0.0f;
    for (int column = -1; column <= m_LastFirstColumn + ColumnsInView; ++column) {
        sOption& option = m_Options.add();
        option.m_Start = length;
        option.m_Size = OptionSize;
        option.m_Position = length;
        option.m_End = length + OptionSize;
        option.m_Column = column;
        length += OptionSize;
    }
    // The loop runs one column too far on purpose; clearing that last one leaves an option without
    // icons at both ends of the ring.
    m_Options[m_Options.getCount() - 1].m_Column = -1;
    m_Period = length;
    // Option number is column plus one, so this starts the dial on m_FirstColumn, which Activate
    // must have set before.
    const int reference = std::clamp(static_cast<int>(m_FirstColumn) + 1, 0, m_Options.getCount() - 1);
    m_Position = m_Options[reference].m_Start;
    // Option 2 is column 1, the first with tables, and the upper limit is the start of the option
    // for m_LastFirstColumn. A drag may overshoot either limit by half an option. Index 2 exists
    // because m_LastFirstColumn is at least 1.
    const float lower = m_Options[2].m_Start;
    const float upper = lower + static_cast<float>(m_LastFirstColumn - m_ScrollStart) * OptionSize;
    m_TargetMin = lower;
    m_DragMin = lower - OptionSize * 0.5f;
    m_TargetMax = upper;
    m_DragMax = upper + OptionSize * 0.5f;
    m_FirstOption = 2;
    m_LastOption = static_cast<Qv::s8>(m_LastFirstColumn + 1);
}

// Returns the option's start and size along the dial, or two zeros for an index out of range.
Qv::Point2_float cCTRTableCollectionComponent::GetOptionInfo(int option) const
{
    if (option < 0 || option >= m_Options.getCount())
        return Qv::Point2_float(0.0f, 0.0f);
    return Qv::Point2_float(m_Options[option].m_Start, m_Options[option].m_Size);
}

// --- the window ------------------------------------------------------------------------

void cCTRTableCollectionComponent::MyAddOptionsTo(float from, float length)
{
    for (int i = 0; i < m_Options.getCount(); ++i) {
        const sOption& option = m_Options[i];
        if (option.m_End > from + EdgeSlack && option.m_Start < from + length - EdgeSlack)
            AddOptionRange(i, i, false);
    }
}

// Keeps the visible list in ascending order without gaps, since OnDialPositionChanged reads the
// whole range from its first and last entries. Adding 3 and 4 at the front of 5 to 8 inserts them
// at positions 0 and 1.
void cCTRTableCollectionComponent::AddOptionRange(int from, int to, bool atFront)
{
    for (int i = from; i <= to; ++i) {
        sVisibleOption entry;
        entry.m_Option = i;
        SetupVisibleOption(entry, 0.0f);
        if (atFront)
            m_VisibleOptions.addAt(i - from, entry);
        else
            m_VisibleOptions.add(entry);
    }
}

// Brings the visible options in line with the dial position, touching only those that enter or
// leave, then places all of them again.
void cCTRTableCollectionComponent::OnDialPositionChanged()
{
    const float total = m_Period;
    // The finite check matters for the loops below: an infinite position would never come into
    // range. The negated comparison also rejects a period that is not a number.
    if (!(total > 0.0f) || !std::isfinite(m_Position) || m_Options.getCount() == 0)
        return;
    // Wraps the position into the range from 0 up to but not including the period: with a period
    // of 1200, -50 becomes 1150 and 1200 becomes 0.
    while (m_Position < 0.0f)
        m_Position += total;
    while (m_Position >= total)
        m_Position -= total;
    // The window's left edge lies WindowLead before the dial position and is wrapped in the same
    // way.
    float start = m_Position - WindowLead;
    if (start < 0.0f)
        start += total;
    const float length = m_DialLength;

    // The options the window covers.
    int low = -1;
    int high = -1;
    for (int i = 0; i < m_Options.getCount(); ++i) {
        const sOption& option = m_Options[i];
        // Options that merely touch an edge are left out. With options 100 wide, a start of 200
        // and a length of 400, option 1 ends at 200 and option 6 begins at 600, so the range is 2
        // to 5.
        if (option.m_End > start + EdgeSlack && option.m_Start < start + length - EdgeSlack) {
            if (low < 0)
                low = i;
            high = i;
        }
    }
    const int count = m_VisibleOptions.getCount();
    const int shownLow = count > 0 ? m_VisibleOptions[0].m_Option : -1;
    const int shownHigh = count > 0 ? m_VisibleOptions[count - 1].m_Option : -1;
    // Nothing to keep: the list is empty, the window covers no option, or old and new ranges do
    // not meet. All icons are hidden and the list is built afresh.
    if (count == 0 || low < 0 || high < shownLow || low > shownHigh) {
        DeactivateVisibleOptions(false);
        m_VisibleOptions.removeAll();
        MyAddOptionsTo(start, length);
    } else {
        // Trims the far end first, while count still matches the list, then the near end, and only
        // then adds. Going from 2 to 5 to 3 to 6 removes one entry at the front and appends option
        // 6.
        if (shownHigh > high)
            RemoveVisibleOptions(count - (shownHigh - high), shownHigh - high);
        if (shownLow < low)
            RemoveVisibleOptions(0, low - shownLow);
        if (low < shownLow)
            AddOptionRange(low, shownLow - 1, true);
        if (high > shownHigh)
            AddOptionRange(shownHigh + 1, high, false);
    }
    // Options that stayed in view have moved too, so all are updated. The reference point is half
    // an option inside the window's left edge and decides which column counts as first.
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        const sVisibleOption& entry = m_VisibleOptions[i];
        UpdateVisibleOption(entry, entry.m_Position - start, start + OptionSize * 0.5f);
    }
}

// Gives an icon its table, or the empty texture when the slot is empty or the id is no longer
// found. The lookup comes before the comparison, so a table that has left the catalogue turns into
// an empty slot the next time its column is set up.
void cCTRTableCollectionComponent::ShowSlot(cCollectionIconComponent* icon, int contextId)
{
    const Qv::SharedPointer<cTableInfoBase> entry =
        contextId < 0 ? Qv::SharedPointer<cTableInfoBase>() : gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    const int shown = entry ? contextId : -1;
    // A column scrolled back into view shows what it showed before.
    Qv::s32& current = m_ShownIds[icon->GetId()];
    if (current == shown)
        return;
    current = shown;
    if (!entry) {
        icon->SetTableID(-1, static_cast<Qv::PlaneTexture*>(m_EmptyTexture.GetTexture()), nullptr);
        return;
    }
    icon->SetTableID(contextId, static_cast<Qv::PlaneTexture*>(entry->GetIconTexture(false)), nullptr);
}

// Records the option's place and wakes its column's icons, one per row. Options without a column
// still get a position but no icons.
void cCTRTableCollectionComponent::SetupVisibleOption(sVisibleOption& entry, float offset)
{
    if (entry.m_Option < 0 || entry.m_Option >= m_Options.getCount())
        return;
    const sOption& option = m_Options[entry.m_Option];
    entry.m_Position = option.m_Start + offset;
    entry.m_Size = option.m_Size;
    if (option.m_Column < 0 || option.m_Column >= Slots || m_IconTotal == 0)
        return;
    for (int row = 0; row < Rows; ++row) {
        // Icon ids run row by row: id = column + Slots * row. OnIconEvent and Activate reverse
        // this with division and remainder, so the three must agree.
        cCollectionIconComponent* icon = m_Icons[option.m_Column + Slots * row];
        icon->Activate();
        ShowIcon(icon, true);
        ShowSlot(icon, m_Matrix[row].m_Ids[option.m_Column]);
    }
}

void cCTRTableCollectionComponent::ShowIcon(cCollectionIconComponent* icon, bool show)
{
    // The model as a whole: the icon's own nodes keep their visibility.
    Qv::Fp::Model* model = icon->GetOwner().AsModel();
    if (model && model->getRoot())
        model->getRoot()->setVisible(show);
}

void cCTRTableCollectionComponent::HideIcon(cCollectionIconComponent* icon)
{
    // Deactivated and hidden, its movie kept in the scene with its table:
    // columns scrolling in and out of view cost no loading.
    icon->Deactivate();
    ShowIcon(icon, false);
}

// The index is a place in the visible list, not an option number; the option and then the column
// are looked up from it.
void cCTRTableCollectionComponent::DeactivateVisibleOption(int index)
{
    if (index < 0 || index >= m_VisibleOptions.getCount() || m_IconTotal == 0)
        return;
    const int option = m_VisibleOptions[index].m_Option;
    const int column = option >= 0 && option < m_Options.getCount() ? m_Options[option].m_Column : -1;
    if (column < 0 || column >= Slots)
        return;
    for (int row = 0; row < Rows; ++row)
        HideIcon(m_Icons[column + Slots * row]);
}

// Works on all icons, not just those in view. With false they are only hidden and m_ShownIds stays
// valid; with true they are shut down completely and their entries reset to NoTable, so the next
// ShowSlot does not rely on what they showed before.
void cCTRTableCollectionComponent::DeactivateVisibleOptions(bool deactivated)
{
    for (int id = 0; id < m_IconTotal; ++id) {
        if (!deactivated) {
            HideIcon(m_Icons[id]);
            continue;
        }
        m_Icons[id]->Deactivate();
        m_Icons[id]->Deactivated();
        m_ShownIds[id] = NoTable;
    }
}

// Positions are relative to the strip's area: the area becomes the model's position dummy and the
// offset matrix carries x and y in its translation elements. Without an area or a model root the
// icon stays where it is.
void cCTRTableCollectionComponent::PlaceIcon(cCollectionIconComponent* icon, float x, float y)
{
    cGUIQVMovieNode* root = icon->GetOwner().GetNode();
    Qv::Fp::Space* area = m_AreaOwner.IsValid() ? m_AreaOwner.AsSpace() : nullptr;
    if (!root || root->GetType() != eGUIMovieNode_Model || !area)
        return;
    auto* model = static_cast<cGUIQVModelNode*>(root);
    Qv::Matrix_float matrix = Qv::Matrix_float::identity;
    matrix.m[12] = x;
    matrix.m[13] = y;
    model->m_PosDummy = area;
    model->SetOffsetMatrix(matrix);
    model->ValidateWorldMatrix();
}

// The offset is measured from the window's left edge, while the reference is a dial coordinate
// like entry.m_Position.
void cCTRTableCollectionComponent::UpdateVisibleOption(const sVisibleOption& entry, float offset, float reference)
{
    if (entry.m_Option < 0 || entry.m_Option >= m_Options.getCount())
        return;
    const int column = m_Options[entry.m_Option].m_Column;
    if (column >= 0 && column < Slots && m_IconTotal > 0) {
        const cGUIQVRectangleAreaNode* area = m_AreaOwner.IsValid() ? m_AreaOwner.AsArea() : nullptr;
        const float height = area ? area->GetHeight() : 0.0f;
        // Turns the option's centre into a distance from the middle of the window. With options
        // 100 wide and a window of 400, an offset of 0 gives -150.
        const float x = offset + OptionSize * 0.5f - m_DialLength * 0.5f;
        // Row 0 lies a third of the area's height above the centre and each further row a third
        // lower: for a height of 300, row 0 is at 100 and row 1 at 0.
        for (int row = 0; row < Rows; ++row)
            PlaceIcon(m_Icons[column + Slots * row], x, height / 3.0f - static_cast<float>(row) * height / 3.0f);
    }
    const float inside = reference - entry.m_Position;
    // The option holding the reference point supplies m_FirstColumn; one without a column counts
    // as column 0. An option at 200, 100 wide, with a reference of 230 is 30 inside and is chosen.
    if (inside > ReferenceSlack && inside < entry.m_Size) {
        const int first = column < 0 ? 0 : column;
        m_FirstColumn = static_cast<Qv::s8>(std::min(first, static_cast<int>(m_WidestRow)));
    }
}

// --- life cycle ------------------------------------------------------------------------

void cCTRTableCollectionComponent::Activate()
{
    if (IsActive())
        return;
    m_IconGroup.Activate();
    CreateMatrix();
    // The catalogue may have changed: every icon takes its table anew.
    std::fill(std::begin(m_ShownIds), std::end(m_ShownIds), NoTable);
    int slot = -1;
    for (int row = 0; row < Rows && slot < 0; ++row) {
        for (int column = 0; column < Slots; ++column) {
            // The check for a negative id keeps empty slots, which hold -1, from matching when no
            // table is active.
            if (gActiveTableID >= 0 && m_Matrix[row].m_Ids[column] == gActiveTableID) {
                slot = row * Slots + column;
                break;
            }
        }
    }
    if (slot < 0) {
        // Not in the strip: the first table slot of row 0.
        m_FocusRow = 0;
        m_FirstColumn = 1;
        m_FocusColumn = 0;
    } else {
        m_FocusRow = static_cast<Qv::s8>(slot / Slots);
        const int first = slot % Slots;
        // Near the right end the window cannot start at the table's own column, so the rest goes
        // into the focus column. With a last first column of 6, a table in column 8 gives first
        // column 6 and focus column 2; one in column 4 gives 4 and 0.
        if (first > m_LastFirstColumn) {
            m_FirstColumn = m_LastFirstColumn;
            m_FocusColumn = static_cast<Qv::s8>(first - m_LastFirstColumn);
        } else {
            m_FirstColumn = static_cast<Qv::s8>(first);
            m_FocusColumn = 0;
        }
    }
    m_ActiveTable = static_cast<Qv::s16>(gActiveTableID);
    m_Switching = false;
    // The dial starts where InitOptions puts it, not at the first option.
    m_FirstActivation = false;
    m_IconLayout.m_FocusShown = true;
    cLinearSwitchBaseComponent::Activate();
}

// The icon group is updated even when the strip is inactive, and the processing flag stays set
// until the group has finished as well.
void cCTRTableCollectionComponent::Update(float dt)
{
    if (IsActive())
        cLinearSwitchBaseComponent::Update(dt);
    m_IconGroup.Update(dt);
    if (IsActive() || m_IconGroup.IsProcessing())
        SetFlags(FlagProcessing);
    else
        ClearFlags(FlagProcessing);
}

void cCTRTableCollectionComponent::Deactivate()
{
    m_IconGroup.Deactivate();
    cLinearSwitchBaseComponent::Deactivate();
    m_Switching = false;
    // Set after the base call, so the strip goes on processing while its icons still do.
    if (m_IconGroup.IsProcessing())
        SetFlags(FlagProcessing);
}

void cCTRTableCollectionComponent::Deactivated()
{
    m_IconGroup.Deactivated();
    cLinearSwitchBaseComponent::Deactivated();
    m_IconLayout.SetFocused(nullptr);
    m_Switching = false;
}

// Registers all icons at once, in view or not, so scrolling needs no change to the handler.
void cCTRTableCollectionComponent::AddTo(GUI::cGUITouchHandler* handler)
{
    cLinearSwitchBaseComponent::AddTo(handler);
    for (int id = 0; id < m_IconTotal; ++id)
        m_Icons[id]->AddTo(handler);
}

// --- focus and buttons -------------------------------------------------------------------

int cCTRTableCollectionComponent::FocusedIconId() const
{
    const int column = m_FirstColumn + m_FocusColumn;
    if (column < 0 || column >= Slots || m_FocusRow < 0 || m_FocusRow >= Rows || m_IconTotal == 0)
        return -1;
    return column + Slots * m_FocusRow;
}

void cCTRTableCollectionComponent::FocusIconAtFocus()
{
    const int id = FocusedIconId();
    m_IconLayout.SetFocused(id >= 0 ? &m_Icons[id]->GetNavNode() : nullptr);
}

// The flag is set even during a scroll; OnScrollFinished checks it and then puts the focus on an
// icon.
void cCTRTableCollectionComponent::OnFocused()
{
    SetFlags(FlagFocused);
    if (m_Switching)
        return;
    FocusIconAtFocus();
}

void cCTRTableCollectionComponent::OnFocusLost()
{
    ClearFlags(FlagFocused);
    m_IconLayout.SetFocused(nullptr);
}

void cCTRTableCollectionComponent::OnScrollStarted()
{
    m_Switching = true;
    m_IconLayout.SetFocused(nullptr);
}

void cCTRTableCollectionComponent::OnScrollFinished()
{
    m_Switching = false;
    // Only a strip that holds the screen's focus shows it on an icon.
    if (IsFocused())
        FocusIconAtFocus();
}

bool cCTRTableCollectionComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Input is refused during a scroll, because m_FirstColumn is still changing and the focus
    // column is relative to it.
    if (m_Switching || !IsActive())
        return false;
    if (event.m_Type >= GUI::sButtonEventData::Held)
        return m_IconLayout.OnButtonEvent(event);
    switch (event.m_Button) {
    case GUI::GUI_BUTTON_DOWN:
        m_FocusRow = static_cast<Qv::s8>(m_FocusRow >= Rows - 1 ? 0 : m_FocusRow + 1);
        break;
    case GUI::GUI_BUTTON_UP:
        m_FocusRow = static_cast<Qv::s8>(m_FocusRow <= 0 ? Rows - 1 : m_FocusRow - 1);
        break;
    case GUI::GUI_BUTTON_RIGHT:
        // The focus moves inside the window until it reaches the last column in view, after which
        // the strip scrolls and the focus column stays. With 4 columns in view, 2 becomes 3 and
        // the next press calls Next.
        if (m_FocusColumn > ColumnsInView - 2)
            Next();
        else
            ++m_FocusColumn;
        break;
    case GUI::GUI_BUTTON_LEFT:
        // The mirror case: at focus column 0 the strip scrolls back.
        if (m_FocusColumn < 1)
            Prev();
        else
            --m_FocusColumn;
        break;
    default:
        return m_IconLayout.OnButtonEvent(event);
    }
    FocusIconAtFocus();
    return true;
}

// The sign of the speed sets the direction, and Prev uses the negative one. OnScrollStarted raises
// m_Switching, so further calls do nothing until it is cleared.
void cCTRTableCollectionComponent::Next()
{
    if (m_Switching)
        return;
    m_Scroller.m_Speed = ButtonSwitchSpeed;
    OnScrollStarted();
    FinishTouchSwitch();
}

void cCTRTableCollectionComponent::Prev()
{
    if (m_Switching)
        return;
    m_Scroller.m_Speed = -ButtonSwitchSpeed;
    OnScrollStarted();
    FinishTouchSwitch();
}

// --- the icons' events ---------------------------------------------------------------------

void cCTRTableCollectionComponent::OnIconEvent(int event, int id)
{
    cCollectionIconComponent* icon = GetIcon(id);
    if (!icon)
        return;
    switch (event) {
    case cCollectionIconComponent::EventFocusLost:
        // Icons already deactivated, for instance by scrolling out of view, are not deselected.
        if (icon->IsActive())
            icon->OnDeselect(0, 1);
        break;
    case cCollectionIconComponent::EventFocused:
        // Recovers row and column from the id. If a row had 20 slots, id 27 would be row 1, column
        // 7, and with first column 5 the focus column is 2. Both are set before the strip takes
        // the screen's focus, because OnFocused focuses the icon they name.
        m_FocusRow = static_cast<Qv::s8>(id / Slots);
        m_FocusColumn = static_cast<Qv::s8>(id % Slots - m_FirstColumn);
        icon->OnSelect(0, 1);
        if (!IsFocused())
            m_NavNode.SetFocused();
        GenerateEvent(EventIconFocused);
        break;
    case cCollectionIconComponent::EventPressed:
        m_IconLayout.SetFocused(&icon->GetNavNode());
        // An empty slot takes the focus when pressed but reports no click.
        if (icon->GetTableID() != -1)
            GenerateEvent(EventTableClicked);
        break;
    default:
        break;
    }
}
