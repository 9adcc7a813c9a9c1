// The table scene (Table): its model's collision data from model files of our
// writers, the model repository, registration, the frame (sub-steps, nudge,
// floating scores, nodes that follow balls), the stored state and its
// refusal of damaged blocks, and the picture-sequence gadget.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Physics/ball.h"
#include "Physics/Emitters/emitterdriver.h"
#include "Physics/ballspline.h"
#include "Physics/collidable.h"
#include "Physics/rigidbody.h"
#include "TOV_GUI/GUISFX.h"
#include "applet.h"
#include "game_flow.h"
#include "CFrond/WYN/light.h"
#include "base/loadrepository.h"
#include "base/memoryinputstream.h"
#include "bigyo.h"
#include "data_repository.h"
#include "animwriter.h"
#include "modelgen.h"
#include "render/particleemitter.h"
#include "qvpackwriter.h"
#include "scene/renderable.h"
#include "scene/space.h"
#include "support/effects/meshmodels.h"
#include "support/logcapture.h"
#include "support/table/scenetable.h"
#include "support/table/tablehost.h"
#include "support/testsupport.h"
#include "table.h"
#include "table_path.h"
#include "tablehosttest.h"

namespace {

using tablehosttest::view;
using zztest::SceneTable;

// A model file of the table's folder from a modelgen description (effects
// and collision descriptions are found in folder).
void describeInto(SceneTable& t, const std::string& name, const std::string& text,
                  const std::string& folder = std::string())
{
    // The ASSERT below returns from this helper, not from the calling test, which goes on with the
    // failure recorded.
    ModelTool::ModelDescription d;
    std::string problem;
    // An empty folder stands for the table's own. That is why tests copy textured.fx there before
    // describing a model that uses it.
    ASSERT_TRUE(ModelTool::describeModelText(text, folder.empty() ? t.folder.path() : folder, d, problem))
        << problem;
    t.writeModel(name, d);
}

// The two corners span 0.52 by 1.0, the same area as the playfield quad and floor.txt of the frame
// tests.
const char* const kCorners = "node playfieldTopLeft at -0.26 0 -0.5\n"
                             "node playfieldBottomRight at 0.26 0 0.5\n"
                             "camera camera 60 1.6 0.05 10 at 0 1 1\n";

// A table loaded from gfx/table.qvm of the description, with an empty score model.
void loadTable(SceneTable& t, const std::string& text, const std::string& folder = std::string())
{
    // Both files are on disk before the table registers them, because registering already looks at
    // the folder: m_hasTrophy and m_achievementCount are set by then. The models themselves arrive
    // with t.loadFiles(), which the caller runs afterwards. Names passed to the table are relative
    // to "gfx/".
    describeInto(t, "gfx/table.qvm", text, folder);
    describeInto(t, "gfx/score.qvm", "node Text00\n");
    t.table->addToLoadRepository(view("table.qvm"), view("score.qvm"));
}

// Looks a node up in the table's model. The result is a reference, so the name must exist in the
// description the test loaded.
Qv::Fp::Space& node(Table& table, const char* name)
{
    Qv::Fp::Space* space = table.model().findSpaceByName(Qv::PureString(name));
    EXPECT_NE(space, nullptr) << name;
    return *space;
}

// ---------------------------------------------------------------------------
// The model's application blocks

TEST(TableSceneLoad, SpheresRailsAndStaticBodiesFromTheModelFile)
{
    SceneTable t;
    loadTable(t, std::string(kCorners) +
                     "shape-sphere post 0.02 at 0 0 0 physics 3\n"
                     "shape-sphere claimed 0.03 at 0.1 0 0 physics 3\n"
                     "shape-sphere ghost 0.02 at 0.2 0 0 physics 0\n"
                     "shape-sphere bare 0.02 at 0.2 0 0.1\n"
                     "linestrip wire 5 0 0 0 0.1 0 0 0.1 0 0.1 0.2 0 0.1 0.2 0.1 0.1 physics 1\n"
                     "linestrip rail 5 0 0 0 0.1 0 0 0.1 0 0.1 0.2 0 0.1 0.2 0.1 0.1 physics 2\n"
                     "linestrip stutter 3 0 0 0 0 0 0 0.3 0 0.4 physics 4\n"
                     "linestrip single 1 0 0 0 physics 2\n");
    // Capturing starts before loading, since the complaint about the one-point strip comes from
    // there.
    zztest::LogCapture log(log_table);
    t.loadFiles();
    Table& table = *t.table;

    auto* post = dynamic_cast<Physics::Sphere*>(Table::collisionShape(node(table, "post")));
    ASSERT_NE(post, nullptr);
    EXPECT_FLOAT_EQ(post->m_radius, 0.02f);
    EXPECT_EQ(post->m_material, 3);
    // Both reaches are stored squared. 0.0135 is the ball's radius, the height at which a ball
    // comes to rest on the floor in the frame tests, and 0.027 is twice that. For this post they
    // are 0.0335 squared and 0.047 squared.
    EXPECT_FLOAT_EQ(post->m_contactReachSquared, (0.02f + 0.0135f) * (0.02f + 0.0135f));
    EXPECT_FLOAT_EQ(post->m_nearReachSquared, (0.02f + 0.027f) * (0.02f + 0.027f));
    EXPECT_EQ(Table::collisionShape(node(table, "bare")), nullptr);

    // Value 1 makes no rail; 2 with 5 points four segments along the strip;
    // a repeated point no segment of no length; one point no rail.
    ASSERT_EQ(table.m_ballSplines.getCount(), 2);
    const Physics::BallSpline& rail = *table.m_ballSplines[0];
    EXPECT_EQ(tablehosttest::str(rail.m_name), "rail");
    EXPECT_EQ(rail.m_material, 2);
    // Five points give four segments of 0.1 each, so the lengths add up to 0.4.
    ASSERT_EQ(rail.m_segments.getCount(), 4);
    float length = 0.0f;
    for (Qv::s32 i = 0; i < rail.m_segments.getCount(); ++i)
        length += rail.m_segments[i].length;
    EXPECT_NEAR(length, 0.4f, 1e-6f);
    // A strip that became a rail has no collision shape on its node, so it does not also turn into
    // a static body.
    EXPECT_EQ(Table::collisionShape(node(table, "rail")), nullptr);
    const Physics::BallSpline& stutter = *table.m_ballSplines[1];
    // The first two points are equal and their segment is dropped. The one left runs from the
    // origin to (0.3, 0, 0.4), and its length is 0.5.
    ASSERT_EQ(stutter.m_segments.getCount(), 1);
    EXPECT_NEAR(stutter.m_segments[0].length, 0.5f, 1e-6f);
    EXPECT_EQ(log.countContaining("\"single\""), 1);

    // The claimed solid shape becomes the element's body, the unclaimed one a
    // static body; a shape without physics material none.
    Physics::RigidBody element;
    // Adding an element takes the shape off its node. This has to happen before t.start(), which
    // makes static bodies from the shapes still on their nodes.
    EXPECT_TRUE(table.add(view("claimed"), element));
    EXPECT_EQ(Table::collisionShape(node(table, "claimed")), nullptr);
    t.start();
    ASSERT_EQ(table.m_staticBodies.getCount(), 1);
    EXPECT_EQ(table.m_staticBodies[0]->m_collidable, post);
    EXPECT_EQ(table.m_elementBodies.getCount(), 1);
    // The physics scene holds both bodies, the element's and the static one for "post", while the
    // table lists them separately.
    EXPECT_EQ(table.physicsScene().m_staticBodies.getCount(), 2);
}

TEST(TableSceneLoad, MissingNodesAndRailsAreLoggedAndLeftOut)
{
    SceneTable t;
    loadTable(t, kCorners);
    t.loadFiles();
    // The capture begins after loading, so the counts cover the calls below alone.
    zztest::LogCapture log(log_table);
    Physics::RigidBody body;
    EXPECT_FALSE(t.table->add(view("nowhere"), body));
    t.table->setGravity(view("noGravityNode"));
    EXPECT_EQ(t.table->m_gravityNode, nullptr);
    t.table->attachBallToSpline(0, view("noRail"));
    t.table->attachToBall(0, view("noNode"), Table::AttachPosition, 0.0f);
    EXPECT_EQ(t.table->m_ballAttachmentCount, 0);
    EXPECT_EQ(log.countContaining("nowhere"), 1);
    EXPECT_EQ(log.countContaining("noRail"), 1);
    // The failed requests left nothing behind that would keep the table from starting.
    t.start();
}

TEST(TableSceneLoad, AchievementPicturesUpToTheFirstMissing)
{
    SceneTable t;
    loadTable(t, kCorners);
    // Picture 4 is missing, so the count stops at 4 and picture 5 is not taken into account.
    for (int n : {0, 1, 2, 3, 5})
        ASSERT_TRUE(zztest::writeFile(t.file("meta/achievement_0" + std::to_string(n) + ".qvt"),
                                      tablehosttest::twoPixelTga()));
    // loadTable has already registered the models while no picture was there. Registering again
    // looks at the folder anew.
    t.table->addToLoadRepository(view("table.qvm"), view("score.qvm"));
    EXPECT_EQ(t.table->m_achievementCount, 4);
}

// A trophy animation of 15 frames at 30 per second (0.5 s).
std::string trophyAnimation()
{
    AnimTool::AnimationDescription animation;
    animation.length = 15.0f;
    const std::vector<Qv::u8> bytes = AnimTool::writeAnimation(animation);
    // The string is built from the byte range, so zero bytes inside the animation are kept.
    return std::string(bytes.begin(), bytes.end());
}

TEST(TableSceneLoad, TrophyOfTheTableFromApplicationVersion63)
{
    // The application's trophy, in its GUI package.
    zztest::TempDir app;
    ModelTool::ModelDescription gui;
    // The application's trophy has one node and the table's has two, so the node count at the end
    // tells which model was loaded.
    gui.root.add(ModelTool::NodeDescription().named("trophy_01"));
    std::vector<QvpTool::MemberDesc> members(2);
    members[0].name = "achievement/trophy.qvm";
    members[0].data = ModelTool::writeModel(gui);
    members[1].name = "achievement/trophy.qva";
    const std::string animation = trophyAnimation();
    members[1].data.assign(animation.begin(), animation.end());
    std::vector<Qv::u8> package;
    ASSERT_TRUE(QvpTool::buildPackage(members, QvpTool::PackOptions(), package));
    ASSERT_TRUE(QvpTool::writeWholeFile(app.file("gui.qvp"), package));
    // This path is global to the application. It ends with a slash because file names are appended
    // to it directly, and it is cleared at the end so that later tests do not look into the
    // temporary folder.
    gApplet.SetGameDataPath(view(app.path() + "/"));

    // Both trophies exist in both rounds. Version 62 still takes the application's, and 63 takes
    // the table's own.
    for (int version : {62, 63}) {
        SceneTable t(version);
        // The trophy files are written before loadTable, because registration is what looks for
        // them.
        describeInto(t, "gfx/trophy.qvm", "node trophy_01\nnode trophy_02\n");
        ASSERT_TRUE(zztest::writeFile(t.file("gfx/trophy.qva"), trophyAnimation()));
        loadTable(t, kCorners);
        EXPECT_TRUE(t.table->m_hasTrophy);
        const std::string expected = version == 63 ? t.file("gfx/trophy.qvm") : app.file("gui.qvp|achievement/trophy.qvm");
        EXPECT_EQ(tablehosttest::str(t.table->m_trophyModel.getName()), expected) << version;
        t.loadFiles();
        t.start();
        EXPECT_EQ(t.table->m_trophyNodes.getCount(), version == 63 ? 2 : 1);
    }
    gApplet.SetGameDataPath(Qv::PureString());
}

TEST(TableSceneLoad, ATrophyHoldsTheTableUntilItsAnimationEnds)
{
    SceneTable t;
    describeInto(t, "gfx/trophy.qvm", "node trophy_01\nnode trophy_02\n");
    ASSERT_TRUE(zztest::writeFile(t.file("gfx/trophy.qva"), trophyAnimation()));
    loadTable(t, kCorners);
    t.loadFiles();
    t.start();
    Table& table = *t.table;
    table.playAchievementAnimation(1);
    table.playAchievementAnimation(0); // dropped, not queued
    table.playAchievementAnimation(5); // no such trophy
    EXPECT_EQ(table.m_playingTrophy, 1);
    EXPECT_TRUE(table.m_trophyNodes[1]->getVisible());
    EXPECT_FALSE(table.m_trophyNodes[0]->getVisible());
    // Both flags start with the opposite of the expected value, so process has to write them.
    bool ran = true, paused = false;
    table.process(0.3f, false, ran, paused);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(paused);
    EXPECT_EQ(table.m_playingTrophy, 1);
    // The two calls add up to 0.55 s, past the animation's 0.5 s. The trophy ends and its node is
    // hidden within this call; the frame after it runs the table again.
    table.process(0.25f, false, ran, paused);
    EXPECT_EQ(table.m_playingTrophy, -1);
    EXPECT_FALSE(table.m_trophyNodes[1]->getVisible());
    table.process(1.0f / 60.0f, false, ran, paused);
    EXPECT_TRUE(ran);
}

// A sound manager that knows every sound by name and records the plays.
class TrophySfx : public SfxManager {
public:
    // Installing itself here means that sounds requested while this object lives are recorded by
    // it.
    TrophySfx() { SfxManager::setCurrent(this); }
    ~TrophySfx() override
    {
        // gGUISFX holds sound numbers handed out by this manager, so it is reset while the manager
        // is still the current one.
        gGUISFX.Reset();
        SfxManager::setCurrent(nullptr);
    }
    int addWave(const Qv::PureString& name, int, int) override
    {
        // The sound's number is its position in names, which lets play turn the number back into
        // the name.
        names.emplace_back(name.chars(), static_cast<size_t>(name.length()));
        return static_cast<int>(names.size()) - 1;
    }
    SfxInstance play(Sfx wave, float, int, bool) override
    {
        // A number outside the list is recorded as "-", so a play of an unknown sound still shows
        // up.
        plays.push_back(wave >= 0 && wave < int(names.size()) ? names[size_t(wave)] : "-");
        return SfxInstance();
    }
    using SfxManager::play;
    std::vector<std::string> names;
    std::vector<std::string> plays;
};

TEST(TableSceneLoad, ATrophyPlaysTheMenuSoundsTrophy)
{
    SceneTable t;
    describeInto(t, "gfx/trophy.qvm", "node trophy_01\n");
    ASSERT_TRUE(zztest::writeFile(t.file("gfx/trophy.qva"), trophyAnimation()));
    loadTable(t, kCorners);
    t.loadFiles();
    t.start();
    TrophySfx sfx;
    // Initialize comes after the manager is installed, because this is where the menu sounds get
    // their numbers from addWave.
    gGUISFX.Initialize();
    t.table->playAchievementAnimation(0);
    t.table->playAchievementAnimation(0); // already showing: no second sound
    EXPECT_EQ(sfx.plays, std::vector<std::string>{"trophy"});
}

TEST(TableSceneLoad, LampsGetMaterialsOfTheirOwn)
{
    SceneTable t;
    std::filesystem::copy_file(std::string(ZZ_EFFECTS_DIR) + "/textured.fx", t.file("textured.fx"));
    // Lamps drive a material's "alpha".
    loadTable(t, std::string(kCorners) + "material insert textured.fx\nparam alpha float 1\n"
                                         "material lampRed textured.fx\nparam alpha float 1\n"
                                         "material plain textured.fx\n"
                                         "node playfield\n"
                                         "quad insert1 insert 0.02 0.02 parent playfield\n"
                                         "quad insert2 insert 0.02 0.02 parent playfield\n"
                                         "quad bulb lampRed 0.02 0.02\nquad cap plain 0.02 0.02\n");
    t.loadFiles();
    Table& table = *t.table;
    // Returns the material's address as a plain pointer, since the tests ask whether two surfaces
    // use the same object and not whether they look alike.
    auto surfaceMaterial = [&](const char* name) {
        return static_cast<const void*>(node(table, name).getRenderable()->surface(0)->material());
    };
    // Before a lamp is added both inserts use one material object. This is the baseline for the
    // checks below.
    const void* shared = surfaceMaterial("insert1");
    ASSERT_EQ(surfaceMaterial("insert2"), shared);

    Light1 insert, bulb, cap;
    // Adding a lamp gives its surface a material of its own. Otherwise driving "alpha" for insert1
    // would change insert2 as well.
    ASSERT_TRUE(table.add(view("insert1"), insert));
    EXPECT_NE(insert.material, nullptr);
    EXPECT_EQ(insert.secondMaterial, nullptr);
    EXPECT_EQ(surfaceMaterial("insert1"), insert.material);
    EXPECT_NE(surfaceMaterial("insert1"), shared);
    EXPECT_EQ(surfaceMaterial("insert2"), shared);
    EXPECT_EQ(insert.node, &node(table, "insert1"));

    // Outside the playfield only "lamp..." materials light up.
    ASSERT_TRUE(table.add(view("bulb"), bulb));
    EXPECT_EQ(surfaceMaterial("bulb"), bulb.material);
    zztest::LogCapture log(log_table);
    // "cap" lies outside the playfield and its material is called "plain", so it is refused and
    // logged. Only the two accepted lamps are counted below.
    EXPECT_FALSE(table.add(view("cap"), cap));
    EXPECT_EQ(log.countContaining("\"cap\""), 1);
    EXPECT_EQ(table.m_lamps.getCount(), 2);
    t.start();
}

TEST(TableSceneLoad, TheSecondTableOfSplitPlaySharesShapesAndCopiesRails)
{
    SceneTable t(63, -1);
    loadTable(t, std::string(kCorners) + "shape-sphere post 0.02 physics 3\n"
                                         "linestrip rail 3 0 0 0 0.1 0 0 0.1 0 0.1 physics 2\n");
    // The ball model is written before the pool is requested; a pool for a missing file is refused
    // with a null pointer.
    t.writeBallModel();
    ModelRepository* pool = t.table->addModelRepository(view("ball.qvm"));
    t.loadFiles();
    Table& master = *t.table;
    EXPECT_TRUE(master.m_isMultiplayGame);

    Table second(&t.info, -1);
    // The master is set before the second table registers its files, and its models are already
    // loaded by then. The second table is declared after t, so it is destroyed first, while the
    // shapes it shares still exist.
    second.m_masterTable = &master;
    second.addToLoadRepository(view("table.qvm"), view("score.qvm"));
    second.cloneFromMasterTable();
    // Asking the second table for the same model returns the master's pool, so both draw balls
    // from one stock.
    EXPECT_EQ(second.addModelRepository(view("ball.qvm")), pool);
    Qv::Fp::Space* post = second.model().findSpaceByName(Qv::PureString("post"));
    ASSERT_NE(post, nullptr);
    // The second table has nodes of its own, but they point at the master's collision shape. Its
    // own list of collidables stays empty, which leaves the master as owner.
    EXPECT_NE(post, &node(master, "post"));
    EXPECT_EQ(Table::collisionShape(*post), Table::collisionShape(node(master, "post")));
    EXPECT_EQ(second.m_collidables.getCount(), 0);
    ASSERT_EQ(second.m_ballSplines.getCount(), 1);
    // Rails are copied, not shared, because a rail refers to a node, and the copy must refer to
    // the second table's node.
    EXPECT_NE(second.m_ballSplines[0], master.m_ballSplines[0]);
    EXPECT_EQ(second.m_ballSplines[0]->m_node, second.model().findSpaceByName(Qv::PureString("rail")));
    EXPECT_EQ(second.m_ballSplines[0]->m_segments.getCount(), 2);
    second.initialize();
    master.initialize();
    EXPECT_EQ(second.m_staticBodies.getCount(), 1);
    // Each table has its own static body for the post; the shape inside is the same object.
    EXPECT_EQ(second.m_staticBodies[0]->m_collidable, master.m_staticBodies[0]->m_collidable);
}

TEST(TableSceneLoad, LampSurfacesSharingAMaterialShareOneClone)
{
    using meshtest::surface;
    const std::vector<meshtest::Position> quad = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // mesh0: two surfaces of lampA; mesh1: lampA and lampB; mesh2 (an insert
    // below "playfield"): three surfaces.
    // Lamps drive a material's "additiveAmount".
    auto lampMaterial = [](const char* name) {
        ModelTool::EffectMaterialDescription m = meshtest::flatMaterial(name);
        m.parameters.push_back(ModelTool::EffectParameterDescription::float1("additiveAmount", 0));
        return m;
    };
    // The surface numbers index the material list: 0 is lampA and 1 is lampB. This model is built
    // in code and not from text, so the test writes and registers the files itself instead of
    // calling loadTable.
    ModelTool::ModelDescription d = meshtest::flatModel(
        {lampMaterial("lampA"), lampMaterial("lampB")},
        {meshtest::mesh({surface(0, quad), surface(0, quad)}), meshtest::mesh({surface(0, quad), surface(1, quad)}),
         meshtest::mesh({surface(0, quad), surface(0, quad), surface(1, quad)})});
    // Puts mesh2 below a new "playfield" node. The child is added to the new node before its place
    // is overwritten, and the list keeps its length, so the loop can go on.
    for (ModelTool::NodeDescription& child : d.root.children)
        if (child.name == std::string("mesh2")) {
            ModelTool::NodeDescription playfield;
            playfield.named("playfield").add(child);
            child = playfield;
        }
    SceneTable t;
    t.writeModel("gfx/table.qvm", d);
    describeInto(t, "gfx/score.qvm", "node Text00\n");
    t.table->addToLoadRepository(view("table.qvm"), view("score.qvm"));
    t.loadFiles();
    Table& table = *t.table;
    auto material = [&](const char* name, int i) {
        return static_cast<const void*>(node(table, name).getRenderable()->surface(i)->material());
    };
    // Remembers the shared material before a lamp replaces it.
    const void* lampA = material("mesh0", 0);

    Light1 shared, pair, insert;
    // Two surfaces with one material get one clone, so secondMaterial stays null and both surfaces
    // point at the same clone.
    ASSERT_TRUE(table.add(view("mesh0"), shared));
    EXPECT_EQ(shared.secondMaterial, nullptr);
    EXPECT_EQ(material("mesh0", 0), shared.material);
    EXPECT_EQ(material("mesh0", 1), shared.material);
    EXPECT_NE(material("mesh0", 0), lampA);

    // Two different materials need two clones, in the order of the surfaces.
    ASSERT_TRUE(table.add(view("mesh1"), pair));
    EXPECT_EQ(material("mesh1", 0), pair.material);
    EXPECT_EQ(material("mesh1", 1), pair.secondMaterial);
    EXPECT_NE(pair.material, pair.secondMaterial);

    zztest::LogCapture log(log_table);
    // This insert has three surfaces. It is refused with one message, although it uses the same
    // two materials as mesh1.
    EXPECT_FALSE(table.add(view("mesh2"), insert));
    EXPECT_EQ(log.countContaining("\"mesh2\""), 1);
}

// ---------------------------------------------------------------------------
// The model repository

TEST(DataRepositoryTest, PoolsHandOutThePrototypeFirstThenCopies)
{
    SceneTable t;
    t.writeBallModel();
    // A pool is kept by file name: the second request below returns the same one. A name that
    // leaves the folder and a name without a file both give null.
    ModelRepository* pool = t.table->addModelRepository(view("ball.qvm"));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(t.table->addModelRepository(view("ball.qvm")), pool);
    EXPECT_EQ(t.table->addModelRepository(view("../ball.qvm")), nullptr);
    EXPECT_EQ(t.table->addModelRepository(view("missing.qvm")), nullptr);
    t.loadFiles();
    // The first request hands out the prototype itself, so one ball needs no copy. A second one,
    // made while the first is in use, gets a copy with the same nodes.
    RModel& first = pool->getAnUnused();
    EXPECT_EQ(&first, &pool->prototype());
    RModel& second = pool->getAnUnused();
    EXPECT_NE(&second, &first);
    EXPECT_NE(second.findSpaceByName(Qv::PureString("ball")), nullptr);
    // Clearing inUse gives the model back. The next request takes it again and the pool stays at
    // two models.
    first.inUse = 0;
    EXPECT_EQ(&pool->getAnUnused(), &first);
    EXPECT_EQ(pool->models.getCount(), 2);
}

TEST(DataRepositoryTest, AnimationsAreSharedAndPagesNeverMove)
{
    Qv::LoadRepository load;
    DataRepository repository;
    Qv::Fp::Animation& a = repository.addAnimation(load, Qv::PureString("a.qva"));
    EXPECT_EQ(&repository.addAnimation(load, Qv::PureString("a.qva")), &a);
    ModelRepository& first = repository.addModelRepository(load, Qv::PureString("m0.qvm"));
    // The loop grows both lists to 65 entries. References taken at the start must still be valid
    // afterwards, because callers hold on to them while more are added.
    for (int i = 1; i < 65; ++i) {
        const std::string name = "m" + std::to_string(i) + ".qvm";
        repository.addModelRepository(load, view(name));
        repository.addAnimation(load, view("a" + std::to_string(i) + ".qva"));
    }
    EXPECT_EQ(repository.modelRepositories.getCount(), 65);
    EXPECT_EQ(&repository.modelRepositories[0], &first);
    EXPECT_EQ(&repository.animations[0], &a);
    // The last entry is found by name and an unknown name gives null, so the search covers entries
    // added late.
    EXPECT_EQ(repository.findModelRepository(Qv::PureString("m64.qvm")), &repository.modelRepositories[64]);
    EXPECT_EQ(repository.findModelRepository(Qv::PureString("nothing")), nullptr);
    // The repository is declared after load and is destroyed first. Emptying load here keeps it
    // from holding entries whose targets are gone.
    load.removeAll();
}

// ---------------------------------------------------------------------------
// The frame

class TableFrameTest : public ::testing::Test {
protected:
    // Order matters here: files are written, then registered, then loaded, then the table starts.
    // A failed ASSERT in this method keeps the test body from running.
    void SetUp() override
    {
        t.writeBallModel();
        // The floor starts at the top left corner and spans 1.0 along z and 0.52 along x, which
        // matches the visible playfield quad that refers to it.
        ASSERT_TRUE(zztest::writeFile(t.file("floor.txt"), "cell 0.1\nquad -0.26 0 -0.5  0 0 1  0.52 0 0  2\n"));
        std::filesystem::copy_file(std::string(ZZ_EFFECTS_DIR) + "/textured.fx", t.file("textured.fx"));
        loadTable(t, std::string(kCorners) + "node follower at 0 0.2 0\nnode spot at 0.1 0 0\n" +
                         "material mat textured.fx\nquad playfield mat 0.52 1.0 collision floor.txt\n");
        ASSERT_NE(t.table->addModelRepository(view("ball.qvm")), nullptr);
        t.loadFiles();
        t.start();
    }

    SceneTable t;
};

TEST_F(TableFrameTest, AFallingBallAndTheSubStepCount)
{
    Physics::Ball* ball = t.addBall({0.0f, 0.3f, -0.4f});
    ASSERT_NE(ball, nullptr);
    t.step(1);
    // The length shown below to be exactly one sub-step is 0.0012 s. A frame of 1/60 s holds 13.9
    // of them and is cut into 14.
    EXPECT_EQ(t.table->m_lastSubSteps, 14);
    const float y1 = ball->m_position.y;
    EXPECT_LT(y1, 0.3f);
    // With the first step this makes 60 frames, enough for the ball to fall from 0.3 and settle.
    // Its centre then rests one radius, 0.0135, above the floor.
    t.step(59);
    EXPECT_LT(ball->m_position.y, y1);
    // The floor holds it.
    EXPECT_NEAR(ball->m_position.y, 0.0135f, 0.002f);

    // dt 0 steps nothing and is not a pause; 0.0012 s exactly one sub-step.
    const Qv::Point3_float before = ball->m_position;
    // Both flags start true, so a call that leaves them alone would fail. An empty step reports
    // neither a run nor a pause.
    bool ran = true, paused = true;
    t.table->process(0.0f, false, ran, paused);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(paused);
    EXPECT_EQ(ball->m_position, before);
    t.step(1, 0.0012f);
    EXPECT_EQ(t.table->m_lastSubSteps, 1);
    // A held table differs from an empty step: it does not run either, but it reports a pause.
    t.table->m_hold = true;
    t.table->process(1.0f / 60.0f, false, ran, paused);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(paused);
}

TEST(TableScenePlayers, EachTableStampsItsOwnPlayers)
{
    // The two tables of split play: each counts its players' changes, and
    // one table's reset leaves the other's count alone.
    SceneTable left;
    // Each SceneTable brings its own table, so the two counters below have nothing in common.
    SceneTable right;
    AnimationPlayer* a = left.table->addAnimationPlayer(view("none"));
    AnimationPlayer* b = right.table->addAnimationPlayer(view("none"));
    ASSERT_TRUE(a && b);
    a->takeTimeStamp();
    a->takeTimeStamp();
    b->takeTimeStamp();
    // Two stamps give 1 and one stamp gives 0: a player starts at -1 and the table's count starts
    // at 0.
    EXPECT_EQ(a->timeStamp, 1);
    EXPECT_EQ(b->timeStamp, 0);
    // The reset sets the players of the right table back to -1. The left one goes on counting at 2
    // until its own reset, after which its next stamp is 0 again.
    right.table->preReset(true);
    EXPECT_EQ(b->timeStamp, -1);
    a->takeTimeStamp();
    EXPECT_EQ(a->timeStamp, 2);
    left.table->preReset(true);
    a->takeTimeStamp();
    EXPECT_EQ(a->timeStamp, 0);
}

TEST(TableSceneBalls, TheBallModelsEmittersAreHeldForThePhysics)
{
    SceneTable t;
    std::filesystem::copy_file(std::string(ZZ_EFFECTS_DIR) + "/textured.fx", t.file("textured.fx"));
    // The emitter hangs below "ball" in the model, where the physics ball finds it and keeps its
    // node.
    describeInto(t, "gfx/ball.qvm", "material m textured.fx\nnode ball\nnode shadow\n"
                                    "emitter trail m 16 1 parent ball\ncurve rate const 50\n");
    loadTable(t, kCorners);
    ASSERT_NE(t.table->addModelRepository(view("ball.qvm")), nullptr);
    t.loadFiles();
    t.start();
    Physics::Ball* ball = t.addBall({0.0f, 0.1f, 0.0f});
    ASSERT_NE(ball, nullptr);
    // Slot 0 of the speed emitters holds the node called "trail". The emitter itself is reached
    // through EmitterNodeDriver.
    Qv::Fp::Transformable* trail = ball->m_speedEmitters[0].node;
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(tablehosttest::str(trail->getName()), "trail");
    Qv::Fp::ParticleEmitter* emitter = Physics::EmitterNodeDriver::emitterOf(*trail);
    ASSERT_NE(emitter, nullptr);
    // Emission is stopped from the beginning, and ten frames of a falling ball do not start it.
    EXPECT_TRUE(emitter->isEmissionStopped());
    t.step(10);
    EXPECT_TRUE(emitter->isEmissionStopped());
}

TEST_F(TableFrameTest, NudgeMovesTheTableOutAndBack)
{
    // The checked points fit half a sine wave at 25 radians per second: after pi/50 s the angle is
    // pi/2 and the offset is full, and after twice that time it is back to zero.
    const float quarter = 3.14159265f / 50.0f;
    t.table->nudge(0.02f, 0.01f);
    t.table->nudge(0.5f, 0.5f); // ignored while the first runs
    t.step(1, quarter);
    // The reference shows the root's current matrix after each step. Elements 12 and 14 are its
    // shift along x and z.
    const Qv::Matrix_float& root = t.table->model().getRoot()->getLocalMatrix();
    EXPECT_NEAR(root.m[12], 0.02f, 1e-5f);
    EXPECT_NEAR(root.m[14], 0.01f, 1e-5f);
    // The small factor carries the time just past the end, so rounding cannot leave the nudge
    // running. A phase of -1 means that no nudge runs and a new one can start.
    t.step(1, quarter * 1.0001f);
    EXPECT_EQ(t.table->m_nudgePhase, -1.0f);
    EXPECT_EQ(t.table->model().getRoot()->getLocalMatrix().m[12], 0.0f);
}

TEST_F(TableFrameTest, ScoreNodesAgeAndTextsAreCut)
{
    // The flag gives the text a longer life. After 1.3 s the two texts without it are gone and
    // "1,000" is left; after 2.1 s that one is gone too.
    t.table->addScore3d(view("1,000"), true, Qv::Matrix_float::identity);
    t.table->addScore3d(view("500"), false, Qv::Matrix_float::identity);
    // 23 ASCII bytes and a two-byte character: cut before it.
    t.table->addScore3d(view("12345678901234567890123\xc3\xa9"), false, Qv::Matrix_float::identity);
    // The text has 25 bytes. A cut at 24 would keep half of the last character, so 23 are kept.
    EXPECT_EQ(t.table->m_score3d[2].length, 23);
    t.step(13, 0.1f);
    // The check is an ASSERT because the next line reads entry 0.
    ASSERT_EQ(t.table->m_score3d.getCount(), 1);
    EXPECT_EQ(std::string(t.table->m_score3d[0].text, 5), "1,000");
    t.step(8, 0.1f);
    EXPECT_EQ(t.table->m_score3d.getCount(), 0);
}

TEST_F(TableFrameTest, AttachedNodesFollowTheirBall)
{
    Physics::Ball* ball = t.addBall({0.05f, 0.0135f, 0.2f});
    ASSERT_NE(ball, nullptr);
    // Attaching moves the node to the ball at once; the checks below run without a frame in
    // between.
    t.table->attachToBall(0, view("follower"), Table::AttachPosition, 0.0f);
    Qv::Fp::Space& follower = node(*t.table, "follower");
    EXPECT_NEAR(follower.getWorldMatrix().m[12], 0.05f, 1e-5f);
    EXPECT_NEAR(follower.getWorldMatrix().m[14], 0.2f, 1e-5f);
    // Nineteen more requests make twenty in all, but the count stops at 16. One of these belongs
    // to "follower" and fifteen to "spot", so detaching "spot" leaves one.
    for (int i = 1; i < 20; ++i)
        t.table->attachToBall(0, view("spot"), Table::AttachTowardsBall, 0.5f);
    EXPECT_EQ(t.table->m_ballAttachmentCount, 16);
    t.table->detachFromAllBall(view("spot"));
    EXPECT_EQ(t.table->m_ballAttachmentCount, 1);
    t.table->detachFromBall(0, view("follower"));
    EXPECT_EQ(t.table->m_ballAttachmentCount, 0);
}

// ---------------------------------------------------------------------------
// The stored state

TEST_F(TableFrameTest, NodeRecordsOfIdentityNodes)
{
    Qv::Fp::Space& spot = node(*t.table, "spot");
    static_cast<Qv::Fp::Transformable&>(spot).m_matrix = Qv::Matrix_float::identity;
    // The matrix was written directly, so the node has to be told that its transform changed.
    static_cast<Qv::Fp::Transformable&>(spot).transformChanged();
    // The root is the model's first node, at identity after the reset.
    std::vector<Qv::u8> bytes = zztest::tableState(*t.table);
    ASSERT_GE(bytes.size(), 14u);
    // The record starts with a two-byte mask, and then follow just the floats it announces. For an
    // identity matrix those are the three ones of the diagonal, each stored as 00 00 80 3f, which
    // makes 2 + 3 * 4 = 14 bytes.
    const std::vector<Qv::u8> identity = {0x11, 0x11, 0, 0, 0x80, 0x3f, 0, 0, 0x80, 0x3f, 0, 0, 0x80, 0x3f};
    EXPECT_EQ(std::vector<Qv::u8>(bytes.begin(), bytes.begin() + 14), identity);
    // Hiding the root turns the second mask byte from 0x11 into 0x01. Visibility is therefore a
    // bit of the mask and takes no float of its own.
    t.table->model().getRoot()->setVisible(false);
    bytes = zztest::tableState(*t.table);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x01);
}

TEST_F(TableFrameTest, SaveAndLoadRepeatTheRunBitForBit)
{
    ASSERT_NE(t.addBall({0.0f, 0.1f, -0.2f}, {0.3f, 0.0f, 0.5f}), nullptr);
    t.step(10);
    // The run is stored after frame 10 and again after frame 40. Loading the first block and
    // repeating the 30 frames must give the second one byte for byte; a value that steers the run
    // but is absent from the block would make the two differ.
    const std::vector<Qv::u8> saved = zztest::tableState(*t.table);
    t.step(30);
    const std::vector<Qv::u8> straight = zztest::tableState(*t.table);

    Qv::MemoryInputStream in(saved.data(), Qv::s32(saved.size()));
    ASSERT_TRUE(t.table->loadState(in, 5));
    // Saving right after loading gives the same bytes, so nothing was lost or changed on the way.
    EXPECT_EQ(zztest::tableState(*t.table), saved);
    t.step(30);
    EXPECT_EQ(zztest::tableState(*t.table), straight);
}

TEST_F(TableFrameTest, DamagedStatesAreRefusedWithTheTableUnchanged)
{
    ASSERT_NE(t.addBall({0.0f, 0.1f, -0.2f}, {0.3f, 0.0f, 0.5f}), nullptr);
    t.step(10);
    const std::vector<Qv::u8> good = zztest::tableState(*t.table);
    // Five more frames make the current state differ from the block. A load that wrote part of it
    // before refusing would then show in the comparison.
    t.step(5);
    const std::vector<Qv::u8> now = zztest::tableState(*t.table);

    std::vector<std::vector<Qv::u8>> damaged;
    // The cuts are an empty block, one byte, half a block and a block short of its last byte, so
    // both early and late ends are met.
    for (size_t cut : {size_t(0), size_t(1), good.size() / 2, good.size() - 1})
        damaged.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(cut));
    // A node mask that claims more floats than the block holds.
    std::vector<Qv::u8> mask = good;
    mask[0] = 0xff;
    mask[1] = 0xff;
    damaged.push_back(mask);
    for (const std::vector<Qv::u8>& bytes : damaged) {
        Qv::MemoryInputStream in(bytes.data(), Qv::s32(bytes.size()));
        EXPECT_FALSE(t.table->loadState(in, 5)) << bytes.size();
        // The state is compared after each refusal, so a change is pinned to the block that caused
        // it.
        EXPECT_EQ(zztest::tableState(*t.table), now);
    }
    // The next frame runs as it would have without the refused loads.
    t.step(1);
    // Keeps the result of a frame run after the refusals. The same frame is then run from a proper
    // load of the earlier state, and both must agree; this also catches leftovers that the stored
    // block itself would not show.
    const std::vector<Qv::u8> after = zztest::tableState(*t.table);
    Qv::MemoryInputStream back(now.data(), Qv::s32(now.size()));
    ASSERT_TRUE(t.table->loadState(back, 5));
    t.step(1);
    EXPECT_EQ(zztest::tableState(*t.table), after);
    // Version 4 reads no competitions' record (the stream keeps it).
    Qv::MemoryInputStream in(good.data(), Qv::s32(good.size()));
    EXPECT_TRUE(t.table->loadState(in, 4));
}

TEST_F(TableFrameTest, LampControllerRecordsAreCheckedByTheirOwnSize)
{
    // A controller of two lamps stored with the table: one byte when off, 47
    // when on.
    Light1 a, b;
    // The lamps are added before initialize, and AddProcessable makes the controller a part of the
    // table's stored state.
    SimpleLightController controller;
    controller.addLight(a);
    controller.addLight(b);
    controller.initialize();
    t.table->AddProcessable(controller);
    controller.setRunningLight_idx(0.1f, 0.1f, -1, true, 0.05f, true);
    controller.setOn(false);
    const std::vector<Qv::u8> off = zztest::tableState(*t.table);
    controller.setOn(true);
    t.step(3);
    const std::vector<Qv::u8> on = zztest::tableState(*t.table);
    // Off takes one byte and on takes 47, so the two lamps account for 46, which is 23 bytes each.
    EXPECT_EQ(on.size(), off.size() + 2 * SimpleLightController::kRecordSize);

    // The controller is on while the short "off" record is read. The size must come from the
    // record and not from the controller's present state, or the reading would run on into the
    // data behind it.
    Qv::MemoryInputStream in(off.data(), Qv::s32(off.size()));
    ASSERT_TRUE(t.table->loadState(in, 5));
    EXPECT_FALSE(controller.on);
    Qv::MemoryInputStream back(on.data(), Qv::s32(on.size()));
    ASSERT_TRUE(t.table->loadState(back, 5));
    EXPECT_TRUE(controller.on);
    EXPECT_EQ(zztest::tableState(*t.table), on);
    // With the controller off the stored "on" record is longer than it: the
    // table still reads it whole.
    controller.setOn(false);
    Qv::MemoryInputStream again(on.data(), Qv::s32(on.size()));
    ASSERT_TRUE(t.table->loadState(again, 5));
    EXPECT_TRUE(controller.on);
}

// ---------------------------------------------------------------------------
// The picture-sequence gadget

class GadgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(std::string(ZZ_EFFECTS_DIR) + "/textured.fx", t.file("textured.fx"));
        // A geometry's parts are nodes with a two-digit ending: "sign" has the parts 00 and 01,
        // "logo" has one.
        loadTable(t, std::string(kCorners) + "material mat textured.fx\n"
                                             "quad sign_00 mat 0.1 0.1\nquad sign_01 mat 0.1 0.1\n"
                                             "quad logo_00 mat 0.1 0.1\n");
        t.loadFiles();
    }

    void build(float foregroundRate, bool loop, int foregrounds)
    {
        // The gadget joins the table first and the table starts last, when the pictures are known.
        // Pictures go to the geometry added most recently, so the final foreground belongs to
        // "logo". The 2.0 is the background rate of "sign".
        t.table->add(gadget);
        gadget.addGeometry(view("sign"), 2, 2.0f, foregroundRate, loop);
        gadget.addBackground(view("bg0000.qvt"));
        gadget.addBackground(view("bg0001.qvt"));
        for (int i = 0; i < foregrounds; ++i)
            gadget.addForeground(view("fg000" + std::to_string(i) + ".qvt"));
        gadget.addGeometry(view("logo"), 1, 0.0f, 1.0f, false);
        gadget.addForeground(view("fg0000.qvt"));
        t.start();
    }

    std::vector<int> frames(int steps)
    {
        std::vector<int> out;
        for (int i = 0; i < steps; ++i) {
            // The picture is noted before time moves on, so the first entry is the state right
            // after play. At a rate of 10 one step of 0.1 s is one picture.
            out.push_back(gadget.geometries[0].parts[0].frame);
            gadget.process(0.1f);
        }
        return out;
    }

    SceneTable t;
    Bigyo gadget;
};

TEST_F(GadgetTest, LoopingAndStoppingSequences)
{
    build(10.0f, true, 4);
    gadget.setVisibleGeometry(0);
    EXPECT_TRUE(gadget.geometries[0].parts[0].space->getVisible());
    EXPECT_FALSE(gadget.geometries[1].parts[0].space->getVisible());
    gadget.play(0);
    // The loop goes back to picture 1, not to 0: picture 0 is shown once at the start, and then 1,
    // 2, 3 repeat.
    EXPECT_EQ(frames(8), (std::vector<int>{0, 1, 2, 3, 1, 2, 3, 1}));
    gadget.play(7); // a part the geometry lacks
    // Switching the geometry hides the parts of the one shown before.
    gadget.setVisibleGeometry(1);
    EXPECT_FALSE(gadget.geometries[0].parts[0].space->getVisible());
}

TEST_F(GadgetTest, OnceOnePictureRateZeroAndLongSteps)
{
    build(10.0f, false, 4);
    gadget.setVisibleGeometry(0);
    gadget.play(0);
    // Without looping the sequence stays on its last picture and stops playing, so further steps
    // change nothing.
    EXPECT_EQ(frames(6), (std::vector<int>{0, 1, 2, 3, 3, 3}));
    EXPECT_FALSE(gadget.geometries[0].parts[0].playing);
    // A long step advances several pictures (background rate 2: 0.5 s each)
    // and keeps the remainder.
    gadget.reset(0);
    gadget.play(0);
    gadget.process(0.25f);
    // At a rate of 10 a picture lasts 0.1 s. A step of 0.25 s advances two pictures and leaves
    // 0.05 s for the next step.
    EXPECT_EQ(gadget.geometries[0].parts[0].frame, 2);
    EXPECT_NEAR(gadget.geometries[0].parts[0].time, 0.05f, 1e-5f);
    // One picture stays on picture 0; a background rate of 0 never moves.
    gadget.setVisibleGeometry(1);
    gadget.play(0);
    gadget.process(5.0f);
    EXPECT_EQ(gadget.geometries[1].parts[0].frame, 0);
    EXPECT_EQ(gadget.geometries[1].backgroundFrame, 0);
}

TEST_F(GadgetTest, RateZeroNeverAdvances)
{
    build(0.0f, true, 4);
    gadget.setVisibleGeometry(0);
    gadget.play(0);
    // With a rate of 0 a picture has no finite duration, so even a million seconds must leave
    // picture 0 in place.
    gadget.process(1e6f);
    EXPECT_EQ(gadget.geometries[0].parts[0].frame, 0);
}

TEST_F(GadgetTest, SaveAndLoadThroughTheTableState)
{
    build(10.0f, true, 4);
    gadget.setVisibleGeometry(0);
    gadget.play(1);
    // Part 1 plays for 0.25 s at a rate of 10 and reaches picture 2, the value expected after
    // loading.
    gadget.process(0.25f);
    const std::vector<Qv::u8> saved = zztest::tableState(*t.table);
    // Resetting and showing the other geometry changes what the load has to bring back: the
    // picture, the playing flag and the visible geometry.
    gadget.reset();
    gadget.setVisibleGeometry(1);
    Qv::MemoryInputStream in(saved.data(), Qv::s32(saved.size()));
    ASSERT_TRUE(t.table->loadState(in, 5));
    EXPECT_EQ(gadget.visibleGeometry, 0);
    EXPECT_EQ(gadget.geometries[0].parts[1].frame, 2);
    EXPECT_TRUE(gadget.geometries[0].parts[1].playing);
    // Node visibility is set again from the loaded geometry, so "sign" shows and "logo" is hidden.
    EXPECT_TRUE(gadget.geometries[0].parts[1].space->getVisible());
    EXPECT_FALSE(gadget.geometries[1].parts[0].space->getVisible());
    EXPECT_EQ(zztest::tableState(*t.table), saved);
}

TEST_F(GadgetTest, RecordsNamingNoGeometryOrPictureAreRefused)
{
    build(10.0f, true, 4);
    std::vector<Qv::u8> record;
    zztest::ByteVectorOutputStream out(record);
    gadget.saveState(out);
    // The written record must be as long as stateSize says, since the offsets and the shortened
    // copy below rely on a whole record.
    ASSERT_EQ(Qv::s32(record.size()), gadget.stateSize());
    auto check = [&](const std::vector<Qv::u8>& bytes) {
        Qv::MemoryInputStream in(bytes.data(), Qv::s32(bytes.size()));
        return gadget.checkState(in);
    };
    // The untouched record must pass first; otherwise the refusals below would prove nothing.
    EXPECT_TRUE(check(record));
    std::vector<Qv::u8> bad = record;
    bad[3] = 2; // geometry 2 of two
    EXPECT_FALSE(check(bad));
    bad = record;
    bad[0] = bad[1] = bad[2] = bad[3] = 0xfe; // -2
    EXPECT_FALSE(check(bad));
    bad = record;
    // The offset is 34: four bytes for the visible geometry, nine for each of the two parts of
    // "sign", and twelve more up to the changed byte. The geometry has backgrounds 0 and 1, so 2
    // is out of range.
    bad[4 + 2 * 9 + 12] = 2; // background picture 2 of two
    EXPECT_FALSE(check(bad));
    EXPECT_FALSE(check(std::vector<Qv::u8>(record.begin(), record.end() - 1)));
}

} // namespace

// ---------------------------------------------------------------------------
// The sample table's models

TEST(SampleTableScene, ThePackagedModelsLoadAndABallFalls)
{
    // Here the table comes from the built sample package and not from files written by the test,
    // so names are resolved inside the package.
    SceneTable t(ZZ_SAMPLE_TABLE_PACKAGE);
    Table& table = *t.table;
    table.addToLoadRepository(view("table.qvm"), view("score.qvm"));
    ASSERT_NE(table.addModelRepository(view("ball.qvm")), nullptr);
    t.loadFiles();
    t.start();

    // The playfield, flippers, lane, bumpers, the button's target, the
    // kicker, the sling shots' four faces, the three targets, the two
    // spinners, the centre post and the lane gate stand; the drain senses;
    // the ramp's wire is a rail.
    EXPECT_EQ(table.m_staticBodies.getCount(), 20);
    ASSERT_EQ(table.m_ballSplines.getCount(), 1);
    EXPECT_EQ(table.m_ballSplines[0]->m_segments.getCount(), 3);
    EXPECT_NE(Table::collisionShape(node(table, "drain")), nullptr);
    EXPECT_NEAR(table.m_digitWidths[0], 0.012f, 1e-6f);
    EXPECT_EQ(table.m_digitWidths[11], 0.0f);

    Physics::Ball* ball = t.addBall({0.0f, 0.1f, -0.3f});
    ASSERT_NE(ball, nullptr);
    EXPECT_NE(ball->m_modelNode, nullptr);
    // After 60 frames the ball lies on the playfield, one radius above it, and has rolled towards
    // larger z, which shows that the loaded collision data carries it.
    t.step(60);
    EXPECT_EQ(table.m_lastSubSteps, 14);
    EXPECT_NEAR(ball->m_position.y, 0.0135f, 0.002f);
    EXPECT_GT(ball->m_position.z, -0.3f);

    table.attachToBall(0, view("bumperRing1"), Table::AttachPosition, 0.0f);
    EXPECT_NEAR(node(table, "bumperRing1").getWorldMatrix().m[14], ball->m_position.z, 1e-5f);
    // This form takes the ball instead of a matrix and places the text at the ball's position.
    table.addScore3d(view("100"), false, *ball);
    EXPECT_NEAR(table.m_score3d[0].z, ball->m_position.z, 1e-4f);
    table.nudge(0.02f, 0.0f);
    // pi/50 s is the moment of the full offset, as in the nudge test above.
    t.step(1, 3.14159265f / 50.0f);
    EXPECT_NEAR(table.model().getRoot()->getLocalMatrix().m[12], 0.02f, 1e-5f);
}

TEST_F(TableFrameTest, CompetitionsRecordOfEitherFormResumes)
{
    // The record is the state's last 8 bytes: the last passed goal,
    // big-endian.
    t.table->m_competitionHandler->m_LastPassedTarget = 0x0102030405060708LL;
    // Eight different bytes were put into the value, so the comparison below shows both the width
    // and the order.
    const std::vector<Qv::u8> saved = zztest::tableState(*t.table);
    ASSERT_GE(saved.size(), 8u);
    EXPECT_EQ(std::vector<Qv::u8>(saved.end() - 8, saved.end()),
              (std::vector<Qv::u8>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The value is cleared so that the load has to restore it.
    t.table->m_competitionHandler->m_LastPassedTarget = 0;
    Qv::MemoryInputStream in(saved.data(), Qv::s32(saved.size()));
    ASSERT_TRUE(t.table->loadState(in, 5));
    EXPECT_EQ(t.table->m_competitionHandler->m_LastPassedTarget, 0x0102030405060708LL);

    // Earlier builds stored a 4-byte word there: it resumes with no goal
    // passed. A record between the two sizes is cut.
    std::vector<Qv::u8> old(saved.begin(), saved.end() - 8);
    // The shorter word is filled with 0xff, yet the result must be 0. Its content is not taken
    // over as a goal.
    old.insert(old.end(), {0xff, 0xff, 0xff, 0xff});
    Qv::MemoryInputStream oldIn(old.data(), Qv::s32(old.size()));
    ASSERT_TRUE(t.table->loadState(oldIn, 5));
    EXPECT_EQ(t.table->m_competitionHandler->m_LastPassedTarget, 0);
    // Two bytes less leave six for the record, which is neither the four-byte nor the eight-byte
    // form, so the load is refused.
    std::vector<Qv::u8> between(saved.begin(), saved.end() - 2);
    Qv::MemoryInputStream betweenIn(between.data(), Qv::s32(between.size()));
    EXPECT_FALSE(t.table->loadState(betweenIn, 5));
}
