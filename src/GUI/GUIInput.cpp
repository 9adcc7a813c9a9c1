/*
 * Turns the state of gamepad 0 into GUI events once per frame. Update advances the clock, compares
 * the pad's button word with the previous one to find presses, repeats and holds, sends these
 * through the mapping table to the layers, and then lets the touch handler read the touches.
 * Initialize must run first for the thresholds, the button swap and the key root to follow the
 * holder. The conversion functions stand apart from this and keep no state.
 */
#include "GUI/GUIInput.h"

#include <algorithm>

#include "base/format.h"
#include "base/gamepad.h"
#include "base/vector.h"
#include "scene/camera.h"

#include "GUI/GUI.h"

namespace GUI {

namespace {

// Shifts an unsigned one, so that bit 31 is well defined; n must lie in 0 to 31.
constexpr Qv::u32 Bit(int n)
{
    return Qv::u32(1) << n;
}

// The engine word's top four bits are no buttons; the right stick takes
// their place.
constexpr Qv::u32 kStickBits = Bit(28) | Bit(29) | Bit(30) | Bit(31);

// The table's pause request as the pad's buttons carry it: only a key gives
// it there (Escape, with the silent button); the HUD pause icon's touch goes
// to the table alone. The pause screen it opens is opened by a key.
constexpr Qv::u32 kPauseKeyBit = Bit(10);

// The display height from which the thresholds stop growing.
constexpr float kReferenceHeight = 768.0f;

// Serves touch and gesture events alike, which share these field names. Without a display size the
// event is left as it is, and flag 1 stays unset, which tells that no ray was filled in.
template<class Event>
void ConvertPosition(Event& event, const Qv::Fp::Camera& camera, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const float w = float(width);
    const float h = float(height);
    // Pixels become the range -1 to 1 with y turned upward: on 1024 x 768, pixel (0, 0) gives (-1,
    // 1) and (512, 384) gives (0, 0).
    const float nx = 2.0f / w * (float(event.m_X) - w * 0.5f);
    const float ny = -2.0f / h * (float(event.m_Y) - h * 0.5f);
    const Qv::Point3_float nearPoint = camera.unproject(Qv::Point3_float(nx, ny, -1.0f));
    const Qv::Point3_float farPoint = camera.unproject(Qv::Point3_float(nx, ny, 1.0f));
    event.m_RayOrigin[0] = nearPoint.x;
    event.m_RayOrigin[1] = nearPoint.y;
    event.m_RayOrigin[2] = nearPoint.z;
    // Not normalised: origin plus the whole direction lands on the far plane.
    event.m_RayDirection[0] = farPoint.x - nearPoint.x;
    event.m_RayDirection[1] = farPoint.y - nearPoint.y;
    event.m_RayDirection[2] = farPoint.z - nearPoint.z;
    event.m_Flags |= 1;
}

} // namespace

cGUIInput::cGUIInput()
{
    // Gives the table its unswapped form, so it is usable before Initialize.
    FillMappings();
}

void cGUIInput::FillMappings()
{
    // In this order: the confirm/back pair (swapped by the XO switch), up,
    // down, left, right, then the rest; the table order is the order of the
    // events of one frame.
    const sMapping table[] = {
        {Bit(0), m_XOSwitch ? GUI_BUTTON_BACK : GUI_BUTTON_CONFIRM},
        {Bit(1), m_XOSwitch ? GUI_BUTTON_CONFIRM : GUI_BUTTON_BACK},
        {Bit(2), GUI_BUTTON_2},
        {Bit(3), GUI_BUTTON_3},
        {Bit(7), GUI_BUTTON_UP},
        {Bit(4), GUI_BUTTON_DOWN},
        {Bit(6), GUI_BUTTON_LEFT},
        {Bit(5), GUI_BUTTON_RIGHT},
        {Bit(13), GUI_BUTTON_14},
        {Bit(14), GUI_BUTTON_15},
        {Bit(12), GUI_BUTTON_12},
        {Bit(11), GUI_BUTTON_11},
        {Bit(28), GUI_BUTTON_RSTICK_LEFT},
        {Bit(29), GUI_BUTTON_RSTICK_RIGHT},
        {Bit(30), GUI_BUTTON_RSTICK_UP},
        {Bit(31), GUI_BUTTON_RSTICK_DOWN},
    };
    // Starts over so that a refill replaces the old entries. The copy checks no bound, so the
    // table must not outgrow kMaxMappings.
    m_MappingCount = 0;
    for (const sMapping& m : table)
        m_Mappings[m_MappingCount++] = m;
}

void cGUIInput::Initialize(cGUIParamHolder* holder)
{
    // The key root belongs to the holder: a new holder brings its own.
    if (holder != m_Holder)
        m_KeyRoot = nullptr;
    m_Holder = holder;
    const int height = holder ? holder->GetDisplayHeight() : 0;
    float factor = 1.0f;
    // Small displays get much coarser thresholds: a height of 384 gives 768 / 384 = 2 and a factor
    // of 11, so 0.001 becomes 0.011 and 0.007 becomes 0.077. From 768 up the factor stays 1.
    if (height > 0)
        factor = 1.0f + 10.0f * (std::max(kReferenceHeight / float(height), 1.0f) - 1.0f);
    else if (holder)
        log_gui.log_(Qv::LogWarning, "GUI input: display height %n, thresholds of a large display", Qv::fs32(height));
    gScrollStartTreshold = gScrollTreshold = gFlickTreshold = 0.001f * factor;
    gFlickStartTreshold = 0.007f * factor;

    m_Clock = 0.0f;
    m_TouchHandler.Clear();
    // With no previous buttons, one that is already down at the first Update counts as a fresh
    // press.
    m_PreviousButtons = 0;
    m_HeldButtons = 0;
    m_KeysLeading = false;
    std::fill(std::begin(m_NextRepeat), std::end(m_NextRepeat), 0.0f);
    std::fill(std::begin(m_RepeatInterval), std::end(m_RepeatInterval), 0.0f);
    m_ControllerDeviceIndex = -1;
    if (holder) {
        m_TouchHandler.SetOrientation(holder->GetOrientation());
        if (!m_KeyRoot)
            m_KeyRoot = holder->GetKeyEventHandlersRoot();
        m_XOSwitch = holder->IsXOSwitch();
    }
    // Has to follow the reading of the XO switch, which decides the first two entries.
    FillMappings();
}

void cGUIInput::Shutdown()
{
    m_Holder = nullptr;
    m_KeyRoot = nullptr;
    m_TouchHandler.Clear();
    m_PreviousButtons = 0;
    m_HeldButtons = 0;
    m_KeysLeading = false;
}

void cGUIInput::Update(float dt, int, const LayerList& activeLayers)
{
    m_Clock += dt;
    ++m_UpdateCount;
    // Device 0 whether the stored index is -1 or 0.
    const Qv::Gamepad& pad = Qv::gamepads[0];
    // Buttons come before the touch test, so when both happen in one frame the touch wins and the
    // keys stop leading.
    ProcessGamepad(pad, activeLayers);
    if (pad.getTouchCount() > 0)
        m_KeysLeading = false;
    m_TouchHandler.Update(pad, m_Holder, activeLayers);
}

// The left stick sets the same bits as the directional buttons, so going from one to the other
// without a gap is no new press. A diagonal sets two bits; exactly 0.8 sets none.
Qv::u32 cGUIInput::ButtonWord(const Qv::Gamepad& pad) const
{
    Qv::u32 word = pad.getButtons() & ~kStickBits;
    // Only one side of an axis can count; NaN counts as neither.
    const float lx = pad.getLeftStickX();
    const float ly = pad.getLeftStickY();
    const float rx = pad.getRightStickX();
    const float ry = pad.getRightStickY();
    if (ly > kStickThreshold)
        word |= Bit(7);
    else if (ly < -kStickThreshold)
        word |= Bit(4);
    if (lx < -kStickThreshold)
        word |= Bit(6);
    else if (lx > kStickThreshold)
        word |= Bit(5);
    if (rx < -kStickThreshold)
        word |= Bit(28);
    else if (rx > kStickThreshold)
        word |= Bit(29);
    if (ry > kStickThreshold)
        word |= Bit(30);
    else if (ry < -kStickThreshold)
        word |= Bit(31);
    return word;
}

void cGUIInput::ProcessGamepad(const Qv::Gamepad& pad, const LayerList& activeLayers)
{
    const Qv::u32 word = ButtonWord(pad);
    // Example: previous and held 0011, now 0110. Pressed is 0100, released is 0001, and held
    // becomes 0110. A release sends no event of its own; the held events just stop.
    const Qv::u32 pressed = word & ~m_PreviousButtons;
    const Qv::u32 released = m_HeldButtons & (word ^ m_PreviousButtons);
    m_HeldButtons = (m_HeldButtons | pressed) & ~released;
    m_PreviousButtons = word;
    // This bit has no entry in the mapping table, so the loop below would never notice it.
    if (pressed & kPauseKeyBit)
        m_KeysLeading = true;

    for (int i = 0; i < m_MappingCount; ++i) {
        const Qv::u32 mask = m_Mappings[i].m_Mask;
        const Qv::u32 code = m_Mappings[i].m_Code;
        // The code indexes the repeat arrays, which have GUI_BUTTON_COUNT elements.
        if (code >= GUI_BUTTON_COUNT)
            continue;
        if (pressed & mask) {
            if (code != GUI_BUTTON_12)
                m_KeysLeading = true;
            // The frame of the press sends only this event; held events start with the next frame.
            m_RepeatInterval[code] = kFirstRepeat;
            m_NextRepeat[code] = m_Clock + kFirstRepeat;
            SendButtonEvent(sButtonEventData::Pressed, code, activeLayers);
        } else if (m_HeldButtons & mask) {
            // Repeats fall due 0.5, 0.8, 0.98 and 1.088 s after the press, then every 0.08 s, as
            // 0.108 * 0.6 = 0.0648 is raised to the minimum. The next one is timed from the
            // current clock, so a long frame gives one repeat and no burst.
            if (m_Clock >= m_NextRepeat[code]) {
                m_RepeatInterval[code] = std::max(m_RepeatInterval[code] * kRepeatFactor, kMinRepeat);
                m_NextRepeat[code] = m_Clock + m_RepeatInterval[code];
                SendButtonEvent(sButtonEventData::Repeat, code, activeLayers);
            }
            // Sent every frame while the button is down, after the repeat if both fall together.
            SendButtonEvent(sButtonEventData::Held, code, activeLayers);
        }
    }
}

void cGUIInput::SendButtonEvent(Qv::s16 type, Qv::u32 code, const LayerList& activeLayers)
{
    sButtonEventData event;
    event.m_Type = type;
    event.m_Device = 0;
    event.m_Button = code;
    // The list ascends in priority, so walking it backwards asks the highest layer first. All of
    // them get the same event object, so a change made by a layer that declines it reaches the
    // next.
    for (int i = activeLayers.getCount() - 1; i >= 0; --i) {
        cGUILayer* layer = activeLayers[i].get();
        if (layer && layer->HandleInput() && layer->OnButtonEvent(event))
            return;
    }
}

void cGUIInput::ConvertTouchTo(sTouchEventData& event, const Qv::Fp::Camera& camera, int width, int height)
{
    ConvertPosition(event, camera, width, height);
}

void cGUIInput::ConvertTouchTo(sGestureData& event, const Qv::Fp::Camera& camera, int width, int height)
{
    ConvertPosition(event, camera, width, height);
}

} // namespace GUI
