/*
 * Gives the screens one place to read the online configuration. Current returns the installed
 * configuration or a lasting object with the base values, and the accessors read the telemetry
 * parameters at each call, so a value that changes there shows at the next read. Integer
 * parameters are 64 bits wide and pass through Low32 on their way to an int.
 */
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"

#include "Process/PlatformLib/Singleton.h"
#include "base/format.h"

namespace Parameters = PlatformLib::GameServerTelemetryParameters;

namespace {

// Not owned: whoever installs a configuration keeps it alive, and null means the base values.
cQGSOnlineConfigBase* s_Current = nullptr;

} // namespace

cQGSOnlineConfigBase::~cQGSOnlineConfigBase()
{
    // Only the installed configuration clears the pointer, so destroying an old one after its
    // successor was installed leaves the successor in place.
    if (s_Current == this)
        s_Current = nullptr;
}

cQGSOnlineConfigBase& cQGSOnlineConfigBase::Current()
{
    if (s_Current)
        return *s_Current;
    // Made once, kept to the end of the run.
    static cQGSOnlineConfigBase* base = new cQGSOnlineConfigBase();
    return *base;
}

void cQGSOnlineConfigBase::SetCurrent(cQGSOnlineConfigBase* config)
{
    s_Current = config;
}

namespace {

// The low 32 bits of a server integer, as the accessors hand them out.
int Low32(long long value)
{
    // Drops the high half instead of clamping: 4294967301 (2^32 + 5) comes out as 5. A value above
    // 2147483647 comes out negative.
    return static_cast<int>(static_cast<Qv::u32>(static_cast<unsigned long long>(value)));
}

} // namespace

Qv::String cQGSOnlineConfigBase::GetDownloadConfig() { return Qv::String(Qv::PureString("")); }

Qv::String cQGSOnlineConfigBase::GetAdSystemConfig() { return Qv::String(Qv::PureString("")); }

long long cQGSOnlineConfigBase::GetAdProviderPriority(const Qv::String&) { return 0; }

Qv::String cQGSOnlineConfigBase::GetBuyInMesssageKeyPostfix() { return Qv::String(); }

int cQGSOnlineConfigBase::GetBuyInTokenPackGiftNum() { return Low32(Parameters::ParameterBuyInTokenPackGiftNum().Get()); }

bool cQGSOnlineConfigBase::IsBuyInScreenBuyButtonDisabled()
{
    return Parameters::ParameterBuyInScreenBuyButtonDisabled().Get();
}

bool cQGSOnlineConfigBase::IsBannerEnabled() const { return Parameters::ParameterBannerEnabled().Get(); }

Qv::String cQGSOnlineConfigBase::GetBannerID() { return Parameters::ParameterBannerID().Get(); }

bool cQGSOnlineConfigBase::IsEnabledTutorialSkipButton() const
{
    return Parameters::ParameterEnableTutorialSkipButton().Get();
}

int cQGSOnlineConfigBase::GetDialogType() const { return Low32(Parameters::ParameterDialogType().Get()); }

bool cQGSOnlineConfigBase::IsInstantEnterOnTouch() const { return Parameters::ParameterInstantEnterOnTouch().Get(); }

bool cQGSOnlineConfigBase::IsForceTutorialPopUp() const { return Parameters::ParameterTutorialPopUp().Get(); }

float cQGSOnlineConfigBase::GetPlungerHelperAppaerTimer() const
{
    return Parameters::ParameterPlungerHelperAppaerTimer().Get();
}

bool cQGSOnlineConfigBase::IsBuyInTokenAvailable() { return Parameters::ParameterBuyInTokenAvailable().Get(); }

int cQGSOnlineConfigBase::GetBuyInTokenForThisTablePITIDWhenBuyed(int tableId)
{
    Qv::String name;
    // For table 12 the name ends in "PITID_12"; the 0 below is the answer when that parameter has
    // no value.
    name.format(Qv::PureString(BuyInTokenGiftPattern), Qv::fs32(tableId));
    return Low32(PlatformLib::Singleton<PlatformLib::GameServerTelemetry>::Get()->GetIntParameterValue(name, 0));
}
