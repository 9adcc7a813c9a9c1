/*
 * Builds the list on first use, so libraries can fill it while loading.
 */
#include "play_table_reports.h"

PlayTableReports& playTableReports()
{
    static PlayTableReports reports;
    return reports;
}
