/*
 * Cuts a grid into columns and rows for a list of tables and records which table index lands in
 * which cell. Candidate sizes come from a configuration, either through the class record or
 * through Initialize, and are range-checked as they are read. Create then tries sizes one after
 * another, each attempt overwriting the same cell matrix: StartLayout empties the rows, and
 * AddTable places one table or group at a time. A size must therefore be laid out last for its
 * cells to be the ones the getters report. Fixed mode stops at an acceptable candidate, while
 * dynamic mode compares sizes and lays out the winner again.
 */
#include "TOV_GUI/Components/CollectionLayoutCreator.h"

#include <cmath>

#include "base/config.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/qvstring.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "table_path.h"

// ---------------------------------------------------------------------------
// Class record

RTI_DEFINE_CLASS_WITH(cCollectionLayoutCreator, tCollectionLayoutClassRTI)

void cCollectionLayoutCreator::InitClass(cClassRTIBase* rti, cCollectionLayoutCreator* p)
{
    // Only the plain values are registered here; the two layout lists go through SerializeCustom.
    rti->AddProperty(RTIProperty("UseDynamicMatrix", RTI_MEMBER(p, m_UseDynamicMatrix)));
    rti->AddProperty(RTIProperty("KeepGroupsInLine", RTI_MEMBER(p, m_KeepGroupsInLine)));
    rti->AddProperty(RTIProperty("MaxSize", RTI_MEMBER(p, m_MaxSize)));
}

// Each key replaces its whole list, so a repeated key does not append. Nodes with other names are
// ignored.
void tCollectionLayoutClassRTI::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                                cConfigSerializer*)
{
    cCollectionLayoutCreator* creator = object.Cast<cCollectionLayoutCreator>();
    if (!creator)
        return;
    const Qv::PureString file("cCollectionLayoutCreator");
    if (node.name == "Landscape")
        cCollectionLayoutCreator::ReadLayoutList(node.value, creator->m_Landscape, file, node.name);
    else if (node.name == "Portrait")
        cCollectionLayoutCreator::ReadLayoutList(node.value, creator->m_Portrait, file, node.name);
}

// ---------------------------------------------------------------------------
// Reading the layouts

namespace {

// The integer of a layout's "X" or "Y"; false when it is missing or no
// number.
bool ReadExtent(const Qv::Config& layout, const char* name, int& out)
{
    const Qv::ConfigValue* value = layout.findConfigValue(Qv::PureString(name));
    if (!value || !value->isText() || !value->getText().isS32())
        return false;
    out = value->getText().asS32();
    return true;
}

void ReadLayout(const Qv::Config& layout, Qv::DynamicArray<cCollectionLayoutCreator::sLayoutInfo>& out,
                const Qv::PureString& file, const Qv::PureString& name)
{
    int x = 0;
    int y = 0;
    if (!ReadExtent(layout, "X", x) || !ReadExtent(layout, "Y", y)) {
        GUI::log_gui.log_(Qv::LogError, "%n: a layout of \"%n\" without numeric \"X\" and \"Y\" is left out", file,
                          name);
        return;
    }
    // Checked as int before the narrowing to s8 below. Both sides being in range is not enough: 15
    // x 15 gives 225 cells and is left out, while 8 x 8 gives exactly 64 and stays. The product is
    // evaluated only once both factors are known to be 1..15.
    if (x < 1 || x > cCollectionLayoutCreator::MaxColumns || y < 1 || y > cCollectionLayoutCreator::MaxRows ||
        x * y > cCollectionLayoutCreator::MaxCells) {
        Qv::EmbeddedString<48> size;
        size.format("%n x %n of \"%n\"", Qv::fs32(x), Qv::fs32(y), name);
        GUI::log_gui.log_(Qv::LogError, "%n: the layout %n is out of range and left out", file, size.view());
        return;
    }
    cCollectionLayoutCreator::sLayoutInfo& info = out.add();
    info.X = static_cast<Qv::s8>(x);
    info.Y = static_cast<Qv::s8>(y);
}

// Takes the last entry and not the largest, so the order of the layouts in the configuration
// matters to GetMaxSize.
int CellsOf(const Qv::DynamicArray<cCollectionLayoutCreator::sLayoutInfo>& list)
{
    if (list.isEmpty())
        return 0;
    return list.last().X * list.last().Y;
}

} // namespace

void cCollectionLayoutCreator::ReadLayoutList(const Qv::ConfigValue& value, Qv::DynamicArray<sLayoutInfo>& out,
                                              const Qv::PureString& file, const Qv::PureString& name)
{
    // Cleared before the type is checked, so a value that is neither a layout nor a list leaves
    // the list empty.
    out.removeAll();
    if (value.isStruct()) {
        ReadLayout(*value.getStruct(), out, file, name);
        return;
    }
    if (!value.isList())
        return;
    for (Qv::s32 i = 0; i < value.getCount(); ++i) {
        const Qv::ConfigValue& item = value[i];
        if (item.isStruct())
            ReadLayout(*item.getStruct(), out, file, name);
    }
}

// ---------------------------------------------------------------------------
// cCollectionLayoutCreator

cCollectionLayoutCreator::cCollectionLayoutCreator()
{
    for (sRow& row : m_Matrix) {
        for (int& cell : row.cells)
            cell = -1;
        row.fill = 0;
    }
}

cCollectionLayoutCreator::~cCollectionLayoutCreator() = default;

bool cCollectionLayoutCreator::ReadLayouts(const Qv::Config& config, const Qv::PureString& file)
{
    m_Landscape.removeAll();
    m_Portrait.removeAll();
    const Qv::ConfigValue* landscape = config.findConfigValue(Qv::PureString("Landscape"));
    if (!landscape) {
        GUI::log_gui.log_(Qv::LogError, "%n: no \"Landscape\" layouts; the grid has no layouts", file);
        return false;
    }
    ReadLayoutList(*landscape, m_Landscape, file, Qv::PureString("Landscape"));
    // "Portrait" is optional: without it the list stays empty and the result is still true.
    if (const Qv::ConfigValue* portrait = config.findConfigValue(Qv::PureString("Portrait")))
        ReadLayoutList(*portrait, m_Portrait, file, Qv::PureString("Portrait"));
    return true;
}

bool cCollectionLayoutCreator::Initialize(const Qv::PureString& path)
{
    m_Landscape.removeAll();
    m_Portrait.removeAll();
    m_UseDynamicMatrix = false;
    m_KeepGroupsInLine = true;
    if (!isPlainTableFileName(path)) {
        GUI::log_gui.log_(Qv::LogError, "Grid layout: \"%n\" is no plain file name; the grid has no layouts", path);
        return false;
    }
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    Qv::String name;
    // The two parts are joined with no separator between them. Without a parameter holder the path
    // stands alone.
    name.format("%n%n", holder ? holder->GetConfigPath() : Qv::PureString(), path);
    cGUIDefaultConfigLoader fallback;
    // The local loader stands in when no global one is set. The configuration has to go back to
    // the loader that supplied it, so the same reference is used for the release.
    cGUIConfigLoader& loader = gGUIConfigLoader ? *gGUIConfigLoader : fallback;
    Qv::Config* config = nullptr;
    if (loader.TryLoadConfig(name, config, nullptr) != 0 || !config) {
        GUI::log_gui.log_(Qv::LogError, "%n: the layout file cannot be read; the grid has no layouts", name);
        return false;
    }
    const bool read = ReadLayouts(*config, name);
    // The lists hold their own X and Y numbers, so nothing read from the configuration is needed
    // after this.
    loader.ReleaseConfig(*config);
    return read;
}

int cCollectionLayoutCreator::GetMaxSize() const
{
    // Clamped to 0..64: a "MaxSize" of 100 counts as 64, and -5 as 0.
    if (m_UseDynamicMatrix)
        return m_MaxSize < 0 ? 0 : (m_MaxSize > MaxCells ? MaxCells : m_MaxSize);
    const int landscape = CellsOf(m_Landscape);
    const int portrait = CellsOf(m_Portrait);
    return landscape > portrait ? landscape : portrait;
}

int cCollectionLayoutCreator::GetCell(int row, int column) const
{
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        return -1;
    return m_Matrix[row].cells[column];
}

int cCollectionLayoutCreator::GetTableAt(int row, int column) const
{
    // StartLayout resets only the fill counts, so cells past a row's fill can still hold indices
    // from an earlier attempt. Checking against the fill keeps those out.
    if (row < 0 || row >= m_UsedRows || column < 0 || column >= m_Matrix[row].fill)
        return -1;
    return m_Matrix[row].cells[column];
}

// rows must not exceed MaxRows; the range check in ReadLayout and the bounds of the dynamic search
// ensure it.
void cCollectionLayoutCreator::StartLayout(int columns, int rows)
{
    m_Columns = columns;
    m_Rows = rows;
    m_UsedRows = rows;
    for (int r = 0; r < rows; ++r)
        m_Matrix[r].fill = 0;
}

// First fit from the top row, so a later small unit can fill a gap above an earlier one. With 5
// columns, 2 rows and units of 3, 3 and 1 tables, the first two take rows 0 and 1, and the single
// table, index 6, goes to row 0, column 3.
bool cCollectionLayoutCreator::AddTable(int& index, const Qv::StaticArray<const sTableInfo>& tables)
{
    const int count = tables.getCount();
    if (index < 0 || index >= count)
        return false;
    int size = 1;
    const Qv::u8 group = tables[index].purchaseGroup;
    // Only neighbours count as a run: tables of one group separated by another table form separate
    // units.
    if (group != NoGroup && m_KeepGroupsInLine) {
        while (index + size < count && tables[index + size].purchaseGroup == group)
            ++size;
    }
    for (int r = 0; r < m_Rows && r < MaxRows; ++r) {
        sRow& row = m_Matrix[r];
        if (row.fill + size > m_Columns || row.fill + size > MaxColumns)
            continue;
        for (int k = 0; k < size; ++k)
            row.cells[row.fill + k] = index + k;
        row.fill += size;
        index += size;
        return true;
    }
    return false;
}

// Ends because each successful AddTable moves index on by at least one. An empty array counts as
// fully placed.
bool cCollectionLayoutCreator::PlaceAll(const Qv::StaticArray<const sTableInfo>& tables)
{
    int index = 0;
    while (index < tables.getCount()) {
        if (!AddTable(index, tables))
            return false;
    }
    return true;
}

// Stops at the first unit that fits nowhere, even if a smaller one behind it would fit. The placed
// tables are thus an unbroken run from index 0, and index is their count.
int cCollectionLayoutCreator::PlaceCount(const Qv::StaticArray<const sTableInfo>& tables)
{
    int index = 0;
    while (index < tables.getCount()) {
        if (!AddTable(index, tables))
            break;
    }
    return index;
}

// Lower is better. For 14 tables in 1500 x 900, a 5 x 3 grid scores 1 (one free cell, same shape),
// while 4 x 4 scores 2 + 0.667 * 50, about 35.3.
float cCollectionLayoutCreator::Score(int columns, int rows, int tables, float width, float height)
{
    const float aspect = height > 0.0f ? width / height : 0.0f;
    const float shape = static_cast<float>(columns) / static_cast<float>(rows);
    return static_cast<float>(columns * rows - tables) + std::fabs(shape - aspect) * 50.0f;
}

void cCollectionLayoutCreator::Create(const Qv::StaticArray<const sTableInfo>& tables, int orientation,
                                      float width, float height)
{
    m_UsedRows = 0;
    m_Columns = 0;
    m_Rows = 0;
    m_LayoutIndex = 0;
    m_Score = 0.0f;
    m_CellSize = 0.0f;
    if (m_UseDynamicMatrix)
        CreateDynamic(tables, width, height);
    else
        CreateFixed(tables, orientation);
}

// The matrix is filled as a side effect of trying. If no candidate passes, the last one tried
// stays in force with whatever it could place; an empty list leaves a grid of 0 x 0.
void cCollectionLayoutCreator::CreateFixed(const Qv::StaticArray<const sTableInfo>& tables, int orientation)
{
    const bool landscape = orientation == 0 || orientation == 2;
    const Qv::DynamicArray<sLayoutInfo>& list = landscape ? m_Landscape : m_Portrait;
    for (Qv::s32 i = 0; i < list.getCount(); ++i) {
        m_LayoutIndex = i;
        StartLayout(list[i].X, list[i].Y);
        const bool all = PlaceAll(tables);
        // A grid filled exactly is passed over in favour of a later candidate: 12 single tables
        // skip 4 x 3 and settle on 5 x 3.
        if (all && list[i].X * list[i].Y != tables.getCount())
            return;
    }
}

void cCollectionLayoutCreator::CreateDynamic(const Qv::StaticArray<const sTableInfo>& tables, float width,
                                             float height)
{
    const int count = tables.getCount();
    const int limit = GetMaxSize() < MaxCells ? GetMaxSize() : MaxCells;
    // With as many tables as cells, a full grid is the best there is.
    const bool full = count >= limit;
    // These values stand if no size places anything, for example when all tables form one in-line
    // group of 15, wider than the 14 columns searched.
    int bestColumns = DynamicMin;
    int bestRows = DynamicMin;
    float bestScore = 1000.0f;
    float bestCell = 0.0f;
    bool found = false;
    for (int c = DynamicMin; c <= DynamicMax; ++c) {
        for (int r = DynamicMin; r <= DynamicMax; ++r) {
            const int cells = c * r;
            if (cells > limit)
                continue;
            // Below the limit at least one cell must stay free, so 10 tables need 11 cells or
            // more. At the limit only sizes using all of it pass: with 64 tables and a limit of
            // 64, that is 8 x 8.
            if (cells <= count && !(full && cells == limit))
                continue;
            StartLayout(c, r);
            const bool all = PlaceAll(tables);
            if (!all && !full)
                continue;
            const float cellW = width / static_cast<float>(c);
            const float cellH = height / static_cast<float>(r);
            const float cell = cellW < cellH ? cellW : cellH;
            const float score = Score(c, r, count, width, height);
            // Cell size decides first, and the score only between cells less than 0.01 apart. For
            // 10 single tables in 1500 x 900, 4 x 3 and 5 x 3 both give cells of 300; their scores
            // are about 18.7 and 5, so 5 x 3 wins.
            if (cell > bestCell || (std::fabs(cell - bestCell) < 0.01f && score < bestScore)) {
                bestColumns = c;
                bestRows = r;
                bestScore = score;
                bestCell = cell;
                found = found || all;
            }
        }
    }
    if (!found && count > 0) {
        // No size takes every table (more tables than cells, or packs kept
        // in line that fit no row within the cells limit): the size that
        // places the most, then the same ranking as above.
        int bestPlaced = 0;
        // bestPlaced starts at 0, so the first size that places a table replaces any choice left
        // by the search above.
        for (int c = DynamicMin; c <= DynamicMax; ++c) {
            for (int r = DynamicMin; r <= DynamicMax; ++r) {
                if (c * r > limit)
                    continue;
                StartLayout(c, r);
                const int placed = PlaceCount(tables);
                const float cellW = width / static_cast<float>(c);
                const float cellH = height / static_cast<float>(r);
                const float cell = cellW < cellH ? cellW : cellH;
                const float score = Score(c, r, count, width, height);
                if (placed > bestPlaced ||
                    (placed == bestPlaced && placed > 0 &&
                     (cell > bestCell || (std::fabs(cell - bestCell) < 0.01f && score < bestScore)))) {
                    bestPlaced = placed;
                    bestColumns = c;
                    bestRows = r;
                    bestScore = score;
                    bestCell = cell;
                }
            }
        }
    }
    // The matrix still holds the last size tried, so the winner is laid out again. The result of
    // PlaceAll is not needed, as a partial placement is accepted here.
    StartLayout(bestColumns, bestRows);
    PlaceAll(tables);
    m_Score = bestScore;
    m_CellSize = bestCell;
}
