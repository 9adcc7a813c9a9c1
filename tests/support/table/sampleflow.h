#pragma once
// zztest::SampleFlow: the table flow object of single play on the packed
// sample table, loaded and made current by a flow manager of its own (with
// the graphics context, when one is given, so that the table's models and
// textures are uploaded to it), and let go again at the end.
#include <functional>
#include <string>

#include "table_info.h"

class GameFlowObject_Table;

namespace Qv {
class FlowManager;
class GraphicsContext;
} // namespace Qv

namespace zztest {

// The catalogue entry of the package file (context id 10).
TableInfo packageTableInfo(const std::string& package);
// The program's data folder of a package in its "tables/" folder.
std::string programDataDir(const std::string& package);
// One frame of the flow object on the display manager's graphics as the
// program draws it (prerender, render), then the swap.
void drawFlowFrame(GameFlowObject_Table& flow);

class SampleFlow {
public:
    // hiddenInMirror: a node name for the entry's "hideForMirror=" (none
    // when empty); gameType: 0 a single game, 2 to 4 players in turn;
    // prepare, when given, readies the flow object before the table loads
    // (as the start-game processes give it its meta game).
    SampleFlow(const std::string& package, Qv::GraphicsContext* context,
               const std::string& hiddenInMirror = std::string(), int gameType = 0,
               const std::function<void(GameFlowObject_Table&)>& prepare = {});
    ~SampleFlow();
    SampleFlow(const SampleFlow&) = delete;
    SampleFlow& operator=(const SampleFlow&) = delete;

    // Null when the table did not load.
    GameFlowObject_Table* flow() const { return m_flow; }

private:
    Qv::FlowManager* m_flows;
    GameFlowObject_Table* m_flow = nullptr;
};

} // namespace zztest
