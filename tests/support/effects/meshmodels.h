#pragma once
// Model files with static meshes for the renderer's tests and benchmarks:
// the test effect materials (effectmaterialmodels.h) with a mesh collection
// and a mesh node per mesh, and surfaces of the standard vertex layout.
#include <array>
#include <string>
#include <vector>

#include "render/multistreamstaticmesh.h"
#include "support/effects/effectmaterialmodels.h"
#include "tools/modelwriter/noderecords.h"

namespace meshtest {

using ModelTool::StaticMeshDescription;
using ModelTool::StaticSurfaceDescription;
using ModelTool::StreamDescription;
using Qv::u32;
using Qv::u8;

using Position = std::array<float, 3>;

// A flat-colour effect: technique Flat draws "diffuseColor" with back faces
// culled; technique Attributes also reads a normal, "tex3" and a colour.
const char* flatEffectSource();
// A material of that effect ("diffuseColor" red unless given).
ModelTool::EffectMaterialDescription flatMaterial(const std::string& name, float r = 1, float g = 0, float b = 0);

// A stream of position (Float3), normal (Float3), texture coordinate
// (Float2) and colour (UByte4N), stride 36, in short forms; the normals
// (0, 0, 1), the coordinates (0, 0), the colours white.
StreamDescription standardStream(const std::vector<Position>& positions, bool bigEndian = false);
// A surface of the material over the positions and 16-bit indices (the
// positions in order when none are given), with one node over all indices.
StaticSurfaceDescription surface(u32 material, const std::vector<Position>& positions,
                                 std::vector<u32> indices = {});
// A mesh of the surfaces; its sphere encloses every position.
StaticMeshDescription mesh(std::vector<StaticSurfaceDescription> surfaces);

// The test model (effecttest::model) with the meshes in a mesh collection and
// one mesh node per mesh, "mesh0", "mesh1", ..., below the root.
ModelTool::ModelDescription model(const std::vector<ModelTool::EffectMaterialDescription>& materials,
                                  const std::vector<StaticMeshDescription>& meshes);
// The same with the flat effect's source as raw blob 0.
ModelTool::ModelDescription flatModel(const std::vector<ModelTool::EffectMaterialDescription>& materials,
                                      const std::vector<StaticMeshDescription>& meshes);

// The mesh of a mesh node of a loaded model.
Qv::MultiStreamStaticMesh& meshOf(Qv::Fp::Model& model, const char* node);

} // namespace meshtest
