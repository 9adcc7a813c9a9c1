#pragma once
// The touch plunger's test kit: a fake running table (table logic with
// launch controls, plunger records, a game-running switch) installed as the
// plunger's table for the main and the second table, the controller's input
// nodes cleared every frame as the controller rebuilds them, and fingers
// that touch a screen touch handler in display pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/Components/GUIComponent.h"
#include "GUI/GUIInputData.h"
#include "GUI/GUITouchHandler.h"
#include "TOV_GUI/Components/InGamePlunger.h"
#include "TOV_GUI/Components/InGamePlungerTable.h"
#include "support/logic/logicengine.h"
#include "table_info.h"

namespace plungertest {

class FakePlungerTable : public cInGamePlungerTable {
public:
    FREngine* GetLogicEngine() const override { return engine; }
    const TableInfo* GetTableInfo() const override { return &info; }
    bool IsGameRunning() const override { return running; }

    FREngine* engine = nullptr;
    TableInfo info;
    bool running = false;
};

// Installs the fake tables (index 0 main, 1 second), the display size and
// clean controller nodes; puts everything back at the end.
class PlungerFixture {
public:
    PlungerFixture();
    ~PlungerFixture();
    PlungerFixture(const PlungerFixture&) = delete;
    PlungerFixture& operator=(const PlungerFixture&) = delete;

    // A logic "FRControllerInterface" of the name on the table's logic; its
    // "LauncherMode" and whether it is the enabled control set.
    FRControllerInterfaceBase* AddControl(int table, const std::string& name, Qv::s64 mode, bool enabled);
    static void SetEnabled(FRControllerInterfaceBase* control, bool enabled);
    // A "plunger=" record of the table's description.
    void AddRecord(int table, const std::string& name, float x, float y, float w, float h);
    static void SetDisplay(int width, int height);

    // The controller rebuilding its nodes: everything but the orientation
    // cleared.
    static void ClearNodes();

    std::unique_ptr<zztest::TestLogicEngine> engines[2];
    FakePlungerTable tables[2];
    bool withTable[2] = {true, true};

private:
    static cInGamePlungerTable* Find(bool second);
    static PlungerFixture* s_Current;
    cInGamePlungerTable::Finder m_SavedFinder;
    int m_SavedWidth, m_SavedHeight;
};

// One finger on a screen touch handler: touch events and the gestures the
// GUI input makes of them, in display pixels.
class Finger {
public:
    Finger(GUI::cGUITouchHandler& touch, int id) : m_Touch(touch), m_Id(id) {}

    void Down(int x, int y);
    // Moves (a free move gesture).
    void MoveTo(int x, int y);
    // The touch event that keeps a held touch for this frame.
    void Hold();
    // The touch ends: a tap without movement, the end of a drag otherwise.
    void Up();
    bool IsDown() const { return m_Down; }

private:
    void Touch(Qv::u32 type);
    void Gesture(Qv::u32 type);

    GUI::cGUITouchHandler& m_Touch;
    int m_Id;
    int m_X = 0, m_Y = 0;
    bool m_Down = false;
    bool m_Moved = false;
};

} // namespace plungertest
