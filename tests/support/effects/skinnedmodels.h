#pragma once
// Model files with skinned meshes for the renderer's tests: a skeleton
// collection, joint nodes, skeletal meshes in the mesh collection with a mesh
// node each, and vertices of a position, four joint weights and four joint
// indices in the element types the skinning reads.
#include <array>
#include <string>
#include <vector>

#include "render/multistreamskeletalmesh.h"
#include "support/effects/meshmodels.h"
#include "tools/modelwriter/skeletonwriter.h"

namespace skintest {

using meshtest::Position;
using ModelTool::SkeletalMeshDescription;
using ModelTool::SkeletalSurfaceDescription;
using ModelTool::SkeletonDescription;
using Qv::u32;

enum class Weights { UByte4N, Float4 };
enum class Joints { UByte4, UByte4Reversed, Float4 };

struct SkinVertex {
    Position position;
    std::array<float, 4> weights;
    // As stored: UByte4Reversed vertices give the bytes in file order.
    std::array<float, 4> joints;
};

// Position (Float3), weights, then joint indices, in that order.
ModelTool::StreamDescription skinStream(const std::vector<SkinVertex>& vertices, Weights weights, Joints joints);
// A surface of the material and skeleton over the vertices, 16-bit indices
// (the vertices in order when none are given).
SkeletalSurfaceDescription skinSurface(u32 material, u32 skeleton, const std::vector<SkinVertex>& vertices,
                                       Weights weights = Weights::UByte4N, Joints joints = Joints::UByte4,
                                       std::vector<u32> indices = {});
SkeletalMeshDescription skinMesh(std::vector<SkeletalSurfaceDescription> surfaces, u32 boundingJoint = 0,
                                 std::array<float, 4> sphere = {0, 0, 0, 1});
// A skeleton of n joints in a chain (each the parent of the next), every
// local and bind-inverse matrix the identity.
SkeletonDescription chain(int n);

// An effect that skins "pos" with the palette "jointMatrices" (up to 100
// joints) and draws "diffuseColor"; technique Skin culls no faces.
const char* skinEffectSource();
ModelTool::EffectMaterialDescription skinMaterial(const std::string& name, float r = 1, float g = 1, float b = 1);

// The test model (meshtest::model's materials and components) with the
// skeletons, a chain of joint nodes "s<k>j<i>" per skeleton below the root
// (joint 0 under the root, each further joint under the one before), and a
// mesh node "skin<i>" per mesh; the effect source is the skinning one.
ModelTool::ModelDescription model(const std::vector<ModelTool::EffectMaterialDescription>& materials,
                                  const std::vector<SkeletonDescription>& skeletons,
                                  const std::vector<SkeletalMeshDescription>& meshes);

Qv::MultiStreamSkeletalMesh& meshOf(Qv::Fp::Model& model, const char* node);

} // namespace skintest
