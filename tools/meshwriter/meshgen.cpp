// meshgen: builds a collision mesh record from a small text description.
//
// One item per line, '#' starts a comment:
//   cell SIZE                      grid cell size in metres (default 0.05)
//   quad X Y Z  UX UY UZ  VX VY VZ  MATERIAL
//                                  the rectangle from corner X Y Z spanned by U and V
//   tri  X Y Z  E1X E1Y E1Z  E2X E2Y E2Z  MATERIAL
//                                  the triangle X, X + E1, X + E2
#include <cmath>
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
                 "Materials are 0 to 31.\n"
                 "Exit status: 0 done, 1 bad input (file and line named), 2 bad usage.\n");
}

bool readNumber(std::istringstream& in, float& value)
{
    return bool(in >> value) && std::isfinite(value);
}

bool readVec(std::istringstream& in, MeshTool::Vec3& v)
{
    return readNumber(in, v.x) && readNumber(in, v.y) && readNumber(in, v.z);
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
        std::string problem;
        if (kind == "cell") {
            if (!readNumber(words, options.cellSize) || !(options.cellSize > 0.0f))
                problem = "cell needs a size in metres above 0";
        } else if (kind == "quad" || kind == "tri") {
            MeshTool::Vec3 corner, u, v;
            int material = -1;
            if (!readVec(words, corner) || !readVec(words, u) || !readVec(words, v) || !(words >> material))
                problem = kind + " needs nine numbers and a material";
            else if (material < 0 || material > 31)
                problem = "material " + std::to_string(material) + " is not 0 to 31";
            else if (kind == "quad")
                MeshTool::addQuad(triangles, corner, u, v, std::uint8_t(material));
            else
                triangles.push_back({corner, u, v, std::uint8_t(material)});
        } else {
            problem = "unknown keyword '" + kind + "' (cell, quad or tri)";
        }
        std::string rest;
        if (problem.empty() && (words >> rest))
            problem = "'" + rest + "' after the " + kind + " item";
        if (!problem.empty())
            return TextDescription::badLine("meshgen", argv[1], lineNumber, problem);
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
