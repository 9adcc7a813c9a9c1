#pragma once
// What the touch plunger reads of the table it plays on: the table logic's
// objects (where its launch controls are), the table's description (the
// plunger rectangles of "plunger=" records) and whether a game runs.
//
// The table game's flow object answers for its main table and, in split
// play, for its second one: the GUI's screens of the table flow install the
// finder (TOV_GUI/TableFlowScreens.h, as the HUD's table). Without a finder, or
// while no table game runs, there is no table and the plunger stays inert.
class FREngine;
class TableInfo;

class cInGamePlungerTable {
public:
    cInGamePlungerTable() = default;
    virtual ~cInGamePlungerTable();
    cInGamePlungerTable(const cInGamePlungerTable&) = delete;
    cInGamePlungerTable& operator=(const cInGamePlungerTable&) = delete;

    // The table logic whose objects hold the launch controls; null for none.
    virtual FREngine* GetLogicEngine() const = 0;
    // The table's description; null for none (then no launcher has a record).
    virtual const TableInfo* GetTableInfo() const = 0;
    // A game has begun on the table.
    virtual bool IsGameRunning() const = 0;

    // The main table (second false) or split play's second table of the
    // running table game; null when there is none.
    using Finder = cInGamePlungerTable* (*)(bool second);
    static cInGamePlungerTable* Find(bool second) { return s_Finder ? s_Finder(second) : nullptr; }
    static void SetFinder(Finder finder) { s_Finder = finder; }
    static Finder GetFinder() { return s_Finder; }

private:
    static Finder s_Finder;
};
