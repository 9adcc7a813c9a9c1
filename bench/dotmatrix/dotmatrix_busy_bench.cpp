// A busy display frame: six classic layers (two with looping animations of
// full-display frames, three with swinging or scrolling messages, one with a
// plain message) and two render-driven layers with four texts each, every
// layer painting; one frame is the device's step and DotMatrix::Process.
// Goal: under 100 us per frame on one core. "allocations" counts
// allocations per frame after warm-up (goal 0).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/DotMatrixLayer.h"
#include "CFrond/WYN/DotMatrixRenderItems.h"
#include "CFrond/WYN/DotMatrixRenderLayer.h"
#include "CFrond/WYN/FRFont.h"
#include "CFrond/WYN/WYN.h"
#include "Process/PlatformLib/BlockAllocator.h"
#include "game_flow.h"
#include "base/memoryinputstream.h"
#include "benchfonts.h"
#include "dmdfiles.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "tests/support/allocationcount.h"

namespace {

class BusyTable : public FREngine, public DotMatrixHost {
public:
    BusyTable() : FREngine(256, 44, 0, Qv::PureString("bench")) {}

    // Adds an object under one string for both name arguments. The cast is unchecked, so the type
    // string must name T or a class derived from it, as with "ReplicatorDMING_Interface" taken as
    // a plain FRTarget.
    template<class T>
    T* add(const char* type, const std::string& name)
    {
        return static_cast<T*>(AddObject(Qv::PureString(type), Qv::PureString(name.c_str()),
                                         Qv::PureString(name.c_str()), false));
    }
};

// Twelve frames of the whole display, a quarter of the dots transparent.
DmdTool::Bytes busyMovie()
{
    DmdTool::Movie movie;
    for (int k = 0; k < 12; ++k) {
        DmdTool::Image image;
        image.width = 128;
        image.height = 32;
        image.dots.resize(128 * 32);
        // Since 7 % 4 = 3, four dots in a row hold each value once: frame 0 starts 0, 3, 2, 1 and
        // frame 1 starts 1, 0, 3, 2. One dot in four is thus the transparent 3. Neighbouring
        // frames differ, while frame k + 4 equals frame k.
        for (size_t i = 0; i < image.dots.size(); ++i)
            image.dots[i] = uint8_t((i * 7 + size_t(k)) % 4);
        movie.frames.push_back(image);
    }
    DmdTool::Bytes out;
    std::string error;
    DmdTool::encodeMovie(movie, out, error);
    return out;
}

FRUcs2 ucs2(const char* text)
{
    FRUcs2 s;
    s.Set(text);
    return s;
}

// Builds the whole scene by hand, then follows a fixed order: load, initialize, link the layers,
// start events and texts, warm up, measure. Layers are linked only after the table's
// initialization, and the events are called only on linked layers.
void busyFrame(benchmark::State& state)
{
    // The application's host texts: a key without a text shows itself, so
    // "$" takes the event's text.
    FRInterface::CreateInterface<WYNInterface>();
    const DmdTool::Bytes fontBytes = alphabetFontBytes();
    const DmdTool::Bytes movieBytes = busyMovie();
    {
        // The device is declared before the table and so outlives it, as the display object holds
        // a pointer to it through SetDMD. Both are gone before the global pools are emptied after
        // this scope.
        DotMatrixDevice device;
        device.clearPresentBuffer(0);
        BusyTable table;
        auto* dmd = table.add<DotMatrix>("DotMatrix", "dmd");
        auto* font = table.add<FRFont>("Font", "font");
        font->font_file = FRStr::Ref("bench.dmf");
        font->space1 = 1;
        font->space2 = 3;
        DotmatrixAnimation* anims[2];
        for (int i = 0; i < 2; ++i) {
            anims[i] = table.add<DotmatrixAnimation>("DotmatrixAnimation", "anim" + std::to_string(i));
            anims[i]->filename = FRStr::Ref("busy.dmv");
            anims[i]->fps = 30.0f;
            // Frames 0 to 11 are the whole movie, 0.4 s at 30 frames per second. The warm-up alone
            // lasts 2 s, so the animation must loop to keep its layer painting.
            anims[i]->loop_start = 0;
            anims[i]->loop_stop = 11;
            anims[i]->loop_count = -1;
        }
        auto* wide = table.add<Message>("Message", "wide");
        wide->font = font;
        wide->time = 0.0f; // without end
        wide->msg = FRStr::Ref("$");
        auto* scrolled = table.add<ScrolledMessage>("ScrolledMessage", "scrolled");
        scrolled->font = font;
        // Ten million seconds are over 115 days, so the scroll does not run out while the
        // benchmark is measuring.
        scrolled->speed = -1.0e7f; // its run time in seconds
        scrolled->msg = FRStr::Ref("$");
        auto* plain = table.add<Message>("Message", "plain");
        plain->font = font;
        plain->time = 0.0f;
        plain->msg = FRStr::Ref("$");
        // Indexed by layer: the first two show animations and have no message, and layers 2 and 3
        // share the one wide message object.
        MessageBase* messages[6] = {nullptr, nullptr, wide, wide, scrolled, plain};
        DMInterface* layers[6];
        Event* events[6];
        for (int i = 0; i < 6; ++i) {
            layers[i] = table.add<DMInterface>("DMInterface", "layer" + std::to_string(i));
            // The classic layers get 10 to 15 and the render-driven ones 60 and 61, so no two
            // layers share a priority. stopProcess is cleared on all eight because they are all
            // meant to paint in the same frame.
            layers[i]->priorityDelta = 10 + i;
            layers[i]->stopProcess = false;
            events[i] = table.add<Event>("Event", "event" + std::to_string(i));
            events[i]->target = layers[i];
            events[i]->OnlyShowIfAvailable = false;
            // An event carries either an animation (layers 0 and 1) or a message (layers 2 to 5),
            // the other pointer being null.
            events[i]->animation = i < 2 ? anims[i] : nullptr;
            events[i]->msg = messages[i];
        }
        DMING* dings[2];
        DMING_Text* texts[8];
        for (int d = 0; d < 2; ++d) {
            dings[d] = table.add<DMING>("DMING", "ding" + std::to_string(d));
            dings[d]->priorityDelta = 60 + d;
            dings[d]->stopProcess = false;
            // The replicator fans the layer's one render signal out to four texts, one per
            // numbered output. For d = 1 and k = 2, Signal3 of rep1 drives text6.
            FRTarget* replicator = table.add<FRTarget>("ReplicatorDMING_Interface", "rep" + std::to_string(d));
            FRTarget::Connect(dings[d], Qv::PureString("render"), replicator, Qv::PureString("input"));
            static const char* const xs[] = {"L", "C", "R", "3"};
            for (int k = 0; k < 4; ++k) {
                DMING_Text* text = table.add<DMING_Text>("DMING_Text", "text" + std::to_string(d * 4 + k));
                text->font = font;
                text->x = FRStr::Ref(xs[k]);
                // The fourth text of each layer is the narrow one: it later gets the long string,
                // so it has far more to clip than the others.
                text->clipWidth = k == 3 ? 40 : 128;
                text->blink = k == 1;
                texts[d * 4 + k] = text;
                const std::string signal = "Signal" + std::to_string(k + 1);
                FRTarget::Connect(replicator, Qv::PureString(signal.c_str()), text, Qv::PureString("render"));
            }
        }
        dmd->SetDMD(&device);
        // Has to come before the manual loads, which go through font->deviceFont and anim->movie.
        // Their contents then come from the byte arrays made above, not from files of those names.
        table.AddToLoadRepository(Qv::PureString(), Qv::PureString());
        Qv::MemoryInputStream fontIn(fontBytes.data(), Qv::s32(fontBytes.size()));
        font->deviceFont->loadableLoad(Qv::PureString("bench.dmf"), fontIn, nullptr);
        for (DotmatrixAnimation* anim : anims) {
            Qv::MemoryInputStream movieIn(movieBytes.data(), Qv::s32(movieBytes.size()));
            anim->movie->loadableLoad(Qv::PureString("busy.dmv"), movieIn, nullptr);
        }
        table.PreInitialize();
        table.InitializeGeometry();
        table.Initialize();
        table.PostInitialize();
        for (DMInterface* layer : layers)
            dmd->LinkInterface(layer);
        for (DMING* ding : dings)
            dmd->LinkInterface(ding);

        const FRUcs2 wideText = ucs2("A WIDE MESSAGE THAT SWINGS FROM SIDE TO SIDE ACROSS THE DISPLAY");
        // All six events are called through the first layer; the target set in each event names
        // the layer it is for.
        for (int i = 0; i < 6; ++i)
            layers[0]->CallEvent(events[i]->GetName(), wideText);
        for (DMING* ding : dings)
            ding->OnsetOn();
        // Texts 3 and 7, the two with a clip width of 40, get the long string. In the other text
        // only SCORE has glyphs, since the benchmark font holds nothing but A to Z.
        for (int k = 0; k < 8; ++k)
            texts[k]->OnsetText(k % 4 == 3 ? wideText : ucs2("SCORE 1,000,000"));

        const float dt = 1.0f / 60.0f;
        float time = 0.0f;
        // One display frame. The table is given the absolute time and the device the step, and the
        // time is advanced first so that Process works with the new value.
        auto frame = [&] {
            time += dt;
            table.SetTime(time);
            device.process(dt);
            dmd->Process();
        };
        // 120 frames are 2 s of display time, enough for the animations to go round about five
        // times, so what is made on first use is made before counting starts.
        for (int i = 0; i < 120; ++i)
            frame();
        const long before = zztest::allocationCount.load();
        zztest::countAllocations = true;
        for (auto _ : state) {
            frame();
            benchmark::DoNotOptimize(device.presentBuffer);
        }
        zztest::countAllocations = false;
        state.counters["allocations"] =
            benchmark::Counter(double(zztest::allocationCount.load() - before), benchmark::Counter::kAvgIterations);
        // These counters show that the scene was still as busy as intended at the end: eight
        // layers were linked, and layers 2 to 5 were each given one message. A lower number means
        // that the time was measured on less work.
        state.counters["layers"] = double(dmd->layers.GetCount());
        state.counters["messages"] = double(layers[2]->Messages.getCount() + layers[3]->Messages.getCount() +
                                            layers[4]->Messages.getCount() + layers[5]->Messages.getCount());
        // Messages[0] exists only while the layer still holds a message.
        if (layers[2]->Messages.getCount() > 0)
            state.counters["wide"] = double(layers[2]->Messages[0]->fullWidth);
    }
    // Global state outlives the table and would carry over into the next run, so it is emptied
    // here: the load requests first, then the pooled texts, the images, and last the allocator.
    gameFlow.getLoadRepository().removeAll();
    FRDotMatrixTextPool::CleanupGlobalMemory();
    dotMatrixImageRepository.destroy();
    gameAllocator.destroy();
}
BENCHMARK(busyFrame)->Unit(benchmark::kMicrosecond);

} // namespace
