#pragma once
// Route tables of a resolver: its states are the vertices, and each clip of
// its toy that leads from one resolver state to another (a possibility) is a
// directed edge costing the clip's seconds. The table answers, for any two
// states, the first possibility on the cheapest chain between them.
//
//   - RouteFinder: the tables of states 0 .. n - 1 and their all-pairs
//     closure. Only the states an edge names take part in the closure, in
//     the order of their numbers, so the tables' size and time follow the
//     states in use, not the largest number. A cost of 99.0 seconds means no
//     route; only cheaper chains are kept.
//   - "Solution": the table of a resolver, edge costs the clip durations.
//   - "SpecialSolution" (sizes 1, 2 and 4): that many tables over the same
//     edges, table t costing possibility i item i of the array "weights_t"
//     (the clip duration when the array is missing, has no item i or holds
//     -1073741824.0 or less there); the state of "solutionSelector" (clamped
//     to the tables; table 0 without a selector) picks the table that
//     answers.
//
// The tables are built once, when the resolver initialises, and are not
// saved. States are 0 to 1023; a resolver leaves possibilities outside that
// out.
#include "CFrond/Common/FRRefValueProviders.h"
#include "base/dynamicarray.h"

class ArrayBase;
class SemiAbstractResolver_;
class StateHolder;

class RouteFinder {
public:
    // The cost of "no route".
    static constexpr float kNoRoute = 99.0f;
    // The largest state a table takes.
    static constexpr int kMaxState = 1023;

    // A state number the tables take.
    static bool IsState(Qv::s64 s) { return s >= 0 && s <= kMaxState; }

    // States 0 .. n - 1, no edges and no routes: 99.0 and -1 everywhere but
    // on the diagonal (0.0, -1).
    void SetVertexNum(int n);
    // Keeps the edge from -> to of the possibility; states outside the
    // table are left out.
    void AddEdge(int from, int to, float cost, int possibility);
    // Numbers the states the edges name densely (in the order of their
    // numbers), enters each edge when no route is known yet or it is cheaper
    // than the one known (the first of equal ones stays), then the closure
    // over every intermediate state (k, then destination j, then source l;
    // only a strictly cheaper sum replaces, and only a sum below 99.0 names
    // a route).
    void GetRouteMatrix();

    // The first possibility of the cheapest route; -1 for none and for
    // states outside 0 .. n - 1.
    int GetRoute(int from, int to) const;
    // Its cost; kNoRoute outside the table.
    float GetDistance(int from, int to) const;
    int GetSize() const { return m_n; }
    // The states the closure ran over: those the edges name.
    int GetUsedStates() const { return m_used; }

private:
    struct Edge {
        int from;
        int to;
        float cost;
        int possibility;
    };

    bool Has(int v) const { return v >= 0 && v < m_n; }
    // The cell of two dense indices.
    int At(int from, int to) const { return from + to * m_used; }

    int m_n = 0;
    // The dense index of each state, -1 for a state no edge names.
    Qv::DynamicArray<int> m_index;
    int m_used = 0;
    Qv::DynamicArray<Edge> m_edges;
    Qv::DynamicArray<float> m_distance;
    Qv::DynamicArray<int> m_route;
};

// "Solution": the route table of a resolver.
class Solution : public FRTarget {
    FR_NODE(Solution, FRTarget);

    // Builds the table from the resolver's first count possibilities over n
    // states, filling the resolver's edge list.
    virtual void SetupSolution(SemiAbstractResolver_& resolver, int n, int count);
    virtual int GetSize();
    // The first possibility to play from -> to; -1 for none.
    virtual int GetSolution(int from, int to);

    bool IsSetUp() const { return m_setUp; }

protected:
    // Enters the resolver's possibilities into the table with the costs the
    // weights array gives (the clip durations without one), and appends the
    // resolver's edges.
    static void EnterPossibilities(SemiAbstractResolver_& resolver, RouteFinder& table, int count, ArrayBase* weights);

    bool m_setUp = false;
    RouteFinder m_table;
};

// "SpecialSolution" (sizes 1, 2, 4).
class SpecialSolution : public Solution {
    FR_NODE(SpecialSolution, Solution);

    static constexpr int kMaxTables = 4;

    void SetupSolution(SemiAbstractResolver_& resolver, int n, int count) override;
    int GetSize() override;
    int GetSolution(int from, int to) override;

    // The table that answers now.
    int GetTableIndex();

    StateHolder* solutionSelector = nullptr;
    ArrayBase* weights[kMaxTables] = {};

private:
    int TableCount() const;

    RouteFinder m_tables[kMaxTables];
};

FR_OBJECT_PVP(FRSolutionPVP, Solution, "Solution");
