/*
 * Runs the listed events in turn through an index: -1 is idle until StartProcessing, and the
 * list's count means finished, where a newly added event becomes current by itself.
 */
#include "Standins/ResultEventHandler.h"

void cResultEventHandler::AddCustomEvent(cResultEventHandlerCustomEvent& event)
{
    m_Events.add(&event);
    event.Init();
}

void cResultEventHandler::StartProcessing()
{
    m_Current = 0;
    m_Wait = 0;
}

void cResultEventHandler::ProcessEvents()
{
    if (!HasCurrentEvent())
        return;
    // With a pause of 45, the next 44 calls return here and the 45th runs the next event; pauses
    // of 0 and 1 act alike.
    if (m_Wait > 0 && --m_Wait > 0)
        return;
    if (m_Events[m_Current]->Process()) {
        m_Wait = m_Pause;
        ++m_Current;
    }
}

void cResultEventHandler::SkipEvents()
{
    for (cResultEventHandlerCustomEvent* event : m_Events)
        if (event->IsSkippable())
            event->Skip();
    m_Current = m_Events.getCount();
    m_Wait = 0;
}

void cResultEventHandler::ResetEvents(bool keep)
{
    m_Current = -1;
    m_Wait = 0;
    if (!keep)
        m_Events.removeAll();
}
