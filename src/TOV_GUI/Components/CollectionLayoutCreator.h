#pragma once
// How the table collection grid is cut into columns and rows, and which
// table goes into which cell. Two modes:
//
// - fixed layouts: candidate grid sizes per orientation ("Landscape",
//   "Portrait"), tried in order; the first that takes every table and still
//   has a free cell is chosen;
// - a dynamic matrix ("UseDynamicMatrix"): a search over 3..14 columns by
//   3..14 rows for the largest cells, and among nearly equal cells for the
//   fewest free cells and the shape nearest to the rectangle's.
//
// With "KeepGroupsInLine" the tables of one purchase group (neighbours in
// the table array) always share one row. The grid holds 64 cells at most:
// layouts with X or Y outside 1..15 or more than 64 cells are left out when
// read, and the dynamic search never goes beyond min(64, tables) cells
// (a grid filled exactly is allowed once that limit is reached).
//
// A plain object of the screen that shows the grid; it knows nothing of
// icons or movie nodes. Create allocates nothing. Main thread only.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/staticarray.h"

#include "GUI/RTISystem/ClassRTI.h"

namespace Qv {
class Config;
class ConfigValue;
class PlaneTexture;
} // namespace Qv

// The class record of the creator: its custom keys "Landscape" and
// "Portrait" are layout lists.
class tCollectionLayoutClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

class cCollectionLayoutCreator {
    RTI_DECLARE_CLASS_WITH(cCollectionLayoutCreator, tCollectionLayoutClassRTI)
    friend class tCollectionLayoutClassRTI;

public:
    static constexpr int MaxColumns = 15;
    static constexpr int MaxRows = 15;
    // The cells the grid can show.
    static constexpr int MaxCells = 64;
    // The dynamic search's range of columns and rows.
    static constexpr int DynamicMin = 3;
    static constexpr int DynamicMax = 14;

    struct sLayoutInfo {
        Qv::s8 X = 0;
        Qv::s8 Y = 0;
    };

    enum eKind : Qv::u8 { KindFullVersion = 0, KindStartable = 1, KindNotStartable = 2 };
    static constexpr Qv::u8 NoGroup = 0xFF;

    struct sTableInfo {
        int contextId = -1;
        Qv::u8 purchaseGroup = NoGroup;
        Qv::u8 kind = KindNotStartable;
        Qv::PlaneTexture* icon = nullptr;
    };

    cCollectionLayoutCreator();
    virtual ~cCollectionLayoutCreator();

    // Reads the layout file at the GUI configuration folder followed by
    // path. A path that is not a plain relative name, a file that cannot be
    // read or one without "Landscape" leaves both lists empty (one log line);
    // false then. "UseDynamicMatrix" returns to false, "KeepGroupsInLine" to
    // true; "MaxSize" stays.
    bool Initialize(const Qv::PureString& path);
    // Fills the lists from an already loaded configuration (named file, for
    // the log lines); false without "Landscape".
    bool ReadLayouts(const Qv::Config& config, const Qv::PureString& file);

    // The number of icons the grid creates: "MaxSize" in dynamic mode, else
    // the larger X x Y of the last landscape and the last portrait layout.
    int GetMaxSize() const;

    // Chooses the grid for the tables (in display order), the orientation
    // (0 and 2 landscape) and the rectangle W x H, and fills the cell matrix.
    void Create(const Qv::StaticArray<const sTableInfo>& tables, int orientation, float width, float height);
    // Places one unit (a table, or a run of one purchase group) into the
    // first row with room for all of it; index moves past it. False, index
    // unchanged, when no row has room.
    bool AddTable(int& index, const Qv::StaticArray<const sTableInfo>& tables);

    int GetColumns() const { return m_Columns; }
    int GetRows() const { return m_Rows; }
    int GetUsedRows() const { return m_UsedRows; }
    int GetLayoutIndex() const { return m_LayoutIndex; }
    // The cells in use of a row, from the left.
    int GetFillCount(int row) const { return m_Matrix[row].fill; }
    // The index into the caller's table array of a cell, -1 for none.
    int GetCell(int row, int column) const;
    // The table index at a row and column when the creator placed one there
    // (row within the used rows, column within the row's fill), else -1.
    int GetTableAt(int row, int column) const;

    // The dynamic matrix's choice: its score and cell size (0 in fixed mode).
    float GetScore() const { return m_Score; }
    float GetCellSize() const { return m_CellSize; }
    // Free cells plus the misfit of the grid's shape to the rectangle's, x 50.
    static float Score(int columns, int rows, int tables, float width, float height);

    const Qv::DynamicArray<sLayoutInfo>& GetLandscapeLayouts() const { return m_Landscape; }
    const Qv::DynamicArray<sLayoutInfo>& GetPortraitLayouts() const { return m_Portrait; }

    // Replaces a list from a "Landscape"/"Portrait" value: one layout node
    // or a list of them; items that are no nodes are skipped, layouts out of
    // range or without numeric "X" and "Y" are left out (one log line each).
    static void ReadLayoutList(const Qv::ConfigValue& value, Qv::DynamicArray<sLayoutInfo>& out,
                               const Qv::PureString& file, const Qv::PureString& name);

    bool m_UseDynamicMatrix = false;
    bool m_KeepGroupsInLine = true;
    Qv::s16 m_MaxSize = MaxCells;

private:
    struct sRow {
        int cells[MaxColumns];
        int fill;
    };

    void StartLayout(int columns, int rows);
    // Places units from index 0; true when every table found a place.
    bool PlaceAll(const Qv::StaticArray<const sTableInfo>& tables);
    // Places units from the first until one fails; how many tables it placed.
    int PlaceCount(const Qv::StaticArray<const sTableInfo>& tables);
    void CreateFixed(const Qv::StaticArray<const sTableInfo>& tables, int orientation);
    void CreateDynamic(const Qv::StaticArray<const sTableInfo>& tables, float width, float height);

    Qv::DynamicArray<sLayoutInfo> m_Landscape;
    Qv::DynamicArray<sLayoutInfo> m_Portrait;
    sRow m_Matrix[MaxRows];
    int m_UsedRows = 0;
    int m_Columns = 0;
    int m_Rows = 0;
    int m_LayoutIndex = 0;
    float m_Score = 0.0f;
    float m_CellSize = 0.0f;
};
