/*
 * Runs the operator menu: it forms the page tree once, opens on a table, and then turns controller
 * input into calls on the focused page. The open table and the focused page are separate state.
 * Losing the focus closes the menu at the next step, while closing alone keeps the focus. Page
 * calls can change both, so Process tests them again between its stages.
 */
#include "CFrond/WYN/OpMenu/OperatorMenu.h"

#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/OpMenu/GUIDisplay.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/Input/controller.h"

void OperatorMenu::Initialize()
{
    GUIParent::Initialize();
    settingsHandler = static_cast<SettingsHandler*>(m_Engine->GetTypeManager().GetSingleton("SettingsHandler"));
    if (!settingsHandler) {
        // A table without its own handler gets one, pre-initialised and
        // bound here: the pre-initialise pass is over, and the initialise
        // pass then finds it done.
        FRTarget* node = m_Engine->AddObject(Qv::PureString("SettingsHandler"), Qv::PureString(),
                                             Qv::PureString("SettingsHandler"), false);
        settingsHandler = static_cast<SettingsHandler*>(node);
        if (node) {
            node->CheckPreInitialized();
            node->CheckInitialized();
        }
    }
    openTable = nullptr;
    // An element clears its parent when it initialises, and a platform
    // router picks its signal then, so every page and router must have done
    // so before the tree forms, whatever the order of the nodes.
    for (const char* type : {"GUIParent", "VersionCheckerNG_Focus"}) {
        auto nodes = m_Engine->GetTypeManager().GetIterator(type);
        FRTarget* node = nullptr;
        while (nodes.GetNext(node)) {
            if (node != this)
                node->CheckInitialized();
        }
    }
    GUIParent* self = this;
    // Elements attach while this signal is delivered, so the children list is filled from here on.
    EmitSignal(s_Childs, self);
    ticks = 0;
    forceFactory = false;
}

void OperatorMenu::FocusBack(GUIParent*)
{
    EmitSignal(s_needAnExit);
}

void OperatorMenu::Activate()
{
    forceFactory = false;
    // An engine that is no FRTable gives null, which leaves the menu closed even though the first
    // page is still asked to take the focus.
    openTable = dynamic_cast<FRTable*>(m_Engine);
    if (children.getCount() > 0)
        children[0]->TakeFocus();
}

OperatorMenu::Key OperatorMenu::ReadKey() const
{
    const Controller::Node* input = ::controller.activeNode;
    if (!input)
        return kNone;
    const Qv::u32 pressed = input->buttonsPressed;
    const float axis = input->sticks[0];
    const float before = input->prevSticks[0];
    if (pressed & Qv::u32(navigationButtonMask[0]))
        return kEnter;
    // The stick makes a key on the step it crosses the threshold: from -0.5 to -0.95 is a left,
    // while holding -0.95 is nothing until it has come back to -0.9 or nearer the centre. Tests
    // run in order, so enter wins over the other keys.
    if ((pressed & kLeftButtons) || (before >= -kStickThreshold && axis < -kStickThreshold))
        return kLeft;
    if ((pressed & kRightButtons) || (before <= kStickThreshold && axis > kStickThreshold))
        return kRight;
    if (pressed & Qv::u32(navigationButtonMask[1]))
        return kBack;
    return kNone;
}

void OperatorMenu::PlaySound(SampleBase* sound)
{
    if (sound)
        sound->Play(); // the voice is not kept
}

bool OperatorMenu::Process(float dt)
{
    if (!focused) {
        openTable = nullptr;
        return false;
    }
    if (openTable) {
        const Key key = ReadKey();
        if (key != kNone) {
            ticks = 0;
            GUIParent* page = focused;
            bool accepted = false;
            SampleBase* sound = nullptr;
            switch (key) {
            case kEnter:
                accepted = page->Enter();
                sound = snd_enter;
                break;
            case kLeft:
                accepted = page->Left();
                sound = snd_nav_left;
                break;
            case kRight:
                accepted = page->Right();
                sound = snd_nav_right;
                break;
            default:
                accepted = page->Back();
                sound = snd_back;
                break;
            }
            // An accepted key with no sound set stays silent; it does not fall back to the failure
            // sound.
            PlaySound(accepted ? sound : snd_failed);
        }
    }
    // The key may have ended the menu through Onend, which clears the focus, so it is tested again
    // before drawing.
    if (focused) {
        tickRemainder += dt;
        // Leftover time carries over to the next step: 0.04 s gives two ticks and keeps about
        // 0.0067 s.
        while (tickRemainder > kTick) {
            tickRemainder -= kTick;
            ++ticks;
        }
        // Ticks 0 to 21 are the shown phase and 22 to 43 the hidden one; an accepted or refused
        // key restarts at shown.
        GUIDisplay display(this, (ticks / kBlinkTicks) % 2 == 0);
        focused->Render(display);
    }
    // Rendering may also drop the focus. With the default 240, Idle first runs at tick 241, about
    // four seconds after the last key, and then at each step until a key resets the ticks.
    if (focused && Qv::s64(ticks) > IdleCount)
        focused->Idle();
    return openTable != nullptr;
}

bool OperatorMenu::IsFactorySettings()
{
    auto settings = m_Engine->GetTypeManager().GetIterator("Setting");
    FRTarget* node = nullptr;
    while (settings.GetNext(node)) {
        // A FreeSetting answers true to IsFactorySetting anyway, so skipping it does not alter the
        // result.
        if (node->IsInstanceOf("FreeSetting"))
            continue;
        if (!static_cast<Setting*>(node)->IsFactorySetting())
            return false;
    }
    return true;
}

void OperatorMenu::ResetBookings()
{
    if (settingsHandler)
        settingsHandler->Reset(false);
}

void OperatorMenu::Onend()
{
    if (!openTable)
        return;
    // Dropped before the reset, so no page counts as focused while the table resets. The test
    // above keeps a second "end" from resetting again.
    focused = nullptr;
    openTable->Reset();
    openTable = nullptr;
}

void OperatorMenu::OnDMD_OperatorMenuMode(bool on)
{
    if (openTable)
        openTable->SetOperatorMenuMode(on ? 1 : 0);
}

// A size sent while the menu is closed is dropped, not kept for the next opening; SetPosition does
// the same.
void OperatorMenu::SetSize(int size)
{
    if (openTable)
        openTable->SetOperatorMenuSize(size);
}

void OperatorMenu::SetPosition(int position)
{
    if (openTable)
        openTable->SetOperatorMenuPosition(position);
}
