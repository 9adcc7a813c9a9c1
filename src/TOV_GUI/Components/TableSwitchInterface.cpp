/*
 * Defines the picker interface's run-time class information; its InitClass adds nothing.
 */
#include "TOV_GUI/Components/TableSwitchInterface.h"

RTI_DEFINE_ABSTRACT_CLASS(cTableSwitchInterface)
void cTableSwitchInterface::InitClass(cClassRTIBase*, cTableSwitchInterface*) {}
