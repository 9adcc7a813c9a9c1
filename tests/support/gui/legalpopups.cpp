/*
 * Builds one shared package set for the legal popups and supplies their button texts. The
 * program's GUI files go in first, then the packed movies, then two movies cut down from those by
 * text editing, and last the menu that refers to them all by file name. The cuts depend on the
 * layout of the movie text, so a changed layout shows up here.
 */
#include "support/gui/legalpopups.h"

#include <gtest/gtest.h>

#include "support/gui/msgboxkit.h"

namespace zzgui {

namespace {

// The movie without the structure that starts at the line "    <name> = {".
std::string WithoutBlock(std::string text, const std::string& name)
{
    // Only a name indented by exactly four spaces matches, and the block ends at the first closing
    // brace with that same indent, so deeper nested braces are passed over. When the name is
    // missing, end becomes npos too and the text is returned whole, with a test failure.
    const size_t start = text.find("\n    " + name + " = {");
    const size_t end = start == std::string::npos ? start : text.find("\n    }\n", start);
    EXPECT_NE(end, std::string::npos) << name;
    if (end != std::string::npos)
        text.erase(start, end + 6 - start);
    // The end pattern has seven characters and only six are erased: the last newline stays, so the
    // next line still starts on its own.
    return text;
}

// The movie without the lines that name the text.
std::string WithoutLines(const std::string& text, const std::string& needle)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline runs to the end of the text.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (line.find(needle) == std::string::npos)
            out += line;
        at = end;
    }
    return out;
}

const char* const kLegalMenu = R"(
PopupScreens = {
  Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI
  LandscapeMovie = offer_bg.cfg PortraitMovie = offer_bg_p.cfg
  ShowEULAStartPopup = { Handler = cShowEULAStartPopupScreen Movie = eula_start_popup.cfg MovieP = eula_start_popup.cfg }
  ShowEULAStartNoExit = { Handler = cShowEULAStartPopupScreen Movie = eula_start_noexit.cfg MovieP = eula_start_noexit.cfg }
  ShowEULAPopup = { Handler = cShowEULAPopupScreen Movie = eula_popup.cfg MovieP = eula_popup.cfg }
  ShowEULANoAnim = { Handler = cShowEULAPopupScreen Movie = eula_popup_noanim.cfg MovieP = eula_popup_noanim.cfg }
  SpecialMsgBoxPopup = { Handler = cSpecialMsgBoxPopupScreen Movie = special_msgbox.cfg MovieP = special_msgbox.cfg }
}
MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }
)";

} // namespace

GuiPackages& legalPopupPackages(const std::string& guiDir)
{
    static GuiPackages* packages = [&guiDir] {
        auto* p = new GuiPackages;
        addProgramGui(*p, guiDir);
        for (const char* movie : {"eula_start_popup.cfg", "eula_popup.cfg", "special_msgbox.cfg", "offer_bg.cfg", "offer_bg_p.cfg"})
            p->config[movie] = packedConfig(guiDir, movie);
        // Both cut movies are made from entries that the loop above has filled, so they must come
        // after it.
        p->config["eula_start_noexit.cfg"] = WithoutBlock(p->config["eula_start_popup.cfg"], "Exit");
        p->config["eula_popup_noanim.cfg"] = WithoutLines(p->config["eula_popup.cfg"], "popupbutton_anim.qva");
        p->config["legal_menu.cfg"] = kLegalMenu;
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

LegalStrings::LegalStrings()
    : TestStrings("[BOX_TEXT]{Choose one}\n[CHOICE_A]{Choice A}\n[CHOICE_B]{Choice B}\n[CHOICE_C]{Choice C}\n"
                  "[CHOICE_D]{Choice D}\n[CHOICE_E]{Choice E}\n[CHOICE_F]{Choice F}\n[GUI_BACK]{Back}\n"
                  "[EULA_ENFORCE]{The terms must be accepted}\n")
{
}

} // namespace zzgui
