#pragma once
// Test kit of the legal-terms popups and the special message box: the
// program's GUI content (its built GUI folder and the popups' movies of its
// packed configuration) with a menu file "legal_menu.cfg" of a popup layer
// over the offer backgrounds (whose camera it draws and touches through)
// showing
//   "ShowEULAStartPopup", "ShowEULAPopup", "SpecialMsgBoxPopup": the
//     program's own popups;
//   "ShowEULAStartNoExit": the start popup on a movie without its Exit
//     button;
//   "ShowEULANoAnim": the licence popup on a movie whose buttons have no
//     "Anim";
// and the message-box layer "MsgBox" over it. Also the texts of the keys
// the tests give the special box's buttons.
#include <string>

#include "support/gui/guipackages.h"
#include "support/gui/offerpopups.h"

namespace zzgui {

// Built once per test program from the program's built GUI folder (ending
// in '/').
GuiPackages& legalPopupPackages(const std::string& guiDir);

// The texts of "BOX_TEXT" ("Choose one"), "CHOICE_A" .. "CHOICE_F"
// ("Choice A" ..), "GUI_BACK" and "EULA_ENFORCE" ("The terms must be
// accepted").
class LegalStrings : public TestStrings {
public:
    LegalStrings();
};

} // namespace zzgui
