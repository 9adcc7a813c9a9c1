#include "Standins/SampleTableFlow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Physics/Emitters/emitterdriver.h"
#include "Physics/ball.h"
#include "Physics/mesh.h"
#include "Physics/rigidbody.h"
#include "Physics/scene.h"
#include "Standins/StandinCalls.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/inputstream.h"
#include "base/qvp.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "render/texture.h"
#include "base/log.h"
#include "scene/animation.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/space.h"

namespace {

// The members read from the package.
const char* const tableConfigMember = "table.cfg";
const char* const tableMeshMember = "playfield.col";
const char* const tableModelMember = "table.qvm";
// The animation the program plays on the model, looping (optional).
const char* const tableAnimationMember = "toy.qva";
// The model's nodes that the program drives: its camera and a node per ball
// ("ball1", "ball2", ... in the order of the configuration's balls).
const char* const cameraNode = "camera";
// The model's emitter of contact sparks, which every ball sprays where it
// strikes or scrapes the playfield's material (2) faster than sparkSpeed.
const char* const sparksNode = "sparks";
const int playfieldMaterial = 2;
const float sparkSpeed = 0.3f;
const char* const tableTextureMembers[] = {"textures/playfield.qvt", "textures/arrow_insert.qvt",
                                           "textures/lamp_glow.qvt"};

std::string text(const Qv::PureString& s)
{
    return s.chars() ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

Qv::PureString view(const std::string& s)
{
    return Qv::PureString(s.data(), static_cast<Qv::s32>(s.size()));
}

float number(const Qv::ConfigValue& value, float fallback)
{
    const Qv::PureString t = value.getText();
    return t.chars() && t.isFloat() ? t.asFloat() : fallback;
}

// A list of three numbers; missing items keep the fallback's.
Qv::Vector3_float vector3(const Qv::ConfigValue* value, Qv::Vector3_float v)
{
    if (value && value->getCount() == 3) {
        v.x = number((*value)[0], v.x);
        v.y = number((*value)[1], v.y);
        v.z = number((*value)[2], v.z);
    }
    return v;
}

// What is wrong with the package at the path, said as "<path>: <problem>" or
// "<path>|<member>: <problem>"; empty when it and its members are readable.
std::string packageProblem(const std::string& path, const std::vector<const char*>& members)
{
    Qv::FileSystemEntryInformation information;
    Qv::fileSystem->getInformation(view(path), information);
    if (!information.exists)
        return path + ": missing";
    Qv::InputStream* stream = Qv::fileSystem->eopen(view(path));
    if (!stream)
        return path + ": cannot be opened";
    Qv::QvpHeader header;
    const bool parsed = header.read(*stream);
    Qv::fileSystem->close(*stream);
    if (!parsed)
        return path + ": not a package (no package header, or a damaged entry table)";
    for (const char* member : members) {
        Qv::QvpHeader::Entry entry;
        if (!header.findEntry(Qv::PureString(member), entry))
            return path + "|" + member + ": missing member";
        if (!header.isReadable(entry))
            return path + "|" + member + ": damaged member (its bytes lie outside the package)";
    }
    return std::string();
}

// Told about a collision mesh or a model that ends early, before the
// orderly stop.
class MemberStreamErrorHandler : public Qv::InputStreamErrorHandler {
public:
    MemberStreamErrorHandler(const std::string& name, const char* what) : m_name(name), m_what(what) {}
    void onError() override
    {
        std::fflush(stdout);
        std::fprintf(stderr, "zoruzoz: %s: damaged member (the %s ends early)\n", m_name.c_str(), m_what);
    }

private:
    std::string m_name;
    const char* m_what;
};

} // namespace

struct SampleTableFlow::Table {
    Qv::Config config;
    Physics::Mesh mesh;
    Physics::Scene scene;
    Physics::EmitterNodeDriver particleDriver;
    // The sparks' node (null when the model has none), and the most sparks
    // that lived at the end of a frame.
    Qv::Fp::Transformable* sparks = nullptr;
    int mostSparks = 0;
    Qv::Fp::Transformable playfieldNode;
    Physics::RigidBody playfieldBody;
    std::vector<std::unique_ptr<Physics::Ball>> balls;
    Qv::Fp::Model model;
    Qv::Fp::Scene renderScene;
    Qv::Fp::PerspectiveCamera* camera = nullptr;
    float cameraAspect = 0.0f;
    // The node of each ball (null when the model has none).
    std::vector<Qv::Fp::Transformable*> ballNodes;
    std::string name;
    // The model's animation: loaded with the model, bound to it at
    // initialisation, moved on each step.
    Qv::Fp::Animation animation;
    bool animationLoaded = false;
    Qv::Fp::AnimationInstance animationInstance;
    Qv::Fp::AnimationIterator animationIterator;
    float animationTime = 0.0f;
    // The slots of the textures, and those loaded (one reference each).
    std::vector<Qv::s32> textureSlots;
    std::vector<Qv::Texture*> textures;
};

SampleTableFlow::SampleTableFlow(const std::string& package, std::string& problem)
    : m_package(package), m_problem(problem), m_table(std::make_unique<Table>())
{
}

SampleTableFlow::~SampleTableFlow() = default;

Qv::s32 SampleTableFlow::addTo(Qv::LoadRepository&)
{
    m_problem = packageProblem(m_package, {tableConfigMember, tableMeshMember});
    if (!m_problem.empty())
        return Failure_Package;

    const std::string configName = m_package + "|" + tableConfigMember;
    Qv::TextFileMessages messages;
    if (!m_table->config.eloadFromFile(view(configName), messages)) {
        m_problem = configName + ": damaged member:\n" + text(messages.getText());
        return Failure_Configuration;
    }

    const std::string meshName = m_package + "|" + tableMeshMember;
    bool meshValid = false;
    if (Qv::InputStream* stream = Qv::fileSystem->eopen(view(meshName))) {
        MemberStreamErrorHandler handler(meshName, "collision mesh");
        Qv::InputStreamErrorHandler* const previous = stream->getErrorHandler();
        stream->setErrorHandler(&handler);
        meshValid = m_table->mesh.load(*stream);
        stream->setErrorHandler(previous);
        Qv::fileSystem->close(*stream);
    }
    if (!meshValid) {
        m_problem = meshName + ": damaged member (not a collision mesh)";
        return Failure_Mesh;
    }
    // A damaged model is the orderly stop, which names the member.
    m_problem = packageProblem(m_package, {tableModelMember});
    if (!m_problem.empty())
        return Failure_Model;
    const std::string modelName = m_package + "|" + tableModelMember;
    if (Qv::InputStream* stream = Qv::fileSystem->eopen(view(modelName))) {
        MemberStreamErrorHandler handler(modelName, "model");
        Qv::InputStreamErrorHandler* const previous = stream->getErrorHandler();
        stream->setErrorHandler(&handler);
        m_table->model.loadWithHeader(view(modelName), *stream, nullptr, nullptr);
        stream->setErrorHandler(previous);
        Qv::fileSystem->close(*stream);
    }
    // The animation is optional: without it the model stands still.
    if (packageProblem(m_package, {tableAnimationMember}).empty()) {
        const std::string animationName = m_package + "|" + tableAnimationMember;
        if (Qv::InputStream* stream = Qv::fileSystem->eopen(view(animationName))) {
            MemberStreamErrorHandler handler(animationName, "animation");
            Qv::InputStreamErrorHandler* const previous = stream->getErrorHandler();
            stream->setErrorHandler(&handler);
            m_table->animationLoaded = m_table->animation.loadableLoad(view(animationName), *stream, nullptr);
            stream->setErrorHandler(previous);
            Qv::fileSystem->close(*stream);
        }
    } else {
        Standins::log_standins.log_(Qv::LogWarning, "sample table: no animation \"toy.qva\"; the model stands still");
    }
    // Named now (the model's materials named them too); the flow manager
    // loads them after this.
    for (const char* member : tableTextureMembers)
        m_table->textureSlots.push_back(Qv::bitmapRepository.addTexture(view(m_package + "|" + member), false));
    return 0;
}

void SampleTableFlow::initialize(Qv::UploadRepository& repository)
{
    Table& t = *m_table;
    // The model lists its own textures for upload below.
    for (Qv::s32 slot : t.textureSlots) {
        if (Qv::Texture* texture = Qv::bitmapRepository.texture(slot)) {
            texture->addReference();
            t.textures.push_back(texture);
            const Qv::DynamicArray<Qv::s32>& listed = t.model.getTextures();
            if (std::find(listed.begin(), listed.end(), slot) == listed.end())
                repository.add(*texture);
        }
    }

    Physics::MaterialProperties& material = t.scene.m_materials[2];
    if (const Qv::ConfigValue* playfield = t.config.findConfigValue("Playfield"); playfield && playfield->getStruct()) {
        const Qv::Config& p = *playfield->getStruct();
        material.restitution = p.findNode("Restitution") ? number(p["Restitution"], 0.5f) : 0.5f;
        material.staticFriction = p.findNode("StaticFriction") ? number(p["StaticFriction"], 1.0f) : 1.0f;
        material.kineticFriction = p.findNode("KineticFriction") ? number(p["KineticFriction"], 0.3f) : 0.3f;
    }
    t.scene.m_snappingIterations = 3;
    t.scene.m_bluntIterations = 3;
    t.scene.m_separationIterations = 3;
    t.scene.setGravity(vector3(t.config.findConfigValue("Gravity"), Qv::Vector3_float(0.0f, -9.81f, 0.0f)));

    t.playfieldBody.setCollidable(t.mesh);
    t.playfieldBody.m_transformable = &t.playfieldNode;
    t.playfieldBody.m_matrix.set(t.playfieldNode.getWorldMatrix());
    t.scene.add(t.playfieldBody);

    if (const Qv::ConfigValue* list = t.config.findConfigValue("Balls")) {
        for (Qv::s32 i = 0; i < list->getCount(); ++i) {
            const Qv::Config* b = (*list)[i].getStruct();
            if (!b)
                continue;
            auto ball = std::make_unique<Physics::Ball>();
            ball->m_radius = 0.0135f;
            ball->m_spinFactor = 1.0f / (0.4f * ball->m_radius * ball->m_radius);
            ball->m_inverseMass = 1000.0f / 80.0f;
            const Qv::Point3_float start(vector3(b->findConfigValue("Position"), Qv::Vector3_float(0, 0.0135f, 0)));
            ball->m_position = start;
            ball->m_previousPosition = start;
            ball->m_velocity = vector3(b->findConfigValue("Velocity"), Qv::Vector3_float(0, 0, 0));
            if (t.scene.add(*ball))
                t.balls.push_back(std::move(ball));
        }
    }
    t.name = text(t.config.findValue("Name"));

    // The model draws through a scene of the table's own, from its camera.
    t.model.addTo(repository);
    t.renderScene.add(t.model);
    if (Qv::Fp::Space* node = t.model.findSpaceByName(Qv::PureString(cameraNode));
        node && node->isKindOf(Qv::Fp::PerspectiveCamera::m_stypeInfo)) {
        t.camera = static_cast<Qv::Fp::PerspectiveCamera*>(node);
        t.renderScene.setCurrentCamera(t.renderScene.add(*t.camera));
    }
    // The sparks join every ball's slot of the playfield material, held
    // until the physics drives them.
    t.scene.m_particleDriver = &t.particleDriver;
    if (Qv::Fp::Space* node = t.model.findSpaceByName(Qv::PureString(sparksNode));
        node && node->isTransformable() &&
        Physics::EmitterNodeDriver::emitterOf(*static_cast<Qv::Fp::Transformable*>(node))) {
        t.sparks = static_cast<Qv::Fp::Transformable*>(node);
        t.particleDriver.holdEmission(*t.sparks);
        const int slot = t.scene.m_materials[playfieldMaterial].particleSlot;
        for (auto& ball : t.balls)
            ball->m_materialEmitters[slot] = {t.sparks, sparkSpeed};
    }
    if (t.animationLoaded) {
        t.model.createAnimationInstance(t.animation, t.animationInstance);
        t.animationIterator.initialize(t.animationInstance);
        t.animationIterator.setToAndApply(0.0f);
    }
    for (size_t i = 0; i < t.balls.size(); ++i) {
        const std::string name = "ball" + std::to_string(i + 1);
        Qv::Fp::Space* node = t.model.findSpaceByName(view(name));
        t.ballNodes.push_back(node && node->isTransformable() ? static_cast<Qv::Fp::Transformable*>(node) : nullptr);
    }
}

void SampleTableFlow::destroy()
{
    // The repository keeps a reference of its own: none of these is the last.
    for (Qv::Texture* texture : m_table->textures)
        texture->dropReference();
    m_table->textures.clear();
}

const std::string& SampleTableFlow::getName() const
{
    return m_table->name;
}

int SampleTableFlow::getTriangleCount() const
{
    return int(m_table->mesh.m_triangles.getCount());
}

int SampleTableFlow::getTextureCount() const
{
    return int(m_table->textures.size());
}

int SampleTableFlow::getBallCount() const
{
    return int(m_table->balls.size());
}

const Physics::Ball& SampleTableFlow::getBall(int i) const
{
    return *m_table->balls[size_t(i)];
}

const Qv::Config* SampleTableFlow::getPostEffects() const
{
    const Qv::ConfigValue* pe = m_table->config.findConfigValue("pe");
    return pe ? pe->getStruct() : nullptr;
}

int SampleTableFlow::getFrames(int fallback) const
{
    int frames = fallback;
    m_table->config.getl("Frames", frames);
    return frames;
}

int SampleTableFlow::getMostSparks() const
{
    return m_table->mostSparks;
}

int SampleTableFlow::getModelNodeCount() const
{
    return int(m_table->model.getSpaces().getCount());
}

int SampleTableFlow::getDrawnNodeCount() const
{
    int n = 0;
    for (const Qv::Fp::Space* node : m_table->renderScene.getRenderables())
        n += node ? 1 : 0;
    return n;
}

long SampleTableFlow::step(float dt)
{
    Table& t = *m_table;
    const long subSteps = t.scene.stepFrame(dt);
    setAnimationTime(t.animationTime + dt);
    for (size_t i = 0; i < t.ballNodes.size(); ++i)
        if (Qv::Fp::Transformable* node = t.ballNodes[i])
            node->setTranslation(t.balls[i]->m_position);
    // The model's effects: the embers emit, the held sparks age and move.
    for (Qv::Fp::Processable* p : t.model.getProcessables())
        p->process(dt);
    if (t.sparks)
        t.mostSparks = std::max(t.mostSparks, t.particleDriver.getLiveParticleCount(*t.sparks));
    return subSteps;
}

void SampleTableFlow::setAnimationTime(float seconds)
{
    Table& t = *m_table;
    if (!t.animationLoaded)
        return;
    // A looping animation keeps its clock within one period.
    const float period = t.animationInstance.m_rate > 0.0f ? t.animationInstance.m_length / t.animationInstance.m_rate
                                                           : 0.0f;
    if (t.animationInstance.m_loopMode == 1 && period > 0.0f && seconds >= period)
        seconds = std::fmod(seconds, period);
    // Forwards from the channels' cursors; a time that went back is
    // evaluated afresh.
    if (seconds < t.animationTime)
        t.animationIterator.setToAndApply(seconds);
    else
        t.animationIterator.forwardToAndApply(seconds);
    t.animationTime = seconds;
}

float SampleTableFlow::getAnimationTime() const
{
    return m_table->animationTime;
}

bool SampleTableFlow::hasAnimation() const
{
    return m_table->animationLoaded && m_table->animationInstance.getNodeCount() > 0;
}

void SampleTableFlow::draw(Qv::Graphics& graphics)
{
    Table& t = *m_table;
    if (!t.camera)
        return;
    const float aspect = graphics.getViewportHeight() > 0
                             ? float(graphics.getViewportWidth()) / float(graphics.getViewportHeight())
                             : 1.0f;
    if (aspect != t.cameraAspect) {
        t.camera->setAspectRatio_keepHorizontal(aspect);
        t.cameraAspect = aspect;
    }
    // The skeletons of skinned meshes take their pose.
    t.renderScene.updateOn(graphics.getContext());
    t.renderScene.render(graphics, Qv::RenderFlags());
}
