/*
 * Supplies materials, surfaces, GL buffers and flow objects for renderer tests, most of which
 * record the calls they receive as text. A material, surface or flow object adds a line to a
 * Journal at each recorded call, so a test can check both the calls and their order. Surfaces draw
 * a real quad only with an effect material and pass parameters; otherwise the journal line is
 * their whole effect. A flow object collects texture slots in addTo, turns them into held
 * references in initialize and gives those back in destroy.
 */
#include "rendertestkinds.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "render/graphics.h"
#include "render/texture.h"
#include "render/uploadrepository.h"
#include "scene/materialrepository.h"

namespace rendertest {

// Locked because flow objects may write from a loader thread while the test thread reads.
void Journal::add(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
}

std::vector<std::string> Journal::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is made before the lock is released, so the caller can walk it while other threads
    // keep adding.
    return m_lines;
}

void Journal::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

bool Journal::has(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Matches whole lines only: "a begin" does not find "a begin 10".
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

// ---------------------------------------------------------------------------

Qv::Matrix_float placed(float x, float y, float z, bool mirrored)
{
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    // Negating the x axis makes the determinant negative, which reverses triangle winding. With x
    // = 5, a mirrored point at 1 lands at -1 + 5 = 4.
    m.m[0] = mirrored ? -1.0f : 1.0f;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

void lookDownZ(Qv::Fp::PerspectiveCamera& camera)
{
    camera.set(Qv::Fp::PerspectiveFrustum(float(M_PI / 2), 1.0f, 0.1f, 100.0f));
    camera.setMatrix(Qv::Matrix_float::identity);
}

std::string nameOf(const Qv::Material* material)
{
    // A null or unnamed material still yields a word, so journal lines keep their shape.
    if (!material || material->getName().isNull())
        return "-";
    return std::string(material->getName().chars(), size_t(material->getName().length()));
}

std::atomic<int> RecordingMaterial::s_destroyed{0};

RecordingMaterial::RecordingMaterial(const char* name, Qv::s32 priority, Qv::u32 sortHint, Journal* journal)
    : m_scenePriority(priority), m_sortHint(sortHint), m_journal(journal)
{
    m_name = Qv::PureString(name);
}

RecordingMaterial::~RecordingMaterial()
{
    ++s_destroyed;
}

void RecordingMaterial::upload(Qv::GraphicsContext&, bool)
{
    ++m_uploads;
}

void RecordingMaterial::removeFrom(Qv::GraphicsContext&)
{
    --m_uploads;
}

Qv::Material* RecordingMaterial::clone() const
{
    // The clone shares the journal and name, so its lines look the same as the original's. The
    // upload count is not carried over.
    return new RecordingMaterial(nameOf(this).c_str(), m_scenePriority, m_sortHint, m_journal);
}

namespace {

void journalCall(Journal* journal, const Qv::Material& material, const char* call, Qv::s32 mode)
{
    if (!journal)
        return;
    // A 32-bit value needs at most eight hex digits plus the terminator. Mode 16 is written as
    // "10".
    char number[16];
    std::snprintf(number, sizeof number, "%x", unsigned(mode));
    journal->add(nameOf(&material) + " " + call + " " + number);
}

} // namespace

Qv::s32 RecordingMaterial::begin(Qv::GraphicsContext&, Qv::s32 mode) const
{
    journalCall(m_journal, *this, "begin", mode);
    return 1;
}

Qv::PassParameters_* RecordingMaterial::beginPass(Qv::GraphicsContext&, Qv::s32 mode) const
{
    journalCall(m_journal, *this, "beginPass", mode);
    // With null parameters, TestSurface::render stops after its journal line and makes no GL call.
    return nullptr;
}

void RecordingMaterial::setPass(Qv::Graphics&, Qv::PassParameters_*, const float*, Qv::u32) const {}

void RecordingMaterial::endPass(Qv::GraphicsContext&, Qv::s32 mode) const
{
    journalCall(m_journal, *this, "endPass", mode);
}

void RecordingMaterial::end(Qv::GraphicsContext&, Qv::s32 mode) const
{
    journalCall(m_journal, *this, "end", mode);
}

// ---------------------------------------------------------------------------

namespace {

// A unit quad around the origin in the xy plane, facing +z, as a strip.
const float quad[4][3] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};

} // namespace

void TestSurface::render(Qv::Graphics& graphics, Qv::PassParameters_* parameters, const float* matrices,
                         Qv::u32 pass)
{
    if (m_owner.m_journal) {
        char number[16];
        std::snprintf(number, sizeof number, "%x", unsigned(pass));
        m_owner.m_journal->add(nameOf(material()) + " draw " + m_owner.m_tag + " " + number);
    }
    // The cast also gives null for a surface without a material, so one test covers both cases.
    auto* effect = dynamic_cast<Qv::EffectMaterial*>(material());
    if (!effect || !parameters)
        return;
    effect->setPass(graphics, parameters, matrices, pass);
    const Qv::s32 location = parameters->m_attributes[Qv::PassParameters::AttributePos];
    // Must come before the shift below, which is undefined for a negative count.
    if (location < 0)
        return;
    // The pointer is a client memory address, which holds only while no buffer is bound to
    // GL_ARRAY_BUFFER; otherwise GL would read it as an offset.
    glVertexAttribPointer(GLuint(location), 3, GL_FLOAT, GL_FALSE, 0, quad);
    graphics.getContext().setVertexAttribArrayEnable(1u << location);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    graphics.getContext().setVertexAttribArrayEnable(0);
}

TestSurface& TestRenderable::addSurface(Qv::Material* material)
{
    // Each surface has its own allocation, so the returned reference stays valid when the vector
    // grows.
    m_surfaces.push_back(std::make_unique<TestSurface>(*this, material));
    return *m_surfaces.back();
}

void TestRenderable::getBoundingSphere(const Qv::Fp::Space&, Qv::BoundingSphere_float& sphere) const
{
    sphere = Qv::BoundingSphere_float();
}

float TestRenderable::intersectSegmentMin(const Qv::Fp::Space&, const Qv::Point3_float&, const Qv::Vector3_float&,
                                          const Qv::Fp::RenderableSurface*& hit) const
{
    // Reports no hit: the surface is null, and 2 lies beyond a segment measured from 0 to 1.
    hit = nullptr;
    return 2.0f;
}

// ---------------------------------------------------------------------------

void BufferResource::upload(Qv::GraphicsContext&, bool freeAfterUpload)
{
    // Only the first of several uploads creates the buffer, and only the matching last removal
    // deletes it: two uploads need two removals.
    if (m_uploads++ == 0) {
        // A name becomes a buffer object when it is first bound.
        glGenBuffers(1, &m_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        // Unbinding keeps later client memory pointers, such as the quad's, from being read as
        // buffer offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    m_lastFree = freeAfterUpload;
}

void BufferResource::removeFrom(Qv::GraphicsContext&)
{
    if (--m_uploads == 0) {
        glDeleteBuffers(1, &m_buffer);
        m_buffer = 0;
    }
}

// ---------------------------------------------------------------------------

namespace {

// Taken during static initialization, normally on the thread that goes on to run main. Calls noted
// from any other thread get the suffix " loader".
const std::thread::id testThread = std::this_thread::get_id();

} // namespace

TestFlowObject::~TestFlowObject()
{
    note("deleted");
}

void TestFlowObject::note(const char* call)
{
    m_journal.add(m_name + " " + call + (std::this_thread::get_id() == testThread ? "" : " loader"));
}

Qv::s32 TestFlowObject::addTo(Qv::LoadRepository& repository)
{
    note("addTo");
    if (m_registerLoadable)
        repository.add("nothing", m_loadable);
    for (const std::string& file : m_textureFiles)
        m_textureSlots.push_back(
            Qv::bitmapRepository.addTexture(Qv::PureString(file.data(), Qv::s32(file.size())), false));
    // Runs after the textures are registered, so the hook can already rely on their slots.
    if (m_duringAddTo)
        m_duringAddTo();
    return m_addToResult;
}

void TestFlowObject::initialize(Qv::UploadRepository& repository)
{
    note("initialize");
    for (Qv::s32 slot : m_textureSlots) {
        // Slots that have no texture are skipped and take no reference.
        if (Qv::Texture* texture = Qv::bitmapRepository.texture(slot)) {
            texture->addReference();
            m_heldTextures.push_back(texture);
            repository.add(*texture);
        }
    }
    for (int i = 0; i < m_bufferCount; ++i) {
        // The flow object owns these buffers and hands out references, so it must outlive their
        // use by the repository.
        m_buffers.push_back(std::make_unique<BufferResource>());
        repository.add(*m_buffers.back());
    }
    if (m_withMaterial) {
        m_material = new RecordingMaterial("flow", 0);
        Qv::materialRepository.add(*m_material, false);
    }
}

void TestFlowObject::upload()
{
    note("upload");
}

void TestFlowObject::postInitialize()
{
    note("postInitialize");
}

void TestFlowObject::removeFrom()
{
    note("removeFrom");
}

void TestFlowObject::destroy()
{
    note("destroy");
    // The repository keeps its own reference: none of these is the last.
    for (Qv::Texture* texture : m_heldTextures)
        texture->dropReference();
    // Emptying the list keeps a second destroy from dropping the same references again.
    m_heldTextures.clear();
    m_material = nullptr;
}

} // namespace rendertest
