/*
 * Get answers with the installed profile or a shared default, and a destroyed profile takes itself
 * out.
 */
#include "table_profile.h"

namespace {

TableProfile* s_Installed = nullptr;

} // namespace

TableProfile::~TableProfile()
{
    if (s_Installed == this)
        s_Installed = nullptr;
}

TableProfile& TableProfile::Get()
{
    static TableProfile none;
    return s_Installed ? *s_Installed : none;
}

void TableProfile::Install(TableProfile* profile) { s_Installed = profile; }
