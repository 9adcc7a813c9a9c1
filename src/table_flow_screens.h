#pragma once
// The GUI over a running table game as its flow object drives it: the pause
// menu with the in-game HUD and the touch plunger, the meta-game layers of a
// game of two players, the notice that the achievements cannot be reached,
// and how a frame of table and GUI is drawn. The flow object makes its own
// at construction (with the maker the GUI library installs when the program
// loads it) and forwards its flow steps to it. Without a maker the table runs
// without a GUI: nothing to load or show, nothing pauses, the table is the
// frame.
#include <memory>

#include "base/qvtypes.h"

class FRTable;
class GameFlowObject_Table;

namespace Qv {
class LoadRepository;
class UploadRepository;
} // namespace Qv

class TableFlowScreens {
public:
    using Maker = std::unique_ptr<TableFlowScreens> (*)(GameFlowObject_Table& flow);

    TableFlowScreens() = default;
    virtual ~TableFlowScreens() = default;
    TableFlowScreens(const TableFlowScreens&) = delete;
    TableFlowScreens& operator=(const TableFlowScreens&) = delete;

    // The screens of the flow object: the installed maker's, else the ones
    // without a GUI.
    static std::unique_ptr<TableFlowScreens> make(GameFlowObject_Table& flow);
    // The maker of the flow objects made from now on (null: none).
    static void install(Maker maker);
    static Maker installed();

    // The game type the table was started with (-1 split, 0 single, 1
    // online, 2 to 4 hot seat).
    virtual void setGameMode(int) {}
    // Built from its configuration before the table loads.
    virtual void build() {}
    // The flow steps after the table's own.
    virtual void addTo(Qv::LoadRepository&) {}
    virtual void initialize(Qv::UploadRepository&) {}
    virtual void upload() {}
    virtual void postInitialize() {}
    virtual void removeFrom() {}
    virtual void destroy() {}
    // One frame of dt seconds, before the table's.
    virtual void process(float) {}
    virtual void prerender() {}
    virtual void onResolutionChanged() {}

    // The meta game's information over the table of the host: the first
    // player's, or split play's second table's.
    virtual void addMetaGameLayer(FRTable&, bool /*second*/) {}
    // The table guide runs: the table plays on behind the pause menu.
    virtual void setTableBehind(bool) {}
    // The player is told that the platform's achievements cannot be reached.
    virtual void tellAchievementsUnreachable() {}

    // The frame. Its flags are taken once, before anything is drawn, and
    // handed to the other calls of the frame.
    virtual Qv::u32 frameFlags() const { return 0; }
    // The table is the frame, with the GUI over it; false: the GUI is the
    // frame (the in-game GUI draws the table under its HUD, the pause menu
    // goes over the table standing still).
    virtual bool tableIsTheFrame() const { return true; }
    // Under the pause menu the table stands still.
    virtual bool isTablePaused() const { return false; }
    // The in-game GUI draws the table itself (and prepares it).
    virtual bool drawsTable() const { return false; }
    // The GUI's frame, when the table is not the frame.
    virtual void render(Qv::u32 /*flags*/) {}
    // With the table drawn into the display's main frame buffer: the GUI's
    // pass over it composes the frame itself (its post effect).
    virtual bool composesFrame(Qv::u32 /*flags*/) const { return false; }
    // The GUI over the finished table, in the frame buffer as it is.
    virtual void renderOverTable(Qv::u32 /*flags*/) {}
};
