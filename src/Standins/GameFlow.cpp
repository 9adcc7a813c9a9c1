/*
 * Defines the one shared game flow, which starts with no flow manager.
 */
#include "Standins/GameFlow.h"

GameFlow gameFlow;
