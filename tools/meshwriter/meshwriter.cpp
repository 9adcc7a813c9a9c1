/*
 * Turns triangles into a grid-indexed mesh record and the record into bytes. describeTriangles
 * reads triangles and the cell size from text, buildMeshRecord sorts them into the cells of a grid
 * and fills the pool and offsets, writeMeshRecord serialises the result and saveBytes puts it on
 * disk. The steps share no state beyond the record and vectors handed from one to the next, so
 * makeFloor and makeBox can stand in for the text input. Range checks sit in the text reader; the
 * builder and the writer take their input as given.
 */
#include "meshwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "textdescription.h"

namespace MeshTool {

namespace {

// Appends fixed-size values to a byte vector that it borrows, so the vector must outlive the
// writer. Bytes are taken by shifting, which gives the same order on hosts of either endianness:
// u16(0x0102) appends 01 02.
class BigEndianWriter {
public:
    explicit BigEndianWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    void u8(std::uint8_t v) { m_out.push_back(v); }
    void u16(std::uint16_t v)
    {
        m_out.push_back(static_cast<std::uint8_t>(v >> 8));
        m_out.push_back(static_cast<std::uint8_t>(v));
    }
    void u32(std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    void s32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) { u32(bits(v)); }
    void f32le(float v)
    {
        const std::uint32_t b = bits(v);
        for (int shift = 0; shift <= 24; shift += 8)
            m_out.push_back(static_cast<std::uint8_t>(b >> shift));
    }
    void vec(const Vec3& v)
    {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }

private:
    // The float's bit pattern. memcpy is used because reading a float through an integer pointer
    // is undefined behaviour.
    static std::uint32_t bits(float v)
    {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    std::vector<std::uint8_t>& m_out;
};

float component(const Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// -v without negative zeros (0 - x keeps a zero positive).
Vec3 negated(const Vec3& v) { return {0.0f - v.x, 0.0f - v.y, 0.0f - v.z}; }

// Whether [lo, hi] meets the cell [cmin, cmax): open overlap, or a flat
// interval lying in the cell.
bool overlaps(float lo, float hi, float cmin, float cmax)
{
    // A flat interval lying exactly on cmin would fail the open test below, so it is tested as a
    // point. Cells are half-open: with cells of size 1 from 0, the point 1 belongs to the second
    // cell and not also to the first.
    if (lo == hi)
        return lo >= cmin && lo < cmax;
    return lo < cmax && hi > cmin;
}

} // namespace

std::vector<std::uint8_t> writeMeshRecord(const MeshRecord& record)
{
    std::vector<std::uint8_t> bytes;
    BigEndianWriter out(bytes);
    // overrideCounts replaces the count field alone; the loops still write the elements that the
    // vectors hold, so count and content may differ.
    out.s32(record.overrideCounts ? record.triangleCountField : static_cast<std::int32_t>(record.triangles.size()));
    // 37 bytes per triangle: nine floats and the material byte, without padding.
    for (const Triangle& t : record.triangles) {
        out.vec(t.a);
        out.vec(t.e1);
        out.vec(t.e2);
        out.u8(t.material);
    }
    out.f32(record.cellSize);
    // The sign is the marker: the flags word follows a negative size, and the radius with its
    // reserved word follows when bit 0 is set too. The cell counts after it therefore move by 0, 4
    // or 12 bytes.
    if (record.cellSize < 0.0f) {
        out.u32(record.flags);
        if (record.flags & 1u) {
            out.f32(record.ballRadius);
            out.u32(record.reserved);
        }
    }
    for (int k = 0; k < 3; ++k)
        out.s32(record.cellCounts[k]);
    out.f32le(record.origin.x);
    out.f32le(record.origin.y);
    out.f32le(record.origin.z);
    out.s32(record.overrideCounts ? record.poolLengthField : static_cast<std::int32_t>(record.pool.size()));
    for (std::uint16_t entry : record.pool)
        out.u16(entry);
    for (std::int32_t offset : record.offsets)
        out.s32(offset);
    return bytes;
}

MeshRecord buildMeshRecord(const std::vector<Triangle>& triangles, const GridOptions& options)
{
    MeshRecord record;
    record.triangles = triangles;
    const float cellSize = options.cellSize;
    // The grid below is laid out with the positive size; the sign in the record just announces the
    // extension.
    record.cellSize = options.writeBallRadius ? -cellSize : cellSize;
    record.flags = options.writeBallRadius ? 1u : 0u;
    record.ballRadius = options.ballRadius;
    const float margin = options.margin < 0.0f ? options.ballRadius : options.margin;

    // Each triangle's box grown by the margin, and the grid around them all.
    struct Box {
        float lo[3], hi[3];
    };
    std::vector<Box> boxes;
    Box all{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // The first triangle sets the total box and later ones widen it, so the zeros in all do not
    // draw the grid towards the origin. Without triangles the zeros stay.
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Triangle& t = triangles[i];
        const Vec3 corners[3] = {t.a, plus(t.a, t.e1), plus(t.a, t.e2)};
        Box box;
        for (int k = 0; k < 3; ++k) {
            const float c0 = component(corners[0], k), c1 = component(corners[1], k), c2 = component(corners[2], k);
            box.lo[k] = std::min({c0, c1, c2}) - margin;
            box.hi[k] = std::max({c0, c1, c2}) + margin;
            if (i == 0 || box.lo[k] < all.lo[k])
                all.lo[k] = box.lo[k];
            if (i == 0 || box.hi[k] > all.hi[k])
                all.hi[k] = box.hi[k];
        }
        boxes.push_back(box);
    }
    float origin[3];
    for (int k = 0; k < 3; ++k) {
        origin[k] = all.lo[k] - options.padding;
        const float extent = all.hi[k] + options.padding - origin[k];
        // An extent of 0.127 with cells of 0.05 gives floor(2.54) + 1 = 3 cells. An extent that is
        // an exact multiple gets one cell more, since half-open cells would otherwise leave the
        // upper edge out.
        record.cellCounts[k] = std::max(1, static_cast<int>(std::floor(extent / cellSize)) + 1);
    }
    record.origin = {origin[0], origin[1], origin[2]};

    // Maps a cell's list to where it starts in the pool. Three cells with the lists {1, 2}, {1, 2}
    // and {2} give the pool 1 2 0 2 0 and the offsets 0, 0 and 3.
    std::map<std::vector<std::uint16_t>, std::int32_t> shared;
    std::vector<std::int32_t> emptyCells;
    for (int iz = 0; iz < record.cellCounts[2]; ++iz)
        for (int iy = 0; iy < record.cellCounts[1]; ++iy)
            for (int ix = 0; ix < record.cellCounts[0]; ++ix) {
                const int index[3] = {ix, iy, iz};
                std::vector<std::uint16_t> list;
                // Triangles are tested in order, so equal sets give equal lists, which the sharing
                // by map key relies on. Numbers start at 1 because 0 ends a list.
                for (std::size_t t = 0; t < boxes.size(); ++t) {
                    bool inside = true;
                    for (int k = 0; k < 3 && inside; ++k) {
                        const float cmin = origin[k] + static_cast<float>(index[k]) * cellSize;
                        inside = overlaps(boxes[t].lo[k], boxes[t].hi[k], cmin, cmin + cellSize);
                    }
                    if (inside)
                        list.push_back(static_cast<std::uint16_t>(t + 1));
                }
                // An empty cell needs the final pool length, which is not known yet, so a 0 holds
                // its place until the loops are done. Without sharing it takes the path below and
                // gets a terminator of its own.
                if (list.empty() && options.shareLists) {
                    emptyCells.push_back(static_cast<std::int32_t>(record.offsets.size()));
                    record.offsets.push_back(0);
                    continue;
                }
                if (options.shareLists) {
                    auto found = shared.find(list);
                    if (found != shared.end()) {
                        record.offsets.push_back(found->second);
                        continue;
                    }
                }
                const std::int32_t offset = static_cast<std::int32_t>(record.pool.size());
                record.pool.insert(record.pool.end(), list.begin(), list.end());
                record.pool.push_back(0);
                if (options.shareLists)
                    shared.emplace(list, offset);
                record.offsets.push_back(offset);
            }
    // Empty cells read the zeros the loader appends after the pool.
    for (std::int32_t cell : emptyCells)
        record.offsets[static_cast<std::size_t>(cell)] = static_cast<std::int32_t>(record.pool.size());
    return record;
}

void addQuad(std::vector<Triangle>& out, Vec3 corner, Vec3 u, Vec3 v, std::uint8_t material)
{
    Triangle first;
    first.a = corner;
    first.e1 = u;
    first.e2 = v;
    first.material = material;
    out.push_back(first);
    // The second triangle starts at the opposite corner with both edges reversed. Since (-u) x
    // (-v) equals u x v, both halves face the same way.
    Triangle second;
    second.a = plus(corner, plus(u, v));
    second.e1 = negated(u);
    second.e2 = negated(v);
    second.material = material;
    out.push_back(second);
}

// u runs along z and v along x, so that u x v points to +y when x1 > x0 and z1 > z0. nx and nz are
// divisors and must be above 0.
std::vector<Triangle> makeFloor(float x0, float x1, float z0, float z1, float y, int nx, int nz, std::uint8_t material)
{
    std::vector<Triangle> out;
    const float dx = (x1 - x0) / static_cast<float>(nx);
    const float dz = (z1 - z0) / static_cast<float>(nz);
    for (int iz = 0; iz < nz; ++iz)
        for (int ix = 0; ix < nx; ++ix)
            addQuad(out, {x0 + static_cast<float>(ix) * dx, y, z0 + static_cast<float>(iz) * dz}, {0.0f, 0.0f, dz},
                    {dx, 0.0f, 0.0f}, material);
    return out;
}

// Faces come in pairs at lo and hi along z, then x, then y, 12 triangles together. Both faces of a
// pair use the same u and v and so have the same u x v.
std::vector<Triangle> makeBox(Vec3 lo, Vec3 hi, std::uint8_t material)
{
    std::vector<Triangle> out;
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    addQuad(out, lo, {dx, 0.0f, 0.0f}, {0.0f, dy, 0.0f}, material);
    addQuad(out, {lo.x, lo.y, hi.z}, {dx, 0.0f, 0.0f}, {0.0f, dy, 0.0f}, material);
    addQuad(out, lo, {0.0f, dy, 0.0f}, {0.0f, 0.0f, dz}, material);
    addQuad(out, {hi.x, lo.y, lo.z}, {0.0f, dy, 0.0f}, {0.0f, 0.0f, dz}, material);
    addQuad(out, lo, {dx, 0.0f, 0.0f}, {0.0f, 0.0f, dz}, material);
    addQuad(out, {lo.x, hi.y, lo.z}, {dx, 0.0f, 0.0f}, {0.0f, 0.0f, dz}, material);
    return out;
}

bool saveBytes(const std::vector<std::uint8_t>& bytes, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed after a short write too. Its result counts
    // because buffered bytes may fail to reach the disk at that point.
    return std::fclose(file) == 0 && written;
}

} // namespace MeshTool

namespace {

// Infinities and NaN are refused along with text that is no number.
bool readNumber(std::istringstream& in, float& value)
{
    return bool(in >> value) && std::isfinite(value);
}

bool readVec(std::istringstream& in, MeshTool::Vec3& v)
{
    return readNumber(in, v.x) && readNumber(in, v.y) && readNumber(in, v.z);
}

} // namespace

namespace MeshTool {

// Appends to triangles and stops at the first bad item. problem must be empty on entry: it is the
// loop's error flag and is not cleared here.
bool describeTriangles(std::istream& in, std::vector<Triangle>& triangles, GridOptions& options, int& lineNumber,
                       std::string& problem)
{
    std::istringstream words;
    std::string kind;
    lineNumber = 0;
    while (TextDescription::nextItem(in, words, kind, lineNumber)) {
        if (kind == "cell") {
            // A later cell line replaces an earlier one, and the size holds for the whole mesh
            // wherever the line stands.
            if (!readNumber(words, options.cellSize) || !(options.cellSize > 0.0f))
                problem = "cell needs a size in metres above 0";
        } else if (kind == "quad" || kind == "tri") {
            Vec3 corner, u, v;
            // Read as an int, because extracting a std::uint8_t would take a single character
            // instead of a number.
            int material = -1;
            if (!readVec(words, corner) || !readVec(words, u) || !readVec(words, v) || !(words >> material))
                problem = kind + " needs nine numbers and a material";
            else if (material < 0 || material > 31)
                problem = "material " + std::to_string(material) + " is not 0 to 31";
            else if (kind == "quad")
                addQuad(triangles, corner, u, v, std::uint8_t(material));
            else
                triangles.push_back({corner, u, v, std::uint8_t(material)});
        } else {
            problem = "unknown keyword '" + kind + "' (cell, quad or tri)";
        }
        std::string rest;
        if (problem.empty() && (words >> rest))
            problem = "'" + rest + "' after the " + kind + " item";
        if (!problem.empty())
            return false;
    }
    if (triangles.empty()) {
        problem = "no triangles";
        return false;
    }
    return true;
}

} // namespace MeshTool
