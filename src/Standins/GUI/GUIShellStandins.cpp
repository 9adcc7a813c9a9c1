/*
 * Defines the one skin handler object that its header declares extern.
 */
#include "Standins/GUI/GUISkinHandler.h"

cGUISkinHandler gGUISkinHandler;
