#pragma once
// The initials console ("InitialsConsole"): the player enters initials on
// the display, as for a high-score table. A strip of the character set
// scrolls under a selector animation; next and previous (the stick or the
// side buttons) move along it, the operator menu's enter button picks a
// character, its back button or the delete mark "#" deletes, and enter on a
// complete entry confirms. The console draws only when a render-driven layer
// calls its "render". While it is open the table shows its display in
// operator-menu mode 2 and nudging is off; closing does not switch nudging
// back on (the logic does).
//
// The entry holds at most 16 characters: a longer initialLenght counts as
// 16 and a longer "setName" text is cut. An empty character set draws no
// strip and makes moves and enter do nothing; a selection left outside the
// set offered is brought back into it before it is read.
#include "CFrond/Common/FREmbeddedUcs2.h"
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRStr.h"
#include "CFrond/WYN/DotMatrixRenderLayer.h"

class DotmatrixAnimation;
class FRFont;
class FRStringBase;

class InitialsConsole : public FRProcessableTarget<2> {
    FR_NODE(InitialsConsole, FRProcessableTarget<2>);

    enum { kMaxLength = 16 };
    // The dots of a cell and the cells on each side of the selected one;
    // from the logic, a cell wider than the display or more cells than half
    // its width keep these, with one log line.
    static constexpr Qv::s64 kDefaultCharWidth = 8;
    static constexpr Qv::s64 kDefaultSelectorWidth = 4;

    // The engine's console that is open (taking the keys), or null.
    static InitialsConsole* FindOpen(FREngine& engine);

    void Initialize() override;
    // An open console in the loaded state puts the table back into
    // operator-menu mode with nudging off; the confirmation text is looked
    // up again.
    bool PostLoad() override;
    // Empty entry, selection and strip offset 0, the selector re-initialised,
    // processing as registered.
    void Reset() override;
    void Process(float dt) override;

    // The character set offered: without its last character (the delete
    // mark) while the entry is empty.
    Qv::PureUcs2 Chars() const;
    // Fires "initialCrusor" and "initial" with the entry as shown.
    void DisplayInitial();
    // Fires "initial" with the entry, stops processing, leaves the
    // operator-menu mode, fires "deactivated".
    void Off();
    // initialLenght within 0..16.
    Qv::s32 Length() const;
    // Enter now confirms the entry.
    bool Complete() const { return initials.length() >= Length(); }
    // X brought into a set of n characters (0 for an empty set).
    Qv::s32 Selection(Qv::s32 n) const { return X < 0 || n <= 0 ? 0 : (X >= n ? n - 1 : X); }

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OngetInitial();
    void Onrender(const PDMING& layer);
    void OntextPos(const Qv::s64& pos) { Pos = static_cast<Qv::s32>(static_cast<Qv::u32>(pos)); }
    void Oncancel();
    void OnsetName(const FRUcs2& text);

    FRUcs2 Name;
    int Pos = 0;
    int X = 0;
    FRStringBase* Chars_ = nullptr;
    FRFont* selectableFont = nullptr;
    DotmatrixAnimation* selector = nullptr;
    Qv::s64 char_width = kDefaultCharWidth;
    Qv::s64 selector_width = kDefaultSelectorWidth;
    Qv::s64 selector_Y = 18;
    FRUcs2 Guide1;
    float timeout = 45.0f;
    Qv::s64 initialLenght = 3;
    FRUcs2 initialDoneTxt;

    FREmbeddedUcs2<kMaxLength> initials;
    FRUcs2 doneText;

    static inline int s_needTextPos = -1;
    static inline int s_initial = -1;
    static inline int s_initialCrusor = -1;
    static inline int s_activated = -1;
    static inline int s_deactivated = -1;
    static inline int s_done = -1;

private:
    // Brings X into the set offered (0 for an empty set).
    void ClampSelection(Qv::s32 n) { X = Selection(n); }
    void SetEntry(Qv::PureUcs2 text);
    void DeleteLast();
    void LookUpDoneText();
    // Nudging off and operator-menu mode 2, or mode 0.
    void EnterMenuMode(bool open);

};
