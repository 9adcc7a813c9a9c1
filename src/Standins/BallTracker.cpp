/*
 * Records each construction with its capacity: a capacity of 600 gives "BallTracker 600".
 */
#include "Standins/BallTracker.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

BallTracker::BallTracker(int capacity) : m_Capacity(capacity)
{
    Qv::EmbeddedString<48> text;
    text.format("BallTracker %n", Qv::fs32(capacity));
    Standins::recordCall(text.view());
}
