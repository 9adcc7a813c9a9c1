// The table scene's build: its files, the application blocks of its model,
// what the elements register, initialisation and teardown.
#include "table.h"

#include <cstring>

#include "Physics/ballspline.h"
#include "Physics/collidable.h"
#include "Physics/collisiondata.h"
#include "Physics/mesh.h"
#include "Physics/rigidbody.h"
#include "Physics/sensor.h"
#include "applet.h"
#include "display_manager.h"
#include "game_flow.h"
#include "CFrond/WYN/light.h"
#include "sfx_manager.h"
#include "table_profile.h"
#include "base/embeddedstring.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "bigyo.h"
#include "CFrond/WYN/Display/dotmatrix_display.h"
#include "render/effectelement.h"
#include "render/effectmaterial.h"
#include "render/particleemitter.h"
#include "render/multistreamstaticmesh.h"
#include "scene/modelmaterial.h"
#include "scene/renderable.h"
#include "scene/transformablekinds.h"
#include "table_info.h"
#include "table_materials.h"
#include "table_path.h"

namespace {

// 9.81 m/s^2 tilted by 6.5 degrees towards +z.
const Qv::Vector3_float kDefaultGravity(0.0f, -9.74694f, 1.1105233f);

// Null for a null space as well as for one of another kind, so a lookup's result can be passed in
// unchecked.
Qv::Fp::Transformable* asTransformable(Qv::Fp::Space* space)
{
    return space && space->isTransformable() ? static_cast<Qv::Fp::Transformable*>(space) : nullptr;
}

bool beginsWith(const Qv::PureString& text, const char* prefix)
{
    return text.startsWith(Qv::PureString(prefix));
}

// The node and every node below it, parents first.
template<class Visit>
void forSubtree(Qv::Fp::Space& top, Visit visit)
{
    // Walks by the child, sibling and parent links instead of recursing. With children A (which
    // has a child A1) and B, the order is top, A, A1, B. The links are read after the visit, so a
    // visitor must not detach the node it is given.
    Qv::Fp::Space* s = &top;
    while (s) {
        visit(*s);
        if (Qv::Fp::Space* child = s->getFirstChild()) {
            s = child;
            continue;
        }
        // Climbs to the nearest node that has a next sibling, but not above top, so that top's own
        // siblings are left out.
        while (s != &top && !s->getNextSibling())
            s = s->getParent();
        s = s == &top ? nullptr : s->getNextSibling();
    }
}

} // namespace

TableCore::~TableCore() = default;

bool AppModel::loadableLoad(const Qv::PureString& name, Qv::InputStream& stream, Qv::LoadEvents* events)
{
    // The loader passed here is the table, which gets each node's application block through
    // Table::load. It must therefore be set before the model is loaded.
    loadWithHeader(name, stream, m_loader, events);
    return true;
}

void AppModel::loadableDestroy()
{
    // The model is a member of its table and goes away with it, so a loader that tries to destroy
    // it stops the program.
    Qv::fatalStop("table model: destroyed by its loader");
}

std::atomic<Qv::s64> Table::s_frameCounter{0};

// ---------------------------------------------------------------------------
// Construction and the files

Table::Table(TableInfo* info, int gameType)
    : m_tableInfo(info), m_gameType(gameType), m_isMultiplayGame(gameType == -1 || gameType == 1)
{
    // Without a table info the path stays empty.
    m_tablePath = info ? Qv::PureString(info->gfxPath) : Qv::PureString();
    m_physicsScene.m_snappingIterations = 3;
    m_physicsScene.m_bluntIterations = 3;
    m_physicsScene.m_separationIterations = 3;
    m_physicsScene.setGravity(kDefaultGravity);
    m_physicsScene.m_soundManager = &sfxManager.physicsSounds();
    m_physicsScene.m_particleDriver = &m_particleDriver;

    if (info)
        m_dotMatrixDevice.pathPrefix.format("%ndotmatrix/", info->rootPath);
    m_dotMatrixDevice.clearPresentBuffer(0);
    for (DotMatrixDisplay*& display : m_displays)
        display = m_dotMatrixDevice.createDisplay();

    m_competitionHandler = CompetitionHandler::Create();
    m_competitionScoreCounter = CompetitionScoreCounter::Create();
    // Score nodes come and go during play: room for many without growing.
    m_score3d.reserve(32);
}

Table::~Table()
{
    displayManager.release();
    // Bodies go before the shapes they refer to. The three lists hold what this table allocated
    // itself: bodies from initialize, shapes from load, rails from addRail and the cloning. A
    // cloned table uses its master's shapes but does not list them, so they are deleted once, by
    // the master, which has to outlive its clones.
    for (Physics::RigidBodyBase* body : m_staticBodies)
        delete body;
    for (Physics::Collidable* shape : m_collidables)
        delete shape;
    for (Physics::BallSpline* rail : m_ballSplines)
        delete rail;
    // Ball models belong to their pools; clearing the mark lets getAnUnused hand them out again.
    for (RModel* model : m_ballModelEntries)
        model->inUse = 0;
    delete m_competitionHandler;
    delete m_competitionScoreCounter;
    delete m_multiplayer;
}

void Table::addToLoadRepository(const Qv::PureString& modelFile, const Qv::PureString& scoreFile)
{
    Qv::LoadRepository& repository = gameFlow.getLoadRepository();
    // Set before the model is queued, because loading it calls back into this table. A table with
    // a master queues no models here: cloneFromMasterTable copies them instead.
    m_model.m_loader = this;
    if (!m_masterTable) {
        Qv::String path;
        path.format("%n%n", m_tablePath, modelFile);
        repository.add(path, m_model);
        path.format("%n%n", m_tablePath, scoreFile);
        repository.add(path, m_scoreModel);

        // The trophy: the table's own from application version 63 on, else
        // (or without one) the application's.
        Qv::String trophy, animation;
        trophy.format("%ntrophy.qvm", m_tablePath);
        // eexists answers 0 when the file is there. A table of version 62 gets the application's
        // trophy even if it has a trophy file of its own.
        const bool own = m_tableInfo && m_tableInfo->appVersion >= 63 && Qv::fileSystem->eexists(trophy) == 0;
        if (own) {
            animation.format("%ntrophy.qva", m_tablePath);
        } else {
            const Qv::PureString gameData = gApplet.GetGameDataPath();
            trophy.format("%ngui.qvp|achievement/trophy.qvm", gameData);
            animation.format("%ngui.qvp|achievement/trophy.qva", gameData);
        }
        // Model and animation are only usable together, so a missing one leaves out both.
        if (Qv::fileSystem->eexists(trophy) == 0 && Qv::fileSystem->eexists(animation) == 0) {
            repository.add(trophy, m_trophyModel);
            repository.add(animation, m_trophyAnimation);
            m_hasTrophy = true;
        } else {
            log_table.log_(Qv::LogWarning, "%n: no trophy model; achievements show no trophy", trophy);
        }
    }

    // The achievement pictures, up to the first that is missing.
    m_achievementCount = 0;
    // Numbering starts at achievement_00. With files 00, 01 and 03 the loop stops at 02 and the
    // count is 2, so the pictures below the count are all loaded. Without a table info there are
    // none.
    for (int n = 0; n < kMaxAchievements && m_tableInfo; ++n) {
        Qv::String name;
        name.format("%1meta/achievement_%2.qvt", m_tableInfo->rootPath, Qv::fs32(n, 2, Qv::FormatPad::zero));
        if (Qv::fileSystem->eexists(name) != 0)
            break;
        if (!m_achievementPictures->Load(n, name))
            break;
        m_achievementCount = n + 1;
    }
}

// ---------------------------------------------------------------------------
// The model's application blocks

Physics::Collidable* Table::collisionShape(const Qv::Fp::Space& node)
{
    // Application pointer 0 of a node is its collision shape, null when it has none or when an
    // element has taken it.
    return static_cast<Physics::Collidable*>(node.getApplicationPointer(0));
}

void Table::giveCollisionShape(Qv::Fp::Space& node, Physics::Collidable* shape)
{
    // The list owns the shape; the node's slot is a plain pointer that may be cleared without
    // freeing anything.
    m_collidables.add(shape);
    node.setApplicationPointer(0, shape);
}

Physics::BallSpline* Table::addRail(Qv::Fp::Transformable& node, const Qv::Point3_float* points, Qv::s32 count,
                                    int material)
{
    // A point equal to the one before would make a segment without length.
    Qv::DynamicArray<Qv::Point3_float> kept;
    kept.reserve(count > 0 ? count : 0);
    // Only neighbours are compared: A, A, B becomes A, B, while A, B, A keeps its three points.
    for (Qv::s32 i = 0; i < count; ++i)
        if (kept.isEmpty() || !(points[i] == kept.last()))
            kept.add(points[i]);
    // Nothing has been allocated or registered yet, so the caller has only the null result to deal
    // with.
    if (kept.getCount() < 2)
        return nullptr;
    auto* rail = new Physics::BallSpline;
    rail->setPoints(kept.getItems(), kept.getCount());
    rail->m_node = &node;
    rail->m_material = material;
    rail->m_name = node.getName().view();
    // The scene gets a reference, while m_ballSplines keeps the rail for deletion in the
    // destructor.
    m_physicsScene.add(*rail);
    m_ballSplines.add(rail);
    return rail;
}

void Table::load(Qv::Fp::Space& node, Qv::s32 size, Qv::InputStream& stream)
{
    // A node without an application block gets no shape and no rail.
    if (size == 0)
        return;
    // The node's type decides how its block is read, and the model and node names are passed along
    // with it.
    Physics::CollisionData data =
        Physics::readCollisionData(node.getTypeId(), stream, m_model.getName(), node.getName().view());
    switch (data.kind) {
    case Physics::CollisionData::mesh:
        // The mesh leaves its smart pointer here and is owned by m_collidables from now on.
        giveCollisionShape(node, data.loadedMesh.release());
        break;
    case Physics::CollisionData::sphere:
        // The radius comes from the node itself and only the material from the block. The cast
        // relies on this kind being reported for sphere nodes alone.
        giveCollisionShape(node, new Physics::Sphere(static_cast<Qv::Fp::Transformable_Sphere&>(node).m_radius,
                                                     data.material));
        break;
    case Physics::CollisionData::rail: {
        // The node's first strip is the rail; the node gets no shape.
        auto& strips = static_cast<Qv::Fp::Transformable_LineStrips3&>(node);
        if (strips.m_strips.isEmpty())
            break;
        const Qv::Fp::Transformable_LineStrips3::LineStrip& strip = strips.m_strips[0];
        Qv::DynamicArray<Qv::Point3_float> points;
        // The smaller of the stated count and the points really present: a count of 10 with 8
        // points gives 8, so the loop never reads past the array.
        const Qv::s32 count = strip.pointCount < strip.points.getCount() ? strip.pointCount : strip.points.getCount();
        points.reserve(count > 0 ? count : 0);
        for (Qv::s32 i = 0; i < count; ++i)
            points.add(Qv::Point3_float(strip.points[i].x, strip.points[i].y, strip.points[i].z));
        if (!addRail(strips, points.getItems(), points.getCount(), data.material))
            log_table.log_(Qv::LogWarning, "table model %n: line strip \"%n\" has fewer than two points; no rail",
                           m_model.getName().view(), node.getName().view());
        break;
    }
    case Physics::CollisionData::none:
        break;
    }
}

void Table::cloneFromMasterTable()
{
    if (!m_masterTable)
        return;
    // The copies keep each node's application words: node i shares the
    // master's shape of node i.
    m_masterTable->m_model.copyTo(m_model, 7, true);
    if (m_masterTable->m_trophyModel.getRoot())
        m_masterTable->m_trophyModel.copyTo(m_trophyModel, 7, true);
    if (m_masterTable->m_scoreModel.getRoot())
        m_masterTable->m_scoreModel.copyTo(m_scoreModel, 7, true);
    // Follows the master because this table did not look for the trophy files itself.
    m_hasTrophy = m_masterTable->m_hasTrophy;
    // A copied emitter still names the master's force fields; its own
    // model's nodes of the same indices take their place (the master's move
    // on the other thread of split play).
    Qv::ModelMeta copyMeta;
    m_model.getModelMeta(copyMeta);
    for (Qv::Fp::Space* node : m_model.getSpaces())
        if (node->isKindOf(Qv::Fp::EffectElement_ParticleEmitter::m_stypeInfo))
            if (Qv::Fp::ParticleEmitter* emitter =
                    static_cast<Qv::Fp::EffectElement_ParticleEmitter*>(node)->getEmitter())
                emitter->resolveReferences(copyMeta);

    const Qv::DynamicArray<Qv::Fp::Space*>& masterNodes = m_masterTable->m_model.getSpaces();
    for (const Physics::BallSpline* master : m_masterTable->m_ballSplines) {
        // The node's position in the master's list finds its copy: a rail on the master's node 12
        // goes to node 12 here. If the search fails, index equals the count, the node comes out
        // null and the rail is skipped.
        Qv::s32 index = 0;
        while (index < masterNodes.getCount() && masterNodes[index] != master->m_node)
            ++index;
        Qv::Fp::Transformable* node =
            index < m_model.getSpaces().getCount() ? asTransformable(m_model.getSpaces()[index]) : nullptr;
        if (!node)
            continue;
        auto* rail = new Physics::BallSpline;
        // The finished segments are copied, so the points need not be processed again. The rail
        // itself is a new one, since it must name this table's node and belong to this table's
        // physics scene.
        rail->m_segments.allocate(master->m_segments.getCount());
        for (Qv::s32 k = 0; k < master->m_segments.getCount(); ++k)
            rail->m_segments[k] = master->m_segments[k];
        rail->m_material = master->m_material;
        rail->m_name = node->getName().view();
        rail->m_node = node;
        m_physicsScene.add(*rail);
        m_ballSplines.add(rail);
    }
}

// ---------------------------------------------------------------------------
// Lookups

Qv::Fp::Space* Table::requireNode(const Qv::PureString& name, const char* purpose)
{
    // The lookup for nodes that something depends on: a miss is logged together with its purpose,
    // and the caller then leaves that part out. FindTransformable is the silent counterpart.
    Qv::Fp::Space* node = m_model.findSpaceByName(name);
    if (!node) {
        Qv::EmbeddedString<512> text;
        text.format("table model %n: no node \"%n\" (%n); left out", m_model.getName().view(), name,
                    Qv::PureString(purpose));
        log_table.log_(Qv::LogWarning, "%n", Qv::PureString(text));
    }
    return node;
}

Qv::Fp::Transformable* Table::FindTransformable(const Qv::PureString& name)
{
    return asTransformable(m_model.findSpaceByName(name));
}

Physics::Collidable* Table::TakeCollidable(Qv::Fp::Transformable& node)
{
    Physics::Collidable* shape = collisionShape(node);
    // Emptying the slot keeps initialize from making a static body of the shape as well, so an
    // element must take its shape before that. The shape stays owned by m_collidables, and the
    // caller must not delete it.
    node.setApplicationPointer(0, nullptr);
    return shape;
}

Physics::Ball* Table::GetRegisteredBall(int index)
{
    // Null for an index outside the registered balls, negative ones included.
    return index >= 0 && index < m_physicsScene.m_balls.getCount() ? m_physicsScene.m_balls[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Registration

ModelRepository* Table::addModelRepository(const Qv::PureString& name)
{
    Qv::String path;
    if (!joinTableFileName(m_tablePath, name, path))
        return nullptr;
    DataRepository& repository = dataRepository();
    // Elements that name the same file share one pool.
    if (ModelRepository* known = repository.findModelRepository(path))
        return known;
    if (Qv::fileSystem->eexists(path) != 0) {
        log_table.log_(Qv::LogWarning, "%n: no such model file; its pool is left out", path);
        return nullptr;
    }
    // This queues the file with the load repository. A ball can take a model from the pool only
    // once the prototype has been loaded, which addBall checks.
    return &repository.addModelRepository(gameFlow.getLoadRepository(), path);
}

AnimationPlayer* Table::makePlayer(const Qv::PureString& name, int ballModel)
{
    AnimationPlayer& player = m_animationPlayers.add();
    // Either -1 for the table's own model or an index into m_ballModels. It is only resolved in
    // initialize, so a player may be added before its ball.
    player.ballModel = ballModel;
    player.stampCounter = &m_animationTimeStamp;
    Qv::String fileName, path;
    fileName.format("%n.qva", name);
    // A bad name or a missing file still yields a player, so the caller always gets an object to
    // work with.
    if (joinTableFileName(m_tablePath, fileName, path)) {
        if (Qv::fileSystem->eexists(path) == 0)
            player.animation = &dataRepository().addAnimation(gameFlow.getLoadRepository(), path);
        else
            log_table.log_(Qv::LogWarning, "%n: no such animation file; its player never plays", path);
    }
    // Listing the players that stop in a frame allocates nothing.
    m_finishedPlayers.reserve(m_animationPlayers.getCount());
    return &player;
}

AnimationPlayer* Table::addAnimationPlayer(const Qv::PureString& name)
{
    return makePlayer(name, -1);
}

AnimationPlayer* Table::addBallAnimationPlayer(const Qv::PureString& name, int ball)
{
    return makePlayer(name, ball);
}

AnimationPlayer* Table::AddAnimationPlayer(FRTarget&, const Qv::PureString& name)
{
    // The target is not used; the player is registered just as without one.
    return addAnimationPlayer(name);
}

AnimationPlayer* Table::AddAnimationBallPlayer(FRTarget&, const Qv::PureString& name, int ball)
{
    return addBallAnimationPlayer(name, ball);
}

template<class Body>
bool Table::addElementBody(const Qv::PureString& node, Body& body)
{
    // The node must exist and the host must accept the body. The template is there so that the
    // host's overload for the exact body type is chosen. The table only lists the pointer and does
    // not delete the body.
    if (!requireNode(node, "an element's body") || !ElementHost::add(node, body))
        return false;
    m_elementBodies.add(&body);
    return true;
}

bool Table::add(const Qv::PureString& node, Physics::RigidBody& body)
{
    return addElementBody(node, body);
}

bool Table::add(const Qv::PureString& node, Physics::ResponsiveRigidBody& body)
{
    return addElementBody(node, body);
}

bool Table::add(const Qv::PureString& node, Physics::ProcessableRigidBody& body)
{
    return addElementBody(node, body);
}

bool Table::add(const Qv::PureString& node, Physics::Effector& body)
{
    return addElementBody(node, body);
}

bool Table::add(const Qv::PureString& node, Physics::Sensor& sensor)
{
    // Sensors are listed apart from the bodies but pass the same two checks, so a refused one
    // leaves no entry here.
    if (!requireNode(node, "a sensor") || !ElementHost::add(node, sensor))
        return false;
    m_sensors.add(&sensor);
    return true;
}

bool Table::add(const Qv::PureString& node, Physics::WireSensor& sensor)
{
    if (!requireNode(node, "a wire sensor") || !ElementHost::add(node, sensor))
        return false;
    m_wireSensors.add(&sensor);
    return true;
}

void Table::writePlayfieldCorners(Qv::tModel<Qv::Fp::Tc, 32u>& model)
{
    Qv::Fp::Space* topLeft = requireNode(Qv::PureString("playfieldTopLeft"), "the playfield's corner");
    Qv::Fp::Space* bottomRight = requireNode(Qv::PureString("playfieldBottomRight"), "the playfield's corner");
    // Both corners are needed, since one alone does not describe the area; without them the
    // materials keep their values.
    if (!topLeft || !bottomRight)
        return;
    const Qv::Point3_float a = topLeft->getWorldMatrix().getTranslation();
    const Qv::Point3_float b = bottomRight->getWorldMatrix().getTranslation();
    // Effect materials that have a "topLeft" or "bottomRight" parameter get the corner's world
    // position, each independently of the other. This runs for each ball's model and, in
    // postInitialize, for the table's.
    forEachEffectMaterial(model, [&](Qv::EffectMaterial& material) {
        const Qv::s32 top = material.findParameterIndexByName(Qv::PureString("topLeft"));
        const Qv::s32 bottom = material.findParameterIndexByName(Qv::PureString("bottomRight"));
        if (top >= 0)
            material.animatableSet(top, a);
        if (bottom >= 0)
            material.animatableSet(bottom, b);
    });
}

bool Table::addBall(const Qv::PureString& modelFile, Physics::Ball& ball)
{
    Qv::String path;
    ModelRepository* pool = nullptr;
    // Only looks the pool up. The ball's file must have been registered through addModelRepository
    // and loaded before this call.
    if (joinTableFileName(m_tablePath, modelFile, path))
        pool = dataRepository().findModelRepository(path);
    if (!pool || !pool->prototype().getRoot()) {
        log_table.log_(Qv::LogWarning, "no ball model \"%n\" was loaded; the ball is left out", modelFile);
        return false;
    }
    // Checked before a model is taken, so that a refused ball does not use up an entry of the
    // pool.
    if (m_physicsScene.m_balls.getCount() >= Physics::maximumBalls) {
        log_table.log_(Qv::LogWarning, "a table holds %n balls; the ball is left out",
                       Qv::fs32(Physics::maximumBalls));
        return false;
    }
    RModel& model = pool->getAnUnused();
    writePlayfieldCorners(model);
    // Remembered so that the destructor can give the model back to its pool.
    m_ballModelEntries.add(&model);
    m_physicsScene.add(ball);
    Physics::bindBallModel(ball, model, m_particleDriver);
    m_renderScene.add(model);
    // When the table names nodes to hide from the mirror, the whole ball model is reflected;
    // otherwise only its nodes with user flag bit 0 are.
    if (m_tableInfo && !m_tableInfo->hideForMirror.isEmpty())
        m_reflectionScene.add(model);
    else
        m_reflectionScene.add_userFlagContains(model, 1);
    // The position in this list is the ball number that animation players use, so balls must be
    // added in the order those numbers expect.
    m_ballModels.add(&model);
    model.addTo(gameFlow.getUploadRepository());
    // The ball starts at rest, whatever its element had set before.
    ball.m_velocity = Qv::Vector3_float(0.0f, 0.0f, 0.0f);
    ball.m_angularVelocity = Qv::Vector3_float(0.0f, 0.0f, 0.0f);
    ball.m_active = 1;
    return true;
}

namespace {

// A clone of the surface's effect material in the material repository, set
// on the surface; null when the surface has no effect material.
Qv::EffectMaterial* cloneOnto(Qv::Fp::RenderableSurface& surface)
{
    auto* material = dynamic_cast<Qv::EffectMaterial*>(surface.material());
    if (!material)
        return nullptr;
    // Surfaces may share a material. The clone lets a lamp change its own surface without lighting
    // up the others that use the same one.
    auto* clone = static_cast<Qv::EffectMaterial*>(material->clone());
    Qv::Fp::addToMaterialRepository(*clone, false);
    surface.setMaterial(*clone);
    return clone;
}

// Two surfaces: one clone when they share a material, else one each.
bool bindLampSurfaces(Light1& lamp, Qv::Fp::RenderableSurface& a, Qv::Fp::RenderableSurface* b)
{
    // Sharing is kept: both surfaces get the same clone and the lamp drives a single material.
    if (!b || b->material() == a.material()) {
        Qv::EffectMaterial* clone = cloneOnto(a);
        if (!clone)
            return false;
        if (b)
            b->setMaterial(*clone);
        lamp.setMaterial(*clone);
        return true;
    }
    Qv::EffectMaterial* first = cloneOnto(a);
    Qv::EffectMaterial* second = first ? cloneOnto(*b) : nullptr;
    if (!second)
        return false;
    lamp.setMaterial(*first, *second);
    return true;
}

} // namespace

bool Table::add(const Qv::PureString& name, Light1& lamp)
{
    Qv::Fp::Transformable* node = asTransformable(requireNode(name, "a lamp"));
    if (!node)
        return false;
    Qv::Fp::Renderable* mesh = node->getRenderable();
    bool insert = false;
    // True when the node itself or a node above it is named exactly "playfield".
    for (Qv::Fp::Space* s = node; s && !insert; s = s->getParent())
        insert = s->getName() == Qv::PureString("playfield");
    bool bound = false;
    if (mesh && insert) {
        // A playfield insert draws with one or two surfaces.
        const Qv::s32 n = mesh->nSurfaces();
        // A mesh with no surfaces or with three or more stays unbound and ends in the warning
        // below.
        if (n == 1 || n == 2)
            bound = bindLampSurfaces(lamp, *mesh->surface(0), n == 2 ? mesh->surface(1) : nullptr);
    } else if (mesh) {
        // Elsewhere the surfaces whose material is a "lamp..." one.
        Qv::Fp::RenderableSurface* a = nullptr;
        Qv::Fp::RenderableSurface* b = nullptr;
        // The first match goes to a and later ones to b. With materials "lamp_1", "glass" and
        // "lamp_2" the lamp gets surfaces 0 and 2; of three matches the last one ends up in b.
        for (Qv::s32 i = 0; i < mesh->nSurfaces(); ++i) {
            Qv::Material* material = mesh->surface(i)->material();
            if (!material || !beginsWith(material->getName().view(), "lamp"))
                continue;
            (a ? b : a) = mesh->surface(i);
        }
        bound = a && bindLampSurfaces(lamp, *a, b);
    }
    if (!bound) {
        log_table.log_(Qv::LogWarning, "lamp \"%n\": its mesh has no surfaces a lamp can drive; left out", name);
        return false;
    }
    // Reached only by a bound lamp, so one that was left out is never listed for processing.
    lamp.node = node;
    m_lamps.add(&lamp);
    return true;
}

void Table::AddProcessable(Processable& object)
{
    // Shares the list with the lamps, which are processed in the same way.
    m_lamps.add(&object);
}

void Table::add(Bigyo& gadget)
{
    gadget.table = this;
    m_gadgets.add(&gadget);
}

void Table::remove(Bigyo& gadget)
{
    // Takes out the first entry for the gadget and stops, since the indices shift after removeAt.
    // A gadget that is not listed still loses its table pointer.
    for (Qv::s32 i = 0; i < m_gadgets.getCount(); ++i) {
        if (m_gadgets[i] == &gadget) {
            m_gadgets.removeAt(i);
            break;
        }
    }
    gadget.table = nullptr;
}

void Table::setGravity(const Qv::PureString& name)
{
    // An empty name clears the node without a warning. Because initialize also clears it, a
    // gravity node has to be chosen after that call.
    m_gravityNode = name.isEmpty() ? nullptr : requireNode(name, "the gravity");
}

Qv::u32 Table::arcadeFxFlags() const
{
    const sArcadeFXValues fx = TableProfile::Get().ArcadeFX();
    // The ball trail sets bits 0 and 1 and a popup score above 0 sets bit 2, so both together give
    // 7.
    Qv::u32 flags = fx.ballTrailEnabled ? 3u : 0u;
    if (fx.popupScore > 0)
        flags |= 4u;
    return flags;
}

// ---------------------------------------------------------------------------
// Initialisation

void Table::initialize()
{
    m_musicRequestFrame = 0;
    m_musicWave = -1;
    m_dmdVisible = true;

    // Nodes that stay where they are while the table moves with a nudge.
    for (Qv::Fp::Space* node : m_model.getSpaces())
        if (node->getParent() && beginsWith(node->getName().view(), "nonnudge_") && node->getName().length() >= 9)
            node->remove();

    // The fields below return to their starting values, so nothing set earlier survives a call of
    // initialize.
    m_dmdPositionOverride = -1;
    m_operatorMenuMode = 0;
    m_dmdSizeOverride = 3;
    m_hold = false;
    m_pipMode = 0;
    m_pipCamera = nullptr;

    // Reflections: the mirror-hidden nodes and their subtrees lose user flag
    // bit 0, which marks what the reflection draws.
    if (displayManager.reflectionsSupported() && m_tableInfo && !m_tableInfo->hideForMirror.isEmpty()) {
        // Every node is marked first and the hidden subtrees are unmarked after that. This has to
        // be finished before the model joins the reflection scene below, which selects its nodes
        // by this bit.
        for (Qv::Fp::Space* node : m_model.getSpaces())
            node->setUserFlags(node->getUserFlags() | 1u);
        auto unmark = [](Qv::Fp::Space& top) {
            forSubtree(top, [](Qv::Fp::Space& s) { s.setUserFlags(s.getUserFlags() & ~1u); });
        };
        for (const Qv::String& name : m_tableInfo->hideForMirror)
            if (Qv::Fp::Space* node = requireNode(name, "hidden in the mirror"))
                unmark(*node);
        // A node named "hideMirror" is optional, so it is looked up without a warning.
        if (Qv::Fp::Space* node = m_model.findSpaceByName(Qv::PureString("hideMirror")))
            unmark(*node);
    }

    if (m_model.getRoot()) {
        m_renderScene.add(m_model);
        m_reflectionScene.add_userFlagContains(m_model, 1);
    }
    if (Qv::Fp::Space* trophyRoot = m_trophyModel.getRoot()) {
        m_trophyScene.add(m_trophyModel);
        // Keeps the trophy root's world matrix as it was loaded, before the animation's first pose
        // is applied further down.
        m_trophyRootMatrix = trophyRoot->getWorldMatrix();
    }

    m_physicsScene.setAdditionalPosition(Qv::Vector3_float(0.0f, 0.0f, 0.0f));
    m_physicsScene.setAdditionalVelocity(Qv::Vector3_float(0.0f, 0.0f, 0.0f));
    // The root goes back to the identity before the static bodies are made, because they copy
    // world matrices that depend on it. The matrix is written directly, so transformChanged has to
    // announce the change.
    if (Qv::Fp::Transformable* root = asTransformable(m_model.getRoot())) {
        root->m_matrix = Qv::Matrix_float::identity;
        root->transformChanged();
    }

    // Solid shapes that no element took become static bodies; the nodes
    // keep them in their slots.
    for (Qv::Fp::Space* space : m_model.getSpaces()) {
        Physics::Collidable* shape = collisionShape(*space);
        Qv::Fp::Transformable* node = asTransformable(space);
        // Skips nodes whose shape an element has taken, nodes without a transform, and shapes
        // without a solid material.
        if (!shape || !node || !shape->hasSolidMaterial())
            continue;
        auto* body = new Physics::RigidBody;
        body->m_matrix.set(node->getWorldMatrix());
        // The matrix was set directly, so the flag tells the physics that it has changed.
        body->m_changeFlags |= Physics::RigidBodyBase::matrixChanged;
        body->setCollidable(*shape);
        body->m_transformable = node;
        // The scene uses the body, but m_staticBodies owns it for the destructor.
        m_physicsScene.add(*body);
        m_staticBodies.add(body);
    }

    // The players on their models; a ball's own nodes stay the physics'.
    for (Qv::s32 i = 0; i < m_animationPlayers.getCount(); ++i) {
        AnimationPlayer& player = m_animationPlayers[i];
        if (player.ballModel < 0) {
            player.initialize(m_model);
            continue;
        }
        // With two balls the valid numbers are 0 and 1. A player for ball 2 loses its animation
        // here instead of indexing past the list.
        if (player.ballModel >= m_ballModels.getCount()) {
            log_table.log_(Qv::LogWarning, "an animation player names ball %n, which the table lacks; it never plays",
                           Qv::fs32(player.ballModel));
            player.animation = nullptr;
            player.reset();
            continue;
        }
        Qv::Fp::Model& model = *m_ballModels[player.ballModel];
        player.initialize(model);
        // The physics moves these two nodes, so the player lets go of them; otherwise both would
        // write the same transforms.
        for (const char* own : {"ball", "shadow"})
            if (Qv::Fp::Space* node = model.findSpaceByName(Qv::PureString(own)))
                player.removeAnimatableIfPossible(*node);
    }
    m_finishedPlayers.reserve(m_animationPlayers.getCount());

    // Comes after the last static body has been added, so that the scene prepares itself with its
    // full contents.
    m_physicsScene.postInitialize();

    // The trophy: its animation bound, every trophy node hidden.
    m_reportedAchievements = 0;
    m_playingTrophy = -1;
    m_trophyNodes.removeAll();
    m_trophyPlanes.removeAll();
    if (m_trophyModel.getRoot()) {
        m_trophyModel.createAnimationInstance(m_trophyAnimation, m_trophyAnimationInstance);
        m_trophyIterator.initialize(m_trophyAnimationInstance);
        // Puts the trophy model into its first pose before anything is shown.
        m_trophyIterator.setToAndApply(0.0f);
        // Counts from trophy_01 up to the first missing number: nodes 01 to 05 give five entries,
        // and a node 07 after a gap at 06 is not found.
        for (int n = 1;; ++n) {
            Qv::EmbeddedString<32> name;
            name.format("trophy_%n", Qv::fs32(n, 2, Qv::FormatPad::zero));
            Qv::Fp::Space* node = m_trophyModel.findSpaceByName(name);
            if (!node)
                break;
            m_trophyNodes.add(node);
            m_trophyPlanes.add(node);
            node->setVisible(false);
        }
    }

    // The score glyphs Text00 to Text12: digits, point, spacing, comma.
    for (int i = 0; i < kDigitGlyphs; ++i) {
        Qv::EmbeddedString<32> name;
        name.format("Text%n", Qv::fs32(i, 2, Qv::FormatPad::zero));
        Qv::Fp::Space* node = m_scoreModel.findSpaceByName(name);
        // A glyph counts only if it can be drawn; otherwise its entry is null.
        m_digitMeshes[i] = node && node->getRenderable() ? node : nullptr;
        m_digitWidths[i] = 0.0f;
        auto* glyph = node ? dynamic_cast<Qv::Fp::Transformable_Mesh*>(node) : nullptr;
        if (auto* mesh = glyph ? dynamic_cast<Qv::MultiStreamStaticMesh*>(glyph->getMesh()) : nullptr) {
            Qv::Aabb_float box;
            // The width is the mesh's extent in x: a box from -0.2 to 0.3 gives 0.5. It stays 0
            // for a missing glyph, a mesh of another kind or an empty box.
            mesh->calculateAabb(box);
            if (!box.isEmpty())
                m_digitWidths[i] = box.maximum.x - box.minimum.x;
        }
    }

    Qv::UploadRepository& uploads = gameFlow.getUploadRepository();
    if (m_scoreModel.getRoot())
        m_scoreModel.addTo(uploads);
    for (Bigyo* gadget : m_gadgets)
        gadget->initialize_(uploads);
    if (m_model.getRoot())
        m_model.addTo(uploads);
    if (m_trophyModel.getRoot())
        m_trophyModel.addTo(uploads);

    // The camera: the "camera" node's until the logic selects a mode; its
    // planes are the modes' defaults.
    m_viewport = sViewportDefinition();
    m_cameraNode = requireNode(Qv::PureString("camera"), "the table camera");
    // Without a perspective camera node the camera and the default planes keep the values they
    // had.
    if (auto* camera = dynamic_cast<Qv::Fp::PerspectiveCamera*>(m_cameraNode)) {
        m_camera.set(camera->m_frustum);
        m_defaultNear = camera->m_frustum.getNear();
        m_defaultFar = camera->m_frustum.getFar();
        // The node's own aspect ratio gives way to the viewport's. This must follow the copy of
        // the frustum, which would overwrite it.
        m_camera.m_frustum.setAspectRatio(m_viewport.aspectRatio);
        m_camera.m_matrix = camera->getWorldMatrix();
        // Needed because the matrix was assigned directly.
        m_camera.transformChanged();
    }
    m_nudgePhase = -1.0f;

    if (Qv::Fp::Space* hidden = m_model.findSpaceByName(Qv::PureString("toHide")))
        hidden->setVisible(false);

    m_gravityNode = nullptr;
    m_lowDetailNodes.removeAll();
    m_highDetailNodes.removeAll();
    for (Qv::Fp::Space* node : m_model.getSpaces()) {
        // The suffixes sort nodes into the two detail lists; nodes with neither are in no list.
        // The lists are emptied above so that a second call adds no duplicates.
        if (node->getName().view().endsWith(Qv::PureString("_LOW")))
            m_lowDetailNodes.add(node);
        if (node->getName().view().endsWith(Qv::PureString("_HIGH")))
            m_highDetailNodes.add(node);
    }
    m_stretchNode = m_model.findSpaceByName(Qv::PureString("dummy_cameraStrech"));

    // Balls come from models of their own, so their materials take over the light parameters of
    // the table's model.
    for (Qv::Fp::Model* ballModel : m_ballModels)
        if (m_model.getRoot())
            ballModel->updateMaterialLightParametersFrom(m_model);
}

void Table::postInitialize(bool)
{
    // Pictures must be uploaded before the loop below shows them on the trophies.
    for (int i = 0; i < m_achievementCount; ++i)
        m_achievementPictures->Upload(i);
    // The smaller of both counts: 10 pictures and 8 trophy nodes show 8. Picture i goes on plane
    // i, so achievement_00 appears on trophy_01.
    const int shown = m_achievementCount < m_trophyPlanes.getCount() ? m_achievementCount : m_trophyPlanes.getCount();
    for (int i = 0; i < shown; ++i)
        m_achievementPictures->Show(i, m_trophyPlanes[i]);

    writePlayfieldCorners(m_model);
    static const char* const displayMaterials[3] = {"pf_dotmatrix_01", "pf_dotmatrix_02", "pf_dotmatrix_03"};
    // A table without one of these materials, or with one of another type, gets null here, which
    // shutdown skips.
    for (int i = 0; i < 3; ++i)
        m_displayMaterials[i] =
            dynamic_cast<Qv::EffectMaterial*>(m_model.findMaterialByName(Qv::PureString(displayMaterials[i])));
}

void Table::removeFrom()
{
    if (displayManager.reflectionsSupported())
        forEachEffectMaterial(m_model, [](Qv::EffectMaterial& material) {
            // Clears the reflection texture from the table's materials so that they no longer
            // refer to it. The type check leaves alone a parameter that has this name but is not a
            // texture.
            const Qv::s32 index = material.findParameterIndexByName(Qv::PureString("reflectionTextureSampler"));
            if (index >= 0 && material.m_parameters[index].m_type == Qv::EffectMaterial::ParameterTexture)
                material.setParameterValue(index, nullptr);
        });
    for (DotMatrixDisplay* display : m_displays)
        display->removeFrom();
}

void Table::shutdown()
{
    // Takes the textures off the display materials in the same way, passing over the ones
    // postInitialize did not find.
    for (Qv::EffectMaterial* material : m_displayMaterials)
        if (material) {
            const Qv::s32 index = material->findParameterIndexByName(Qv::PureString("textureSampler"));
            if (index >= 0 && material->m_parameters[index].m_type == Qv::EffectMaterial::ParameterTexture)
                material->setParameterValue(index, nullptr);
        }
    // The sound manager is global and outlives the table, so a pitch set during play would
    // otherwise carry over to the next one.
    sfxManager.setZoruzozPitch(1.0f);
    // Planes are restored before the pictures are released, so that no trophy is left showing a
    // released picture. The loop covers every plane up to the limit, including those beyond the
    // number of pictures shown.
    for (int i = 0; i < m_trophyPlanes.getCount() && i < kMaxAchievements; ++i)
        m_achievementPictures->Restore(i, m_trophyPlanes[i]);
    m_achievementPictures->Release();
}
