/*
 * Builds the bytes of skeleton collections, and nodes that point into them by skeleton and joint
 * number, without checking that those numbers exist.
 */
#include "skeletonwriter.h"

#include <cstring>

namespace ModelTool {

namespace {

void writeMatrix(ByteWriter& out, const Matrix16& m, bool littleEndian)
{
    for (float f : m) {
        u32 bits;
        std::memcpy(&bits, &f, sizeof bits);
        if (littleEndian) {
            out.u32_(bits);
            continue;
        }
        // Highest byte first: 1.0f has the bits 0x3F800000 and becomes 3F 80 00 00.
        for (int i = 3; i >= 0; --i)
            out.u8_(static_cast<u8>(bits >> (8 * i)));
    }
}

} // namespace

std::vector<u8> skeletonCollectionRecord(const std::vector<SkeletonDescription>& skeletons)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(skeletons.size()));
    for (const SkeletonDescription& s : skeletons) {
        // The length of local sets the joint count while bindInverse is written in full, so
        // unequal lengths shift what follows. One skeleton with one joint takes 4 + 4 + 64 + 64 +
        // 4 = 140 bytes.
        out.u32_(static_cast<u32>(s.local.size()));
        for (const Matrix16& m : s.bindInverse)
            writeMatrix(out, m, s.littleEndianMatrices);
        for (size_t i = 0; i < s.local.size(); ++i) {
            writeMatrix(out, s.local[i], s.littleEndianMatrices);
            out.u32_(i < s.parents.size() ? s.parents[i] : 0);
        }
    }
    return std::move(out.get());
}

NodeDescription jointNode(const std::string& name, u32 skeleton, u32 joint)
{
    NodeDescription node;
    node.typeId = Qv::Fp::kTypeJoint;
    node.name = name;
    node.transformable = false;
    ByteWriter record;
    record.u32_(skeleton);
    record.u32_(joint);
    node.kindRecord = record.get();
    return node;
}

Matrix16 translationMatrix(float x, float y, float z)
{
    Matrix16 m = identityMatrix;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

} // namespace ModelTool
