/*
 * Makes the start-up's token introduction through a replaceable factory, falling back to a base
 * process that only announces itself.
 */
#include "Process/IntroduceBuyInTokenAtStartUp.h"

#include "Process/PlatformLib/CallObserver.h"

namespace {
cIntroduceBuyInTokenAtStartUp::Factory s_IntroduceFactory = nullptr;
} // namespace

// A null factory selects the base, so SetFactory(nullptr) brings the fallback back.
cIntroduceBuyInTokenAtStartUp* cIntroduceBuyInTokenAtStartUp::Create()
{
    return s_IntroduceFactory ? s_IntroduceFactory() : new cIntroduceBuyInTokenAtStartUp;
}

void cIntroduceBuyInTokenAtStartUp::SetFactory(Factory factory)
{
    s_IntroduceFactory = factory;
}

cIntroduceBuyInTokenAtStartUp::cIntroduceBuyInTokenAtStartUp()
    : PlatformLib::Process(Qv::PureString("cIntroduceBuyInTokenAtStartUp"), true)
{
    ++s_Created;
    PlatformLib::ReportCall(Qv::PureString("cIntroduceBuyInTokenAtStartUp"));
}

// The tag keeps an installed process out of the call record while s_Created still counts it.
cIntroduceBuyInTokenAtStartUp::cIntroduceBuyInTokenAtStartUp(sInstalled)
    : PlatformLib::Process(Qv::PureString("cIntroduceBuyInTokenAtStartUp"), true)
{
    ++s_Created;
}
