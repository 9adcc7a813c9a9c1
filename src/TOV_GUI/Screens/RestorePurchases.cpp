/*
 * Runs an installable restore as a store flow. The factory is read once, in the constructor, so
 * SetFactory affects only processes created after it.
 */
#include "TOV_GUI/Screens/RestorePurchases.h"

#include "Process/PlatformLib/CallObserver.h"

namespace {
cKORRestorePurchasesProcess::Factory s_RestoreFactory = nullptr;
}

void cKORRestorePurchasesProcess::SetFactory(Factory factory)
{
    s_RestoreFactory = factory;
}

cKORRestorePurchasesProcess::cKORRestorePurchasesProcess()
    : cStoreFlowProcess(Qv::PureString("cKORRestorePurchasesProcess"), true)
{
    PlatformLib::ReportCall(Qv::PureString("cKORRestorePurchasesProcess"));
    if (s_RestoreFactory)
        m_Flow = s_RestoreFactory();
}
