#pragma once
// What the in-game HUD reads of the running table and hands to it: the
// dot-matrix display's size and position from the player's HUD layout, the
// operator menu's state, the resume countdown, the game's meta game and the
// pause menu's notification, and the table's viewport and dot-matrix
// material. The GUI's screens of the table game's flow object answer while
// it exists (TOV_GUI/TableFlowScreens.h); without one no table runs under
// the HUD.
#include "base/qvstring.h"
#include "base/ucs2.h"
#include "base/qvtypes.h"

namespace Qv {
class EffectMaterial;
} // namespace Qv

class cZoruzozMetaGame;
class cZoruzozMetaGameInterface;

class cInGameHudTable {
public:
    cInGameHudTable() = default;
    virtual ~cInGameHudTable();
    cInGameHudTable(const cInGameHudTable&) = delete;
    cInGameHudTable& operator=(const cInGameHudTable&) = delete;

    // The dot-matrix size (0 to 3) and position (the layout type) of the
    // player's HUD layout, the operator menu's while an operator-menu mode
    // is set.
    virtual int GetDMSize() const = 0;
    virtual int GetDMPos() const = 0;
    // The display of that size (1 to 3) shows on the material; other sizes
    // or no material: nothing.
    virtual void SetDotMatrixMaterial(signed char size, Qv::EffectMaterial* material) = 0;
    // The table's game type (-1 split play, 0 single, 1 online, 2 to 4 hot
    // seat).
    virtual int GetGameType() const = 0;
    // 0 none, 1 and 2 the operator menu is open, 3 the dot matrix is being
    // placed; the operator menu's own dot-matrix size and position.
    virtual int GetOperatorMenuMode() const = 0;
    virtual int GetOperatorMenuDMSize() const = 0;
    virtual int GetOperatorMenuDMPos() const = 0;
    // The table logic shows the dot matrix; a game has begun.
    virtual bool IsDotMatrixVisible() const = 0;
    virtual bool IsGameRunning() const = 0;
    // The resume countdown's digit (1 to 3 while it runs, else any other
    // value) and its scale.
    virtual int GetCountdownDigit() const = 0;
    virtual float GetCountdownScale() const = 0;
    // An extra-ball purchase runs.
    virtual bool IsBuyInPurchaseRunning() const = 0;
    // The pause menu shows the competition text as its current notice.
    virtual bool IsNotifyCounterActive() const = 0;
    // The table's view of the meta game, and the game's meta game; null
    // when there is none.
    virtual cZoruzozMetaGameInterface* GetMetaGameInterface() const = 0;
    virtual cZoruzozMetaGame* GetMetaGame() const = 0;
    // The table covers the whole display of that size again.
    virtual void SetDefaultViewport(int width, int height) = 0;
    // The table's own path (its folder, or its package with the member
    // separator), in front of the names of its files; empty when unknown.
    virtual Qv::String GetTablePath() const { return Qv::String(); }
    // The competition against a friend's score: whether its running text
    // shows, how often the text changed, the text, and a new start of it.
    virtual bool IsCompetitionActive() const { return false; }
    virtual int GetCompetitionUpdateCount() const { return 0; }
    virtual Qv::PureUcs2 GetCompetitionText() const { return Qv::PureUcs2(); }
    virtual void ResetCompetition() {}
    // The table's scene prepared and drawn under the HUD (the whole frame).
    virtual void PreRenderTable() {}
    virtual void RenderTable() {}

    // The running table, or null.
    static cInGameHudTable* Get() { return s_Current; }
    static void Set(cInGameHudTable* table) { s_Current = table; }

private:
    static cInGameHudTable* s_Current;
};
