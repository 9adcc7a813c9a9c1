/*
 * Collects key presses as action bits and runs them later in Apply, so event handling itself never
 * touches a table.
 */
#include "CFrond/WYN/Host/ProgramKeys.h"

#include <SDL.h>

#include "CFrond/WYN/Host/InitialsConsole.h"
#include "CFrond/WYN/WYN.h"
#include "play_table.h"
#include "table_pause_menu.h"

const ProgramKeys::Binding ProgramKeys::bindings[] = {
    {SDLK_F2, kOpenOperatorMenu},
    {SDLK_SPACE, kReplay},
    {SDLK_RETURN, kReplay},
};

void ProgramKeys::HandleEvent(const SDL_Event& event)
{
    if (event.type != SDL_KEYDOWN || event.key.repeat)
        return;
    // Bits are combined, so Space and Return pressed before the same Apply ask for one replay.
    for (const Binding& binding : bindings)
        if (binding.key == event.key.keysym.sym)
            m_pending |= binding.action;
}

void ProgramKeys::Apply(FRTable* table)
{
    const Qv::u32 pending = m_pending;
    // Cleared before the table check: a press made while no table runs is dropped and cannot act
    // on a later one.
    m_pending = 0;
    if (!table)
        return;
    if ((pending & kOpenOperatorMenu) && table->operatorMenu)
        table->OpenOperatorMenu();
    // Over a finished game the menus' result screen, when one is up, has
    // its own restart (and takes the same keys).
    if ((pending & kReplay) && m_replayOnLaunch && table->GetPlayTable()->gameOver &&
        !InitialsConsole::FindOpen(*table) && !cTablePauseMenuInterface::Get().IsPauseMenuActive())
        table->Restart();
}

void ProgramKeys::rawInputHook(const SDL_Event& event, void* user)
{
    static_cast<ProgramKeys*>(user)->HandleEvent(event);
}
