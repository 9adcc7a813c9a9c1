/*
 * Test pages of the operator menu that let an operator step through sounds, dot matrix animations,
 * flashers and lamps and try them one at a time. Each page keeps a list of items and a selected
 * index; Left and Right move the index, Enter acts on the selection and Render draws it after
 * checking the index against the list. Taking focus returns the selection to the first item. The
 * two lamp pages also take over the lamps on focus, and Back on every page hands the lamps back
 * before focus returns to the parent.
 */
#include "CFrond/WYN/OpMenu/TestPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/OpMenu/GUIDisplay.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNLight.h"
#include "base/format.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"

namespace {

FRUcs2 Widened(const Qv::PureString& text)
{
    FRUcs2 units;
    units.Set(text.chars(), static_cast<unsigned>(text.length()));
    return units;
}

// A number as a position code.
Qv::PureString Column(int value, char (&buffer)[16])
{
    // The longest int, "-2147483648", needs 12 bytes with its terminator and fits. The returned
    // text points into the caller's buffer, so the buffer must outlive its use.
    const int n = std::snprintf(buffer, sizeof buffer, "%d", value);
    return Qv::PureString(buffer, n);
}

// The table's lamp registry; null without a table.
AllLightController* Lamps(FREngine* engine)
{
    ElementHost* table = dynamic_cast<ElementHost*>(engine);
    return table ? &table->GetAllLightController() : nullptr;
}

// Counterpart of TakeLamps. The light tester also calls it before each program it applies. Without
// a table it does nothing.
void GiveLampsBack(FREngine* engine)
{
    if (AllLightController* lamps = Lamps(engine))
        lamps->InitAllCtrl2();
}

void TakeLamps(FREngine* engine)
{
    if (AllLightController* lamps = Lamps(engine))
        lamps->ResetAll();
}

// A registered lamp by number; null outside the registry.
FRLight* RegisteredLamp(AllLightController& lamps, int number)
{
    return number >= 0 && number < lamps.registeredLamps.getCount() ? lamps.registeredLamps[number] : nullptr;
}

// A test page's tag: the parent's selected index, two digits at least.
FRUcs2 TesterTag(GUIParent* parent)
{
    // A selected index of 3 gives "03" and 12 gives "12"; without a parent the tag is "00".
    const Qv::fs32 index(parent ? parent->GetAct() : 0, 2, Qv::FormatPad::zero);
    return MenuFormat("%n", {index});
}

// Row 12 of the test pages: the parent's tag and the page's tag, then the
// next free column.
int DrawTags(GUIDisplay& display, GUIElement& page, const char* pattern)
{
    // The tags are held in named strings because the views passed to MenuFormat point into them. A
    // page without a parent gets an empty first tag.
    const FRUcs2 parentTag = page.parent ? page.parent->GetTag() : FRUcs2();
    const FRUcs2 ownTag = page.GetTag();
    const Qv::PureUcs2 a = parentTag.View();
    const Qv::PureUcs2 b = ownTag.View();
    return display.TextAt("0", "12", MenuFormat(pattern, {a, b}).View(), false, 0.0f);
}

// The lamp testers' page: title, tags, and for a lamp its index and name
// and its wire.
void DrawLampPage(GUIDisplay& display, GUIElement& page, int selected, FRLight* lamp)
{
    display.Clear();
    display.TextAt("C", "0", page.DisplayText(page.EntryName.View()).View(), false, 0.0f);
    const int column = DrawTags(display, page, "%n%n");
    if (!lamp)
        return;
    // This is the position in the page's own list, not the lamp's number in the registry; position
    // 7 shows as "007".
    const Qv::fs32 index(selected, 3, Qv::FormatPad::zero);
    const FRUcs2 name = page.DisplayText(lamp->nameForTheOpMenu.View());
    const Qv::PureUcs2 nameView = name.View();
    char buffer[16];
    display.TextAt(Column(column, buffer), "12", MenuFormat("  %n %n", {index, nameView}).View(), true, 0.0f);
    const FRUcs2 wire = page.DisplayText(Qv::PureString("wire"));
    const Qv::PureUcs2 wireView = wire.View();
    const FRUcs2 geometry = Widened(lamp->geometry.View());
    const Qv::PureUcs2 geometryView = geometry.View();
    display.TextAt("R", "24", MenuFormat("%n: %n", {wireView, geometryView}).View(), false, 0.0f);
}

} // namespace

// ---------------------------------------------------------------------------
// GUISoundTester

FRUcs2 GUISoundTester::GetTag()
{
    return TesterTag(parent);
}

// The list is rebuilt on every focus. Physical sounds and samples marked skipTest are left out, so
// selected counts testable samples and not all samples of the engine.
void GUISoundTester::TakeFocus()
{
    GUIParent::TakeFocus();
    selected = 0;
    samples.removeAll();
    if (!m_Engine)
        return;
    auto nodes = m_Engine->GetTypeManager().GetIterator("SampleBase");
    FRTarget* node = nullptr;
    while (nodes.GetNext(node)) {
        SampleBase* sample = static_cast<SampleBase*>(node);
        if (!sample->IsPhysicalSound() && !sample->skipTest)
            samples.add(sample);
    }
}

// Stops the voice of the previous press first, so repeated presses do not pile up sounds. A sample
// with a negative sfx index plays nothing, but the earlier voice has been stopped by then.
bool GUISoundTester::Enter()
{
    if (samples.getCount() <= 0)
        return false;
    if (voice)
        voice.stop();
    voice.release();
    const SampleBase* sample = samples[selected];
    if (sample->sfx >= 0)
        voice = SfxManager::current().play(sample->sfx, sample->vol, SfxManager::VoiceEffects, false);
    return false;
}

bool GUISoundTester::Left()
{
    // With an empty list the index stays at 0, and the helper is not called with a count of 0.
    if (samples.getCount() > 0)
        selected = PreviousIndex(selected, samples.getCount());
    return false;
}

bool GUISoundTester::Right()
{
    if (samples.getCount() > 0)
        selected = NextIndex(selected, samples.getCount());
    return false;
}

bool GUISoundTester::Back()
{
    GiveLampsBack(m_Engine);
    if (parent)
        parent->FocusBack(this);
    return true;
}

void GUISoundTester::Render(GUIDisplay& display)
{
    display.Clear();
    display.TextAt("C", "0", DisplayText(EntryName.View()).View(), false, 0.0f);
    const int column = DrawTags(display, *this, "%n,%n");
    // An empty list still shows the title and tags.
    if (selected < 0 || selected >= samples.getCount())
        return;
    char buffer[16];
    const Qv::fs32 index(selected, 3, Qv::FormatPad::zero);
    const int next = display.TextAt(Column(column, buffer), "12", MenuFormat("  %n", {index}).View(), true, 0.0f);
    // The name split at its first full stop: the group on row 12, the rest
    // right-aligned below.
    const Qv::PureString name = samples[selected]->GetName().View();
    // "bell.low.short" splits into the group "bell" and the rest "low.short". A name without a
    // full stop leaves the group empty and goes to the lower row whole.
    const Qv::s32 dot = name.firstIndexOf(Qv::PureString("."));
    const Qv::PureString group = dot < 0 ? Qv::PureString() : Qv::PureString(name.chars(), dot);
    const Qv::PureString rest = dot < 0 ? name : Qv::PureString(name.chars() + dot + 1, name.length() - dot - 1);
    display.TextAt(Column(next, buffer), "12", Widened(group).View(), true, 0.0f);
    display.TextAt("R", "20", Widened(rest).View(), true, 0.0f);
}

// ---------------------------------------------------------------------------
// GUIDotmatrixAnimTester

Qv::PureString GUIDotmatrixAnimTester::GetAnimName(const DotmatrixAnimation* animation)
{
    // Takes the last part of the dotted name, or the part before it when the last one is just
    // "Animation". "Intro.Logo" and "Intro.Logo.Animation" both give "Logo"; "Logo" and
    // "Logo.Animation" give an empty name, since no full stop precedes the wanted part.
    const Qv::PureString name = animation->GetName().View();
    const Qv::PureString stop(".", 1);
    Qv::s32 dot = name.lastIndexOf(stop);
    if (dot < 0)
        return Qv::PureString();
    const Qv::PureString last(name.chars() + dot + 1, name.length() - dot - 1);
    if (last != "Animation")
        return last;
    const Qv::PureString before(name.chars(), dot);
    dot = before.lastIndexOf(stop);
    if (dot < 0)
        return Qv::PureString();
    return Qv::PureString(before.chars() + dot + 1, before.length() - dot - 1);
}

void GUIDotmatrixAnimTester::Insert(DotmatrixAnimation* animation)
{
    const Qv::PureString name = GetAnimName(animation);
    Qv::s32 low = 0;
    Qv::s32 high = animations.getCount();
    // Binary search that keeps the list sorted by short name. Inserting B into A, C, D looks at C,
    // then at A, and ends with low at 1. An equal name ends the search at once, and the new
    // animation goes in front of the one found.
    while (low < high) {
        const Qv::s32 middle = (low + high) / 2;
        const Qv::s32 order = GetAnimName(animations[middle]).compare(name);
        if (order == 0) {
            low = middle;
            break;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    animations.addAt(low, animation);
}

// The list is built here and not on focus, so it holds the animations known to the type manager at
// this point.
void GUIDotmatrixAnimTester::Initialize()
{
    GUIElement::Initialize();
    animations.removeAll();
    if (!m_Engine)
        return;
    auto nodes = m_Engine->GetTypeManager().GetIterator("DotmatrixAnimation");
    FRTarget* node = nullptr;
    while (nodes.GetNext(node))
        Insert(static_cast<DotmatrixAnimation*>(node));
}

FRUcs2 GUIDotmatrixAnimTester::GetTag()
{
    return TesterTag(parent);
}

void GUIDotmatrixAnimTester::TakeFocus()
{
    GUIParent::TakeFocus();
    soundPlayed = false;
    playing = 0;
    selected = 0;
}

// Works as a toggle: one press starts the selected animation and returns false, the next stops it
// and returns true.
bool GUIDotmatrixAnimTester::Enter()
{
    if (playing) {
        playing = 0;
        return true;
    }
    if (animations.getCount() <= 0)
        return false;
    playing = 1;
    Play();
    return false;
}

bool GUIDotmatrixAnimTester::Left()
{
    if (animations.getCount() > 0)
        selected = PreviousIndex(selected, animations.getCount());
    // Moving the selection ends playback, so the next Render shows the text page of the newly
    // selected animation.
    playing = 0;
    return true;
}

bool GUIDotmatrixAnimTester::Right()
{
    if (animations.getCount() > 0)
        selected = NextIndex(selected, animations.getCount());
    playing = 0;
    return true;
}

bool GUIDotmatrixAnimTester::Back()
{
    GiveLampsBack(m_Engine);
    if (parent)
        parent->FocusBack(this);
    return true;
}

// Clears soundPlayed so that the sound can start again on each run, and reinitializes the
// animation before its movie is started from frame 0. An animation without a movie is just
// reinitialized.
void GUIDotmatrixAnimTester::Play()
{
    soundPlayed = false;
    if (selected < 0 || selected >= animations.getCount())
        return;
    DotmatrixAnimation* animation = animations[selected];
    animation->ReInit();
    if (animation->movie)
        animation->movie->playForward(0);
}

void GUIDotmatrixAnimTester::DrawTxt(GUIDisplay& display)
{
    display.Clear();
    const int column = DrawTags(display, *this, "%n%n");
    if (selected < 0 || selected >= animations.getCount())
        return;
    const DotmatrixAnimation* animation = animations[selected];
    const Qv::fs32 index(selected, 3, Qv::FormatPad::zero);
    const FRUcs2 name = Widened(GetAnimName(animation));
    const Qv::PureUcs2 nameView = name.View();
    char buffer[16];
    display.TextAt(Column(column, buffer), "12", MenuFormat("  %n %n", {index, nameView}).View(), true, 0.0f);

    const FRUcs2 fpsText = DisplayText(Qv::PureString("fps"));
    const FRUcs2 sndText = DisplayText(Qv::PureString("snd"));
    const Qv::PureUcs2 fpsView = fpsText.View();
    const Qv::PureUcs2 sndView = sndText.View();
    // A rate that is not finite, or is 1e9 or more in size, is shown as 0. This keeps the rounded
    // number within 32 bits for the cast below; 29.97 is shown as 30.
    const float rate = std::isfinite(animation->fps) && std::fabs(animation->fps) < 1e9f ? animation->fps : 0.0f;
    const Qv::fs32 fps(static_cast<Qv::s32>(std::lround(rate)), 3, Qv::FormatPad::before);
    const Qv::fs32 frames(animation->movie ? animation->movie->frameCount : 0, 3, Qv::FormatPad::before);
    FRUcs2 line;
    if (animation->sound) {
        const FRUcs2 soundName = Widened(animation->sound->GetName().View());
        const Qv::PureUcs2 soundView = soundName.View();
        const Qv::fs64 delay(animation->sound_delay_idx);
        line = MenuFormat("%n:%n/%n %n:%n d:%n", {fpsView, fps, frames, sndView, soundView, delay});
    } else {
        line = MenuFormat("%n:%n/%n %n:-", {fpsView, fps, frames, sndView});
    }
    display.TextAt("L", "24", line.View(), false, 0.0f);
}

void GUIDotmatrixAnimTester::Render(GUIDisplay& display)
{
    DotmatrixAnimation* animation =
        selected >= 0 && selected < animations.getCount() ? animations[selected] : nullptr;
    // Playback needs a valid selection. Without one the flag is cleared, and the page falls back
    // to its text.
    if (!playing || !animation) {
        playing = 0;
        DrawTxt(display);
        return;
    }
    // With top set, the text goes down first and the animation is drawn after it; otherwise the
    // animation starts from a cleared display.
    if (animation->top)
        DrawTxt(display);
    else
        display.Clear();
    // A false result ends playback, so the following Render returns to the text page.
    if (!display.DisaplyAnim(animation))
        playing = 0;
    const DotMatrixMovie* movie = animation->movie;
    // The sound waits until the movie's current frame equals sound_delay_idx: with 12 it starts on
    // a render that finds frame 12 current. Several renders can see the same frame, and
    // soundPlayed keeps them from starting the sound again until the next Play.
    if (!soundPlayed && animation->sound && movie && movie->frameCount > 0 &&
        Qv::s64(movie->currentFrameIndex()) == animation->sound_delay_idx) {
        animation->sound->Play(); // the voice is not kept
        soundPlayed = true;
    }
}

// ---------------------------------------------------------------------------
// GUIFlasherTester

FRUcs2 GUIFlasherTester::GetTag()
{
    return TesterTag(parent);
}

void GUIFlasherTester::TakeFocus()
{
    GUIParent::TakeFocus();
    TakeLamps(m_Engine);
    AllLightController* lamps = Lamps(m_Engine);
    // Filled when empty, so a list sorted by OnsortFlashers keeps its order on later visits.
    // Numbers outside the registry and lamps marked skipTest are dropped.
    if (flashers.getCount() == 0 && lamps) {
        for (int number : lamps->flasherIndices) {
            FRLight* lamp = RegisteredLamp(*lamps, number);
            if (lamp && !lamp->skipTest)
                flashers.add(lamp);
        }
    }
    selected = 0;
}

void GUIFlasherTester::OnsortFlashers()
{
    // std::sort needs a strict ordering, so equal names must compare false both ways. Their order
    // among themselves is not fixed.
    std::sort(flashers.begin(), flashers.end(), [](const FRLight* a, const FRLight* b) {
        return a->GetName().View().compare(b->GetName().View()) < 0;
    });
}

// Does not switch the flasher here; it reports the selected list position through the signal and
// leaves the rest to whoever is connected.
bool GUIFlasherTester::Enter()
{
    EmitSignal(s_activatedFlasherIdx, Qv::s64(selected));
    return true;
}

bool GUIFlasherTester::Left()
{
    if (flashers.getCount() > 0)
        selected = PreviousIndex(selected, flashers.getCount());
    return true;
}

bool GUIFlasherTester::Right()
{
    if (flashers.getCount() > 0)
        selected = NextIndex(selected, flashers.getCount());
    return true;
}

// The leave signal goes out last, after the lamps are handed back and the parent has the focus.
bool GUIFlasherTester::Back()
{
    GiveLampsBack(m_Engine);
    if (parent)
        parent->FocusBack(this);
    EmitSignal(s_leave);
    return true;
}

void GUIFlasherTester::Render(GUIDisplay& display)
{
    FRLight* lamp = selected >= 0 && selected < flashers.getCount() ? flashers[selected] : nullptr;
    DrawLampPage(display, *this, selected, lamp);
}

// ---------------------------------------------------------------------------
// GUILightTester

void GUILightTester::PostInitialize()
{
    GUIElement::PostInitialize();
    lampNumbers.removeAll();
    AllLightController* lamps = Lamps(m_Engine);
    if (!lamps)
        return;
    // The flasher flag decides which of the registry's two index lists this page tests. Registry
    // numbers are stored, not pointers, so each use looks the lamp up again.
    for (int number : flasher ? lamps->flasherIndices : lamps->lampIndices) {
        const FRLight* lamp = RegisteredLamp(*lamps, number);
        if (lamp && !lamp->skipTest)
            lampNumbers.add(number);
    }
}

FRUcs2 GUILightTester::GetTag()
{
    return TesterTag(parent);
}

void GUILightTester::TakeFocus()
{
    GUIParent::TakeFocus();
    TakeLamps(m_Engine);
    selected = 0;
    EmitSignal(s_selected_light, Qv::s64(0));
    programIndex = 0;
    programs.removeAll();
    // Unset programs are skipped, so programIndex counts the ones present: with prg0 and prg2 set,
    // index 1 means prg2.
    for (Flash* program : {prg0, prg1, prg2})
        if (program)
            programs.add(program);
    // Starts the first program on the first lamp straight away, without waiting for a key.
    Apply();
}

// Runs the current program on the selected lamp, after lamp control is reinitialized from the
// previous selection. The s_apply_prg signal is sent even when there is no program or lamp to run.
void GUILightTester::Apply()
{
    GiveLampsBack(m_Engine);
    EmitSignal(s_apply_prg, Qv::s64(programIndex));
    AllLightController* lamps = Lamps(m_Engine);
    if (!lamps || programIndex < 0 || programIndex >= programs.getCount() || selected < 0 ||
        selected >= lampNumbers.getCount())
        return;
    Flash* program = programs[programIndex];
    // Programs are shared by all lamps of the page, so the target must be set before each Apply.
    // With lampNumbers 4 and 9 and selected at 1, the program runs on lamp 9.
    program->idx = lampNumbers[selected];
    program->Apply(lamps->Check(), true);
}

// Steps to the next program while the lamp stays selected; with no programs the index is left
// alone.
bool GUILightTester::Enter()
{
    if (programs.getCount() > 0)
        programIndex = NextIndex(programIndex, programs.getCount());
    Apply();
    return true;
}

bool GUILightTester::Left()
{
    if (lampNumbers.getCount() > 0)
        selected = PreviousIndex(selected, lampNumbers.getCount());
    // Sent before Apply, so listeners learn of the new lamp before they get s_apply_prg. The value
    // is the list position, not the registry number.
    EmitSignal(s_selected_light, Qv::s64(selected));
    Apply();
    return true;
}

bool GUILightTester::Right()
{
    if (lampNumbers.getCount() > 0)
        selected = NextIndex(selected, lampNumbers.getCount());
    EmitSignal(s_selected_light, Qv::s64(selected));
    Apply();
    return true;
}

bool GUILightTester::Back()
{
    GiveLampsBack(m_Engine);
    if (parent)
        parent->FocusBack(this);
    EmitSignal(s_leave);
    return true;
}

// Goes from list position to registry number to lamp, and gives null if either step is out of
// range; the page then shows its title and tags alone.
FRLight* GUILightTester::SelectedLamp()
{
    AllLightController* lamps = Lamps(m_Engine);
    if (!lamps || selected < 0 || selected >= lampNumbers.getCount())
        return nullptr;
    return RegisteredLamp(*lamps, lampNumbers[selected]);
}

void GUILightTester::Render(GUIDisplay& display)
{
    DrawLampPage(display, *this, selected, SelectedLamp());
}
