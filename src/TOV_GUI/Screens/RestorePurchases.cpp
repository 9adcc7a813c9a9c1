#include "TOV_GUI/Screens/RestorePurchases.h"

#include "Standins/StandinCalls.h"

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
    Standins::recordCall(Qv::PureString("cKORRestorePurchasesProcess"));
    if (s_RestoreFactory)
        m_Flow = s_RestoreFactory();
}
