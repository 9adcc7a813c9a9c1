// GUI skins: when a requested skin loads, which requests a refresh honours,
// the texture changer's cross-fade to a table's skin textures of the same
// file name, the colour changer's move and lock, the changers built from the
// configuration, and a limited device that keeps the GUI's own look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "applet.h"
#include "TOV_GUI/gui_skin.h"
#include "render/effectmaterial.h"
#include "render/texture.h"
#include "tovguiengine.h"
#include "support/gui/guipackages.h"
#include "support/gui/guishell.h"
#include "support/logcapture.h"
#include "table_info_holder.h"
#include "skinpicture.h"

// A changer that writes down the steps it is given.
class cRecordingSkinChanger : public cGUISkinChangerInterface {
    RTI_DECLARE_CLASS(cRecordingSkinChanger)
public:
    static std::vector<std::string>& Steps()
    {
        // One list is shared by every instance, and it lives until the program ends. Steps of two
        // changers therefore interleave in call order, and a test has to clear the list before the
        // part it wants to check.
        static std::vector<std::string> steps;
        return steps;
    }
    // Writing the tag here shows that the configured properties are set before Initialize runs. If
    // they were set later, the test would read "init 0" from the default below instead of "init
    // 1".
    void Initialize() override { Steps().push_back("init " + std::to_string(m_Tag)); }
    void UpdateMaterials(Qv::Fp::Model*, bool) override {}
    void Process(float) override {}
    void OnStartLoad(int skinId, Qv::LoadRepository&, Qv::FileSystem*) override
    {
        Steps().push_back("start " + std::to_string(skinId));
    }
    void OnLoad(Qv::LoadRepository&, Qv::FileSystem*) override { Steps().push_back("load"); }
    void OnLoadFinished(int skinId) override { Steps().push_back("finished " + std::to_string(skinId)); }
    void OnRefreshSkin(int skinId) override { Steps().push_back("refresh " + std::to_string(skinId)); }
    int m_Tag = 0;
};
RTI_DEFINE_CLASS(cRecordingSkinChanger)
void cRecordingSkinChanger::InitClass(cClassRTIBase* rti, cRecordingSkinChanger* p)
{
    rti->AddParent<cGUISkinChangerInterface>(p);
    // The property name has to match the "Tag" key in the configuration text of SetUp.
    rti->AddProperty(RTIProperty("Tag", RTI_MEMBER(p, m_Tag)));
}

namespace {

using tovguitest::twoPixelTga;

std::string nameOf(const Qv::Texture* texture)
{
    if (!texture)
        return "(none)";
    const Qv::PureString name = texture->getName();
    return std::string(name.chars(), static_cast<size_t>(name.length()));
}

struct LoadRecorder {
    std::vector<int> ids;
    void OnLoaded(int id) { ids.push_back(id); }
};

class GuiSkinHandlerTest : public ::testing::Test {
protected:
    // The order matters: the configuration and graphics are filled in before write() puts them on
    // disk, and the shell is built from the written packages. The catalogue and the step list are
    // emptied after that, so a test starts with tables 7, 8 and 9 alone and no recorded steps.
    void SetUp() override
    {
        // The entry of a foreign class sits between two real changers, so a test also sees that
        // skipping it does not end the reading: C still has to arrive.
        m_Packages.config["skin_handlers.cfg"] = "A = { Class = cRecordingSkinChanger Tag = 1 }\n"
                                                 "B = { Class = cZoruzozOnEnterScreenEvent }\n"
                                                 "C = { Class = cRecordingSkinChanger Tag = 2 }\n";
        // The GUI's own textures, in another folder than the skins.
        m_Packages.graphics["own/panel.qvt"] = twoPixelTga();
        m_Packages.graphics["own/frame.qvt"] = twoPixelTga();
        m_Packages.graphics["own/plain.qvt"] = twoPixelTga();
        ASSERT_TRUE(m_Packages.write());
        // Table 7's skin: two textures and a file of another kind.
        ASSERT_TRUE(zzgui::writePackage(m_Packages.file("table7.qvp"), {{"meta/skin/panel.qvt", twoPixelTga()},
                                                                        {"meta/skin/frame.qvt", twoPixelTga()},
                                                                        {"meta/skin/notes.txt", "not a texture"}}));
        ASSERT_TRUE(zzgui::writePackage(m_Packages.file("table8.qvp"), {{"meta/skin/panel.qvt", twoPixelTga()}}));
        m_Shell = std::make_unique<zzgui::GuiShell>(m_Packages);
        clearCatalogue();
        // Tables 7 and 8 carry state 6 and table 9 state 2. The refresh test later moves table 7
        // from 6 to 2, which a refresh has to notice as a change.
        addTable(7, m_Packages.file("table7.qvp") + "|meta/skin/", 0x336699, 6);
        addTable(8, m_Packages.file("table8.qvp") + "|meta/skin/", 0xFF0000, 6);
        addTable(9, "", 0x00FF00, 2);
        cRecordingSkinChanger::Steps().clear();
        gApplet.SetLimitedDevice(false);
    }
    // The handler is shut down first, while the materials registered with its changers still
    // exist. The shell goes last, after everything that was made while it was running. The limited
    // flag is global and would otherwise leak into later tests.
    void TearDown() override
    {
        gGUISkinHandler.Shutdown();
        m_Materials.clear();
        clearCatalogue();
        gApplet.SetLimitedDevice(false);
        m_Shell.reset();
    }
    static void clearCatalogue()
    {
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
    }
    static void addTable(int contextId, const std::string& skinPath, int color, int state)
    {
        cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(contextId).get();
        table->hasLocalData = true;
        table->state = state;
        table->local.skinPath = Qv::PureString(skinPath.c_str());
        // The same conversion is used here and in the expectations of the colour test, so the
        // colours can be compared exactly. The second colour is the complement of the first,
        // channel by channel: 0.25 becomes 0.75.
        const Qv::ColorRgb3f c = cGUISkinColorChanger::FromRGB(color);
        const float rgb[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            table->local.skinColor1[i] = rgb[i];
            table->local.skinColor2[i] = 1.0f - rgb[i];
        }
    }
    // As the program starts it: "skin_handlers.cfg" of the GUI configuration.
    void InitializeFromConfig() { guiSkinInitialize(); }
    // A texture-changer material: textures at 2, 3, 4, weights at 5, 6, 7
    // ("tw3" last), the own texture from the GUI package.
    Qv::EffectMaterial* MakeMaterial(const char* name, const char* ownTexture, int parameterCount = 8,
                                     const char* lastWeightName = "tw3")
    {
        auto* material = new Qv::EffectMaterial;
        material->m_name = Qv::IString(Qv::PureString(name));
        for (int i = 0; i < parameterCount; ++i) {
            Qv::EffectMaterial::Parameter parameter;
            // With a parameterCount of 7 the loop ends at index 6, so the last weight is missing
            // altogether and lastWeightName goes unused.
            const std::string pname = i == 7 ? lastWeightName : "p" + std::to_string(i);
            parameter.m_name = Qv::IString(Qv::PureString(pname.c_str()));
            parameter.m_type = i >= 2 && i <= 4 ? Qv::EffectMaterial::ParameterTexture : Qv::EffectMaterial::ParameterFloat;
            material->m_parameters.add(parameter);
        }
        // The shared pointer takes ownership here. The raw pointer returned stays usable until
        // TearDown clears the list.
        m_Materials.emplace_back(material);
        cGUIQVTexture own;
        const std::string path = m_Packages.file("gui.qvp") + "|own/" + std::string(ownTexture);
        EXPECT_TRUE(own.Create(Qv::PureString(path.c_str()), true)) << path;
        // Parameter 4 alone gets a texture. Parameters 2 and 3 stay unset until a changer
        // registers the material, which is how a test recognises a material that was left alone.
        material->setParameterValue(4, own.GetTexture());
        return material;
    }
    static float Weight(const Qv::EffectMaterial* material, int slot)
    {
        // Weights and textures are not paired in index order. Slot 0 weighs the own texture at
        // parameter 4, slot 1 the texture at 2, and slot 2 the texture at 3.
        return material->m_parameters[5 + slot].floatAt(0);
    }
    static std::string TextureAt(const Qv::EffectMaterial* material, int index)
    {
        return nameOf(material->m_parameters[index].texture());
    }
    // The texture changer alone, with the materials given.
    cGUISkinTextureChanger* UseTextureChanger(std::initializer_list<Qv::EffectMaterial*> materials)
    {
        // A configuration that does not exist leaves the handler without changers, so the one
        // added below is alone. The handler's list owns it, and the returned pointer is good while
        // it stays in that list.
        gGUISkinHandler.Initialize(Qv::PureString("no_such.cfg"));
        auto* changer = new cGUISkinTextureChanger;
        gGUISkinHandler.m_Changers.add(Qv::SharedPointer<cGUISkinChangerInterface>(changer));
        for (Qv::EffectMaterial* material : materials)
            changer->AddMaterial(*material);
        return changer;
    }

    zzgui::GuiPackages m_Packages;
    std::unique_ptr<zzgui::GuiShell> m_Shell;
    std::vector<Qv::SharedPointer<Qv::Material>> m_Materials;
};

} // namespace

TEST_F(GuiSkinHandlerTest, TheChangersComeFromTheConfigurationAndObjectsOfOtherClassesAreSkipped)
{
    zztest::LogCapture log(GUI::log_gui);
    InitializeFromConfig();
    ASSERT_EQ(gGUISkinHandler.GetChangers().getCount(), 2);
    EXPECT_EQ(cRecordingSkinChanger::Steps(), (std::vector<std::string>{"init 1", "init 2"}));
    EXPECT_EQ(log.countContaining("no skin changer"), 1);
    // Two changers of this class exist; the lookup returns the first in configuration order. A
    // class without a changer gives null.
    EXPECT_EQ(gGUISkinHandler.GetHandler<cRecordingSkinChanger>()->m_Tag, 1);
    EXPECT_EQ(gGUISkinHandler.GetHandler<cGUISkinColorChanger>(), nullptr);

    // A missing file leaves no changers: a request is in place at once.
    gGUISkinHandler.Initialize(Qv::PureString("no_such.cfg"));
    EXPECT_TRUE(gGUISkinHandler.GetChangers().isEmpty());
    gGUISkinHandler.SetGuiSkin(7);
    gGUISkinHandler.Process(0.02f);
    EXPECT_EQ(gGUISkinHandler.GetCurrentSkin(), 7);
}

TEST_F(GuiSkinHandlerTest, OnlyTheLastRequestOfAFrameLoadsAndTheCurrentSkinNotAgain)
{
    InitializeFromConfig();
    // Declared before the event handler that points to it, so it is destroyed after it.
    LoadRecorder recorder;
    PlatformLib::EventHandler<void(int)> onLoaded(gGUISkinHandler.m_SkinLoaded,
                                                  Qv::Delegate<void(int)>::create<&LoadRecorder::OnLoaded>(&recorder));
    cRecordingSkinChanger::Steps().clear();
    gGUISkinHandler.SetGuiSkin(7);
    gGUISkinHandler.SetGuiSkin(8);
    EXPECT_FALSE(gGUISkinHandler.IsGuiSkinChangePrepared());
    gGUISkinHandler.Process(0.02f);
    EXPECT_TRUE(gGUISkinHandler.IsGuiSkinChangePrepared());
    // The phases run across all changers: both are started before either loads, and both have
    // loaded before either is told that it finished. Table 7 leaves no trace, as its request was
    // replaced before the frame's Process.
    EXPECT_EQ(cRecordingSkinChanger::Steps(), (std::vector<std::string>{"start 8", "start 8", "load", "load",
                                                                         "finished 8", "finished 8"}));
    // The event fires once per skin, not once per changer.
    EXPECT_EQ(recorder.ids, std::vector<int>{8});

    cRecordingSkinChanger::Steps().clear();
    gGUISkinHandler.SetGuiSkin(8);
    gGUISkinHandler.Process(0.02f);
    EXPECT_TRUE(cRecordingSkinChanger::Steps().empty());
    EXPECT_EQ(recorder.ids.size(), 1u);
}

TEST_F(GuiSkinHandlerTest, ARefreshRunsForANewTableAStartableChangeAnotherSkinOrForce)
{
    InitializeFromConfig();
    gGUISkinHandler.RefreshGUISkin(7, false);
    EXPECT_EQ(gGUISkinHandler.GetCurrentSkin(), 7) << "loads at once";

    // The rows build on each other: each starts with the skin the row before left current, here 7,
    // 7, 7, 8 and -1. Reordering them changes what they test.
    struct Case {
        const char* what;
        int skin;
        bool force;
        bool runs;
    } cases[] = {
        {"the same table, unchanged", 7, false, false},
        {"the same table, forced", 7, true, true},
        {"another table", 8, false, true},
        {"-1 while 8 is current", -1, false, true},
        {"-1 while -1 is current", -1, false, false},
    };
    for (const Case& c : cases) {
        cRecordingSkinChanger::Steps().clear();
        gGUISkinHandler.RefreshGUISkin(c.skin, c.force);
        // The refresh has to be the first step, ahead of the loading steps that a change of skin
        // adds after it.
        const bool refreshed = !cRecordingSkinChanger::Steps().empty() &&
                               cRecordingSkinChanger::Steps().front() == "refresh " + std::to_string(c.skin);
        EXPECT_EQ(refreshed, c.runs) << c.what;
        EXPECT_EQ(gGUISkinHandler.GetCurrentSkin(), c.skin) << c.what;
        EXPECT_TRUE(gGUISkinHandler.IsGuiSkinChangePrepared()) << c.what;
    }
    // Refreshing to -1 loads nothing: current and requested are both -1.
    cRecordingSkinChanger::Steps().clear();
    gGUISkinHandler.RefreshGUISkin(8, false);
    gGUISkinHandler.RefreshGUISkin(-1, true);
    ASSERT_FALSE(cRecordingSkinChanger::Steps().empty());
    // The list still holds the steps for table 8, so the last entry is checked. Any start, load or
    // finish for -1 would stand behind the refresh.
    EXPECT_EQ(cRecordingSkinChanger::Steps().back(), "refresh -1");

    // The table's startable state changed since the last refresh.
    gGUISkinHandler.RefreshGUISkin(7, false);
    cRecordingSkinChanger::Steps().clear();
    gGUISkinHandler.RefreshGUISkin(7, false);
    EXPECT_TRUE(cRecordingSkinChanger::Steps().empty());
    // Same skin and no force, so the changed state is the one reason left for a refresh. The call
    // just before shows that without it nothing runs.
    gTableInfoHolder.FindTableInfoPtrByContextID(7)->state = 2;
    gGUISkinHandler.RefreshGUISkin(7, false);
    ASSERT_FALSE(cRecordingSkinChanger::Steps().empty());
    EXPECT_EQ(cRecordingSkinChanger::Steps().front(), "refresh 7");
}

TEST_F(GuiSkinHandlerTest, ALimitedDeviceKeepsTheGuisOwnLook)
{
    InitializeFromConfig();
    // Set after the changers were built, so the empty step list means that the requests were
    // dropped, not that nobody was there to record them.
    gApplet.SetLimitedDevice(true);
    cRecordingSkinChanger::Steps().clear();
    gGUISkinHandler.SetGuiSkin(7);
    gGUISkinHandler.RefreshGUISkin(8, true);
    gGUISkinHandler.Process(0.02f);
    EXPECT_TRUE(cRecordingSkinChanger::Steps().empty());
    EXPECT_EQ(gGUISkinHandler.GetCurrentSkin(), 0);
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), 0);
}

TEST_F(GuiSkinHandlerTest, TexturesOfTheSameFileNameCrossFadeInThirtyFourCalls)
{
    Qv::EffectMaterial* panel = MakeMaterial("panel", "panel.qvt");
    // The control case: it is registered like the first, but the skin has no file of its name, so
    // it must keep its own texture at full weight.
    Qv::EffectMaterial* plain = MakeMaterial("plain", "plain.qvt");
    cGUISkinTextureChanger* changer = UseTextureChanger({panel, plain});
    ASSERT_EQ(changer->m_Nodes.size(), 2u);
    // Registration shows the own texture in all three slots, weights 1, 0, 0.
    EXPECT_EQ(TextureAt(panel, 2), TextureAt(panel, 4));
    EXPECT_EQ(TextureAt(panel, 3), TextureAt(panel, 4));
    EXPECT_EQ(Weight(panel, 0), 1.0f);
    EXPECT_EQ(Weight(panel, 1), 0.0f);

    gGUISkinHandler.SetGuiSkin(7);
    gGUISkinHandler.Process(0.02f); // loads, and the first fade step
    ASSERT_EQ(changer->m_SkinTextures.size(), 2u) << "the two .qvt files, not the text file";
    const std::string skinPanel = m_Packages.file("table7.qvp") + "|meta/skin/panel.qvt";
    EXPECT_EQ(TextureAt(panel, 2), skinPanel);
    EXPECT_EQ(changer->m_Nodes[0]->m_Target, 1);
    EXPECT_EQ(changer->m_Nodes[1]->m_Target, 0) << "no skin texture of that name";

    // Counting starts at 1 because the Process that loaded the skin also made the first fade step.
    // The limit of 100 ends the loop if the fade never does, and the count check then fails.
    int calls = 1;
    while (changer->IsFading() && calls < 100) {
        gGUISkinHandler.Process(0.02f);
        ++calls;
    }
    // With equal steps, 34 calls mean that one call moves a weight by at least 1/34 but less than
    // 1/33, about 0.03. The exact 0 and 1 below show that the last step is cut off at the end
    // value.
    EXPECT_EQ(calls, 34);
    EXPECT_EQ(Weight(panel, 0), 0.0f);
    EXPECT_EQ(Weight(panel, 1), 1.0f);
    EXPECT_EQ(TextureAt(panel, 3), TextureAt(panel, 4)) << "the hidden slot shows the own texture again";
    EXPECT_EQ(Weight(plain, 0), 1.0f);

    // The next skin goes into the free slot and fades over from slot 1.
    gGUISkinHandler.SetGuiSkin(8);
    gGUISkinHandler.Process(0.02f);
    // Slot 1 still shows table 7's texture, so the new one goes to slot 2, which is parameter 3.
    EXPECT_EQ(changer->m_Nodes[0]->m_Target, 2);
    EXPECT_EQ(TextureAt(panel, 3), m_Packages.file("table8.qvp") + "|meta/skin/panel.qvt");
    // More calls than the 34 a fade takes, so the end state is reached whatever the exact count.
    for (int i = 0; i < 40; ++i)
        gGUISkinHandler.Process(0.02f);
    EXPECT_EQ(Weight(panel, 2), 1.0f);
    EXPECT_EQ(Weight(panel, 1), 0.0f);

    // A table without a skin folder fades everything back to its own texture.
    gGUISkinHandler.SetGuiSkin(9);
    for (int i = 0; i < 40; ++i)
        gGUISkinHandler.Process(0.02f);
    EXPECT_TRUE(changer->m_SkinTextures.empty());
    EXPECT_EQ(Weight(panel, 0), 1.0f);
    EXPECT_EQ(Weight(panel, 2), 0.0f);
    EXPECT_EQ(TextureAt(panel, 2), TextureAt(panel, 4));
    EXPECT_EQ(TextureAt(panel, 3), TextureAt(panel, 4));
}

TEST_F(GuiSkinHandlerTest, MaterialsWithoutTheWeightLayoutAreNeverTouched)
{
    // One material has too few parameters, the other has enough but the wrong last name. Both use
    // the file name panel.qvt, which table 7's skin does contain, so the layout is what keeps them
    // out.
    Qv::EffectMaterial* seven = MakeMaterial("seven", "panel.qvt", 7);
    Qv::EffectMaterial* named = MakeMaterial("named", "panel.qvt", 8, "weight");
    cGUISkinTextureChanger* changer = UseTextureChanger({seven, named});
    EXPECT_TRUE(changer->m_Nodes.empty());
    gGUISkinHandler.SetGuiSkin(7);
    for (int i = 0; i < 5; ++i)
        gGUISkinHandler.Process(0.02f);
    for (Qv::EffectMaterial* material : {seven, named}) {
        EXPECT_EQ(TextureAt(material, 2), "(none)");
        EXPECT_FALSE(material->m_parameters[2].isResolved());
        // Registration would have set this weight to 1. Slot 2 cannot be read here, as its
        // parameter 7 does not exist in the shorter material.
        EXPECT_EQ(Weight(material, 0), 0.0f);
    }
}

TEST_F(GuiSkinHandlerTest, ColoursMoveAtMostDtPerCallAndALockKeepsThem)
{
    gGUISkinHandler.Initialize(Qv::PureString("no_such.cfg"));
    auto* colors = new cGUISkinColorChanger;
    gGUISkinHandler.m_Changers.add(Qv::SharedPointer<cGUISkinChangerInterface>(colors));
    // Set before Initialize, since the steps below count on the shown colour starting from this
    // black.
    colors->m_Default1 = Qv::ColorRgb3f(0.0f, 0.0f, 0.0f);
    colors->Initialize();

    auto* material = new Qv::EffectMaterial;
    m_Materials.emplace_back(material);
    material->m_name = Qv::IString(Qv::PureString("tinted"));
    Qv::EffectMaterial::Parameter color;
    color.m_name = Qv::IString(Qv::PureString("skinColor1"));
    color.m_type = Qv::EffectMaterial::ParameterFloat3;
    material->m_parameters.add(color);
    colors->AddMaterial(*material);
    ASSERT_EQ(colors->m_Nodes.size(), 1u);

    // From black to white takes one second of frame time.
    gGUISkinHandler.RefreshGUISkin(7, true);
    // This has to follow the refresh, which sets the target to the table's own colour.
    colors->m_Target1 = Qv::ColorRgb3f(1.0f, 0.5f, 0.0f);
    colors->Process(0.25f);
    EXPECT_FLOAT_EQ(colors->m_Shown1.r, 0.25f);
    // Both channels cover the same share of their way: red goes 0.25 of 1.0 and green 0.25 of 0.5,
    // which is 0.125. The hue thus does not drift as it would if each channel moved by 0.25.
    EXPECT_FLOAT_EQ(colors->m_Shown1.g, 0.125f);
    EXPECT_FLOAT_EQ(material->m_parameters[0].floatAt(0), 0.25f);
    // The step is larger than the 0.75 left, so the colour lands on the target and does not
    // overshoot.
    colors->Process(1.0f);
    EXPECT_EQ(colors->m_Shown1, colors->m_Target1);

    // Locked by the bundle offer, a skin change leaves the colours alone.
    colors->SetSkinColors(0x102030, 0x405060);
    // Another skin makes the refresh run even without force, so it is the lock in the changer that
    // keeps the target.
    gGUISkinHandler.RefreshGUISkin(8, false);
    EXPECT_EQ(colors->m_Target1, cGUISkinColorChanger::FromRGB(0x102030));
    colors->SetLocked(false);
    gGUISkinHandler.RefreshGUISkin(7, true);
    EXPECT_EQ(colors->m_Target1, cGUISkinColorChanger::FromRGB(0x336699));
    gGUISkinHandler.RefreshGUISkin(42, true);
    EXPECT_EQ(colors->m_Target1, colors->m_Default1) << "no such table: the defaults";
}
