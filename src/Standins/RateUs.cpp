#include "Standins/RateUs.h"

#include "Standins/StandinCalls.h"

namespace Standins {

Qv::String& storePageAddress()
{
    static Qv::String address;
    return address;
}

void rate()
{
    // No browser is opened from here: the address is only recorded.
    recordCall(Qv::PureString("rate"));
}

} // namespace Standins
