/*
 * Finds, for each pair of resolver states, the first possibility of the cheapest chain, and
 * answers from a table built beforehand. The order is fixed: SetVertexNum clears a table, AddEdge
 * collects edges, GetRouteMatrix turns them into distances and routes, and until then GetRoute
 * answers -1. The two solution nodes run that order over a resolver's possibilities, taking costs
 * from it and filling its edge list. Just the first step is stored, so a chain is followed by
 * asking again from each state reached.
 */
#include "CFrond/WYN/RouteFinder.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Flow/Arrays.h"
#include "CFrond/Common/Nodes/StateHolder.h"
#include "CFrond/WYN/Resolver.h"

namespace {

// Weights at or below this take the clip duration.
constexpr float kNoWeight = -1073741824.0f;

} // namespace

// ---------------------------------------------------------------------------
// RouteFinder

void RouteFinder::SetVertexNum(int n)
{
    m_n = n > 0 ? n : 0;
    m_index.removeAll();
    m_index.reserve(m_n);
    for (int s = 0; s < m_n; ++s)
        m_index.add(-1);
    m_used = 0;
    m_edges.removeAll();
    m_distance.removeAll();
    m_route.removeAll();
}

void RouteFinder::AddEdge(int from, int to, float cost, int possibility)
{
    if (!Has(from) || !Has(to))
        return;
    m_edges.add(Edge{from, to, cost, possibility});
}

void RouteFinder::GetRouteMatrix()
{
    // States no edge names take no part: a chain through one would cost
    // 198 s. Numbering the rest in the order of their numbers keeps the
    // closure's order, so its choices among equal routes stay the same.
    constexpr int kNamed = -2;
    for (int& index : m_index)
        index = -1;
    // Marking comes first because edges arrive in no particular state order; the second pass then
    // numbers upwards, so edges naming states 40, 0 and 5 give them indices 2, 0 and 1.
    for (const Edge& e : m_edges) {
        m_index[e.from] = kNamed;
        m_index[e.to] = kNamed;
    }
    int n = 0;
    for (int& index : m_index) {
        if (index == kNamed)
            index = n++;
    }
    m_used = n;
    const Qv::s32 cells = n * n;
    m_distance.removeAll();
    m_route.removeAll();
    m_distance.reserve(cells);
    m_route.reserve(cells);
    for (Qv::s32 i = 0; i < cells; ++i) {
        m_distance.add(kNoRoute);
        m_route.add(-1);
    }
    for (int k = 0; k < n; ++k)
        m_distance[At(k, k)] = 0.0f;
    for (const Edge& e : m_edges) {
        const int at = At(m_index[e.from], m_index[e.to]);
        // The -1 test admits an edge of 99.0 or more, which could not beat the initial distance,
        // and an edge from a state to itself, whose cell starts at 0.0.
        if (m_route[at] == -1 || e.cost < m_distance[at]) {
            m_distance[at] = e.cost;
            m_route[at] = e.possibility;
        }
    }
    float* distance = m_distance.getItems();
    int* route = m_route.getItems();
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < n; ++j) {
            const float viaK = distance[k + j * n];
            for (int l = 0; l < n; ++l) {
                // Joins l to k and k to j. With 0 to 1 costing 1.0 (possibility 4), 1 to 2 costing
                // 2.0 (possibility 5) and 0 to 2 costing 5.0 (possibility 6), k = 1 gives 3.0 for
                // 0 to 2, and its route becomes 4, the first step towards 1.
                const float x = distance[l + k * n] + viaK;
                if (distance[l + j * n] > x) {
                    distance[l + j * n] = x;
                    if (x < kNoRoute)
                        route[l + j * n] = route[l + k * n];
                }
            }
        }
    }
}

int RouteFinder::GetRoute(int from, int to) const
{
    if (!Has(from) || !Has(to))
        return -1;
    // Both indices are -1 until GetRouteMatrix has run, and stay so for a state that no edge
    // names.
    const int a = m_index[from];
    const int b = m_index[to];
    return a >= 0 && b >= 0 && m_route.getCount() > 0 ? m_route[At(a, b)] : -1;
}

float RouteFinder::GetDistance(int from, int to) const
{
    if (!Has(from) || !Has(to))
        return kNoRoute;
    // Answered before the table is read, since an edge from a state to itself replaces the
    // diagonal's 0.0 with its own cost.
    if (from == to)
        return 0.0f;
    const int a = m_index[from];
    const int b = m_index[to];
    return a >= 0 && b >= 0 && m_distance.getCount() > 0 ? m_distance[At(a, b)] : kNoRoute;
}

// ---------------------------------------------------------------------------
// "Solution"

void Solution::EnterPossibilities(SemiAbstractResolver_& resolver, RouteFinder& table, int count, ArrayBase* weights)
{
    for (int i = 0; i < count; ++i) {
        const Qv::s64 start = resolver.PossibilityStart(i);
        const Qv::s64 end = resolver.PossibilityEnd(i);
        if (!RouteFinder::IsState(start) || !RouteFinder::IsState(end)) {
            // No edge; the entry keeps the list indexed by the toy's states.
            resolver.AddEdge(-1, -1);
            continue;
        }
        float cost = resolver.ClipLength(i);
        // An array shorter than the possibility list is allowed: the remaining edges keep their
        // clip seconds. Weights such as 0.0 or -1.0 lie above the limit and are used as they are.
        if (weights && i < weights->GetItemCount()) {
            const float weight = weights->GetItemAsFloat(static_cast<unsigned>(i));
            if (weight > kNoWeight)
                cost = weight;
        }
        resolver.AddEdge(static_cast<int>(start), static_cast<int>(end));
        table.AddEdge(static_cast<int>(start), static_cast<int>(end), cost, i);
    }
}

void Solution::SetupSolution(SemiAbstractResolver_& resolver, int n, int count)
{
    m_setUp = true;
    m_table.SetVertexNum(n);
    EnterPossibilities(resolver, m_table, count, nullptr);
    m_table.GetRouteMatrix();
}

int Solution::GetSize()
{
    return m_table.GetSize();
}

int Solution::GetSolution(int from, int to)
{
    return m_table.GetRoute(from, to);
}

FR_NODE_BEGIN(Solution, "Solution")
FR_NODE_END()

// ---------------------------------------------------------------------------
// "SpecialSolution"

int SpecialSolution::TableCount() const
{
    if (m_MemberCount < 1)
        return 1;
    return m_MemberCount < kMaxTables ? m_MemberCount : kMaxTables;
}

int SpecialSolution::GetTableIndex()
{
    const int t = solutionSelector ? solutionSelector->GetState() : 0;
    if (t < 0)
        return 0;
    // With two tables, state 5 picks table 1 and state -1 table 0.
    return t < TableCount() ? t : TableCount() - 1;
}

void SpecialSolution::SetupSolution(SemiAbstractResolver_& resolver, int n, int count)
{
    m_setUp = true;
    // All tables are built now, because the selector is read at each question and may change the
    // answering table between two steps of a chain.
    for (int t = 0; t < TableCount(); ++t) {
        // Every table appends the same edges: the list ends as one table's.
        resolver.ClearEdges();
        m_tables[t].SetVertexNum(n);
        EnterPossibilities(resolver, m_tables[t], count, weights[t]);
        m_tables[t].GetRouteMatrix();
    }
}

int SpecialSolution::GetSize()
{
    return m_tables[GetTableIndex()].GetSize();
}

int SpecialSolution::GetSolution(int from, int to)
{
    return m_tables[GetTableIndex()].GetRoute(from, to);
}

FR_NODE_BEGIN(SpecialSolution, "SpecialSolution")
    desc.SetMultiSizes(1, 2, 4);
    FR_PROP(solutionSelector, FRObjectPVPStateHolder, nullptr, 2);
    FR_PROP_FAMILY_FROM("weights_", 0, weights, FRObjectPVPArrayBase, nullptr, 2);
FR_NODE_END()
