#pragma once
// The audits of a table logic as the menus read and clear them: the settings
// handler's statistics by the table's own names and values; clearing goes
// through the operator menu (which also clears what it books beside them), or
// through the settings handler of a logic without one.
#include "TOV_GUI/Screens/RunningTableGame.h"

class FRTable;

class FRTableAudits final : public cRunningTableAudits {
public:
    explicit FRTableAudits(FRTable* table = nullptr) : m_table(table) {}
    virtual ~FRTableAudits() = default;

    void SetTable(FRTable* table) { m_table = table; }
    FRTable* GetTable() const { return m_table; }

    int GetStatsNum() const override;
    FRUcs2 GetStatName(int index) override;
    FRUcs2 GetStatValue(int index, int allTime) override;
    void ClearAudits() override;

private:
    FRTable* m_table;
};
