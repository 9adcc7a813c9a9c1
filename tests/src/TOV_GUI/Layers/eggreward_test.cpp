// The egg reward on the program's own movie: what a table reward and the
// token reward show, a new reward while shown, which buttons claim, and how
// the layer closes after a claim (at once, or when the token grant has
// finished).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RenderableTextObject.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/Layers/EggRewardLayerHandler.h"
#include "TOV_GUI/Layers/TOVDefaultLayersHolder.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "render/uploadrepository.h"
#include "base/loadrepository.h"
#include "base/ucs2.h"
#include "render/bitmaprepository.h"
#include "string_table.h"
#include "layerstart.h"
#include "support/gui/guishell.h"
#include "table_info_holder.h"
#include "../tovguitext.h"

namespace {

namespace Parameters = PlatformLib::GameServerTelemetryParameters;
using LayerState = cBasicGUILayer::eState;

using tovguitest::text16;

// A grant that works until told it is done.
struct GrantProcess : public PlatformLib::Process {
    GrantProcess() : Process(Qv::PureString("grant"), true) {}
    // The elapsed time is ignored, so no number of frames ends the grant by itself. Setting done
    // takes effect at the next update of the process manager.
    bool OnWork(double) override { return done; }
    bool done = false;
};

// Runs one reward layer outside the GUI root, so the fixture has to drive it frame by frame. The
// catalogue, the telemetry parameters, the string table and the egg progress handler are global,
// and are set before each test and put back after it.
class EggRewardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        StringTable::createInstance();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        // Table 2 is the only one in the catalogue. The tests rely on this when they use 1 and 3
        // as rewards without a name.
        cTableInfoBase* table = gTableInfoHolder.GetCreateTableInfo(2).get();
        table->hasLocalData = true;
        static const Qv::u16 kName[] = {u'K', u'i', u'n', u'g', u'd', u'o', u'm'};
        // The array has no closing null, so the length 7 has to follow any change of the name.
        table->local.name = Qv::Ucs2(Qv::PureUcs2(kName, 7));
        // The product's configuration answers the screens.
        cKOROnlineConfig::Get();
        Parameters::ParameterUseEggProgressUnlock2().SetLocalValue(true);
        Parameters::ParameterEggProgressTokenRewardSize().SetLocalValue(10);
        // Assigning a fresh object clears the claim count, the last claim and the next grant that
        // an earlier test may have left in the shared handler.
        EggUnlockProgressHandler() = cKOREggUnlockProgressHandler();

        m_Layer = Qv::SharedPointer<cBasicGUILayer>(new cBasicGUILayer);
        // The handler class and the movie are set before the layer is started; the assertion below
        // shows that the handler exists by then.
        m_Layer->SetHandlerClass(Qv::String("cKOREggRewardLayerHandler"));
        m_Layer->m_SupportOrientationChange = false;
        m_Layer->SetBackgroundMovie(Qv::String("egg_reward.cfg"));
        layerstart::StartLayer(*m_Layer, m_Repository);
        ASSERT_NE(Handler(), nullptr);
    }
    // The layer is destroyed first, while the string table, the repository and the shell it was
    // started with are still there.
    void TearDown() override
    {
        m_Layer->Destroy();
        m_Layer = Qv::SharedPointer<cBasicGUILayer>();
        Parameters::ParameterUseEggProgressUnlock2().SetLocalValue(false);
        Parameters::ParameterEggProgressTokenRewardSize().SetLocalValue(10);
        EggUnlockProgressHandler() = cKOREggUnlockProgressHandler();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        m_Repository.removeAll();
        StringTable::destroyInstance();
        m_Shell.reset();
    }
    cKOREggRewardLayerHandler* Handler() const
    {
        return dynamic_cast<cKOREggRewardLayerHandler*>(m_Layer->GetHandler());
    }
    // Gives up after 120 frames, which is four seconds at 30 frames a second, so a layer that
    // hangs fails its test and does not block the run.
    bool RunTo(LayerState state)
    {
        for (int i = 0; i < 120 && m_Layer->GetState() != state; ++i)
            Frame();
        return m_Layer->GetState() == state;
    }
    // One frame: the layer, its movie (the GUI root's pre-render step) and
    // the processes.
    void Frame()
    {
        m_Layer->Process(1.0f / 30.0f);
        if (m_Layer->m_BackgroundMovie && m_Layer->m_BackgroundMovie->IsShown())
            m_Layer->m_BackgroundMovie->Process(1.0f / 30.0f);
        // The processes come last, so a grant that ends in this frame is met by the layer's
        // Process in the next one at the earliest.
        PlatformLib::gProcessManager.Update();
    }
    void Open(int reward)
    {
        m_Layer->Activate(reward);
        // The layer passes through its opening first, so a test starts with it fully active. A
        // failed assertion here leaves only this helper, not the calling test.
        ASSERT_TRUE(RunTo(LayerState::StateActive));
    }
    cGUIQVPlaneNode* Icon() const { return Handler()->m_RewardIcon.AsPlane(); }
    // The texture the picture file gives.
    static Qv::PlaneTexture* Picture(const char* name)
    {
        // Loads the picture by name a second time. The tests compare only the pointer: equal
        // pointers mean that the handler's picture and this name lead to the same texture object.
        cGUIQVTexture texture;
        texture.Create(Qv::PureString(name), true);
        return texture.GetTexture();
    }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    Qv::LoadRepository m_Repository;
    Qv::SharedPointer<cBasicGUILayer> m_Layer;
};

TEST_F(EggRewardTest, ATableRewardShowsItsPictureAndName)
{
    Open(2);
    cKOREggRewardLayerHandler* h = Handler();
    EXPECT_EQ(h->GetReward(), 2);
    // Checked by itself because two failed loads would both give null and pass the comparison
    // below.
    ASSERT_NE(h->GetRewardTexture().GetTexture(), nullptr);
    EXPECT_EQ(h->GetRewardTexture().GetTexture(), Picture("table_icon_kor.qvt"));
    ASSERT_NE(Icon(), nullptr);
    // The icon points at the handler's own texture object and not at a copy, so a new reward
    // changes what the icon draws.
    EXPECT_EQ(Icon()->GetCurrentTexture(), &h->GetRewardTexture());
    EXPECT_EQ(text16(h->GetRewardText()), u"Kingdom is unlocked!");
    ASSERT_NE(h->m_RewardText.AsText(), nullptr);
    EXPECT_TRUE(h->m_RewardText.AsText()->HasText());
}

TEST_F(EggRewardTest, TheTokenRewardShowsTheNumberAndTheDefaultIcon)
{
    Open(cKOREggRewardLayerHandler::TokenReward);
    // The 10 is the token reward size set in SetUp.
    EXPECT_EQ(text16(Handler()->GetRewardText()), u"You get 10 buy-in tokens!");
    EXPECT_EQ(Handler()->GetRewardTexture().GetTexture(), nullptr);
    // There is no picture for tokens, so the icon must not be left pointing at the handler's empty
    // texture.
    EXPECT_NE(Icon()->GetCurrentTexture(), &Handler()->GetRewardTexture());
    // Unlocking switched off: no text at all.
    Parameters::ParameterUseEggProgressUnlock2().SetLocalValue(false);
    m_Layer->Activate(cKOREggRewardLayerHandler::TokenReward);
    // The layer is still shown when the switch changes, so the reward is handed over again to have
    // its text made anew.
    Handler()->SetParam(cKOREggRewardLayerHandler::TokenReward);
    EXPECT_TRUE(text16(Handler()->GetRewardText()).empty());
}

TEST_F(EggRewardTest, ANewRewardWhileShownIsDrawnAtOnce)
{
    Open(2);
    // This goes straight to the handler, without a new activation. Rewards 3 and 1 are not in the
    // catalogue and still get their pictures, so the picture depends on the reward number alone.
    Handler()->SetParam(3);
    EXPECT_EQ(Handler()->GetRewardTexture().GetTexture(), Picture("table_icon_hol.qvt"));
    // Table 3 is not in the catalogue: the text stays as it was.
    EXPECT_TRUE(text16(Handler()->GetRewardText()).empty());
    Handler()->SetParam(1);
    EXPECT_EQ(Handler()->GetRewardTexture().GetTexture(), Picture("table_icon_cinders.qvt"));
}

// Only a press of the confirm button or code 2 claims.
TEST_F(EggRewardTest, ButtonsThatClaim)
{
    struct Case {
        Qv::s16 type;
        Qv::u32 code;
        bool claims;
    };
    // Type and code both have to fit: code 2 claims when pressed but not when held, and a press
    // with code 1 or 3 does nothing.
    const Case cases[] = {
        {GUI::sButtonEventData::Pressed, 0, true},  {GUI::sButtonEventData::Pressed, 2, true},
        {GUI::sButtonEventData::Repeat, 0, false},  {GUI::sButtonEventData::Held, 2, false},
        {GUI::sButtonEventData::Pressed, 1, false}, {GUI::sButtonEventData::Pressed, 3, false},
    };
    for (const Case& c : cases) {
        // Without a fresh handler the count would add up over the cases and could not be compared
        // with 1 or 0.
        EggUnlockProgressHandler() = cKOREggUnlockProgressHandler();
        GUI::sButtonEventData event;
        event.m_Type = c.type;
        event.m_Button = c.code;
        // The return value has to agree with the claim: an event that claims nothing is reported
        // as not handled.
        EXPECT_EQ(Handler()->OnButtonEvent(event), c.claims) << c.type << "/" << c.code;
        EXPECT_EQ(EggUnlockProgressHandler().m_ClaimCount, c.claims ? 1 : 0) << c.type << "/" << c.code;
    }
    // A click of the claim button claims too; other events do not.
    EggUnlockProgressHandler() = cKOREggUnlockProgressHandler();
    Handler()->OnComponentEvent(1, 0);
    EXPECT_EQ(EggUnlockProgressHandler().m_ClaimCount, 0);
    Handler()->OnComponentEvent(0, 0);
    EXPECT_EQ(EggUnlockProgressHandler().m_ClaimCount, 1);
}

TEST_F(EggRewardTest, ATableClaimClosesAtOnce)
{
    // The active table (5) and the reward (2) differ, so the checks below would notice if the
    // claim mixed them up. The value is global and set back at the end.
    gActiveTableID = 5;
    Open(2);
    // An event left at its defaults counts as a press of the confirm button, so nothing needs to
    // be filled in.
    GUI::sButtonEventData press;
    EXPECT_TRUE(m_Layer->OnButtonEvent(press));
    EXPECT_EQ(EggUnlockProgressHandler().m_LastClaimTable, 5);
    EXPECT_EQ(EggUnlockProgressHandler().m_LastClaimReward, 2);
    // No frame has run since the press: with no grant to wait for, the layer starts closing within
    // the event itself.
    EXPECT_EQ(m_Layer->GetState(), LayerState::StateDeactivating);
    ASSERT_TRUE(RunTo(LayerState::StateInactive));
    EXPECT_EQ(Handler()->GetRewardTexture().GetTexture(), nullptr) << "the picture is released";
    gActiveTableID = -1;
}

// The token grant: the layer waits for it; a finished grant, failed or
// not, closes the layer once and forgets the table.
TEST_F(EggRewardTest, TheTokenClaimWaitsForTheGrant)
{
    for (bool failed : {false, true}) {
        gActiveTableID = 4;
        // The test holds its own reference, so the grant can still be steered and read whatever
        // the layer does with its one.
        PlatformLib::RCOReference<GrantProcess> grant(new GrantProcess());
        // The next claim answers with this process, which is how the layer comes to have something
        // to wait for.
        EggUnlockProgressHandler().m_NextClaim = grant.Get();
        Open(cKOREggRewardLayerHandler::TokenReward);
        EXPECT_EQ(Handler()->GetTableId(), 4);
        Handler()->OnComponentEvent(0, 0);
        EXPECT_EQ(Handler()->GetClaimProcess(), grant.Get()) << failed;
        // Ten frames with the grant unfinished: the layer has to stay open however often it is
        // processed.
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_EQ(m_Layer->GetState(), LayerState::StateActive) << failed << ": still granting";
        // The error is set before the grant ends, so the process finishes as a failed one; the
        // layer is expected to close in the same way.
        if (failed)
            grant->SetError(-1);
        grant->done = true;
        ASSERT_TRUE(RunTo(LayerState::StateInactive)) << failed;
        EXPECT_EQ(Handler()->GetClaimProcess(), nullptr);
        EXPECT_EQ(Handler()->GetTableId(), -1);
        // The handler is not reset between the rounds, so the count goes to 1 and then 2. Each
        // round adds exactly one, which shows that closing does not claim again.
        EXPECT_EQ(EggUnlockProgressHandler().m_ClaimCount, failed ? 2 : 1);
    }
    gActiveTableID = -1;
}

// A second claim while the grant runs: the answer is null, the layer drops
// its reference (the grant goes on) and closes.
TEST_F(EggRewardTest, ASecondClaimDropsTheGrantAndCloses)
{
    PlatformLib::RCOReference<GrantProcess> grant(new GrantProcess());
    EggUnlockProgressHandler().m_NextClaim = grant.Get();
    Open(cKOREggRewardLayerHandler::TokenReward);
    Handler()->OnComponentEvent(0, 0);
    ASSERT_EQ(Handler()->GetClaimProcess(), grant.Get());
    GUI::sButtonEventData press;
    // The first claim came from the claim button and this one from a button event, so both ways
    // lead to the same running claim.
    EXPECT_TRUE(Handler()->OnButtonEvent(press));
    EXPECT_EQ(Handler()->GetClaimProcess(), nullptr);
    EXPECT_EQ(m_Layer->GetState(), LayerState::StateDeactivating);
    // The grant's done is still false, so dropping the layer's reference must not have ended it.
    EXPECT_NE(grant->GetState(), PlatformLib::eProcessState::Finished) << "the grant goes on";
    ASSERT_TRUE(RunTo(LayerState::StateInactive));
    // The grant is allowed to finish and the manager is updated, so that it does not run on into
    // the next test.
    grant->done = true;
    for (int i = 0; i < 5; ++i)
        PlatformLib::gProcessManager.Update();
}

// The program's layers hold the reward layer with its handler, its movie
// and the claim button; rewards without a picture of their own.
TEST(EggRewardDefault, TheProgramsLayersHoldTheRewardLayer)
{
    EXPECT_STREQ(cKOREggRewardLayerHandler::PictureOf(0), "");
    EXPECT_STREQ(cKOREggRewardLayerHandler::PictureOf(cKOREggRewardLayerHandler::TokenReward), "");
    zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR);
    cTOVDefaultLayersHolder& holder = shell.holder().GetDefaultLayersHolder();
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    // The layer is looked up in the GUI root by name, so the holder's steps have to put it there
    // first.
    layerstart::StartDefaultLayers(holder, load, upload);
    Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("EggRewardLayer"));
    // The two casts check the configuration: the layer must be a cBasicGUILayer, and its handler
    // the egg reward one.
    auto* basic = dynamic_cast<cBasicGUILayer*>(layer.get());
    ASSERT_NE(basic, nullptr);
    auto* handler = dynamic_cast<cKOREggRewardLayerHandler*>(basic->GetHandler());
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(basic->m_BackgroundMovie.get(), nullptr);
    EXPECT_TRUE(basic->m_BackgroundMovie->IsLoaded());
    EXPECT_NE(handler->GetClaimButton(), nullptr);
    EXPECT_TRUE(handler->m_RewardIcon.IsValid());
    // The layers leave the global root while the shell and both repositories still exist.
    holder.destroy();
}

} // namespace
