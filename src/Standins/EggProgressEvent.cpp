/*
 * Trigger adds the event to one shared list, which Recorded exposes by reference and Clear
 * empties.
 */
#include "Standins/EggProgressEvent.h"

namespace {

std::vector<cEggProgressEvent>& RecordedEggEvents()
{
    static std::vector<cEggProgressEvent> events;
    return events;
}

} // namespace

// Stores a copy, so later changes to the event do not alter the record.
void cEggProgressEvent::Trigger() { RecordedEggEvents().push_back(*this); }

const std::vector<cEggProgressEvent>& cEggProgressEvent::Recorded() { return RecordedEggEvents(); }

void cEggProgressEvent::Clear() { RecordedEggEvents().clear(); }
