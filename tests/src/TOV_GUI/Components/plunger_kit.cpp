/*
 * Stands in for a running table by pointing the plunger's table finder at two fake tables, and
 * drives the global display size and controller nodes directly. The finder is a static function,
 * so it reaches the tables through the current fixture. Because the previous finder and display
 * size are saved on construction and put back on destruction, one fixture has to be gone before
 * the next is made. A finger keeps its place and state between calls and sends them to the touch
 * handler as touch events and gestures.
 */
#include "plunger_kit.h"

#include <cstring>

#include "CFrond/WYN/WYNController.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"

namespace plungertest {

PlungerFixture* PlungerFixture::s_Current = nullptr;

PlungerFixture::PlungerFixture()
    : m_SavedFinder(cInGamePlungerTable::GetFinder()), m_SavedWidth(displayManager.m_Width),
      m_SavedHeight(displayManager.m_Height)
{
    for (int i = 0; i < 2; ++i) {
        engines[i] = std::make_unique<zztest::TestLogicEngine>();
        tables[i].engine = engines[i].get();
    }
    s_Current = this;
    cInGamePlungerTable::SetFinder(&Find);
    SetDisplay(1024, 768);
    // Clears the orientation too, which ClearNodes keeps, so a rotation set by one test does not
    // reach the next.
    std::memset(static_cast<void*>(controller.nodes), 0, sizeof(controller.nodes));
    controller.activeNode = &controller.nodes[0];
}

PlungerFixture::~PlungerFixture()
{
    // Only the fixture the finder currently serves puts the finder back; display size and nodes
    // are reset in either case.
    if (s_Current == this) {
        cInGamePlungerTable::SetFinder(m_SavedFinder);
        s_Current = nullptr;
    }
    SetDisplay(m_SavedWidth, m_SavedHeight);
    std::memset(static_cast<void*>(controller.nodes), 0, sizeof(controller.nodes));
}

cInGamePlungerTable* PlungerFixture::Find(bool second)
{
    const int i = second ? 1 : 0;
    // Looked up on each call, so a test can clear withTable after construction to play a missing
    // table.
    return s_Current && s_Current->withTable[i] ? &s_Current->tables[i] : nullptr;
}

FRControllerInterfaceBase* PlungerFixture::AddControl(int table, const std::string& name, Qv::s64 mode, bool enabled)
{
    FRTarget* target = engines[table]->add("FRControllerInterface", name);
    EXPECT_NE(target, nullptr) << name;
    if (!target)
        return nullptr;
    auto* control = static_cast<FRControllerInterface*>(target);
    control->LauncherMode = mode;
    control->processEnabled = enabled;
    return control;
}

void PlungerFixture::SetEnabled(FRControllerInterfaceBase* control, bool enabled)
{
    static_cast<FRControllerInterface*>(control)->processEnabled = enabled;
}

void PlungerFixture::AddRecord(int table, const std::string& name, float x, float y, float w, float h)
{
    TableInfo::Plunger& record = tables[table].info.plungers.append();
    std::memset(&record, 0, sizeof record);
    // The name must fit into record.name, since its full length is copied; the length is stored
    // beside it, 7 for "Plunger".
    std::memcpy(record.name, name.data(), name.size());
    record.nameLength = Qv::u32(name.size());
    const float values[4] = {x, y, w, h};
    std::memcpy(record.values, values, sizeof values);
}

void PlungerFixture::SetDisplay(int width, int height)
{
    displayManager.m_Width = width;
    displayManager.m_Height = height;
}

void PlungerFixture::ClearNodes()
{
    for (Controller::Node& node : controller.nodes) {
        const Qv::s32 orientation = node.orientation;
        std::memset(static_cast<void*>(&node), 0, sizeof node);
        node.orientation = orientation;
    }
}

void Finger::Touch(Qv::u32 type)
{
    GUI::sTouchEventData event;
    event.m_TouchId = Qv::u32(m_Id);
    event.m_Type = type;
    event.m_X = m_X;
    event.m_Y = m_Y;
    m_Touch.OnTouch(event);
}

void Finger::Gesture(Qv::u32 type)
{
    GUI::sGestureData event;
    event.m_TouchId = Qv::u32(m_Id);
    event.m_Type = type;
    event.m_X = m_X;
    event.m_Y = m_Y;
    m_Touch.OnGesture(event);
}

void Finger::Down(int x, int y)
{
    m_X = x;
    m_Y = y;
    m_Down = true;
    m_Moved = false;
    Touch(GUI::sTouchEventData::Begin);
    Gesture(GUI::GESTURE_DOWN);
}

void Finger::MoveTo(int x, int y)
{
    m_X = x;
    m_Y = y;
    m_Moved = true;
    Touch(GUI::sTouchEventData::Move);
    Gesture(GUI::GESTURE_MOVE);
}

void Finger::Hold()
{
    // Sends no gesture and leaves m_Moved alone, so a finger that was only held still ends as a
    // tap.
    if (m_Down)
        Touch(GUI::sTouchEventData::Move);
}

void Finger::Up()
{
    if (!m_Down)
        return;
    // The gesture goes out before the touch ends, the reverse of Down, so it arrives while the
    // touch still exists.
    Gesture(m_Moved ? GUI::GESTURE_SCROLL_END : GUI::GESTURE_TAP);
    Touch(GUI::sTouchEventData::End);
    m_Down = false;
}

} // namespace plungertest
