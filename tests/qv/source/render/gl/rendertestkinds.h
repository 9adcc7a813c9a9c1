#pragma once
// Kinds the scene and flow tests draw and upload: a material that records
// its calls, a renderable with surfaces of chosen materials, a resource that
// keeps an OpenGL buffer per upload, and flow objects that journal what the
// flow manager asks of them; the identity matrices a pass is set with and a
// sink that keeps a log channel's messages.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/bounds.h"
#include "base/log.h"
#include "base/sharedobject.h"
#include "render/flowmanager.h"
#include "scene/modelmaterial.h"
#include "scene/camera.h"
#include "scene/renderable.h"

namespace Qv {
class Texture;
}

namespace rendertest {

// Lines from both threads, in the order they were written.
class Journal {
public:
    void add(const std::string& line);
    std::vector<std::string> lines() const;
    void clear();
    // True when the line is there.
    bool has(const std::string& line) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A translation, optionally mirrored in x.
Qv::Matrix_float placed(float x, float y, float z, bool mirrored = false);
// A camera at the origin looking down -z: a field of view of 90 degrees,
// aspect 1, near 0.1, far 100.
void lookDownZ(Qv::Fp::PerspectiveCamera& camera);

// Model, model-view and model-view-projection: identities.
inline constexpr float identities[48] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0,
                                         0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Collects a log channel's messages.
class CaptureSink : public Qv::LogSink {
public:
    void write(const Qv::Log&, Qv::LogLevel, const Qv::PureString& text) override
    {
        lines.emplace_back(text.chars(), size_t(text.length()));
    }
    std::vector<std::string> lines;
};

// The material's name ("-" for none).
std::string nameOf(const Qv::Material* material);

// A material whose scene priority and sort hint the test sets; it draws
// nothing and journals its pass calls as "<name> <call> <mode>".
class RecordingMaterial : public Qv::Material {
public:
    RecordingMaterial(const char* name, Qv::s32 priority, Qv::u32 sortHint = 0, Journal* journal = nullptr);
    ~RecordingMaterial() override;

    void upload(Qv::GraphicsContext& context, bool flag) override;
    void removeFrom(Qv::GraphicsContext& context) override;
    Qv::Material* clone() const override;
    Qv::s32 sceneRenderPriority() const override { return m_scenePriority; }
    Qv::u32 sortHint(Qv::GraphicsContext& context, Qv::u32 mode) const override { return m_sortHint; }
    Qv::s32 nPasses(Qv::GraphicsContext& context) const override { return 1; }
    Qv::s32 begin(Qv::GraphicsContext& context, Qv::s32 mode) const override;
    Qv::PassParameters_* beginPass(Qv::GraphicsContext& context, Qv::s32 mode) const override;
    void setPass(Qv::Graphics& graphics, Qv::PassParameters_* pass, const float* matrices,
                 Qv::u32 flags) const override;
    void endPass(Qv::GraphicsContext& context, Qv::s32 mode) const override;
    void end(Qv::GraphicsContext& context, Qv::s32 mode) const override;
    bool equals_(const Qv::Material& other) const override { return this == &other; }

    Qv::s32 m_scenePriority;
    Qv::u32 m_sortHint;
    Journal* m_journal;
    int m_uploads = 0;
    // Counts the destructions of every recording material.
    static std::atomic<int> s_destroyed;
};

class TestRenderable;

// A surface of a chosen material that journals its draws as
// "<material> draw <renderable tag> <pass in hex>"; with an effect material
// it draws a unit quad around its node's origin, facing +z.
class TestSurface : public Qv::Fp::RenderableSurface {
public:
    TestSurface(TestRenderable& owner, Qv::Material* material) : m_owner(owner), m_material(material) {}

    Qv::Material* material() const override { return m_material.get(); }
    void setMaterial(Qv::Material& material) override { m_material = &material; }
    void render(Qv::Graphics& graphics, Qv::PassParameters_* parameters, const float* matrices,
                Qv::u32 pass) override;

    TestRenderable& m_owner;
    Qv::SharedPointer<Qv::Material> m_material;
};

// A renderable whose visibility class the test sets (bits 0-1 of bound).
class TestRenderable : public Qv::Fp::Renderable {
public:
    explicit TestRenderable(const char* tag, Journal* journal = nullptr) : m_tag(tag), m_journal(journal) {}
    TestSurface& addSurface(Qv::Material* material);

    Qv::s32 nSurfaces() const override { return Qv::s32(m_surfaces.size()); }
    const Qv::Fp::RenderableSurface* surface(Qv::s32 i) const override { return m_surfaces[size_t(i)].get(); }
    Qv::Fp::RenderableSurface* surface(Qv::s32 i) override { return m_surfaces[size_t(i)].get(); }
    void removeSurface(Qv::s32 i) override { m_surfaces.erase(m_surfaces.begin() + i); }
    void getBoundingSphere(const Qv::Fp::Space& space, Qv::BoundingSphere_float& sphere) const override;
    Qv::s32 bound(const Qv::Fp::Space& space, const Qv::Fp::Camera& camera) override { return m_visibility; }
    Qv::s32 bound(const Qv::Fp::Frustum& frustum, const Qv::Matrix_float& modelView) const override
    {
        return m_visibility;
    }
    float intersectSegmentMin(const Qv::Fp::Space& space, const Qv::Point3_float& start,
                              const Qv::Vector3_float& vector, const Qv::Fp::RenderableSurface*& hit) const override;

    std::string m_tag;
    Journal* m_journal;
    Qv::s32 m_visibility = 1;
    std::vector<std::unique_ptr<TestSurface>> m_surfaces;
};

// An OpenGL buffer made by the first upload and deleted by the last removal.
class BufferResource : public Qv::GraphicsResource {
public:
    void upload(Qv::GraphicsContext& context, bool freeAfterUpload) override;
    void removeFrom(Qv::GraphicsContext& context) override;

    unsigned m_buffer = 0;
    int m_uploads = 0;
    bool m_lastFree = false;
};

// A loadable that needs no file and loads nothing.
class NothingLoadable : public Qv::Loadable {
public:
    void loadableDestroy() override {}
};

// A flow object that journals every call as "<name> <call>" (with " loader"
// when it ran off the main thread) and does what the test set up.
class TestFlowObject : public Qv::FlowObject {
public:
    TestFlowObject(const std::string& name, Journal& journal) : m_name(name), m_journal(journal) {}
    ~TestFlowObject() override;

    Qv::s32 addTo(Qv::LoadRepository& repository) override;
    void initialize(Qv::UploadRepository& repository) override;
    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    void destroy() override;

    std::string m_name;
    Journal& m_journal;
    // What addTo returns.
    Qv::s32 m_addToResult = 0;
    // Runs inside addTo (on the loader thread).
    std::function<void()> m_duringAddTo;
    // Registered by addTo when set.
    bool m_registerLoadable = false;
    NothingLoadable m_loadable;
    // Texture files registered in addTo; initialize takes a reference on
    // each loaded one and lists it for upload.
    std::vector<std::string> m_textureFiles;
    std::vector<Qv::s32> m_textureSlots;
    std::vector<Qv::Texture*> m_heldTextures;
    // Buffers listed for upload by initialize.
    int m_bufferCount = 0;
    std::vector<std::unique_ptr<BufferResource>> m_buffers;
    // A material that only this object (and the repository) holds.
    bool m_withMaterial = false;
    Qv::SharedPointer<Qv::Material> m_material;

private:
    void note(const char* call);
};

} // namespace rendertest
