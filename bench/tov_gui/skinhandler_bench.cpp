// The GUI skin handler's frame step with 1,000 skinned materials (every one
// registered with the texture changer and the colour changer), as the menus
// run it once per frame sub-step:
//   BM_SkinHandlerFade  during cross-fades between two tables' skins (the
//                       loads between fades are not timed);
//   BM_SkinHandlerIdle  with the skin in place and the fade settled. Goal:
//                       no allocation (counted with the counting allocator).
// Reported: the CPU time per call and, for the fade, the materials marked
// changed per call (what the renderer then uploads again).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIQVTexture.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "base/system.h"
#include "render/effectmaterial.h"
#include "table_info_holder.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int kMaterials = 1000;
// Materials pick their texture by m % kTextures, so the 1,000 materials share 50 textures, twenty
// materials to each.
constexpr int kTextures = 50;

// Builds the whole file in memory: 18 header bytes, zero except for the five set here, then eight
// bytes for two pixels of four bytes each, 26 bytes in all.
std::string twoPixelTga()
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 32;
    tga[17] = 0x28;
    tga += std::string("\x30\x20\x10\xFF\x60\x50\x40\x80", 8);
    return tga;
}

// The two changer pointers only borrow: the handler's m_Changers list owns the objects, so they
// must not be used after Shutdown. The materials belong to the vector here.
struct SkinFixture {
    std::string folder;
    std::vector<Qv::SharedPointer<Qv::Material>> materials;
    cGUISkinTextureChanger* textures = nullptr;
    cGUISkinColorChanger* colors = nullptr;

    SkinFixture()
    {
        Qv::initializeSystem(0, nullptr);
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        folder = (std::filesystem::temp_directory_path() / "zzbench-skins").string();
        // All three folders get the same file names, t0 to t49, so each of the materials' own
        // textures has a namesake in both skins.
        for (const char* sub : {"own", "skin7", "skin8"}) {
            std::filesystem::create_directories(folder + "/" + sub);
            for (int i = 0; i < kTextures; ++i)
                std::ofstream(folder + "/" + sub + "/t" + std::to_string(i) + ".qvt", std::ios::binary)
                    << twoPixelTga();
        }
        for (int id : {7, 8}) {
            cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(id).get();
            table->hasLocalData = true;
            table->state = 6;
            const std::string path = folder + "/skin" + std::to_string(id) + "/";
            table->local.skinPath = Qv::PureString(path.c_str());
            // The two tables differ in every colour component (0.2 against 0.9, 0.8 against 0.1),
            // so a switch in either direction has a real colour distance to fade over.
            for (int c = 0; c < 3; ++c) {
                table->local.skinColor1[c] = id == 7 ? 0.2f : 0.9f;
                table->local.skinColor2[c] = id == 7 ? 0.8f : 0.1f;
            }
        }
        gGUISkinHandler.Initialize(Qv::PureString("no_such_skin_handlers.cfg"));
        textures = new cGUISkinTextureChanger;
        colors = new cGUISkinColorChanger;
        gGUISkinHandler.m_Changers.add(Qv::SharedPointer<cGUISkinChangerInterface>(textures));
        gGUISkinHandler.m_Changers.add(Qv::SharedPointer<cGUISkinChangerInterface>(colors));
        colors->Initialize();
        std::vector<std::unique_ptr<cGUIQVTexture>> own;
        for (int i = 0; i < kTextures; ++i) {
            own.push_back(std::make_unique<cGUIQVTexture>());
            const std::string path = folder + "/own/t" + std::to_string(i) + ".qvt";
            own.back()->Create(Qv::PureString(path.c_str()), true);
        }
        for (int m = 0; m < kMaterials; ++m) {
            auto* material = new Qv::EffectMaterial;
            const std::string name = "m" + std::to_string(m);
            material->m_name = Qv::IString(Qv::PureString(name.c_str()));
            // Parameters 2 to 4 are textures and only number 4 gets one assigned below; 7 and 8
            // carry the names "tw3" and "skinColor1", and the others are plain floats named p0 to
            // p6.
            for (int i = 0; i < 9; ++i) {
                Qv::EffectMaterial::Parameter parameter;
                const std::string pname = i == 7 ? "tw3" : i == 8 ? "skinColor1" : "p" + std::to_string(i);
                parameter.m_name = Qv::IString(Qv::PureString(pname.c_str()));
                parameter.m_type = i >= 2 && i <= 4 ? Qv::EffectMaterial::ParameterTexture
                                   : i == 8         ? Qv::EffectMaterial::ParameterFloat3
                                                    : Qv::EffectMaterial::ParameterFloat;
                material->m_parameters.add(parameter);
            }
            material->setParameterValue(4, own[static_cast<size_t>(m % kTextures)]->GetTexture());
            materials.emplace_back(material);
            textures->AddMaterial(*material);
            colors->AddMaterial(*material);
        }
    }
    ~SkinFixture()
    {
        // The handler goes first, while the materials its changers were given still exist. The
        // table entries are global and have to be emptied too, because the next benchmark builds
        // its own fixture in the same process.
        gGUISkinHandler.Shutdown();
        materials.clear();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        // With an error code, a folder that cannot be deleted does not throw out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Counts the materials marked since the last call and clears the marks, although it is const:
    // a second call straight after the first returns 0.
    long ChangedMaterials() const
    {
        long changed = 0;
        for (const auto& material : materials) {
            if (material->isInstanceHashStale())
                ++changed;
            material->m_flags &= ~Qv::Material::flagInstanceHashStale;
        }
        return changed;
    }
};

void BM_SkinHandlerFade(benchmark::State& state)
{
    SkinFixture fixture;
    int skin = 7;
    long calls = 0;
    long changed = 0;
    for (auto _ : state) {
        // A settled fade turns this iteration into an untimed setup: the skin flips between 7 and
        // 8 (the first one loaded is 8), and calls is not raised.
        if (!fixture.textures->IsFading()) {
            state.PauseTiming();
            skin = skin == 7 ? 8 : 7;
            gGUISkinHandler.SetGuiSkin(skin);
            gGUISkinHandler.Process(1.0f / 60.0f);
            // Throws away the marks of the setup step, so that changed holds only what the timed
            // steps caused.
            fixture.ChangedMaterials();
            state.ResumeTiming();
            continue;
        }
        gGUISkinHandler.Process(1.0f / 60.0f);
        state.PauseTiming();
        changed += fixture.ChangedMaterials();
        ++calls;
        state.ResumeTiming();
    }
    state.counters["changed_per_call"] =
        benchmark::Counter(calls > 0 ? static_cast<double>(changed) / static_cast<double>(calls) : 0.0);
}
BENCHMARK(BM_SkinHandlerFade);

void BM_SkinHandlerIdle(benchmark::State& state)
{
    SkinFixture fixture;
    gGUISkinHandler.SetGuiSkin(7);
    // Runs at least 70 steps and at most 200: a fade over after 40 steps still gets 70, one over
    // after 90 stops there.
    for (int i = 0; i < 200 && (fixture.textures->IsFading() || i < 70); ++i)
        gGUISkinHandler.Process(1.0f / 60.0f);
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        gGUISkinHandler.Process(1.0f / 60.0f);
    // Counting stops before the results are stored, as filling the counters may allocate by
    // itself.
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    if (allocations != 0)
        state.SkipWithError("an idle step allocated");
    if (fixture.textures->IsFading())
        state.SkipWithError("the fade did not settle");
}
BENCHMARK(BM_SkinHandlerIdle);

} // namespace
