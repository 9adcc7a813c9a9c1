#pragma once
// Report boxes and reporters: many places of the graph fire one signal
// without connections to it. A reporter's "report" fires the "Report" of the
// box its "ReportBox" names (of the reporter's own variant) with the
// reporter's argument, as if the box had sent it; the logic behind it runs
// to its end before "report" returns. A box keeps nothing. Without a box a
// report does nothing.
//
//   ReportBoxVOID .. ReportBoxSTRING: the signal "Report" only.
//   ReporterVOID .. ReporterSTRING: "ReportBox" (not saved) and "report".
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/Flow/FlowCommon.h"

template<class T>
class ReportBox : public FRTarget {
    FR_NODE(ReportBox, FRTarget);

    static inline int s_Report = -1;
    static int SignalReportIndex() { return s_Report; }
};

typedef ReportBox<FRVoid> ReportBoxVOID;
typedef ReportBox<bool> ReportBoxBOOL;
typedef ReportBox<Qv::s64> ReportBoxINT;
typedef ReportBox<float> ReportBoxFLOAT;
typedef ReportBox<FRUcs2> ReportBoxSTRING;

// References to a report box of each variant.
FR_OBJECT_PVP(FRObjectPVPReportBoxVOID, ReportBoxVOID, "ReportBoxVOID");
FR_OBJECT_PVP(FRObjectPVPReportBoxBOOL, ReportBoxBOOL, "ReportBoxBOOL");
FR_OBJECT_PVP(FRObjectPVPReportBoxINT, ReportBoxINT, "ReportBoxINT");
FR_OBJECT_PVP(FRObjectPVPReportBoxFLOAT, ReportBoxFLOAT, "ReportBoxFLOAT");
FR_OBJECT_PVP(FRObjectPVPReportBoxSTRING, ReportBoxSTRING, "ReportBoxSTRING");

template<class T>
class Reporter : public FRTarget {
    FR_NODE(Reporter, FRTarget);

    ReportBox<T>* m_ReportBox = nullptr;

    void Initialize() override {}
    void Onreport(const T& value)
    {
        if (m_ReportBox)
            FREmitVariant<T>(*m_ReportBox, ReportBox<T>::s_Report, const_cast<T*>(&value));
    }
};

typedef Reporter<FRVoid> ReporterVOID;
typedef Reporter<bool> ReporterBOOL;
typedef Reporter<Qv::s64> ReporterINT;
typedef Reporter<float> ReporterFLOAT;
typedef Reporter<FRUcs2> ReporterSTRING;
