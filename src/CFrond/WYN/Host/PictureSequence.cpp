/*
 * Links a table's picture sequences to the one gadget their manager owns. Each sequence registers
 * during loading and gets an index from the gadget, which is then the common key into the
 * manager's sequences, its BigyoStates words and the gadget's geometries. The slots pass that
 * index back to the manager, which records what was started before forwarding it to the gadget.
 * PostLoad replays these records, so registration has to come first.
 */
#include "CFrond/WYN/Host/PictureSequence.h"

#include <cfloat>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "bigyo.h"
#include "table.h"

// ---------------------------------------------------------------------------
// BigyoManager

BigyoManager::~BigyoManager()
{
    DestroyGeometry();
}

// Leaves gadget null, so a second call, such as the destructor's after an explicit one, does
// nothing.
void BigyoManager::DestroyGeometry()
{
    if (!gadget)
        return;
    if (gadget->table)
        gadget->table->remove(*gadget);
    delete gadget;
    gadget = nullptr;
}

FRBigyo* BigyoManager::GetSequence(int index) const
{
    return index >= 0 && index < sequences.getCount() ? sequences[index] : nullptr;
}

void BigyoManager::RegisterBigyo(FRBigyo* sequence)
{
    // The gadget must exist before Create runs, because CreateOver fetches it through GetGadget
    // and returns -1 without it.
    if (!gadget) {
        DuplicateCheck(GetName());
        gadget = new Bigyo();
        if (ElementHost* host = ElementHost::Of(m_Engine))
            host->AddBigyo(*gadget);
    }
    const int index = sequence->Create();
    if (index < 0)
        return;
    // Fills gaps with null so that the gadget's index can be used directly: index 2 on an empty
    // array adds three slots. GetSequence and PostLoad therefore have to expect null entries.
    while (sequences.getCount() <= index)
        sequences.add(nullptr);
    // Only grows the array, so words already in it keep their bits.
    while (BigyoStates.getCount() <= index)
        BigyoStates.add(0);
    sequences[index] = sequence;
}

void BigyoManager::ShowSequence(int index)
{
    // Recorded even without a gadget.
    VisibleObj = index;
    if (index < 0 || !gadget)
        return;
    gadget->setVisibleGeometry(index < gadget->geometries.getCount() ? index : -1);
}

void BigyoManager::Play(FRBigyo* sequence, int part)
{
    const int index = sequence->GetSequenceIndex();
    if (index < 0 || index >= BigyoStates.getCount() || part < 0)
        return;
    // The stored word has a bit for each of the first 32 parts only.
    if (part < 32)
        BigyoStates[index] |= static_cast<int>(1u << part);
    // ShowSequence overwrites VisibleObj, so playing a part also changes which sequence counts as
    // visible.
    ShowSequence(index);
    if (gadget)
        gadget->play(part);
}

void BigyoManager::Reset()
{
    if (gadget)
        gadget->reset();
    VisibleObj = kNone;
    // The words are zeroed, not removed: Play ignores an index beyond the array's count.
    for (int& word : BigyoStates)
        word = 0;
}

bool BigyoManager::PostLoad()
{
    // Taken before the replay, since each Play below replaces VisibleObj with its own sequence.
    const int visible = VisibleObj;
    if (gadget)
        gadget->reset();
    for (int i = 0; i < BigyoStates.getCount(); ++i) {
        FRBigyo* sequence = GetSequence(i);
        if (!sequence)
            continue;
        // A word of 5 replays parts 0 and 2. Play sets the same bits again, so the word comes out
        // unchanged.
        const Qv::u32 word = static_cast<Qv::u32>(BigyoStates[i]);
        // Only parts the sequence has; a loaded word may say more.
        for (int n = 0; n < 32 && n < sequence->PartCount(); ++n) {
            if (word & (1u << n))
                Play(sequence, n);
        }
    }
    // Up to logic version 11 the last sequence replayed stays the visible one.
    if (m_Engine->GetLogicVersion() > 11)
        ShowSequence(visible);
    return false;
}

FR_NODE_BEGIN(BigyoManager, "BigyoManager")
    FR_PROP(VisibleObj, FRIntPVP, BigyoManager::kNone, 2);
    FR_PROP(BigyoStates, FRIntArrayPVP, FRKeepDefault(), 2);
    FR_PROP(geometry_base, FRStringPVP, "", 0);
FR_NODE_END()

// ---------------------------------------------------------------------------
// FRBigyo

void FRBigyo::AddToLoadRepository()
{
    if (!bigyoManager) {
        LogElementProblem(*this, "no \"bigyoManager\"; the sequence is not registered and does nothing");
        return;
    }
    bigyoManager->RegisterBigyo(this);
}

int FRBigyo::Create()
{
    return CreateOver(bigyoManager->geometry_base);
}

int FRBigyo::CreateOver(const FRStr& nodeBase)
{
    Bigyo* gadget = bigyoManager ? bigyoManager->GetGadget() : nullptr;
    if (!gadget)
        return -1;
    // Takes the low 32 bits, as PartCount does. The default LLONG_MIN thus means 0 parts, while
    // 120 is logged and becomes 100.
    if (static_cast<Qv::s32>(Foreground_NumOfParts) > kMaxParts) {
        Qv::EmbeddedString<256> text;
        text.format("\"Foreground_NumOfParts\" %n is more than %n; it has %n parts",
                    static_cast<Qv::s32>(Foreground_NumOfParts), kMaxParts, kMaxParts);
        LogElementProblem(*this, text);
    }
    sequenceIndex = gadget->addGeometry(nodeBase.View(), PartCount(), Background_FPS, Foreground_FPS,
                                        Foreground_looped);
    Setup();
    return sequenceIndex;
}

Qv::s64 FRBigyo::FrameCount(const char* property, Qv::s64 frames) const
{
    // Negative counts pass unchanged; with the default LLONG_MIN the loops in Setup do not run at
    // all.
    if (frames <= kMaxFrames)
        return frames;
    Qv::EmbeddedString<256> text;
    text.format("\"%n\" %n is more than %n; it has %n frames", property, frames, kMaxFrames, kMaxFrames);
    LogElementProblem(*this, text);
    return kMaxFrames;
}

void FRBigyo::Setup()
{
    Bigyo* gadget = bigyoManager->GetGadget();
    const Qv::s64 backgrounds = FrameCount("Background_frames", Background_frames);
    for (Qv::s64 k = 1; k <= backgrounds; ++k) {
        Qv::EmbeddedString<512> name;
        // Files count from 0: three frames are 0000, 0001 and 0002. At kMaxFrames the last is
        // 9999, so four digits are enough.
        name.format("%n%n.qvt", Background_base.View(), Qv::fs32(Qv::s32(k - 1), 4, Qv::FormatPad::zero));
        gadget->addBackground(name);
    }
    const Qv::s64 foregrounds = FrameCount("Foreground_frames", Foreground_frames);
    for (Qv::s64 k = 1; k <= foregrounds; ++k) {
        Qv::EmbeddedString<512> name;
        name.format("%n%n.qvt", Foreground_base.View(), Qv::fs32(Qv::s32(k - 1), 4, Qv::FormatPad::zero));
        gadget->addForeground(name);
    }
}

void FRBigyo::OnsetVisible()
{
    if (bigyoManager && sequenceIndex >= 0)
        bigyoManager->ShowSequence(sequenceIndex);
}

void FRBigyo::OnReSet()
{
    if (!bigyoManager || sequenceIndex < 0 || sequenceIndex >= bigyoManager->BigyoStates.getCount())
        return;
    // Clears the record along with the gadget's entry, otherwise PostLoad would start these parts
    // again. Other sequences and VisibleObj are untouched.
    bigyoManager->BigyoStates[sequenceIndex] = 0;
    if (Bigyo* gadget = bigyoManager->GetGadget())
        gadget->reset(sequenceIndex);
}

void FRBigyo::Onplay(const Qv::s64& part)
{
    const int parts = PartCount();
    // Without parts the clamp below would give -1.
    if (!bigyoManager || sequenceIndex < 0 || parts <= 0)
        return;
    int n = static_cast<Qv::s32>(part);
    // With 4 parts, 9 plays part 3 and -2 plays part 0.
    n = n < 0 ? 0 : (n >= parts ? parts - 1 : n);
    bigyoManager->Play(this, n);
}

FR_NODE_BEGIN(FRBigyo, "Bigyo")
    FR_PROP(bigyoManager, FRBigyoManagerPVP, nullptr, 0);
    FR_PROP(Background_base, FRStringPVP, "", 0);
    FR_PROP(Background_frames, FRInt64PVP, LLONG_MIN, 0);
    FR_PROP(Background_FPS, FRFloatPVP, -FLT_MAX, 0);
    FR_PROP(Foreground_base, FRStringPVP, "", 0);
    FR_PROP(Foreground_frames, FRInt64PVP, LLONG_MIN, 0);
    FR_PROP(Foreground_FPS, FRFloatPVP, -FLT_MAX, 0);
    FR_PROP(Foreground_looped, FRBoolPVP, true, 0);
    FR_PROP(Foreground_NumOfParts, FRInt64PVP, LLONG_MIN, 0);
    FR_SLOT("setVisible", OnsetVisible);
    FR_SLOT("ReSet", OnReSet);
    FR_SLOT("play", Onplay);
FR_NODE_END()

// ---------------------------------------------------------------------------
// FRBigyoClassic

int FRBigyoClassic::Create()
{
    // The entry still goes into the manager's gadget, so its index, state bits and slots work as
    // for other sequences.
    return CreateOver(geometry_base);
}

FR_NODE_BEGIN(FRBigyoClassic, "Bigyo_Classic")
    FR_PROP(geometry_base, FRStringPVP, "", 2);
FR_NODE_END()
