// meshgen: builds a collision mesh record from a small text description.
//
// One item per line, '#' starts a comment:
//   cell SIZE                      grid cell size in metres (default 0.05)
//   quad X Y Z  UX UY UZ  VX VY VZ  MATERIAL
//                                  the rectangle from corner X Y Z spanned by U and V
//   tri  X Y Z  E1X E1Y E1Z  E2X E2Y E2Z  MATERIAL
//                                  the triangle X, X + E1, X + E2
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "meshwriter.h"
#include "textdescription.h"

namespace {

void printUsage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: meshgen INPUT.txt OUTPUT\n"
                 "\n"
                 "Writes the collision mesh record described by INPUT (lines of 'cell SIZE',\n"
                 "'quad X Y Z UX UY UZ VX VY VZ MATERIAL' or\n"
                 "'tri X Y Z E1X E1Y E1Z E2X E2Y E2Z MATERIAL'; '#' starts a comment).\n"
                 "Materials are 0 to 31. Exit status: 0 done, 1 bad input, 2 bad usage.\n");
}

bool readVec(std::istringstream& in, MeshTool::Vec3& v)
{
    return bool(in >> v.x >> v.y >> v.z);
}

} // namespace

int main(int argc, char** argv)
{
    std::ifstream in;
    if (const int status = TextDescription::openInput(argc, argv, "meshgen", printUsage, in); status >= 0)
        return status;
    MeshTool::GridOptions options;
    std::vector<MeshTool::Triangle> triangles;
    std::istringstream words;
    std::string kind;
    int lineNumber = 0;
    while (TextDescription::nextItem(in, words, kind, lineNumber)) {
        bool ok = false;
        if (kind == "cell") {
            ok = bool(words >> options.cellSize) && options.cellSize > 0.0f;
        } else if (kind == "quad" || kind == "tri") {
            MeshTool::Vec3 corner, u, v;
            int material = -1;
            ok = readVec(words, corner) && readVec(words, u) && readVec(words, v) && bool(words >> material) &&
                 material >= 0 && material <= 31;
            if (ok && kind == "quad")
                MeshTool::addQuad(triangles, corner, u, v, std::uint8_t(material));
            else if (ok)
                triangles.push_back({corner, u, v, std::uint8_t(material)});
        }
        std::string rest;
        if (!ok || (words >> rest)) {
            std::fprintf(stderr, "meshgen: %s:%d: bad line\n", argv[1], lineNumber);
            return 1;
        }
    }
    if (triangles.empty()) {
        std::fprintf(stderr, "meshgen: %s: no triangles\n", argv[1]);
        return 1;
    }
    if (!MeshTool::saveBytes(MeshTool::writeMeshRecord(MeshTool::buildMeshRecord(triangles, options)), argv[2])) {
        std::fprintf(stderr, "meshgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
