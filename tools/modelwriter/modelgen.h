#pragma once
// modelgen: a model file from a small text description (our sample tables
// and the tests' scenes). The description names materials (an effect
// source, the technique, parameter values and textures), nodes with their
// placement and kind (plain nodes; boxes, quads and spheres as static
// meshes; cameras, lights, shapes), look-at constraints and the parent of
// each node. The command line is in usage(); the library lets tests build
// models in-process.
#include <string>

#include "modelwriter.h"

namespace ModelTool {

// The description's text (--help).
const char* modelGenUsage();

// Builds the model that the description file at path describes. False with
// the problem ("LINE: what", or what is wrong with the file or an effect).
bool describeModel(const std::string& path, ModelDescription& model, std::string& problem);
// The same from text; effect files are found relative to folder.
bool describeModelText(const std::string& text, const std::string& folder, ModelDescription& model,
                       std::string& problem);

// The command: "modelgen INPUT.txt OUTPUT.qvm" or --help. Exit status 0
// done, 1 bad input (the file and line named), 2 bad usage.
int modelGenMain(int argc, char** argv);

} // namespace ModelTool
