#pragma once
// The table flow object of single play on the packed sample table, loaded
// through the flow manager (no graphics context).
#include "render/flowmanager.h"

class GameFlowObject_Table;

// The flow object once the manager has changed to it, or null when the
// table did not load (the manager then holds nothing of it). The game flow
// uses the manager until stopSampleFlow.
GameFlowObject_Table* startSampleFlow(Qv::FlowManager& flows);
void stopSampleFlow(GameFlowObject_Table* flow);
