#pragma once
// zztest::SceneTable: a table scene (Table) stepped headless, for the table
// host's tests and benchmarks. The table is a folder table in a fresh
// temporary folder: its gfx/ folder receives the model files our writers
// make, and its model is either read from such a file or made in code
// (zztest::CodeModel) with collision shapes and rails given to the table as
// its model reader would give them.
//
// A table of a package (the sample table) reads the package's members.
//
// The game flow's load and upload repositories are global: the fixture
// empties both when it goes.
#include <memory>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "meshwriter.h"
#include "support/table/codemodel.h"
#include "support/testsupport.h"
#include "table.h"
#include "table_info.h"

namespace ModelTool {
struct ModelDescription;
}

namespace zztest {

class SceneTable {
public:
    // A table of the application version (63: it may have a trophy of its
    // own) and game type.
    explicit SceneTable(int appVersion = 63, int gameType = 0);
    // The table of a package file (the sample table's, say): its files are
    // the package's members; the temporary folder stays for other files.
    explicit SceneTable(const std::string& package, int appVersion = 63, int gameType = 0);
    ~SceneTable();
    SceneTable(const SceneTable&) = delete;
    SceneTable& operator=(const SceneTable&) = delete;

    // The path of a file of the table's folder ("gfx/ball.qvm", ...).
    std::string file(const std::string& name) const;
    // Writes a model file into the table's folder.
    void writeModel(const std::string& name, const ModelTool::ModelDescription& model) const;
    // "gfx/<name>": an unnamed root with the nodes "ball" and "shadow".
    void writeBallModel(const std::string& name = "ball.qvm") const;

    // --- the table's model made in code

    CodeModel& model();
    Qv::Fp::Transformable& addNode(const std::string& name, Qv::Point3_float position,
                                   Qv::Fp::Space* parent = nullptr);
    // The node's shape: a mesh of the triangles in its frame, or a sphere.
    Qv::Fp::Transformable& addMeshNode(const std::string& name, const std::vector<MeshTool::Triangle>& triangles,
                                       const Qv::Matrix_float& local, float cellSize = 0.05f);
    Qv::Fp::Transformable& addSphereNode(const std::string& name, Qv::Point3_float position, float radius,
                                         int material);
    // The playfield (a floor and walls in the table's frame), "playfieldTopLeft",
    // "playfieldBottomRight" and a perspective "camera".
    void addPlayfield(float width = 0.52f, float length = 1.0f);

    // --- running it

    // The load repository reads what the table queued.
    void loadFiles();
    // The table's initialize, postInitialize and reset.
    void start();
    // A ball (radius 0.0135 m, 80 g) of the model pool, put at the position;
    // null when the table refused it.
    Physics::Ball* addBall(Qv::Point3_float position, Qv::Vector3_float velocity = {0.0f, 0.0f, 0.0f},
                           const std::string& modelFile = "ball.qvm");
    // Frames of the table: process, then postProcess.
    void step(int frames, float dt = 1.0f / 60.0f);

    TempDir folder;
    TableInfo info;
    std::unique_ptr<Table> table;
    std::vector<std::unique_ptr<Physics::Ball>> balls;

private:
    // The catalogue entry of the root (ending in '/' or '|') and the table.
    void make(const std::string& root, int appVersion, int gameType);

    std::unique_ptr<CodeModel> m_model;
};

// Every byte the stream receives.
std::vector<Qv::u8> tableState(Table& table);

} // namespace zztest
