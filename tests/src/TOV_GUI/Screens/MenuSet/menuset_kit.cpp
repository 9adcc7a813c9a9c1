/*
 * Drives menu sets in tests and turns what they do into text that can be compared.
 * MenuSetBench::Build parses a configuration, keeps the objects made from it and points the set at
 * an interface that leads to the recording screen; MakePool then supplies the components that an
 * activation places options on. The screen appends one line to calls for an operation or script
 * call, and TakeCalls hands these over and empties the list. Build has to come before activation
 * or Placements, since both go through the set pointer. ErrorLines listens to the GUI log beside
 * all this.
 */
#include "menuset_kit.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/config.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"

namespace menusetkit {

// An empty string may hand out a null pointer, from which std::string must not be built, so an
// empty literal takes its place; the length is expected to be 0 then.
std::string Str(const Qv::PureString& s) { return std::string(s.chars() ? s.chars() : "", size_t(s.length())); }

std::string Ascii(const Qv::PureUcs2& text)
{
    // Units from 0x80 up become one '?' apiece, so the result has as many characters as the text
    // has units.
    std::string s;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        s += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return s;
}

} // namespace menusetkit

using menusetkit::Str;

// ---------------------------------------------------------------------------
// cRecordingMenuScreen

RTI_DEFINE_CLASS(cRecordingMenuScreen)
void cRecordingMenuScreen::InitClass(cClassRTIBase* rti, cRecordingMenuScreen* p)
{
    // Handlers and scripts find these members by the quoted names, so a name changed here must
    // change in the configuration texts too. Play takes an int and Take an object, which lets a
    // test ask for a function whose arguments do not fit.
    rti->AddProperty(RTIFunctionProperty<&cRecordingMenuScreen::Play>("Play", p));
    rti->AddProperty(RTIFunctionProperty<&cRecordingMenuScreen::Take>("Take", p));
    rti->AddProperty(RTIFunctionProperty<&cRecordingMenuScreen::Caption>("Caption", p));
    rti->AddProperty(RTIFunctionProperty<&cRecordingMenuScreen::Disabled>("Disabled", p));
    rti->AddProperty(RTIFunctionProperty<&cRecordingMenuScreen::Shown>("Shown", p));
    rti->AddProperty(RTIProperty("Volume", RTI_MEMBER(p, volume)));
    rti->AddProperty(RTIProperty("Speed", RTI_MEMBER(p, speed)));
    rti->AddProperty(RTIFunctionProperty<&cRecordingMenuScreen::Portrait>("Portrait", p));
    rti->AddProperty(RTIFunctionProperty<&cRecordingMenuScreen::Level>("Level", p));
    rti->AddProperty(RTIFunctionProperty<&cRecordingMenuScreen::Skip>("Skip", p));
}

GUI_MENU_INTERFACE_DEFINE(cRecordingMenuScreen)

void cRecordingMenuScreen::SetDefaultFocused(cBasicGUIComponent* component)
{
    // Keeps the pointer as well as the line, so that a test can turn it into a pool index; it
    // stays null until a focus is set.
    focused = component;
    calls.push_back("SetDefaultFocused");
}

int cRecordingMenuScreen::CheckOnline(cGUIMenuOption*)
{
    calls.push_back("CheckOnline");
    return onlineAnswer;
}

int cRecordingMenuScreen::CheckTable()
{
    calls.push_back("CheckTable");
    return tableAnswer;
}

void cRecordingMenuScreen::NavToScreen(const Qv::PureString& screen, int flags)
{
    calls.push_back("NavToScreen " + Str(screen) + " " + std::to_string(flags));
}

void cRecordingMenuScreen::NavBack(int flags) { calls.push_back("NavBack " + std::to_string(flags)); }
void cRecordingMenuScreen::StartPurchase(int param) { calls.push_back("StartPurchase " + std::to_string(param)); }
void cRecordingMenuScreen::StartGame(int param) { calls.push_back("StartGame " + std::to_string(param)); }
void cRecordingMenuScreen::OpenEula() { calls.push_back("OpenEula"); }
void cRecordingMenuScreen::OpenPrivacyPolicy() { calls.push_back("OpenPrivacyPolicy"); }
void cRecordingMenuScreen::OpenCodeOfConduct() { calls.push_back("OpenCodeOfConduct"); }
void cRecordingMenuScreen::RestorePurchases() { calls.push_back("RestorePurchases"); }
void cRecordingMenuScreen::ManagePersonalData() { calls.push_back("ManagePersonalData"); }
void cRecordingMenuScreen::Level(float value)
{
    char text[32];
    // Two fixed decimals make the line comparable as text: 0.5 gives "Level 0.50". The size passed
    // to snprintf cuts a very large value instead of writing past the buffer.
    std::snprintf(text, sizeof text, "Level %.2f", static_cast<double>(value));
    calls.push_back(text);
}

int cRecordingMenuScreen::Skip(int index, int step, cGUIChooserBase* chooser)
{
    // A missing chooser is recorded as a trailing " null", while a present one leaves no mark.
    // Index 3 with step -1 returns 3 + 2 * -1 = 1.
    calls.push_back("Skip " + std::to_string(index) + " " + std::to_string(step) + (chooser ? "" : " null"));
    return index + 2 * step;
}

int cRecordingMenuScreen::Portrait()
{
    calls.push_back("Portrait");
    return portraitAnswer;
}

void cRecordingMenuScreen::Play(int value) { calls.push_back("Play " + std::to_string(value)); }

void cRecordingMenuScreen::Take(cObjectPtr object)
{
    // The class pointer is tested before its name is read, so an empty object is recorded as "Take
    // null".
    calls.push_back("Take " + (object.m_Class ? Str(object.m_Class->GetName()) : std::string("null")));
}

Qv::Ucs2 cRecordingMenuScreen::Caption(const Qv::PureString& action)
{
    calls.push_back("Caption " + Str(action));
    // The answer contains the action, so a caption seen on a component shows which action was
    // asked for: "Play" gives "Text of Play".
    const std::string text = "Text of " + Str(action);
    Qv::Ucs2 result;
    result.set(text.c_str(), static_cast<Qv::s32>(text.size()));
    return result;
}

int cRecordingMenuScreen::Disabled(const Qv::PureString& action)
{
    calls.push_back("Disabled " + Str(action));
    return disabledAnswer;
}

int cRecordingMenuScreen::Shown(const Qv::PureString& action)
{
    calls.push_back("Shown " + Str(action));
    return shownAnswer;
}

RTI_DEFINE_CLASS(cFakePlainComponent)
void cFakePlainComponent::InitClass(cClassRTIBase* rti, cFakePlainComponent* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
}

namespace menusetkit {

// ---------------------------------------------------------------------------
// MenuSetBench

MenuSetBench::MenuSetBench()
{
    // Runs for each bench, also while another is alive, as in the tests that hold two at once.
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
}

MenuSetBench::~MenuSetBench()
{
    // Goes from the last object to the first, before the components are deleted. A slot emptied by
    // TakeSet is still visited, but no longer refers to the set.
    for (Qv::s32 i = m_Roots.getCount() - 1; i >= 0; --i)
        m_Roots[i].Delete();
    for (Qv::s32 i = 0; i < pool.getCount(); ++i)
        delete pool[i];
}

bool MenuSetBench::Build(const std::string& text)
{
    Qv::Config config;
    Qv::TextFileMessages messages;
    if (!config.load(Qv::PureString(text.c_str(), static_cast<Qv::s32>(text.size())), messages)) {
        ADD_FAILURE() << "the configuration does not parse:\n" << text;
        return false;
    }
    cConfigSerializer serializer;
    serializer.SetRefusing(true);
    serializer.Create(config);
    // The objects are kept before the class check below, so the destructor deletes them even when
    // the first one is no menu set.
    for (Qv::s32 i = 0; i < serializer.GetRoots().getCount(); ++i)
        m_Roots.add(serializer.GetRoots()[i]);
    // Takes the first object of the first text built: a second Build would append its objects
    // behind the old ones and pick the old set again. Use one bench for one text.
    set = m_Roots.isEmpty() ? nullptr : m_Roots[0].Cast<cGUIMenuSet>();
    if (!set) {
        ADD_FAILURE() << "no menu set first in:\n" << text;
        return false;
    }
    set->m_MenuInterface = &menuInterface;
    return true;
}

void MenuSetBench::MakePool(const std::string& kinds)
{
    for (size_t i = 0; i < kinds.size(); ++i) {
        // The id equals the pool index because the count starts at 0 in this call; a second call
        // would repeat ids. Events are sent by id and checked by index, so the two must agree.
        const int id = static_cast<int>(i);
        if (kinds[i] == 'p') {
            pool.add(new cFakePlainComponent(id));
        } else if (kinds[i] == 's') {
            auto* slider = new cGUISlider();
            slider->m_Id = id;
            pool.add(slider);
        } else if (kinds[i] == 'c') {
            auto* chooser = new cGUIChooser();
            chooser->m_Id = id;
            pool.add(chooser);
        } else {
            pool.add(new cFakeMenuButton(id));
        }
    }
}

std::string MenuSetBench::Placements() const
{
    std::string text;
    for (Qv::s32 i = 0; i < set->GetPlacements().getCount(); ++i) {
        const cGUIMenuSet::sPlacement& placement = set->GetPlacements()[i];
        if (!text.empty())
            text += " ";
        // Option sizes show up as gaps between the dummy numbers: "0:Dummy01 1:Dummy03" means the
        // first option took two places.
        text += std::to_string(PoolIndexOf(placement.m_Component)) + ":" + Str(placement.m_DummyName.view());
    }
    return text;
}

int MenuSetBench::PoolIndexOf(const cBasicGUIComponent* component) const
{
    for (Qv::s32 i = 0; i < pool.getCount(); ++i)
        if (pool[i] == component)
            return i;
    // A null component ends here too, which is how the tests see that nothing was focused.
    return -1;
}

cGUIMenuSet* MenuSetBench::TakeSet()
{
    // Clearing the slot is what gives up ownership. The set pointer stays filled, so it is valid
    // only as long as the new owner keeps the set.
    for (Qv::s32 i = 0; i < m_Roots.getCount(); ++i)
        if (m_Roots[i].Cast<cGUIMenuSet>() == set)
            m_Roots[i] = cObjectPtr();
    return set;
}

std::vector<std::string> MenuSetBench::TakeCalls()
{
    std::vector<std::string> calls;
    // The swap leaves the recorded list empty, so the next look starts afresh.
    calls.swap(screen.calls);
    return calls;
}

// ---------------------------------------------------------------------------
// ErrorLines

ErrorLines::ErrorLines() { GUI::log_gui.addSink(this); }
// The log holds a pointer to this object, so it must be taken out before the object is gone.
ErrorLines::~ErrorLines() { GUI::log_gui.removeSink(this); }

void ErrorLines::write(const Qv::Log&, Qv::LogLevel level, const Qv::PureString& text)
{
    if (level >= Qv::LogError)
        lines.push_back(Str(text));
}

int ErrorLines::Count(const std::string& text) const
{
    // Counts lines, not occurrences: a line holding the text twice adds 1.
    int count = 0;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            ++count;
    return count;
}

} // namespace menusetkit
