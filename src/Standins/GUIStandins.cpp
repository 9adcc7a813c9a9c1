/*
 * Builds the layer, passing its name on and keeping slot and host.
 */
#include "Standins/GUIStandins.h"

cMetaGameInfoLayer::cMetaGameInfoLayer(const Qv::PureString& name, int slot, FRTable* host) : m_Slot(slot), m_Host(host)
{
    SetLayerName(name);
}
