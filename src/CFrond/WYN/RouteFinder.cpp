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
    const Qv::s32 cells = m_n * m_n;
    m_distance.removeAll();
    m_route.removeAll();
    m_distance.reserve(cells);
    m_route.reserve(cells);
    for (Qv::s32 i = 0; i < cells; ++i) {
        m_distance.add(kNoRoute);
        m_route.add(-1);
    }
    for (int k = 0; k < m_n; ++k)
        m_distance[At(k, k)] = 0.0f;
}

void RouteFinder::AddEdge(int from, int to, float cost, int possibility)
{
    if (!Has(from) || !Has(to))
        return;
    const int at = At(from, to);
    if (m_route[at] == -1 || cost < m_distance[at]) {
        m_distance[at] = cost;
        m_route[at] = possibility;
    }
}

void RouteFinder::GetRouteMatrix()
{
    const int n = m_n;
    float* distance = m_distance.getItems();
    int* route = m_route.getItems();
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < n; ++j) {
            const float viaK = distance[k + j * n];
            for (int l = 0; l < n; ++l) {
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
    return Has(from) && Has(to) ? m_route[At(from, to)] : -1;
}

float RouteFinder::GetDistance(int from, int to) const
{
    return Has(from) && Has(to) ? m_distance[At(from, to)] : kNoRoute;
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
    return t < TableCount() ? t : TableCount() - 1;
}

void SpecialSolution::SetupSolution(SemiAbstractResolver_& resolver, int n, int count)
{
    m_setUp = true;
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
