/*
 * Turns short lists of logic-file lines into a running table and records what its operator menu
 * does. The lines are written as the table's logic script, the host loads it, and the tests then
 * find nodes by their script names. Pages and sounds append to two logs shared by the whole
 * process, so the tables clear them when they are built and destroyed. An input step has to come
 * before the menu or host step that is to see its keys.
 */
#include "menutest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "src/CFrond/WYN/Display/dmdtest.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/FRFont.h"
#include "support/callrecord.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "play_table.h"
#include "support/testsupport.h"

namespace menutest {

std::vector<std::string>& pageLog()
{
    // Built on first use and shared by every table of the process, so entries outlive a table
    // unless they are cleared.
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string>& soundLog()
{
    static std::vector<std::string> log;
    return log;
}

std::string joined(const std::vector<std::string>& list)
{
    std::string out;
    for (const std::string& s : list)
        out += (out.empty() ? "" : ", ") + s;
    return out;
}

std::string nameOf(const FRTarget* node)
{
    if (!node)
        return "-";
    const Qv::PureString name = node->GetName().View();
    return std::string(name.chars(), size_t(name.length()));
}

std::string utf8(const FRUcs2& text)
{
    std::string out;
    for (unsigned i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text.GetText()[i]);
    return out;
}

std::string childNames(const GUIParent& parent)
{
    std::vector<std::string> names;
    for (const GUIElement* child : parent.children)
        names.push_back(nameOf(child));
    return joined(names);
}

namespace {
void note(const FRTarget& node, const char* what)
{
    const Qv::PureString name = node.GetName().View();
    pageLog().push_back(std::string(name.chars(), size_t(name.length())) + "." + what);
}
} // namespace

bool MenuTestPage::Enter()
{
    // Logged before the answer is chosen, so refused keys appear in the log too.
    note(*this, "Enter");
    return accept ? GUIElement::Enter() : false;
}

bool MenuTestPage::Left()
{
    note(*this, "Left");
    return accept;
}

bool MenuTestPage::Right()
{
    note(*this, "Right");
    return accept;
}

bool MenuTestPage::Back()
{
    note(*this, "Back");
    if (!accept)
        return false;
    // A page without a parent still accepts the key; there is just nobody to give the focus to.
    if (parent)
        parent->FocusBack(this);
    return true;
}

void MenuTestPage::Render(GUIDisplay& display)
{
    const FRTable* table = dynamic_cast<const FRTable*>(m_Engine);
    // Clearing comes before drawing, or the last frame's pixels would stay under the new text. Any
    // link missing on the way to the device skips the clearing.
    if (table && table->dotMatrix && table->dotMatrix->device)
        table->dotMatrix->device->clearPresentBuffer(0);
    // With an empty text nothing is drawn and lastNext keeps its former value, -1 if no text was
    // ever drawn.
    if (!text.View().isEmpty()) {
        FRUcs2 units;
        units.Set(text.View().chars(), unsigned(text.View().length()));
        lastNext = display.TextAt("C", "C", units.View(), true, 0.0f);
    }
    if (anim)
        animPlaying = display.DisaplyAnim(anim);
    ++renders;
    lastBlink = display.blink;
    lastTicks = display.menu ? display.menu->GetTicks() : -1;
}

void MenuTestPage::Idle()
{
    ++idles;
}

void MenuTestPage::Onparent(GUIParent* const& newParent)
{
    GUIElement::Onparent(newParent);
    // The base handles the new parent before the sub-pages hear of this page. A null parent, as on
    // detaching, emits nothing.
    if (branch && newParent) {
        GUIParent* self = this;
        EmitSignal(s_Childs, self);
    }
}

SfxInstance MenuTestSound::Play()
{
    const Qv::PureString name = GetName().View();
    soundLog().push_back(std::string(name.chars(), size_t(name.length())));
    return SfxInstance();
}

void MenuTestLayer::DMInit(DotMatrix* dmd)
{
    DMInterfaceBase::DMInit(dmd);
    // Switches the layer on at once, so no logic line has to do it.
    On();
}

// These names are what the logic lines set, as in "p.accept = False"; the defaults agree with the
// initialisers in the class.
FR_NODE_BEGIN(MenuTestPage, "MenuTestPage")
    FR_PROP(accept, FRBoolPVP, true, 0);
    FR_PROP(branch, FRBoolPVP, false, 0);
    FR_PROP(act, FRInt64PVP, Qv::s64(0), 0);
    FR_PROP(text, FRStringPVP, "", 0);
    FR_PROP(anim, FRObjectPVPDotmatrixAnimation, nullptr, 0);
FR_NODE_END()

FR_NODE_BEGIN(MenuTestSound, "MenuTestSound")
FR_NODE_END()

FR_NODE_BEGIN(MenuTestLayer, "MenuTestLayer")
FR_NODE_END()

RecordingSfx::RecordingSfx()
{
    SfxManager::setCurrent(this);
}

RecordingSfx::~RecordingSfx()
{
    // Leaves no manager in place rather than an earlier one, so two of these must not be nested.
    SfxManager::setCurrent(nullptr);
    for (SfxSourceVoiceNode& v : voices)
        v.voice.m_playing = 0;
}

int RecordingSfx::addWave(const Qv::PureString& name, int, int)
{
    const std::string n(name.chars(), static_cast<size_t>(name.length()));
    // "missing" anywhere in the name gives -1. Other names get their index in the list, and a
    // repeated name gets a new id.
    if (n.find("missing") != std::string::npos)
        return -1;
    names.push_back(n);
    return static_cast<int>(names.size()) - 1;
}

SfxInstance RecordingSfx::play(Sfx wave, float volume, int type, bool reserved)
{
    char vol[16];
    std::snprintf(vol, sizeof vol, "%.1f", volume);
    const std::string name = wave >= 0 && wave < int(names.size()) ? names[size_t(wave)] : "-";
    // Wave 0 named "bell" at volume 0.5, type 2 and reserved is kept as "bell 0.5 2 r"; an id out
    // of range is written as "-".
    plays.push_back(name + " " + vol + " " + std::to_string(type) + (reserved ? " r" : ""));
    // The play is already counted here, so the first one takes voice 1, the eighth voice 0, and
    // the ninth takes voice 1 again.
    SfxSourceVoiceNode& v = voices[plays.size() % 8];
    v.voice.m_playing = 1;
    v.m_stoppedByOwner = 0;
    return SfxInstance(&v);
}

std::vector<std::string> smallFontLines()
{
    return {"fn = Font('MenuFont')", "fn.font_file = 'small.dmf'", "fn.space1 = 1", "fn.space2 = 3", "om.font = fn"};
}

bool loadSmallFont(MenuTable& t)
{
    DmdTool::Font font;
    std::string error;
    if (!DmdTool::parseFontText(zztest::readFile(std::string(ZZ_SAMPLE_DMD_DIR) + "/font_small.txt"),
                                ZZ_SAMPLE_DMD_DIR, font, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    // Needs a table built with smallFontLines. A missing node or device font returns false without
    // a test failure, so callers have to check the result.
    FRFont* node = t.node<FRFont>("fn");
    if (!node || !node->deviceFont)
        return false;
    dmdtest::loadFrom(*node->deviceFont, dmdtest::fontFile(font.glyphs));
    return true;
}

void expectMenuArt(MenuTable& t, const std::string& name)
{
    const std::string art = dmdtest::bufferArt(t.host->scene->m_dotMatrixDevice.presentBuffer);
    const std::string path = zztest::dataPath("opmenu/" + name);
    if (std::getenv("ZZ_WRITE_MENU_ART"))
        zztest::writeFile(path, art);
    // After a rewrite this reads back the file just written, so such a run cannot show a
    // difference.
    EXPECT_EQ(art, zztest::readFile(path)) << name;
}

std::vector<std::string> menuLines(const std::vector<std::string>& extra)
{
    // Order matters because the script runs from top to bottom: the sounds exist before the menu
    // refers to them, and the extra lines come last so they can use "om" and "sh".
    std::vector<std::string> lines = {"sh = SettingsHandler('SettingsHandler')"};
    const char* sounds[] = {"snd_enter", "snd_back", "snd_nav_left", "snd_nav_right", "snd_failed", "snd_save"};
    for (const char* s : sounds)
        lines.push_back(std::string(s) + " = MenuTestSound('" + s + "')");
    lines.push_back("om = OperatorMenu('OperatorMenu')");
    for (const char* s : sounds)
        lines.push_back(std::string("om.") + s + " = " + s);
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

MenuTable::MenuTable(const std::vector<std::string>& extra, bool withMenu, int contextId, int mode)
{
    folder.addLogic("game/FR", "skeleton_00.py", withMenu ? menuLines(extra) : extra);
    // Set before the host is made, so that loading already sees it.
    folder.info().contextId = contextId;
    host = zztest::makeHost(folder, mode);
    // Drops what loading logged; a test starts with empty logs.
    pageLog().clear();
    soundLog().clear();
}

MenuTable::~MenuTable()
{
    // Shut down while the folder and the input still exist; the logs are cleared afterwards to
    // drop what the shutdown adds.
    host->Shutdown();
    pageLog().clear();
    soundLog().clear();
}

bool MenuTable::step(float dt)
{
    // The input moves first, so the menu sees the keys of this same step.
    input.step(dt);
    return menu()->Process(dt);
}

OpenMenuTable::OpenMenuTable(const std::vector<std::string>& extra, int contextId, int mode)
    : MenuTable(extra, true, contextId, mode)
{
    host->StartOpMenu();
    // Opening the menu can log calls and sounds of its own, which are not part of the test.
    pageLog().clear();
    soundLog().clear();
}

void OpenMenuTable::step(Qv::u32 keys, float dt)
{
    // Keys go down and up again within one call, so two calls with kEnter are two separate
    // presses. Only the host gets dt; a step with no keys and a dt of 0 redraws without advancing
    // time.
    input.press(keys);
    input.step();
    host->Process(dt);
    input.release(keys);
    input.step();
}

int commits()
{
    int n = 0;
    for (const Qv::String& call : zztest::recordedCalls())
        n += std::string(call.chars(), size_t(call.length())) == "FRTable::CommitPermanent";
    // Drops the other recorded calls as well, so check those before calling this.
    zztest::clearRecordedCalls();
    return n;
}

} // namespace menutest
