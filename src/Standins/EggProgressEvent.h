#pragma once
// Stand-in of the metric event of the table-unlock progress until the
// metric events take it over: a step's progress on a table (its platform id),
// the value reached, the step's target and the step (1 the cumulative score,
// 2 one game, 3 one ball). Triggered events are kept in arrival order.
#include <vector>

class cEggProgressEvent {
public:
    cEggProgressEvent(long long tablePLTID, long long value, long long target, int kind)
        : m_TablePLTID(tablePLTID), m_Value(value), m_Target(target), m_Kind(kind)
    {
    }
    void Trigger();

    // The events triggered so far; Clear forgets them.
    static const std::vector<cEggProgressEvent>& Recorded();
    static void Clear();

    long long m_TablePLTID;
    long long m_Value;
    long long m_Target;
    int m_Kind;
};
