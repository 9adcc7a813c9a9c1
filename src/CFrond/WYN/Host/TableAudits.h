#pragma once
// The audits of a table logic as the menus read and clear them: the settings
// handler's statistics by the table's own names and values; clearing goes
// through the operator menu (which also clears what it books beside them), or
// through the settings handler of a logic without one.
class FRTable;
class FRUcs2;

// The running table's audits as the statistics screen lists and clears them:
// how many there are, each one's name and value (all-time or since they were
// last cleared) as the table formats them. The table's side answers; the GUI
// cannot reach into the table's logic itself.
class cRunningTableAudits {
public:
    virtual int GetStatsNum() const = 0;
    virtual FRUcs2 GetStatName(int index) = 0;
    virtual FRUcs2 GetStatValue(int index, int allTime) = 0;
    // Sets the counts since the last clearing back to 0.
    virtual void ClearAudits() = 0;

protected:
    ~cRunningTableAudits() = default;
};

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
