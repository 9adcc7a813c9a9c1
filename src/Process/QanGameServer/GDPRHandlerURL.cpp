// The privacy handlers' part of the personal-data page's address, built with
// the account operations that open the page (over the shared string buffers).
#include "remote_data_services.h"
#include "buffered_string.h"

void cVuZevidarGDPRHandler::ProvideInfoForURL(BufferedString& address) const
{
    if (m_Backend) {
        m_Backend->ProvideInfoForURL(address);
        return;
    }
    if (m_URLParameters.length() > 0)
        address += Qv::PureString(m_URLParameters);
}
