#pragma once
// Records of skeletons and joints for our model writer: the skeleton
// collection (model component 45312) and joint nodes (type 4144).
#include <array>
#include <string>
#include <vector>

#include "modelwriter.h"

namespace ModelTool {

using Matrix16 = std::array<float, 16>;

inline constexpr Matrix16 identityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One skeleton: per joint a bind-inverse matrix, a local matrix (row-vector
// form, element 0 first) and the parent joint. The engine reads the matrices
// big-endian; littleEndianMatrices writes them the other way round, as a
// damaged file would.
struct SkeletonDescription {
    std::vector<Matrix16> bindInverse;
    std::vector<Matrix16> local;
    std::vector<u32> parents;
    bool littleEndianMatrices = false;

    // Appends a joint.
    SkeletonDescription& joint(u32 parent, const Matrix16& localMatrix, const Matrix16& bindInverseMatrix = identityMatrix)
    {
        parents.push_back(parent);
        local.push_back(localMatrix);
        bindInverse.push_back(bindInverseMatrix);
        return *this;
    }
};

// The component record: u32 count and the skeletons.
std::vector<u8> skeletonCollectionRecord(const std::vector<SkeletonDescription>& skeletons);

// A joint node: the space record (no transformable part), then the skeleton
// number and the joint index.
NodeDescription jointNode(const std::string& name, u32 skeleton, u32 joint);

// A translation matrix (row-vector form: the translation in elements 12 to 14).
Matrix16 translationMatrix(float x, float y, float z);

} // namespace ModelTool
