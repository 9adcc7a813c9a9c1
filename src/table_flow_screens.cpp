#include "table_flow_screens.h"

namespace {

// Read by every flow object's construction; set when the GUI library loads.
TableFlowScreens::Maker& maker()
{
    static TableFlowScreens::Maker installed = nullptr;
    return installed;
}

} // namespace

std::unique_ptr<TableFlowScreens> TableFlowScreens::make(GameFlowObject_Table& flow)
{
    if (Maker make = maker())
        if (std::unique_ptr<TableFlowScreens> screens = make(flow))
            return screens;
    return std::make_unique<TableFlowScreens>();
}

void TableFlowScreens::install(Maker make) { maker() = make; }

TableFlowScreens::Maker TableFlowScreens::installed() { return maker(); }
