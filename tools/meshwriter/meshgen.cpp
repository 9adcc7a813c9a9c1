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
                 "Materials are 0 to 31.\n"
                 "Exit status: 0 done, 1 bad input (file and line named), 2 bad usage.\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::ifstream in;
    if (const int status = TextDescription::openInput(argc, argv, "meshgen", printUsage, in); status >= 0)
        return status;
    MeshTool::GridOptions options;
    std::vector<MeshTool::Triangle> triangles;
    int lineNumber = 0;
    std::string problem;
    if (!MeshTool::describeTriangles(in, triangles, options, lineNumber, problem)) {
        if (triangles.empty() && problem == "no triangles") {
            std::fprintf(stderr, "meshgen: %s: no triangles\n", argv[1]);
            return 1;
        }
        return TextDescription::badLine("meshgen", argv[1], lineNumber, problem);
    }
    if (!MeshTool::saveBytes(MeshTool::writeMeshRecord(MeshTool::buildMeshRecord(triangles, options)), argv[2])) {
        std::fprintf(stderr, "meshgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
