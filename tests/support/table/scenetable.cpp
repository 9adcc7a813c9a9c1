/*
 * Builds a real Table over a folder or a package and drives it frame by frame without a window.
 * Both constructors end in make, which fills the paths and creates the table; nodes, shapes and
 * balls are then added to it, start readies it, and step runs its frames. The code model is made
 * on demand over the table's own model, so it must never outlive the table. Balls stay owned here
 * while the table works on them.
 */
#include "support/table/scenetable.h"

#include <filesystem>

#include "Physics/ball.h"
#include "Physics/collidable.h"
#include "Physics/mesh.h"
#include "game_flow.h"
#include "base/memoryinputstream.h"
#include "modelwriter.h"
#include "render/uploadrepository.h"
#include "scene/camera.h"
#include "scene/space.h"
#include "support/table/tablehost.h"

namespace zztest {

SceneTable::SceneTable(int appVersion, int gameType)
{
    std::filesystem::create_directories(folder.file("gfx"));
    std::filesystem::create_directories(folder.file("meta"));
    make(folder.path() + "/", appVersion, gameType);
}

SceneTable::SceneTable(const std::string& package, int appVersion, int gameType)
{
    make(package + "|", appVersion, gameType);
}

void SceneTable::make(const std::string& root, int appVersion, int gameType)
{
    // The root already ends in its separator, so "gfx/" is simply appended: "pkg|" gives
    // "pkg|gfx/". The table gets a pointer to info, which is declared before it and so outlives
    // it.
    info.rootPath = Qv::PureString(root.c_str());
    info.gfxPath = Qv::PureString((root + "gfx/").c_str());
    info.metaPath = Qv::PureString((root + "meta/").c_str());
    info.sfxPath = Qv::PureString((root + "sfx/").c_str());
    info.appVersion = appVersion;
    table = std::make_unique<Table>(&info, gameType);
}

SceneTable::~SceneTable()
{
    // The code model refers to the table's model and goes first. Resetting the table by hand also
    // makes it go while the balls still exist: they are declared after it, and member destruction
    // alone would take them first. The shared repositories are emptied once the table is gone.
    m_model.reset();
    table.reset();
    gameFlow.getLoadRepository().removeAll();
    gameFlow.getUploadRepository().removeAllResources();
}

std::string SceneTable::file(const std::string& name) const
{
    return folder.file(name);
}

void SceneTable::writeModel(const std::string& name, const ModelTool::ModelDescription& model) const
{
    ModelTool::saveModel(model, file(name));
}

void SceneTable::writeBallModel(const std::string& name) const
{
    ModelTool::ModelDescription ball;
    ball.root.add(ModelTool::NodeDescription().named("ball"));
    ball.root.add(ModelTool::NodeDescription().named("shadow"));
    writeModel("gfx/" + name, ball);
}

CodeModel& SceneTable::model()
{
    // Made on first use, so a table whose model comes from a file never gets one.
    if (!m_model)
        m_model = std::make_unique<CodeModel>(table->model());
    return *m_model;
}

Qv::Fp::Transformable& SceneTable::addNode(const std::string& name, Qv::Point3_float position, Qv::Fp::Space* parent)
{
    return model().add(name, position, parent);
}

Qv::Fp::Transformable& SceneTable::addMeshNode(const std::string& name,
                                               const std::vector<MeshTool::Triangle>& triangles,
                                               const Qv::Matrix_float& local, float cellSize)
{
    Qv::Fp::Transformable& node = model().add(name, local);
    // When the triangles give no loadable mesh the node is still returned, just without a shape.
    // Otherwise release hands the mesh over to the table.
    if (std::unique_ptr<Physics::Mesh> mesh = meshOf(triangles, cellSize))
        table->giveCollisionShape(node, mesh.release());
    return node;
}

Qv::Fp::Transformable& SceneTable::addSphereNode(const std::string& name, Qv::Point3_float position, float radius,
                                                 int material)
{
    Qv::Fp::Transformable& node = addNode(name, position);
    table->giveCollisionShape(node, new Physics::Sphere(radius, material));
    return node;
}

void SceneTable::addPlayfield(float width, float length)
{
    // The table is centred on the origin: with the default 0.52 by 1.0 the floor runs from -0.26
    // to 0.26 in x and from -0.5 to 0.5 in z. The walls stand outside it, 0.02 thick and 0.05
    // high, and the side walls run 0.02 past both ends to close the corners. Everything is merged
    // into one mesh on one node.
    const float x = width / 2.0f, z = length / 2.0f;
    std::vector<MeshTool::Triangle> triangles = MeshTool::makeFloor(-x, x, -z, z, 0.0f, 4, 8, 2);
    const auto walls = MeshTool::makeBox({-x - 0.02f, 0.0f, -z - 0.02f}, {-x, 0.05f, z + 0.02f}, 2);
    triangles.insert(triangles.end(), walls.begin(), walls.end());
    const auto right = MeshTool::makeBox({x, 0.0f, -z - 0.02f}, {x + 0.02f, 0.05f, z + 0.02f}, 2);
    triangles.insert(triangles.end(), right.begin(), right.end());
    const auto far = MeshTool::makeBox({-x, 0.0f, -z - 0.02f}, {x, 0.05f, -z}, 2);
    triangles.insert(triangles.end(), far.begin(), far.end());
    const auto apron = MeshTool::makeBox({-x, 0.0f, z}, {x, 0.05f, z + 0.02f}, 2);
    triangles.insert(triangles.end(), apron.begin(), apron.end());
    addMeshNode("playfield", triangles, Qv::Matrix_float::identity, 0.1f);
    addNode("playfieldTopLeft", {-x, 0.0f, -z});
    addNode("playfieldBottomRight", {x, 0.0f, z});
    auto camera = std::make_unique<Qv::Fp::PerspectiveCamera>();
    camera->set(Qv::Fp::PerspectiveFrustum(1.0f, 16.0f / 9.0f, 0.05f, 10.0f));
    Qv::Matrix_float at = Qv::Matrix_float::identity;
    at.setTranslation({0.0f, 0.6f, 0.9f});
    model().adopt(std::move(camera), "camera", at);
}

void SceneTable::loadFiles()
{
    gameFlow.getLoadRepository().load_(nullptr, false);
}

void SceneTable::start()
{
    table->initialize();
    table->postInitialize(true);
    table->reset(true);
}

Physics::Ball* SceneTable::addBall(Qv::Point3_float position, Qv::Vector3_float velocity, const std::string& modelFile)
{
    auto ball = std::make_unique<Physics::Ball>();
    ball->m_radius = 0.0135f;
    // Inverse inertia of a solid sphere per unit mass, 1 / (2/5 r²): 0.4 * 0.0135² is 0.0000729,
    // which gives about 13717. The inverse mass below is 1 / 0.08 kg = 12.5.
    ball->m_spinFactor = 1.0f / (0.4f * ball->m_radius * ball->m_radius);
    ball->m_inverseMass = 1000.0f / 80.0f;
    if (!table->addBall(Qv::PureString(modelFile.c_str()), *ball))
        return nullptr;
    ball->m_position = position;
    // Both positions agree, so the ball does not appear to have travelled from where it was
    // constructed.
    ball->m_previousPosition = position;
    ball->m_velocity = velocity;
    // Each ball has its own heap allocation, so pointers given out earlier stay valid when the
    // vector grows.
    balls.push_back(std::move(ball));
    return balls.back().get();
}

void SceneTable::step(int frames, float dt)
{
    for (int i = 0; i < frames; ++i) {
        // Fresh flags for each frame; what process leaves in physicsRan decides what postProcess
        // is told.
        bool physicsRan = false, paused = false;
        table->preProcess(dt);
        table->process(dt, false, physicsRan, paused);
        table->postProcess(physicsRan, dt);
    }
}

std::vector<Qv::u8> tableState(Table& table)
{
    std::vector<Qv::u8> bytes;
    // The stream appends straight into bytes and buffers nothing, so the vector is complete as
    // soon as saveState returns.
    ByteVectorOutputStream stream(bytes);
    table.saveState(stream);
    return bytes;
}

} // namespace zztest
