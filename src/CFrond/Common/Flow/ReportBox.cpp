/*
 * Declares the report box and reporter nodes for five payload types. A reporter holds a reference
 * to a box of its own payload type, and its Onreport emits the box's s_Report signal on that box,
 * not on itself.
 */
#include "CFrond/Common/Flow/ReportBox.h"

#include "CFrond/Common/FRDeclare.h"

namespace {

// Maps a payload type to the provider for references to the matching box, so Reporter<float> uses
// the ReportBoxFLOAT one. The primary template has no body: a new payload type fails to compile
// until it gets a specialisation.
template<class T>
struct FRReportBoxProvider;
template<>
struct FRReportBoxProvider<FRVoid> {
    typedef FRObjectPVPReportBoxVOID Type;
};
template<>
struct FRReportBoxProvider<bool> {
    typedef FRObjectPVPReportBoxBOOL Type;
};
template<>
struct FRReportBoxProvider<Qv::s64> {
    typedef FRObjectPVPReportBoxINT Type;
};
template<>
struct FRReportBoxProvider<float> {
    typedef FRObjectPVPReportBoxFLOAT Type;
};
template<>
struct FRReportBoxProvider<FRUcs2> {
    typedef FRObjectPVPReportBoxSTRING Type;
};

} // namespace

FR_NODE_TEMPLATE_BEGIN((class T), ReportBox, (T), FR_VARIANT_NAME(T, "ReportBox"))
    FR_SIGNAL(s_Report, "Report", FRTypeText<T>::Get());
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(ReportBox, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(ReportBox, (bool))
FR_NODE_TEMPLATE_INSTANCE(ReportBox, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(ReportBox, (float))
FR_NODE_TEMPLATE_INSTANCE(ReportBox, (FRUcs2))

FR_NODE_TEMPLATE_BEGIN((class T), Reporter, (T), FR_VARIANT_NAME(T, "Reporter"))
    FR_PROP_NAMED("ReportBox", m_ReportBox, typename FRReportBoxProvider<T>::Type, nullptr, 0);
    FR_SLOT("report", Onreport);
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(Reporter, (FRVoid))
FR_NODE_TEMPLATE_INSTANCE(Reporter, (bool))
FR_NODE_TEMPLATE_INSTANCE(Reporter, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(Reporter, (float))
FR_NODE_TEMPLATE_INSTANCE(Reporter, (FRUcs2))
