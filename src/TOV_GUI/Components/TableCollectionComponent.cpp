/*
 * Fills a grid of icons with tables and keeps its selection and focus in step. SetupNodes, run by
 * PostInitialize, binds the area; without it the grid stays inert. Activate and the tablesChanged
 * delegate run CreateMatrix, which filters gTableInfoHolder, lets the creator choose columns and
 * rows, and has CreateLayout give each cell's icon its place and table. Icon events return through
 * OnComponentEvent to SelectGroup, while Update keeps the clip corners and pack backgrounds with
 * the moving icons. Table context ids, icon component ids and cell indices are all plain ints:
 * m_Selection and m_LastTouched hold component ids, which FindComponent turns into indices.
 */
#include "TOV_GUI/Components/TableCollectionComponent.h"

#include <cmath>

#include "base/format.h"
#include "base/loadrepository.h"
#include "render/texture.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/skeleton.h"
#include "scene/space.h"
#include "scene/transformablekinds.h"

#include "GUI/GUI.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/Components/MovieNodeBinding.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "string_table.h"
#include "table_info_holder.h"

namespace {

using TOVGUIHelpers::HitLimit;
// The grid's navigation sound ("gomb_navigalas2").
using TOVGUIHelpers::NavigateSound;
constexpr const char* IconMovie = "table_icon.cfg";

using TOVGUIHelpers::EntryOf;
using TOVGUIHelpers::ModelNodeOf;
using TOVGUIHelpers::Show;

// Cuts toward zero after two decimals, so 1.239 gives 1.23 and -1.239 gives -1.23; a positive size
// never grows by it.
float Truncate2(float value) { return std::trunc(value * 100.0f) / 100.0f; }

// The scale sits on the diagonal and the move in elements 12 to 14, so the move is not scaled: x
// and y are in the units of the parent space.
Qv::Matrix_float ScaleThenMove(float scale, float x, float y)
{
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    m[0] = scale;
    m[5] = scale;
    m[10] = scale;
    m[12] = x;
    m[13] = y;
    m[14] = 0.0f;
    return m;
}

Qv::Fp::Transformable_MaxRectangle* RectangleOf(const cGUIQVMovieNodeOwner& area)
{
    cGUIQVRectangleAreaNode* node = area.AsArea();
    return node ? node->GetRectangle() : nullptr;
}

// Where a pack background reaches at an icon: the icon model's
// "dummy_icon_back" when it has one, else the icon's root.
Qv::Matrix_float IconBackMatrix(const cCollectionIconComponent& icon)
{
    cGUIQVModelNode* root = ModelNodeOf(icon.GetOwner());
    if (!root)
        return Qv::Matrix_float::identity;
    if (Qv::Fp::Space* back = root->FindSpaceByName(Qv::PureString("dummy_icon_back")))
        return back->getWorldMatrix();
    Qv::Fp::Model* model = root->GetModel();
    if (model && model->getRoot())
        return model->getRoot()->getWorldMatrix();
    return Qv::Matrix_float::identity;
}

// Moves a bone so that its world matrix becomes the target: its new local
// matrix is the old one carried by the change from its present world matrix.
void PlaceBone(const cGUIQVMovieNodeOwner& end, const Qv::Matrix_float& target)
{
    // The right end of a pack background is optional, so an unbound end is normal here and is
    // passed over.
    if (!end.IsValid())
        return;
    Qv::Fp::Space* space = end.AsSpace();
    // The type check must come before the cast below, because a movie node may wrap a space that
    // is not a joint.
    if (!space || space->getTypeId() != Qv::Fp::kTypeJoint)
        return;
    auto& joint = static_cast<Qv::Fp::Joint&>(*space);
    Qv::Fp::Skeleton& skeleton = joint.getSkeleton();
    const int index = joint.getJointIndex();
    if (index < 0 || index >= skeleton.getNJoints())
        return;
    Qv::Matrix_float inverse;
    joint.getWorldMatrix().getInverse(inverse);
    Qv::Matrix_float change;
    Qv::multiply(&change, &inverse, &target);
    Qv::Matrix_float local;
    Qv::multiply(&local, &skeleton.m_joints[index].local, &change);
    skeleton.animatableSet(index * 4, local);
}

} // namespace

RTI_DEFINE_CLASS(cTableCollectionComponent)

void cTableCollectionComponent::InitClass(cClassRTIBase* rti, cTableCollectionComponent* p)
{
    rti->AddParent<cBasicNavComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

cTableCollectionComponent::cTableCollectionComponent() : m_AutoNav(this) {}

cTableCollectionComponent::cTableCollectionComponent(GUI::cGUIComponentGroup* group,
                                                     Qv::SharedPointer<cGUIQVMovie>& movie,
                                                     const Qv::PureString& path, cCollectionLayoutCreator* creator,
                                                     int id)
    : cBasicNavComponent(group, movie, path, id), m_AutoNav(this), m_Creator(creator)
{
    // The delegate holds a bare pointer to this object, so the registration must end before the
    // object does; the destructor sees to that.
    m_TablesChanged.Register(gTableInfoHolder.tablesChanged,
                             Qv::Delegate<void()>::create<&cTableCollectionComponent::OnTIHDataStampEvent>(this));
    m_NavNode.SetStepSFX(NavigateSound);
}

cTableCollectionComponent::~cTableCollectionComponent() { m_TablesChanged.Unregister(); }

// Only the first icon movie is initialized from its file, the others are clones of it. The count
// is held between 1 and MaxCells for each call.
void cTableCollectionComponent::CreateIconComponents(Qv::LoadRepository& repository, cGraphicsLib& library,
                                                     Qv::Fp::Scene& scene, int count)
{
    if (count < 1)
        count = 1;
    if (count > MaxCells)
        count = MaxCells;
    Qv::SharedPointer<cGUIQVMovie> first(new cGUIQVMovie(Qv::PureString(IconMovie)));
    first->Initialize(repository, &library, &scene);
    // Ids go on from the components already in the group: with 12 present, a further call starts
    // at id 12.
    const int base = m_IconGroup.GetComponentCount();
    new cCollectionIconComponent(&m_IconGroup, first, base);
    for (int i = 1; i < count; ++i) {
        Qv::SharedPointer<cGUIQVMovie> clone(first->Clone());
        new cCollectionIconComponent(&m_IconGroup, clone, base + i);
    }
}

// Takes a position in the icon group, not a component id; an id has to go through FindComponent
// first. The cast holds because CreateIconComponents puts only cCollectionIconComponent objects
// into this group.
cCollectionIconComponent* cTableCollectionComponent::GetIcon(int index) const
{
    return static_cast<cCollectionIconComponent*>(m_IconGroup.GetComponentByIndex(index));
}

// The number of cells that can really be shown: a layout of 5 by 3 asks for 15, but with 12 icons
// the answer is 12. Loops over the visible grid use this, not m_Columns * m_Rows.
int cTableCollectionComponent::GetCellCount() const
{
    int cells = m_Columns * m_Rows;
    if (cells > GetIconCount())
        cells = GetIconCount();
    if (cells > MaxCells)
        cells = MaxCells;
    return cells < 0 ? 0 : cells;
}

// ---------------------------------------------------------------------------
// Set-up

void cTableCollectionComponent::Initialize()
{
    // A negative skin owner makes CreateMatrix list the entries of the current group level instead
    // of one table's skins.
    m_SkinOwner = -1;
    m_IconGroup.Initialize();
}

void cTableCollectionComponent::SetupNodes()
{
    // The grid counts as inert until the end of this method, so the early return for a missing
    // area leaves it that way.
    m_Inert = true;
    m_IconArea.Invalidate();
    m_PackGroups.removeAll();
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Owner.GetMovie();
    const Qv::PureString movieName = TOVMovieNodes::MovieName(m_Owner);
    cGUIQVMovieNode* area = m_Owner.IsValid() ? m_Owner.FindNodeByName(Qv::PureString("IconArea")) : nullptr;
    if (!area || area->GetType() != eGUIMovieNode_RectangleArea) {
        GUI::log_gui.log_(Qv::LogError, "Collection grid: movie %n has no area \"IconArea\"; the grid stays inert",
                          movieName);
        return;
    }
    m_IconArea.Set(movie, area);
    // The search stops at the first missing number: with GroupBG1, GroupBG2 and GroupBG4 in the
    // movie, GroupBG4 is not found.
    for (int n = 1;; ++n) {
        Qv::EmbeddedString<32> name;
        name.format("GroupBG%n", Qv::fs32(n));
        cGUIQVMovieNode* background = m_Owner.FindNodeByName(name.view());
        if (!background)
            break;
        Qv::EmbeddedString<64> end;
        end.format("%n.Left", name.view());
        cGUIQVMovieNode* left = m_Owner.FindNodeByName(end.view());
        if (!left) {
            GUI::log_gui.log_(Qv::LogError, "Collection grid: movie %n: \"%n\" has no \"Left\" and is left out",
                              movieName, name.view());
            // A background without its left end is skipped, but the numbering goes on to the next
            // one.
            continue;
        }
        sPackGroupNode& pack = m_PackGroups.add();
        pack.m_Background.Set(movie, background);
        pack.m_Left.Set(movie, left);
        end.format("%n.Right", name.view());
        if (cGUIQVMovieNode* right = m_Owner.FindNodeByName(end.view()))
            pack.m_Right.Set(movie, right);
        // A purchase group of -1 marks the background as free for SetupPackGroups to hand out.
        pack.m_PurchaseGroup = -1;
    }
    m_Inert = false;
}

void cTableCollectionComponent::PostInitialize()
{
    SetupNodes();
    m_IconGroup.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<cTableCollectionComponent,
                                                       &cTableCollectionComponent::OnComponentEvent>(this));
    m_IconGroup.PostInitialize();
    m_LastTouched = -1;
    // The icons join the grid's inner layout, while m_NavNode is the one node that stands for the
    // whole grid in the screen's layout. This covers all icons, so later rebuilds need not repeat
    // it.
    for (int i = 0; i < GetIconCount(); ++i)
        GetIcon(i)->m_AutoNav.SetNavigationLayout(&m_NavLayout);
}

void cTableCollectionComponent::SetSkinOwner(int contextId)
{
    // Given a skin, the owner becomes its parent, so the grid lists the whole family. A base
    // table, an entry without a parent and an id without an entry are taken as they are. The cells
    // change only at the next CreateMatrix.
    const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(contextId);
    if (entry && !entry->IsBaseTable() && entry->parent)
        m_SkinOwner = entry->parent->contextId;
    else
        m_SkinOwner = contextId;
}

// ---------------------------------------------------------------------------
// Table list and layout

void cTableCollectionComponent::AddTable(const cTableInfoBase& entry)
{
    // Tables beyond the fixed array are dropped without notice.
    if (m_TableListCount >= MaxTables)
        return;
    cCollectionLayoutCreator::sTableInfo& info = m_Tables[m_TableListCount++];
    info.contextId = entry.contextId;
    info.purchaseGroup = static_cast<Qv::u8>(entry.purchaseGroup);
    // The order decides: an entry that is both a full version and startable is marked as a full
    // version.
    if (entry.IsFullVersion())
        info.kind = cCollectionLayoutCreator::KindFullVersion;
    else if (entry.IsStartable())
        info.kind = cCollectionLayoutCreator::KindStartable;
    else
        info.kind = cCollectionLayoutCreator::KindNotStartable;
    Qv::Texture* icon = entry.IsGroup() && gTableInfoHolder.IsGroupFullyPurchased(entry.guiCategory)
                            ? entry.GetIconTextureUnlocked()
                            : entry.GetIconTexture(false);
    // The cast yields null for a missing texture and for one that is not a plane texture, so the
    // icon field may be null.
    info.icon = dynamic_cast<Qv::PlaneTexture*>(icon);
}

float cTableCollectionComponent::AreaWidth() const
{
    const cGUIQVRectangleAreaNode* area = m_IconArea.AsArea();
    return area ? area->GetWidth() : 0.0f;
}

float cTableCollectionComponent::AreaHeight() const
{
    const cGUIQVRectangleAreaNode* area = m_IconArea.AsArea();
    return area ? area->GetHeight() : 0.0f;
}

// Rebuilds the table list from nothing, asks the creator for a grid that suits the orientation and
// area, cuts the list to that grid and lays out the icons. It leaves selection and focus to the
// callers, which must bring them up to date afterwards.
void cTableCollectionComponent::CreateMatrix()
{
    m_TableListCount = 0;
    if (m_SkinOwner < 0) {
        for (const Qv::SharedPointer<cTableInfoBase>& e : gTableInfoHolder.entries) {
            if (m_TableListCount >= MaxTables)
                break;
            // Entries with a parent never appear at this level; they are reached through the skins
            // of their owner.
            if (!e || !e->IsVisible() || e->parent)
                continue;
            // With gActiveGroupID 3 this takes the single tables whose guiCategory is 3. With -1
            // it takes the group entries, together with single tables whose guiCategory is -1.
            const bool level = (e->guiCategory == gActiveGroupID && !e->IsGroup()) ||
                               (gActiveGroupID == -1 && e->IsGroup());
            // Being hidden does not keep out an entry that can be started.
            if (!level || (e->IsHidden() && !e->IsStartable()))
                continue;
            AddTable(*e);
        }
    } else if (const Qv::SharedPointer<cTableInfoBase> owner = EntryOf(m_SkinOwner)) {
        // An owner id without an entry never gets here, which leaves the list empty.
        for (cTableInfoBase* skin : owner->skins) {
            if (m_TableListCount >= MaxTables)
                break;
            if (skin && skin->IsVisible() && (!skin->IsHidden() || skin->IsStartable()))
                AddTable(*skin);
        }
    }
    m_TableCount = m_TableListCount;
    m_Columns = 0;
    m_Rows = 0;
    if (m_Creator) {
        const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
        m_Creator->Create(Qv::StaticArray<const cCollectionLayoutCreator::sTableInfo>(m_Tables, m_TableListCount),
                          holder ? holder->GetOrientation() : 0, AreaWidth(), AreaHeight());
        m_Columns = m_Creator->GetColumns();
        m_Rows = m_Creator->GetRows();
    }
    // Tables that do not fit are cut from the end: 14 tables in a grid of 4 by 3 become 12.
    // Without a creator the grid is 0 by 0 and the list becomes empty.
    if (m_Columns * m_Rows < m_TableCount) {
        m_TableCount = m_Columns * m_Rows;
        m_TableListCount = m_TableCount;
    }
    if (m_Creator)
        CreateLayout(*m_Creator);
}

void cTableCollectionComponent::CreateLayout(const cCollectionLayoutCreator& creator)
{
    if (m_Inert)
        return;
    // The group goes through a complete deactivation before it starts again, so that icons used by
    // a larger former grid do not stay on; then only the icons of the new cells are activated by
    // index.
    m_IconGroup.Deactivate();
    m_IconGroup.Deactivated();
    m_IconGroup.Activate();
    const int cells = GetCellCount();
    for (int i = 0; i < cells; ++i)
        m_IconGroup.ActivateComponentByIndex(i);
    // Stays zero for an empty grid, so the icon loop below and UpdateIconsWorldMatrix have nothing
    // to do.
    m_CellMatrixCount = 0;
    const int columns = m_Columns;
    const int rows = m_Rows;
    if (columns > 0 && rows > 0 && cells > 0) {
        const float width = AreaWidth();
        const float height = AreaHeight();
        // The gaps lie only between cells, one fewer than there are columns, and what remains of
        // the width is shared out evenly.
        const float cellW = (width - static_cast<float>(columns - 1) * CellGap) / static_cast<float>(columns);
        const float cellH = (height - static_cast<float>(rows - 1) * CellGap) / static_cast<float>(rows);
        // Icons are sized by the tighter direction: a cell of 33.337 by 40 gives 33.33. The steps
        // between cells still use the full width and height, so the grid fills the area.
        const float cell = Truncate2(cellW < cellH ? cellW : cellH);
        const float totalW = static_cast<float>(columns - 1) * CellGap + static_cast<float>(columns) * cellW;
        const float totalH = static_cast<float>(rows - 1) * CellGap + static_cast<float>(rows) * cellH;
        // The centres lie evenly about the area's origin. For example, three columns of width 30
        // with a gap of 5 total 100, so the first centre is 15 - 50 = -35 and the others follow at
        // 0 and 35. Rows start at the top and go down.
        const float x0 = Truncate2(cellW / 2.0f - totalW / 2.0f);
        const float y0 = Truncate2(totalH / 2.0f - cellH / 2.0f);
        const float stepX = cellW + CellGap;
        const float stepY = cellH + CellGap;
        // The first icon's width serves for all, as the clones share its movie. The start value of
        // 1 stays when there is no area or its width is zero, which keeps the division below
        // defined.
        float iconWidth = 1.0f;
        if (const cGUIQVRectangleAreaNode* area = GetIcon(0)->m_Area.AsArea()) {
            if (area->GetWidth() > 0.0f)
                iconWidth = area->GetWidth();
        }
        // An icon 132 wide in a cell of 66 is scaled by 0.5, in height as well as in width.
        const float scale = cell / iconWidth;
        for (int i = 0; i < cells; ++i) {
            // Cells run row by row: with 5 columns, index 7 is row 1, column 2.
            const int r = i / columns;
            const int c = i % columns;
            m_CellMatrices[i] = ScaleThenMove(scale, x0 + static_cast<float>(c) * stepX,
                                              y0 - static_cast<float>(r) * stepY);
        }
        m_CellMatrixCount = cells;

        // The clip area reaches half an icon and half a gap beyond the outermost centres, so it
        // follows the square icons and not the full cells.
        const float half = (cell + CellGap) / 2.0f;
        const float xLast = x0 + static_cast<float>(columns - 1) * stepX;
        const float yLast = y0 - static_cast<float>(rows - 1) * stepY;
        // Entries 1 and 2 are the upper left and lower right corners; entries 0 and 3 are the same
        // corners pushed outwards by 0.01. The order of the four is part of the data handed to the
        // icons.
        m_ClipArea.local[1] = Qv::Point3_float(x0 - half, y0 + half, 0.0f);
        m_ClipArea.local[2] = Qv::Point3_float(xLast + half, yLast - half, 0.0f);
        m_ClipArea.local[0] = Qv::Point3_float(x0 - half - 0.01f, y0 + half + 0.01f, 0.0f);
        m_ClipArea.local[3] = Qv::Point3_float(xLast + half + 0.01f, yLast - half - 0.01f, 0.0f);
    } else {
        for (Qv::Point3_float& p : m_ClipArea.local)
            p = Qv::Point3_float(0.0f, 0.0f, 0.0f);
    }
    // The world corners are renewed before the icons are handed the clip area below, so they do
    // not start with those of the former grid.
    UpdateClipPoints();

    Qv::Fp::Transformable_MaxRectangle* areaSpace = RectangleOf(m_IconArea);
    Qv::PlaneTexture* empty = m_EmptyTexture ? m_EmptyTexture->GetTexture() : nullptr;
    for (int i = 0; i < m_CellMatrixCount; ++i) {
        cCollectionIconComponent* icon = GetIcon(i);
        if (cGUIQVModelNode* root = ModelNodeOf(icon->GetOwner())) {
            // The cell matrices are relative to the icon area, so the icons follow when the area
            // moves.
            root->m_PosDummy = areaSpace;
            root->SetOffsetMatrix(m_CellMatrices[i]);
        }
        // The division needs at least one column, which a cell matrix count above zero guarantees.
        const int table = creator.GetTableAt(i / columns, i % columns);
        // The creator may leave a cell without a table, or name one that CreateMatrix has cut off;
        // both become an empty cell with id -1 and the empty texture.
        if (table >= 0 && table < m_TableCount)
            icon->SetTableID(m_Tables[table].contextId, m_Tables[table].icon, &m_ClipArea);
        else
            icon->SetTableID(-1, empty, &m_ClipArea);
        if (cGUIQVMovieNode* node = icon->GetOwner().GetNode()) {
            // Renews the world matrix at once, so that code reading icon positions later in this
            // frame finds the new cell and not the old one.
            node->InvalidateWorldMatrix();
            node->ValidateWorldMatrix();
        }
    }
    SetupPackGroups();
}

// Hands the backgrounds out anew: each distinct purchase group takes the first free one, in the
// order of the holder's entries. Tables of a group that already has one are skipped, and groups
// left over when none is free get no background.
void cTableCollectionComponent::SetupPackGroups()
{
    for (sPackGroupNode& pack : m_PackGroups) {
        pack.m_PurchaseGroup = -1;
        pack.m_TableIds.removeAll();
    }
    if (m_PackGroups.isEmpty())
        return;
    for (const Qv::SharedPointer<cTableInfoBase>& e : gTableInfoHolder.entries) {
        if (!e || !e->IsPurchaseInGroup() || e->IsBaseTable())
            continue;
        sPackGroupNode* free = nullptr;
        bool held = false;
        for (sPackGroupNode& pack : m_PackGroups) {
            if (pack.m_PurchaseGroup == e->purchaseGroup)
                held = true;
            else if (!free && pack.m_PurchaseGroup == -1)
                free = &pack;
        }
        if (held)
            continue;
        if (!free)
            break;
        // The list is a member reused for each group, so it is emptied to keep out the ids of the
        // group before.
        m_GroupIds.removeAll();
        gTableInfoHolder.SetupSameGroupTableContextIDsForTable(e->contextId, m_GroupIds);
        free->m_PurchaseGroup = e->purchaseGroup;
        for (int id : m_GroupIds)
            free->m_TableIds.add(id);
    }
}

void cTableCollectionComponent::UpdateIconsWorldMatrix()
{
    for (int i = 0; i < m_CellMatrixCount; ++i) {
        if (cGUIQVMovieNode* node = GetIcon(i)->GetOwner().GetNode()) {
            node->InvalidateWorldMatrix();
            node->ValidateWorldMatrix();
        }
    }
}

// Carries the corners from the area's space to the world. It is repeated every frame because an
// animated area would otherwise leave the clipping behind.
void cTableCollectionComponent::UpdateClipPoints()
{
    const Qv::Fp::Transformable_MaxRectangle* area = RectangleOf(m_IconArea);
    const Qv::Matrix_float world = area ? area->getWorldMatrix() : Qv::Matrix_float::identity;
    for (int i = 0; i < 4; ++i)
        m_ClipArea.world[i] = world.transformPoint(m_ClipArea.local[i]);
}

// ---------------------------------------------------------------------------
// Activation and frame

void cTableCollectionComponent::Activate()
{
    SetFlags(FlagActive);
    m_Deactivating = false;
    // An inert grid still becomes active, so its state follows the calls, but it builds no cells
    // and takes no focus.
    if (m_Inert) {
        m_Active = true;
        return;
    }
    m_IconGroup.Activate();
    m_SelectionCount = 0;
    m_LastTouched = -1;
    // The old inner focus is cleared because CheckNavigationLayout leaves an existing one alone,
    // and the icon it points to may show another table after the rebuild.
    m_NavLayout.OnFocusLost();
    m_NavLayout.m_Focused = nullptr;
    // The cells have to be filled before the two focus checks below, since those look for the
    // active table among the icons.
    CreateMatrix();
    CheckNavigationLayout();
    m_NavLayout.OnActivate();
    m_NavLayout.Enable();
    m_TouchNode.Activate();
    ValidateSelection();
    m_Active = true;
    // The backgrounds stay hidden until UpdatePackGroups has placed them against the new icons.
    HidePackGroups();
}

void cTableCollectionComponent::Update(float dt)
{
    if (m_Inert)
        return;
    // Comes before the icons' own update, so they work with this frame's corners.
    UpdateClipPoints();
    m_IconGroup.Update(dt);
    // This ends what Deactivate began: once the icons have finished, the processing state is
    // dropped. If Update stops being called after Deactivate, IsProcessing stays true until
    // Deactivated is called.
    if (!m_Active && !m_IconGroup.IsProcessing()) {
        m_Deactivating = false;
        ClearFlags(FlagProcessing);
    }
    if (IsFocused())
        m_NavLayout.CheckFocusedObject(false);
    UpdatePackGroups();
}

// Stretches each background from the first to the last icon of its pack. It runs every frame, so
// the bones follow icons that move.
void cTableCollectionComponent::UpdatePackGroups()
{
    if (!m_IconGroup.IsActive())
        return;
    for (sPackGroupNode& pack : m_PackGroups) {
        if (pack.m_PurchaseGroup == -1 || !pack.m_Background.IsValid())
            continue;
        // One startable table is enough to hide the background; it is shown only for a pack in
        // which nothing can be started yet.
        bool startable = false;
        for (int id : pack.m_TableIds) {
            const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(id);
            if (entry && entry->IsStartable()) {
                startable = true;
                break;
            }
        }
        if (startable) {
            Show(pack.m_Background, false);
            continue;
        }
        cCollectionIconComponent* first = nullptr;
        cCollectionIconComponent* last = nullptr;
        int firstIndex = 0;
        int lastIndex = 0;
        for (int id : pack.m_TableIds) {
            cCollectionIconComponent* icon = GetIconComponentForTable(id);
            if (!icon)
                continue;
            const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(id);
            const int index = entry ? entry->GetGUIIndex() : 0;
            // The ends go by GUI index, not by the order of the ids: indices 7, 4 and 9 give the
            // icon with 4 as first and the one with 9 as last. With a single icon both ends are
            // the same.
            if (!first || index < firstIndex) {
                first = icon;
                firstIndex = index;
            }
            if (!last || index > lastIndex) {
                last = icon;
                lastIndex = index;
            }
        }
        // No table of this pack has an active icon in the current view, for example inside another
        // group.
        if (!first || !last) {
            Show(pack.m_Background, false);
            continue;
        }
        PlaceBone(pack.m_Left, IconBackMatrix(*first));
        PlaceBone(pack.m_Right, IconBackMatrix(*last));
        Show(pack.m_Background, true);
    }
}

void cTableCollectionComponent::HidePackGroups()
{
    for (sPackGroupNode& pack : m_PackGroups)
        Show(pack.m_Background, false);
}

// Begins the way out and lets the icons finish: the grid is no longer active but still processing
// until Update sees the icon group done. Deactivated, in contrast, ends everything at once.
void cTableCollectionComponent::Deactivate()
{
    m_Deactivating = true;
    m_Active = false;
    ClearFlags(FlagActive);
    SetFlags(FlagProcessing);
    m_IconGroup.Deactivate();
    m_TouchNode.Deactivate();
    OnFocusLost();
    m_SelectionCount = 0;
    HidePackGroups();
}

void cTableCollectionComponent::Deactivated()
{
    OnFocusLost();
    m_SelectionCount = 0;
    m_IconGroup.Deactivated();
    m_TouchNode.Deactivate();
    m_Active = false;
    m_Deactivating = false;
    ClearFlags(FlagActive | FlagProcessing);
}

bool cTableCollectionComponent::IsProcessing() const
{
    if (m_Deactivating)
        return true;
    return m_IconGroup.IsActive();
}

void cTableCollectionComponent::OnTIHDataStampEvent()
{
    // A change while the grid is inactive needs no work, because Activate builds the cells afresh.
    if (!m_Active || m_Inert)
        return;
    CreateMatrix();
    // The stored ids belong to the former cells and may now show other tables. ValidateSelection
    // picks an icon again only if the grid has the focus; otherwise the selection stays empty.
    m_SelectionCount = 0;
    ValidateSelection();
    // Sent last, so a listener finds the new cells and selection in place.
    GenerateEvent(EventRebuilt);
}

// ---------------------------------------------------------------------------
// Selection and focus

cCollectionIconComponent* cTableCollectionComponent::GetIconComponentForTable(int contextId) const
{
    for (int i = 0; i < GetCellCount(); ++i) {
        cCollectionIconComponent* icon = GetIcon(i);
        if (icon->IsActive() && icon->GetTableID() == contextId)
            return icon;
    }
    return nullptr;
}

// Returns the cell index, and unlike GetIconComponentForTable it does not ask whether the icon is
// active.
int cTableCollectionComponent::FindComponentByCtxID(int contextId) const
{
    for (int i = 0; i < GetCellCount(); ++i) {
        if (GetIcon(i)->GetTableID() == contextId)
            return i;
    }
    return -1;
}

// Answers with the table's context id for the icon focused last. When a whole pack is selected,
// this is the one member the user went to.
int cTableCollectionComponent::GetSelected() const
{
    if (m_LastTouched < 0)
        return -1;
    const int index = m_IconGroup.FindComponent(m_LastTouched);
    const cCollectionIconComponent* icon = index >= 0 ? GetIcon(index) : nullptr;
    return icon && icon->IsActive() ? icon->GetTableID() : -1;
}

bool cTableCollectionComponent::IsSelected(int iconId) const
{
    for (int i = 0; i < m_SelectionCount; ++i) {
        if (m_Selection[i] == iconId)
            return true;
    }
    return false;
}

// Replaces the selection. An iconId of -1 clears it, a purchaseGroup of -1 selects that one icon,
// and any other group selects the cells whose tables share it, up to MaxSelection. They are stored
// in cell order, which GetFocused relies on for its left and right ends.
void cTableCollectionComponent::SelectGroup(int purchaseGroup, int iconId)
{
    // Moving between members of a selected pack changes nothing and sends no event.
    if (iconId != -1 && IsSelected(iconId))
        return;
    // The old count is kept because each icon is told its place among those that were selected
    // together.
    const int before = m_SelectionCount;
    for (int j = 0; j < before; ++j) {
        cCollectionIconComponent* icon = GetIcon(m_IconGroup.FindComponent(m_Selection[j]));
        if (!icon)
            continue;
        icon->Enable();
        icon->OnDeselect(j, before);
    }
    m_SelectionCount = 0;
    if (iconId == -1) {
        GenerateEvent(EventSelectionCleared);
        return;
    }
    if (purchaseGroup == -1) {
        m_Selection[m_SelectionCount++] = iconId;
    } else {
        for (int i = 0; i < GetCellCount() && m_SelectionCount < MaxSelection; ++i) {
            const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(GetIcon(i)->GetTableID());
            if (entry && entry->purchaseGroup == purchaseGroup)
                m_Selection[m_SelectionCount++] = GetIcon(i)->GetId();
        }
        // No cell belongs to the group: the old selection is gone by now, and no event is sent.
        if (m_SelectionCount == 0)
            return;
    }
    // A second pass is needed because each icon is told the final count: three icons receive 0 of
    // 3, 1 of 3 and 2 of 3.
    for (int j = 0; j < m_SelectionCount; ++j) {
        if (cCollectionIconComponent* icon = GetIcon(m_IconGroup.FindComponent(m_Selection[j])))
            icon->OnSelect(j, m_SelectionCount);
    }
    GenerateEvent(EventSelected);
}

void cTableCollectionComponent::OnComponentEvent(int event, int iconId)
{
    const int index = m_IconGroup.FindComponent(iconId);
    cCollectionIconComponent* icon = index >= 0 ? GetIcon(index) : nullptr;
    if (!icon)
        return;
    if (event == cCollectionIconComponent::EventPressed) {
        // Pressing an icon that has the focus asks the owning group to enter the table; pressing
        // another one only moves the focus to it. The selection is made in the focus branch below.
        if (icon->IsFocused()) {
            if (m_Group)
                m_Group->OnComponentEvent(EventEnterTable, iconId);
        } else {
            m_NavLayout.SetFocused(&icon->m_NavNode);
        }
        return;
    }
    if (event == cCollectionIconComponent::EventFocused || event == IconEventRefocus) {
        int purchaseGroup = -1;
        const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(icon->GetTableID());
        // A table that cannot be started is selected with its whole purchase group, a startable
        // one alone.
        if (entry && !entry->IsStartable())
            purchaseGroup = entry->purchaseGroup;
        // Set before SelectGroup, so that GetSelected already answers for this icon when
        // EventSelected goes out.
        m_LastTouched = iconId;
        SelectGroup(purchaseGroup, iconId);
        // An icon can gain focus while the grid lacks it on the screen. The grid's node then takes
        // it through the screen's layout, or directly when it is in none.
        if (!IsFocused()) {
            if (GUI::cGUINavigationLayout* layout = m_NavNode.GetLayout())
                layout->SetFocused(&m_NavNode);
            else
                OnFocused();
        }
        GenerateEvent(event == IconEventRefocus ? EventIconFocusedAgain : EventIconFocused);
        return;
    }
    // Any other event from a selected icon clears the whole selection; from an unselected icon it
    // is ignored.
    if (IsSelected(iconId))
        SelectGroup(-1, -1);
}

// The table whose icon should have the focus. In the skin view of a base table this is its active
// skin: with owner 10 and active skin 12 it is 12, even if gActiveTableID is 10.
int cTableCollectionComponent::ActiveTarget() const
{
    int target = gActiveTableID;
    if (m_SkinOwner >= 0) {
        const Qv::SharedPointer<cTableInfoBase> owner = EntryOf(m_SkinOwner);
        if (owner && owner->IsBaseTable()) {
            const Qv::SharedPointer<cTableInfoBase> skin = owner->GetActiveSkin();
            if (skin)
                target = skin->contextId;
        }
    }
    return target;
}

void cTableCollectionComponent::ValidateSelection()
{
    if (!IsFocused())
        return;
    // With no active table, the holder's first entry becomes the active one. This writes the
    // global, so it reaches beyond the grid.
    if (gActiveTableID == -1 && !gTableInfoHolder.entries.isEmpty() && gTableInfoHolder.entries[0])
        gActiveTableID = gTableInfoHolder.entries[0]->contextId;
    const int index = FindComponentByCtxID(ActiveTarget());
    // When the target is not among the cells, the present inner focus is left as it was.
    if (index < 0)
        return;
    m_NavLayout.OnFocusLost();
    // Clearing the focused node first makes the call below start from no focus, even when the same
    // icon had it, since that icon may show another table now.
    m_NavLayout.m_Focused = nullptr;
    m_NavLayout.SetFocused(&GetIcon(index)->m_NavNode);
}

// Gives the inner layout a focus only if it has none, unlike ValidateSelection, which replaces the
// present one.
void cTableCollectionComponent::CheckNavigationLayout()
{
    if (!IsFocused() || m_NavLayout.GetFocusedNode())
        return;
    const int index = FindComponentByCtxID(ActiveTarget());
    if (index >= 0)
        m_NavLayout.SetFocused(&GetIcon(index)->m_NavNode);
}

void cTableCollectionComponent::OnFocused()
{
    // The flag comes first, because CheckNavigationLayout returns at once while the grid is not
    // focused.
    SetFlags(FlagFocused);
    if (m_SelectionCount > 0)
        OnGainKeyboardFocus();
    else
        CheckNavigationLayout();
}

// The selection is kept, so OnFocused can give the same icons the keyboard focus again when the
// grid is re-entered.
void cTableCollectionComponent::OnFocusLost()
{
    ClearFlags(FlagFocused);
    m_NavLayout.OnFocusLost();
}

void cTableCollectionComponent::OnGainKeyboardFocus()
{
    for (int j = 0; j < m_SelectionCount; ++j) {
        if (cCollectionIconComponent* icon = GetIcon(m_IconGroup.FindComponent(m_Selection[j])))
            icon->OnGainKeyboardFocus();
    }
}

void cTableCollectionComponent::OnLoseKeyboardFocus()
{
    for (int j = 0; j < m_SelectionCount; ++j) {
        if (cCollectionIconComponent* icon = GetIcon(m_IconGroup.FindComponent(m_Selection[j])))
            icon->OnLoseKeyboardFocus();
    }
}

// ---------------------------------------------------------------------------
// Navigation group

void cTableCollectionComponent::GetSubNodes(tTOVAutoNavList& list, bool all)
{
    for (int i = 0; i < GetCellCount(); ++i) {
        cCollectionIconComponent* icon = GetIcon(i);
        if (!icon->IsNavigationActive() || (!all && icon->IsFocused()))
            continue;
        // A full list takes no further entries, so the rest of the cells need not be tried.
        if (!cTOVAutoNavInterfaceBase::Append(list, &icon->m_AutoNav))
            return;
    }
}

void cTableCollectionComponent::SetFocused(GUI::cGUINavigationNode* node)
{
    // The sound is left out only when the grid has the focus and the node is already the focused
    // one; entering the grid at its remembered icon still plays it.
    if (!(IsFocused() && node == m_NavLayout.GetFocusedNode()))
        gGUISFX.PlaySlot(NavigateSound);
    m_NavLayout.SetFocused(node);
}

// Chooses the icon a navigation step starts from. Up and down start at the icon focused last; left
// starts at the first selected icon and right at the last. With cells 3, 4 and 5 selected as a
// pack, right starts at 5, so one step leaves the pack.
cTOVAutoNavInterfaceBase* cTableCollectionComponent::GetFocused(const Qv::Point2_float& direction) const
{
    int iconId = -1;
    if (std::fabs(direction.y) > 0.5f)
        iconId = m_LastTouched;
    else if (m_SelectionCount == 0)
        return nullptr;
    else if (direction.x < -0.5f)
        iconId = m_Selection[0];
    else
        iconId = m_Selection[m_SelectionCount - 1];
    if (iconId < 0)
        return nullptr;
    const int index = m_IconGroup.FindComponent(iconId);
    cCollectionIconComponent* icon = index >= 0 ? GetIcon(index) : nullptr;
    // A chosen icon that does not have the focus gives null, which tells the group step that no
    // member holds it.
    return icon && icon->IsFocused() ? &icon->m_AutoNav : nullptr;
}

const Qv::Fp::Transformable_MaxRectangle* cTableCollectionComponent::GetAutoNavArea() const
{
    return TOVAutoNav::AreaOf(m_IconArea);
}

// ---------------------------------------------------------------------------
// Tooltip and input

Qv::PureUcs2 cTableCollectionComponent::GetTooltip()
{
    // The results built in m_Tooltip are views into that member, so the next call overwrites them;
    // a caller that needs the text longer must copy it.
    const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(GetSelected());
    if (!entry) {
        if (StringTable::sInstance)
            return StringTable::sInstance->getData(Qv::PureString(""));
        return m_Tooltip.set(Qv::PureUcs2()).view();
    }
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (entry->IsStartable()) {
        const Qv::Ucs2 name = entry->GetName();
        const Qv::PureUcs2 pattern = holder ? holder->GetText(Qv::PureString("TOOLTIP_SELECTED_TABLE")) : Qv::PureUcs2();
        m_Tooltip.format(pattern, Qv::fucs2(name));
        return m_Tooltip.view();
    }
    const Qv::String package = entry->GetPackageName();
    // For a table that cannot be started, the package name serves as the key of the text to show.
    // Without a package name or a parameter holder, the table's own name is used.
    if (package.length() >= 1 && holder) {
        m_Tooltip.set(holder->GetText(package));
        return m_Tooltip.view();
    }
    m_Tooltip.set(entry->GetName());
    return m_Tooltip.view();
}

bool cTableCollectionComponent::OnButtonEvent(GUI::sButtonEventData& event) { return m_NavLayout.OnButtonEvent(event); }

// The grid leaves touches unhandled; its icons are added to the touch handler one by one in AddTo.
bool cTableCollectionComponent::OnTouchEvent(GUI::sTouchEventData&) { return false; }

void cTableCollectionComponent::OnTouchEnter(int)
{
    // Going through the screen's layout lets it move the focus here from another widget; without a
    // layout the grid marks itself as focused.
    if (GUI::cGUINavigationLayout* layout = m_NavNode.GetLayout())
        layout->SetFocused(&m_NavNode);
    else
        OnFocused();
}

void cTableCollectionComponent::OnTouchLeave(int) {}

void cTableCollectionComponent::OnGesture(GUI::sGestureData&) {}

bool cTableCollectionComponent::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (!m_IconArea.IsValid())
        return false;
    const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float vector(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    // The ray hits the area when the intersection value lies below HitLimit.
    return m_IconArea.IntersectSegmentMin(start, vector) < HitLimit;
}

void cTableCollectionComponent::AddTo(GUI::cGUITouchHandler* handler)
{
    // Adds all icons, not only those of the present cells, so a rebuild with more cells needs no
    // new registration.
    for (int i = 0; i < GetIconCount(); ++i)
        GetIcon(i)->AddTo(handler);
}
