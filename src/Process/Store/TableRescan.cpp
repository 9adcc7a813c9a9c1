/*
 * Reloads the package information before the holder merges it into the catalogue.
 */
#include "Process/Store/TableRescan.h"

#include "table_info.h"
#include "table_info_holder.h"

void StoreTables::Rescan()
{
    refreshFsTableInfo();
    gTableInfoHolder.Update();
}
