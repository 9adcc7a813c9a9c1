#include "Standins/RateUs.h"

#include "Process/PlatformLib/CallObserver.h"

namespace Standins {

Qv::String& storePageAddress()
{
    static Qv::String address;
    return address;
}

void rate()
{
    // No browser is opened from here: the address is only recorded.
    PlatformLib::ReportCall(Qv::PureString("rate"));
}

} // namespace Standins
