#pragma once
// The table download's metric events, fired through their class's event
// source until the metric listeners turn them into telemetry events: a
// table's turn in the download list came (before anything is asked or
// fetched), and a table's transfer ended with the download's error code and,
// when an error is set, its error list as JSON (else an empty text).
#include <string>

#include "Events/EventClass.h"
#include "GUI/RTISystem/RTIProperty.h"

class cZoruzozSmartTableDownloadStartedEvent {
    ZZ_EVENT_CLASS(cZoruzozSmartTableDownloadStartedEvent)
public:
    cZoruzozSmartTableDownloadStartedEvent() = default;
    explicit cZoruzozSmartTableDownloadStartedEvent(int contextId) : m_TableContextID(contextId) {}
    virtual ~cZoruzozSmartTableDownloadStartedEvent() = default;

    int m_TableContextID = -1;
};
inline void cZoruzozSmartTableDownloadStartedEvent::InitClass(cClassRTIBase* rti,
                                                             cZoruzozSmartTableDownloadStartedEvent* p)
{
    rti->AddProperty(RTIProperty("TableContextID", RTI_MEMBER(p, m_TableContextID)));
}

class cZoruzozSmartTableDownloadFinishedEvent {
    ZZ_EVENT_CLASS(cZoruzozSmartTableDownloadFinishedEvent)
public:
    cZoruzozSmartTableDownloadFinishedEvent() = default;
    cZoruzozSmartTableDownloadFinishedEvent(int contextId, int errorCode, const std::string& text)
        : m_TableContextID(contextId), m_ErrorCode(errorCode), m_Text(text)
    {
    }
    virtual ~cZoruzozSmartTableDownloadFinishedEvent() = default;

    int m_TableContextID = -1;
    int m_ErrorCode = 0;
    std::string m_Text;
};
inline void cZoruzozSmartTableDownloadFinishedEvent::InitClass(cClassRTIBase* rti,
                                                              cZoruzozSmartTableDownloadFinishedEvent* p)
{
    rti->AddProperty(RTIProperty("TableContextID", RTI_MEMBER(p, m_TableContextID)));
    rti->AddProperty(RTIProperty("ErrorCode", RTI_MEMBER(p, m_ErrorCode)));
}
