#pragma once
// Our collision mesh writer: the bytes of one mesh record as the physics
// reads it from a mesh node's application data.
//
// Two levels:
// - MeshRecord and writeMeshRecord: every field as written, nothing checked
//   or derived (tests write damaged and unusual records on purpose);
// - buildMeshRecord: a record from triangles alone, with a grid whose cell
//   lists hold every triangle that a ball centred anywhere in the cell can
//   touch (the triangle's box grown by the margin overlaps the cell).
//
// Integers and floats are big-endian except the grid origin (little-endian).
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace MeshTool {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Corners a, a + e1, a + e2.
struct Triangle {
    Vec3 a, e1, e2;
    std::uint8_t material = 2;
};

struct MeshRecord {
    std::vector<Triangle> triangles;
    // Written as given; a negative value announces the extension.
    float cellSize = 1.0f;
    // Only when the cell size is negative.
    std::uint32_t flags = 0;
    // Only when flags bit 0 is set (with the reserved word after it).
    float ballRadius = 0.0135f;
    std::uint32_t reserved = 0;
    std::int32_t cellCounts[3] = {1, 1, 1};
    Vec3 origin;
    // Raw entries: 0-terminated lists of 1-based triangle numbers.
    std::vector<std::uint16_t> pool;
    // One per cell, x fastest, then y, then z (written as many as given).
    std::vector<std::int32_t> offsets;
    // Written in place of the triangle count and pool length when set.
    bool overrideCounts = false;
    std::int32_t triangleCountField = 0;
    std::int32_t poolLengthField = 0;
};

std::vector<std::uint8_t> writeMeshRecord(const MeshRecord& record);

struct GridOptions {
    float cellSize = 0.05f;
    // The ball radius the mesh is built for; with writeBallRadius it is
    // written in the extension (and the cell size is written negative).
    float ballRadius = 0.0135f;
    bool writeBallRadius = false;
    // How far beyond a triangle's box a cell still lists it; negative: the
    // ball radius. Zero lists a triangle only in the cells its box enters.
    float margin = -1.0f;
    // Extra room around the triangles' grown box on every side.
    float padding = 0.0f;
    // Share identical lists; empty cells point at the pool's end.
    bool shareLists = true;
};

// A record whose grid covers the triangles' boxes grown by the margin (and
// the padding).
MeshRecord buildMeshRecord(const std::vector<Triangle>& triangles, const GridOptions& options);

// Two triangles for the rectangle from corner, spanned by u and v.
void addQuad(std::vector<Triangle>& out, Vec3 corner, Vec3 u, Vec3 v, std::uint8_t material);
// A horizontal floor at height y over [x0, x1] x [z0, z1], split into nx by nz
// rectangles of two triangles each.
std::vector<Triangle> makeFloor(float x0, float x1, float z0, float z1, float y, int nx, int nz,
                                std::uint8_t material);
// The six faces of the box between the corners lo and hi.
std::vector<Triangle> makeBox(Vec3 lo, Vec3 hi, std::uint8_t material);

// The triangles and cell size of a text description (meshgen's input: lines
// of "cell SIZE", "quad X Y Z UX UY UZ VX VY VZ MATERIAL" or
// "tri X Y Z E1X E1Y E1Z E2X E2Y E2Z MATERIAL", '#' starting a comment).
// False with the line number and the problem; an input without triangles
// is one.
bool describeTriangles(std::istream& in, std::vector<Triangle>& triangles, GridOptions& options, int& lineNumber,
                       std::string& problem);

// Writes the bytes to a file; false when it cannot be written.
bool saveBytes(const std::vector<std::uint8_t>& bytes, const std::string& path);

} // namespace MeshTool
