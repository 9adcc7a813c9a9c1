/*
 * Turns a line-based text description into a ModelDescription and, as a command, into a model
 * file. parse reads the items into a Description and checks the lines one by one; link then
 * resolves names, numbers the joints and gives nodes their file indexes; build makes materials,
 * meshes, components and the node tree from that. Nodes refer to each other by name, and the
 * indexes they are written with exist after link, so the steps have to run in this order. The
 * first error ends the run and travels upwards as a text that begins with its line number.
 */
#include "modelgen.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "base/qvstring.h"
#include "base/config.h"
#include "effectmaterialwriter.h"
#include "meshwriter.h"
#include "noderecords.h"
#include "particlewriter.h"
#include "skeletonwriter.h"
#include "render/effectmaterialcompiler.h"
#include "scene/forcefield.h"
#include "textdescription.h"

namespace ModelTool {

namespace {

constexpr float pi = 3.14159265358979f;

// Doubles as the reference of the input language. Its names and ranges are repeated by hand in
// itemKinds, emitterFlags, curveNames and the parse functions, so a change there needs one here.
const char usageText[] =
    "Usage: modelgen INPUT.txt OUTPUT.qvm\n"
    "\n"
    "Writes the model file (engine container type 32) that INPUT describes. One item\n"
    "per line, '#' starts a comment. Lengths are in metres, angles in degrees.\n"
    "\n"
    "Materials (an effect source, compiled as the engine does; its path is relative\n"
    "to INPUT's folder), each followed by its parameter lines:\n"
    "  material NAME EFFECT.fx [technique NAME] [priority N]\n"
    "  param NAME float V | float2 A B | float3 A B C | float4 A B C D | int N\n"
    "             | bool 0|1 | texture FILE (relative to the model in its package)\n"
    "             | direction NODE | position NODE | lightcolour LIGHT\n"
    "\n"
    "Nodes (below the root node \"root\", or below an earlier node with 'parent'):\n"
    "  node NAME                          a plain transformable\n"
    "  box NAME MATERIAL SX SY SZ         a static mesh: a box centred on the node\n"
    "  quad NAME MATERIAL SX SZ           a static mesh: a quad in the node's xz plane,\n"
    "                                     facing +y, texture u along +x and v along +z\n"
    "  sphere NAME MATERIAL RADIUS        a static mesh: a sphere around the node\n"
    "  camera NAME FOV ASPECT NEAR FAR    a perspective camera looking down its -z\n"
    "                                     axis (FOV: the horizontal field of view)\n"
    "  light NAME R G B                   a directional light shining along its z axis\n"
    "  rectangle NAME SX SY               a touch rectangle in the node's xy plane\n"
    "  shape-sphere NAME RADIUS | shape-box NAME A B C | shape-capsule NAME A B\n"
    "                                     collision shapes (values carried as given)\n"
    "  linestrip NAME N X1 Y1 Z1 ... XN YN ZN\n"
    "                                     a line strip of N points (1 to 1000) in the\n"
    "                                     node's frame\n"
    "  sprite NAME MATERIAL W H           a 3D sprite: a W x H square facing the node's -z\n"
    "  emitter NAME MATERIAL MAX SECONDS  a particle emitter of at most MAX particles\n"
    "                                     (0 to 16384) and a cycle of SECONDS, followed by\n"
    "                                     its shape and curve lines\n"
    "  field-constant NAME X Y Z          a force field: a constant acceleration\n"
    "  field-exponential NAME K C         a force field: pull K x exp(-C x distance)\n"
    "  field-quadratic NAME STRENGTH      a force field without effect (a whole number)\n"
    "Skeletons and skinned meshes:\n"
    "  skeleton NAME                      a skeleton; its joints follow as joint items\n"
    "  joint NAME SKELETON                a joint node of the skeleton, posed by its options\n"
    "                                     (the bind pose); the skeleton's first joint is\n"
    "                                     its joint 0, every later one has a joint of the\n"
    "                                     same skeleton as its parent (its parent joint)\n"
    "  skin NAME MATERIAL SKELETON SX SZ  a skinned strip: a quad as above, in 'segments'\n"
    "                                     columns along x (default 16, 1 to 64), placed in\n"
    "                                     the bind pose by its options; each vertex follows\n"
    "                                     the two joints nearest to it, by inverse distance\n"
    "                                     (materials of skinned effects, e.g. skinned.fx)\n"
    "Lines after an emitter (angles in degrees from its +z axis):\n"
    "  shape omni A B | plane W H A B | disk W H A B | sphere RA RB A B\n"
    "        | cylinder RX RY H A B [nobottom] [notop]\n"
    "  curve CURVE const V | line START END | keys T V T V ... (times from 0 to 1 or\n"
    "        later, not decreasing); CURVE is one of rate, lifetime-min, lifetime-max,\n"
    "        speed-min, speed-max, size-min, size-max, spin-min, spin-max (degrees),\n"
    "        width, height, rotation, red, green, blue, alpha, velocity, accel-x,\n"
    "        accel-y, accel-z, or lifetime, speed, size, spin for both ends; unnamed\n"
    "        curves are 0, except width, height, colour, alpha and velocity (1)\n"
    "Options after a node: at X Y Z, rotate X Y Z (about x, then y, then z), scale X Y Z,\n"
    "parent NODE, lookat NODE (a look-at constraint: the node's -z axis points at\n"
    "NODE), hidden; for meshes colour R G B A (the vertex colour, 0 to 1), uv U V\n"
    "(texture repeats of boxes, quads and skins), mesh-rotate X Y Z and mesh-at X Y Z\n"
    "(boxes, quads, spheres: the mesh's vertices turned, then moved, in the node's frame),\n"
    "segments N (spheres 3 to 64, skins 1\n"
    "to 64); for lights\n"
    "multiplier M. For emitters: seed N, once (no looping), local (particles in the\n"
    "node's space), mirror-u, mirror-v, random-spin, stopped, interpolate, angle MIN\n"
    "MAX (initial angles), stretch BASE PERSPEED (quads stretched along the velocity),\n"
    "mesh NODE (the mesh of a box, quad or sphere node per particle), prewarm SECONDS\n"
    "STEP, frames COLUMNS ROWS COUNT (rate FPS LOOPSTART | life CYCLES), field NODE\n"
    "(repeatable: a force field acting on the particles).\n"
    "\n"
    "Table data (each node's application block; none without these options):\n"
    "  collision FILE   (meshes) the node's collision mesh, from a meshgen\n"
    "                   description (relative to INPUT's folder) in the node's frame\n"
    "  physics N        (other nodes) the physics material 0 to 31 of a sphere shape\n"
    "                   or a line strip (2 and above make a line strip a rail)\n"
    "\n"
    "Exit status: 0 done, 1 bad input (file and line named), 2 bad usage.\n";

// One param line. numbers is filled for the numeric kinds and text for the others. A node name in
// text is checked in link and turned into an index in buildMaterial, since the node may be
// described further down.
struct Param {
    std::string name;
    std::string kind;
    std::vector<float> numbers;
    std::string text;
    int line = 0;
};

// One material line with its param lines. An empty technique leaves the choice at the effect's
// first technique. line is kept for errors that show up after parsing, such as an effect source
// that does not compile.
struct Mat {
    std::string name;
    std::string effect;
    std::string technique;
    int priority = 0;
    int line = 0;
    std::vector<Param> params;
};

// One node item of whatever kind. Its fields are filled in three stages: parse sets those taken
// from the text, link sets children, index, skeletonNumber and jointIndex, and build sets world
// and applicationBlock.
struct Node {
    std::string kind;
    std::string name;
    std::string parent = "root";
    std::string material;
    std::string skeleton;
    std::string lookat;
    // The numbers after the names, in the order of the usage text. How many there are depends on
    // the kind; see itemKinds.
    std::vector<float> values;
    float at[3] = {0, 0, 0};
    float rotate[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float colour[4] = {1, 1, 1, 1};
    float uv[2] = {1, 1};
    // Meshes: a placement baked into the vertices (rotation, then offset), so
    // that the node's origin can sit at a corner of its mesh.
    float meshAt[3] = {0, 0, 0};
    float meshRotate[3] = {0, 0, 0};
    // Set by either mesh option; build leaves the vertices as generated without it.
    bool meshPlaced = false;
    int segments = 16;
    float multiplier = 1;
    bool hidden = false;
    std::string collision;
    // -1 means that no physics option was given, since 0 is a valid material.
    int physics = -1;
    std::vector<u8> applicationBlock; // the collision mesh's record
    int line = 0;
    // Emitters: the record (material, meshes and fields set at build), and
    // the nodes their mesh and fields come from.
    ParticleEmitterDescription emitter;
    std::string meshNode;
    // An angle option sets no bit in emitter.flags, so stretch needs this to notice that one came
    // before it.
    bool angles = false;
    std::vector<std::string> fields;
    // Positions in Description::nodes, in the order of the text.
    std::vector<size_t> children;
    // The node's number in file order. A joint holds a number that is not its own; see the end of
    // link.
    u32 index = 0;
    // Row-vector matrix from the node's frame to the model's, with the translation in 12 to 14. It
    // is all zeros until worldMatrices has run.
    float world[16] = {};
    // Joints: the skeleton's number and the joint's index in it.
    u32 skeletonNumber = 0;
    u32 jointIndex = 0;
};

// The items that make nodes: whether they name a material, how many numbers follow.
struct ItemKind {
    const char* name;
    bool material;
    // How many numbers follow the names. -1 stands for a list that brings its own count, as
    // linestrip does.
    int numbers;
    bool skeleton = false;
};
// The words are read in a fixed order: the name, the material if flagged, the skeleton if flagged,
// then the numbers. skin, with true, 2, true, therefore reads NAME MATERIAL SKELETON SX SZ.
const ItemKind itemKinds[] = {
    {"node", false, 0},   {"box", true, 3},     {"quad", true, 2},         {"sphere", true, 1},
    {"camera", false, 4}, {"light", false, 3},  {"rectangle", false, 2},   {"shape-sphere", false, 1},
    {"shape-box", false, 3}, {"shape-capsule", false, 2}, {"sprite", true, 2},
    {"emitter", true, 2},    {"field-constant", false, 3}, {"field-exponential", false, 2},
    {"field-quadratic", false, 1}, {"linestrip", false, -1}, {"joint", false, 0, true}, {"skin", true, 2, true},
};

// The pointer leads into the static table and stays valid; null tells parse that the word starts
// no node item.
const ItemKind* findKind(const std::string& kind)
{
    for (const ItemKind& k : itemKinds)
        if (kind == k.name)
            return &k;
    return nullptr;
}

// Kinds that get an entry in the mesh collection. The set also decides which options
// parseNodeOptions accepts: collision goes with these kinds, physics with the others.
bool isMesh(const std::string& kind) { return kind == "box" || kind == "quad" || kind == "sphere" || kind == "skin"; }
// Has to agree with the material column of itemKinds. link checks the material name for these
// kinds alone, and materialIndex relies on that check.
bool namesMaterial(const std::string& kind) { return isMesh(kind) || kind == "sprite" || kind == "emitter"; }
bool isField(const std::string& kind) { return kind.compare(0, 6, "field-") == 0; }

constexpr float degrees = pi / 180.0f;

// Appends to out rather than replacing it, and leaves there what was read before a failure.
// Infinities and NaN are refused, so later range checks work on ordinary numbers.
bool readNumbers(std::istringstream& in, std::vector<float>& out, int n)
{
    for (int i = 0; i < n; ++i) {
        float v;
        if (!(in >> v) || !std::isfinite(v))
            return false;
        out.push_back(v);
    }
    return true;
}

// Goes through a temporary so that out keeps its old values unless all n numbers could be read.
bool readInto(std::istringstream& in, float* out, int n)
{
    std::vector<float> v;
    if (!readNumbers(in, v, n))
        return false;
    for (int i = 0; i < n; ++i)
        out[i] = v[size_t(i)];
    return true;
}

// A count and that many points (three numbers each).
bool readPoints(std::istringstream& in, std::vector<float>& out)
{
    int count = 0;
    // The count is bounded before it is multiplied, so at most 3000 numbers are asked for.
    return (in >> count) && count >= 1 && count <= 1000 && readNumbers(in, out, 3 * count);
}

// The prefix of error texts: at(12) gives "12: ". The file name is put in front by modelGenMain.
std::string at(int line) { return std::to_string(line) + ": "; }

// ---------------------------------------------------------------- parsing

struct Description {
    std::vector<Mat> materials;
    std::vector<Node> nodes; // nodes[0] is the root
    // skeletons and skeletonLines run in parallel. The position in them is the skeleton's number,
    // which joints and skins get as skeletonNumber.
    std::vector<std::string> skeletons;
    std::vector<int> skeletonLines;
};

// The emitter flags that options switch on by name.
struct EmitterFlag {
    const char* name;
    u32 set;
    u32 clear;
};
// once is the one entry that clears a bit. parse sets 0x10000 for a new emitter, because emitters
// loop unless told otherwise.
const EmitterFlag emitterFlags[] = {
    {"once", 0, 0x10000},          {"local", 0x20000, 0},         {"mirror-u", 0x2, 0},
    {"mirror-v", 0x4, 0},          {"random-spin", 0x40000, 0},   {"stopped", 0x80000, 0},
    {"interpolate", 0x10000000, 0},
};

// Handles the options that parseNodeOptions has not claimed. An empty string means success, as
// with parseCurve and parseShape, and the rest of the line stays in words for the caller's loop.
std::string parseEmitterOption(const std::string& option, std::istringstream& words, Node& node)
{
    ParticleEmitterDescription& e = node.emitter;
    for (const EmitterFlag& f : emitterFlags)
        if (option == f.name) {
            e.flags = (e.flags | f.set) & ~f.clear;
            return std::string();
        }
    // angle and stretch share modeValues, and stretch and mesh each own one of these bits.
    // Whichever option comes second finds the conflict, so their order on the line does not
    // matter. angle together with mesh is allowed.
    const u32 modeBits = 0x6000000;
    if (option == "seed") {
        // A wider signed type makes -1 and 4294967296 visible as out of range. Extraction into an
        // unsigned type would accept -1 and wrap it.
        long long seed = -1;
        if (!(words >> seed) || seed < 0 || seed > 0xFFFFFFFFll)
            return "seed needs a whole number from 0 to 4294967295";
        e.seed = u32(seed);
    } else if (option == "angle") {
        if (!readInto(words, e.modeValues, 2))
            return "angle needs two angles in degrees";
        if (e.flags & 0x2000000)
            return "angle does not go with stretch";
        node.angles = true;
        e.modeValues[0] *= degrees;
        e.modeValues[1] *= degrees;
    } else if (option == "stretch") {
        if (!readInto(words, e.modeValues, 2))
            return "stretch needs two numbers";
        if ((e.flags & modeBits) || node.angles)
            return "stretch does not go with angle, mesh or another stretch";
        e.flags |= 0x2000000;
    } else if (option == "mesh") {
        if (!(words >> node.meshNode))
            return "mesh needs a node name";
        if (e.flags & 0x2000000)
            return "mesh does not go with stretch";
        e.flags |= 0x4000000;
    } else if (option == "prewarm") {
        if (!readInto(words, &e.preWarmTime, 1) || !readInto(words, &e.preWarmStep, 1) || e.preWarmTime < 0.0f ||
            !(e.preWarmStep > 0.0f))
            return "prewarm needs the seconds (0 or more) and a step above 0";
    } else if (option == "frames") {
        std::string kind;
        if (!(words >> e.frameColumns >> e.frameRows >> e.frameCount >> kind))
            return "frames needs COLUMNS ROWS COUNT, then rate FPS LOOPSTART or life CYCLES";
        // A power of two has a single bit set, so removing the lowest one leaves 0: 8 & 7 is 0,
        // while 6 & 5 is 4.
        const bool powerOfTwo = e.frameColumns > 0 && (e.frameColumns & (e.frameColumns - 1)) == 0;
        // Columns and rows are bounded before their product is taken, so it cannot exceed 1024 x
        // 1024. A sheet of 4 x 2 takes a count from 1 to 8.
        if (!powerOfTwo || e.frameColumns > 1024 || e.frameRows < 1 || e.frameRows > 1024 || e.frameCount < 1 ||
            e.frameCount > e.frameColumns * e.frameRows)
            return "frames needs a power of two of columns, 1 to 1024 rows and 1 to COLUMNS x ROWS frames";
        if (kind == "rate") {
            // Frames count from 0, so a loop start equal to the count would lie past the last one:
            // with 8 frames, 7 is the highest.
            if (!readInto(words, &e.frameRate, 1) || !(words >> e.loopStartFrame) || e.loopStartFrame < 0 ||
                e.loopStartFrame >= e.frameCount)
                return "frames ... rate needs the frames per second and a loop start below the count";
            e.flags |= 0x100000;
        } else if (kind == "life") {
            if (!(words >> e.cyclesPerLife) || e.cyclesPerLife < 1)
                return "frames ... life needs a whole number of cycles above 0";
            e.flags |= 0x200000;
        } else {
            return "frames needs rate or life after the count";
        }
    } else if (option == "field") {
        std::string field;
        if (!(words >> field))
            return "field needs a node name";
        // Kept as a name because the field may be described later; link checks that it is a force
        // field.
        node.fields.push_back(field);
    } else {
        return "unknown option '" + option + "' for an emitter";
    }
    return std::string();
}

// The curves of the "curve" lines, by name; the combined names set both
// ends of a range.
struct CurveName {
    const char* name;
    int first;
    int last;
};
// first and last are curve numbers, both included. speed covers 3 to 4 and gives both ends the
// same curve, which leaves no range between them.
const CurveName curveNames[] = {
    {"rate", 0, 0},      {"lifetime-min", 1, 1}, {"lifetime-max", 2, 2}, {"lifetime", 1, 2},  {"speed-min", 3, 3},
    {"speed-max", 4, 4}, {"speed", 3, 4},        {"size-min", 9, 9},     {"size-max", 10, 10}, {"size", 9, 10},
    {"spin-min", 11, 11}, {"spin-max", 12, 12},  {"spin", 11, 12},       {"width", 13, 13},    {"height", 14, 14},
    {"rotation", 15, 15}, {"red", 16, 16},       {"green", 17, 17},      {"blue", 18, 18},     {"alpha", 19, 19},
    {"velocity", 20, 20}, {"accel-x", 21, 21},   {"accel-y", 22, 22},    {"accel-z", 23, 23},
};

// Reads one curve line and stores the result under one or two curve numbers. The kind decides how
// much follows: one number, two numbers, or for keys pairs up to the end of the line. e is not
// touched unless the whole line is valid.
std::string parseCurve(std::istringstream& words, ParticleEmitterDescription& e)
{
    std::string name, kind;
    if (!(words >> name >> kind))
        return "curve needs a curve name and const, line or keys";
    const CurveName* found = nullptr;
    for (const CurveName& c : curveNames)
        if (name == c.name)
            found = &c;
    if (!found)
        return "unknown curve '" + name + "'";
    // Spins are written in degrees, kept in radians.
    const float unit = found->first == 11 ? degrees : 1.0f;
    ParticleCurveDescription curve;
    std::vector<float> v;
    if (kind == "const") {
        if (!readNumbers(words, v, 1))
            return "const needs a number";
        curve = ParticleCurveDescription::constant(v[0] * unit);
    } else if (kind == "line") {
        if (!readNumbers(words, v, 2))
            return "line needs two numbers";
        curve = ParticleCurveDescription::line(v[0] * unit, v[1] * unit);
    } else if (kind == "keys") {
        std::string word;
        while (words >> word) {
            char* end = nullptr;
            // strtof shows where the number ended, so a word like 0.5x is refused as a whole
            // instead of being split into a number and a rest.
            const float x = std::strtof(word.c_str(), &end);
            if (*end != '\0' || !std::isfinite(x))
                return "keys need pairs of numbers";
            v.push_back(x);
        }
        if (v.size() % 2 != 0)
            return "keys need pairs of numbers";
        for (size_t i = 0; i < v.size(); i += 2)
            curve.keys.emplace_back(v[i], v[i + 1] * unit);
        // The keys have to cover the times from 0 to 1. The loop below lets equal times pass, so a
        // step can be described: 0 0 0.5 0 0.5 1 1 1 goes from 0 to 1 at time 0.5.
        if (curve.keys.size() < 2 || curve.keys.front().first != 0.0f || curve.keys.back().first < 1.0f)
            return "keys need at least two keys, the first at time 0 and the last at 1 or later";
        for (size_t i = 1; i < curve.keys.size(); ++i)
            if (curve.keys[i].first < curve.keys[i - 1].first)
                return "key times must not decrease";
    } else {
        return "curve needs const, line or keys after its name";
    }
    std::string rest;
    // keys has consumed the line already, so a word can be left over after const and line alone.
    if (kind != "keys" && (words >> rest))
        return "'" + rest + "' after the curve";
    for (int i = found->first; i <= found->last; ++i)
        e.curve(i, curve);
    return std::string();
}

// The lengths of a shape come first and its two angles last, so one count per kind places both.
// disk has 2 lengths, which makes v[2] and v[3] its angles.
std::string parseShape(std::istringstream& words, ParticleEmitterDescription& e)
{
    std::string kind;
    if (!(words >> kind))
        return "shape needs a kind";
    struct Kind {
        const char* name;
        u32 id;
        int lengths;
    };
    static const Kind kinds[] = {
        {"omni", 0x2001, 0}, {"plane", 0x2002, 2}, {"disk", 0x2003, 2}, {"cylinder", 0x2004, 3}, {"sphere", 0x2005, 2},
    };
    const Kind* k = nullptr;
    for (const Kind& x : kinds)
        if (kind == x.name)
            k = &x;
    if (!k)
        return "unknown shape '" + kind + "' (omni, plane, disk, cylinder, sphere)";
    std::vector<float> v;
    if (!readNumbers(words, v, k->lengths + 2))
        return "shape " + kind + " needs " + std::to_string(k->lengths + 2) + " numbers";
    // Negative lengths are refused because the sign of a cylinder's radii is used below to leave
    // out a cap.
    for (int i = 0; i < k->lengths; ++i)
        if (v[size_t(i)] < 0.0f)
            return "shape sizes must not be negative";
    v[size_t(k->lengths)] *= degrees;
    v[size_t(k->lengths) + 1] *= degrees;
    // nobottom marks the first radius and notop the second by a minus sign. A radius of 0 becomes
    // 1e-30 first, since negative zero compares equal to zero and the mark would be lost.
    std::string option;
    while (words >> option) {
        // The caps go with the signs of the radii.
        if (k->id == 0x2004 && option == "nobottom")
            v[0] = -(v[0] > 0.0f ? v[0] : 1e-30f);
        else if (k->id == 0x2004 && option == "notop")
            v[1] = -(v[1] > 0.0f ? v[1] : 1e-30f);
        else
            return "unknown option '" + option + "' for a shape";
    }
    e.shape = {k->id, v};
    return std::string();
}

// Takes options in whatever order until the line ends. An option limited to some kinds has the
// kind in its condition, so on another kind it falls through to the last two branches, where an
// emitter gets its own options tried and other kinds report it as unknown.
std::string parseNodeOptions(std::istringstream& words, Node& node)
{
    std::string option;
    while (words >> option) {
        const bool mesh = isMesh(node.kind);
        if (option == "at") {
            if (!readInto(words, node.at, 3))
                return "at needs three numbers";
        } else if (option == "rotate") {
            if (!readInto(words, node.rotate, 3))
                return "rotate needs three angles in degrees";
        } else if (option == "scale") {
            if (!readInto(words, node.scale, 3))
                return "scale needs three numbers";
        } else if (option == "parent") {
            if (!(words >> node.parent))
                return "parent needs a node name";
        } else if (option == "lookat") {
            if (!(words >> node.lookat))
                return "lookat needs a node name";
        } else if (option == "hidden") {
            node.hidden = true;
        } else if (option == "colour" && mesh) {
            if (!readInto(words, node.colour, 4))
                return "colour needs four numbers from 0 to 1";
            for (float c : node.colour)
                if (c < 0.0f || c > 1.0f)
                    return "colour needs four numbers from 0 to 1";
        } else if (option == "mesh-at" && mesh && node.kind != "skin") {
            if (!readInto(words, node.meshAt, 3))
                return "mesh-at needs three numbers";
            node.meshPlaced = true;
        } else if (option == "mesh-rotate" && mesh && node.kind != "skin") {
            if (!readInto(words, node.meshRotate, 3))
                return "mesh-rotate needs three angles in degrees";
            node.meshPlaced = true;
        } else if (option == "uv" && (node.kind == "box" || node.kind == "quad" || node.kind == "skin")) {
            if (!readInto(words, node.uv, 2))
                return "uv needs two numbers";
        } else if (option == "segments" && node.kind == "sphere") {
            if (!(words >> node.segments) || node.segments < 3 || node.segments > 64)
                return "segments needs a whole number from 3 to 64";
        } else if (option == "collision" && mesh) {
            if (!(words >> node.collision))
                return "collision needs a meshgen description file";
        } else if (option == "physics" && !mesh) {
            if (!(words >> node.physics) || node.physics < 0 || node.physics > 31)
                return "physics needs a material from 0 to 31";
        } else if (option == "segments" && node.kind == "skin") {
            if (!(words >> node.segments) || node.segments < 1 || node.segments > 64)
                return "segments needs a whole number from 1 to 64";
        } else if (option == "multiplier" && node.kind == "light") {
            if (!readInto(words, &node.multiplier, 1))
                return "multiplier needs a number";
        } else if (node.kind == "emitter") {
            // Emitter options come last, so a name handled above, such as scale or physics, has
            // its general meaning on an emitter as well.
            const std::string what = parseEmitterOption(option, words, node);
            if (!what.empty())
                return what;
        } else {
            return "unknown option '" + option + "' for a " + node.kind;
        }
    }
    return std::string();
}

// What is wrong with the positional numbers of a node item, or nothing.
std::string checkValues(const Node& node)
{
    // The entries are used below without a size check, so readNumbers must have delivered the full
    // count for the kind before.
    const std::vector<float>& v = node.values;
    if (node.kind == "box" || node.kind == "quad" || node.kind == "sphere" || node.kind == "rectangle" ||
        node.kind == "shape-sphere" || node.kind == "skin") {
        for (float f : v)
            if (!(f > 0.0f))
                return node.kind + " sizes must be above 0";
    }
    if (node.kind == "sprite" && !(v[0] > 0.0f && v[1] > 0.0f))
        return "sprite sizes must be above 0";
    if (node.kind == "emitter") {
        // The test is made on the float, which holds whole numbers of this size exactly, so the
        // later cast to s32 loses nothing.
        if (!(v[0] >= 0.0f && v[0] <= 16384.0f && v[0] == std::floor(v[0])))
            return "emitter maximum must be a whole number from 0 to 16384";
        if (!(v[1] > 0.0f))
            return "emitter seconds must be above 0";
    }
    if (node.kind == "field-quadratic" && !(v[0] >= 0.0f && v[0] <= 4294967295.0f && v[0] == std::floor(v[0])))
        return "field-quadratic strength must be a whole number from 0 to 4294967295";
    if (node.kind == "camera") {
        if (!(v[0] > 0.0f && v[0] < 180.0f))
            return "camera field of view must lie between 0 and 180 degrees";
        if (!(v[1] > 0.0f))
            return "camera aspect must be above 0";
        if (!(v[2] > 0.0f && v[3] > v[2]))
            return "camera needs 0 < near < far";
    }
    return std::string();
}

std::string parseParam(std::istringstream& words, Param& p)
{
    if (!(words >> p.name >> p.kind))
        return "param needs a name and a kind";
    // The numeric kinds with the count of their numbers. int and bool are read as floats too and
    // tested afterwards, so that 0.5 is reported and not cut to 0.
    static const std::map<std::string, int> counts = {{"float", 1}, {"float2", 2}, {"float3", 3}, {"float4", 4},
                                                      {"int", 1},   {"bool", 1}};
    if (auto c = counts.find(p.kind); c != counts.end()) {
        if (!readNumbers(words, p.numbers, c->second))
            return p.kind + " needs " + std::to_string(c->second) + " number" + (c->second > 1 ? "s" : "");
        if (p.kind == "int" && p.numbers[0] != std::floor(p.numbers[0]))
            return "int needs a whole number";
        if (p.kind == "bool" && p.numbers[0] != 0.0f && p.numbers[0] != 1.0f)
            return "bool needs 0 or 1";
        return std::string();
    }
    if (p.kind == "texture" || p.kind == "direction" || p.kind == "position" || p.kind == "lightcolour") {
        if (!(words >> p.text))
            return p.kind + " needs a " + (p.kind == "texture" ? "file name" : "node name");
        return std::string();
    }
    return "unknown parameter kind '" + p.kind +
           "' (float, float2, float3, float4, int, bool, texture, direction, position, lightcolour)";
}

// Fills the Description line by line. what holds the complaint about the current line. Some
// branches append an item in spite of a complaint; the function returns right after, and
// describeModelText drops the Description.
bool parse(std::istream& in, Description& d, std::string& problem)
{
    // The root goes in at position 0 before a line is read: link and worldMatrices start from
    // there, and a node in the text that is also named root is reported as a duplicate.
    Node root;
    root.kind = "node";
    root.name = "root";
    root.parent.clear();
    d.nodes.push_back(root);
    std::istringstream words;
    std::string kind;
    int line = 0;
    while (TextDescription::nextItem(in, words, kind, line)) {
        std::string what;
        if (kind == "material") {
            Mat m;
            m.line = line;
            if (!(words >> m.name >> m.effect)) {
                what = "material needs a name and an effect source";
            } else {
                std::string option;
                while (what.empty() && (words >> option)) {
                    if (option == "technique") {
                        if (!(words >> m.technique))
                            what = "technique needs a name";
                    } else if (option == "priority") {
                        if (!(words >> m.priority))
                            what = "priority needs a whole number";
                    } else {
                        what = "unknown option '" + option + "' for a material";
                    }
                }
            }
            // Compared before the new material is appended, so that it does not match itself.
            for (const Mat& other : d.materials)
                if (what.empty() && other.name == m.name)
                    what = "material " + m.name + " is named twice";
            d.materials.push_back(m);
        } else if (kind == "param") {
            Param p;
            p.line = line;
            // A parameter belongs to the material described last, even when node items stand in
            // between.
            if (d.materials.empty())
                what = "param before any material";
            else if ((what = parseParam(words, p)).empty())
                d.materials.back().params.push_back(p);
            std::string rest;
            if (what.empty() && (words >> rest))
                what = "'" + rest + "' after the parameter";
        } else if (kind == "shape" || kind == "curve") {
            // The last node decides, not the last line, so material and param lines may stand
            // between an emitter and its curves. Position 0 is skipped because it is the root.
            Node* last = d.nodes.size() > 1 ? &d.nodes.back() : nullptr;
            if (!last || last->kind != "emitter")
                what = kind + " before any emitter (it follows its emitter)";
            else
                what = kind == "shape" ? parseShape(words, last->emitter) : parseCurve(words, last->emitter);
        } else if (const ItemKind* k = findKind(kind)) {
            Node n;
            n.kind = kind;
            n.line = line;
            if (kind == "emitter") {
                // A looping omni emitter along +z of 1 particle a second,
                // living 1 s, of size 0.01.
                n.emitter.name.reset();
                n.emitter.flags = 0x10000;
                n.emitter.shape = ParticleShapeDescription::omni(0.0f, 0.0f);
                // The numbers are those of curveNames: 0 is the rate, 1 and 2 the ends of the
                // lifetime, 9 and 10 the ends of the size.
                n.emitter.curve(0, ParticleCurveDescription::constant(1.0f));
                n.emitter.curve(1, ParticleCurveDescription::constant(1.0f));
                n.emitter.curve(2, ParticleCurveDescription::constant(1.0f));
                n.emitter.curve(9, ParticleCurveDescription::constant(0.01f));
                n.emitter.curve(10, ParticleCurveDescription::constant(0.01f));
                n.emitter.curve(23, ParticleCurveDescription::constant(0.0f));
            }
            // The chain reads the line from left to right and stops at the first thing missing,
            // since a later read would take the wrong words. checkValues needs the numbers
            // complete, and parseNodeOptions gets what is left of the line.
            if (!(words >> n.name))
                what = kind + " needs a name";
            else if (n.name.size() > 254)
                what = "node names have at most 254 bytes";
            else if (k->material && !(words >> n.material))
                what = kind + " needs a material";
            else if (k->skeleton && !(words >> n.skeleton))
                what = kind + " needs a skeleton";
            else if (k->numbers < 0 && !readPoints(words, n.values))
                what = kind + " needs a point count from 1 to 1000 and three numbers per point";
            else if (k->numbers >= 0 && !readNumbers(words, n.values, k->numbers))
                what = kind + " needs " + std::to_string(k->numbers) + " number" + (k->numbers > 1 ? "s" : "");
            else if ((what = checkValues(n)).empty())
                what = parseNodeOptions(words, n);
            d.nodes.push_back(n);
        } else if (kind == "skeleton") {
            std::string name, rest;
            if (!(words >> name))
                what = "skeleton needs a name";
            else if (words >> rest)
                what = "'" + rest + "' after the skeleton's name";
            for (const std::string& other : d.skeletons)
                if (what.empty() && other == name)
                    what = "skeleton " + name + " is named twice";
            d.skeletons.push_back(name);
            d.skeletonLines.push_back(line);
        } else {
            what = "unknown item '" + kind + "' (material, param, node, box, quad, sphere, camera, light, "
                   "rectangle, shape-sphere, shape-box, shape-capsule, sprite, emitter, shape, curve, "
                   "field-constant, field-exponential, field-quadratic, linestrip, skeleton, joint, skin)";
        }
        if (!what.empty()) {
            problem = at(line) + what;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- links

const Node* findNode(const Description& d, const std::string& name)
{
    // Searches from the front; names are known to be unique once link's first loop has passed. The
    // pointer stays valid as long as nodes is not resized, and nothing is added to it after parse.
    for (const Node& n : d.nodes)
        if (n.name == name)
            return &n;
    return nullptr;
}

// Resolves what the text gives by name, in passes that build on each other: parents and materials,
// references between nodes, references from materials, joint numbers, then file indexes. Later
// code uses findNode's result without a null test because of the checks made here.
bool link(Description& d, std::string& problem)
{
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        Node& n = d.nodes[i];
        if (byName.count(n.name)) {
            problem = at(n.line) + "node " + n.name + " is named twice";
            return false;
        }
        byName[n.name] = i;
        // The root has neither a parent nor a material to look up.
        if (i == 0)
            continue;
        auto parent = byName.find(n.parent);
        if (parent == byName.end()) {
            problem = at(n.line) + "parent " + n.parent + " is not a node named before";
            return false;
        }
        d.nodes[parent->second].children.push_back(i);
        if (namesMaterial(n.kind)) {
            bool found = false;
            for (const Mat& m : d.materials)
                found = found || m.name == n.material;
            if (!found) {
                problem = at(n.line) + "material " + n.material + " is not described";
                return false;
            }
        }
    }
    for (const Node& n : d.nodes) {
        // These references may point to nodes further down, which is why they wait for a second
        // loop, when the names of all nodes are known.
        if (!n.lookat.empty() && (!findNode(d, n.lookat) || n.lookat == n.name)) {
            problem = at(n.line) + "lookat " + n.lookat + " is not another node";
            return false;
        }
        // Joints are posed by their skeleton and are in no table of nodes.
        if (!n.lookat.empty() && (n.kind == "joint" || findNode(d, n.lookat)->kind == "joint")) {
            problem = at(n.line) + "lookat does not take joints";
            return false;
        }
        if (!n.meshNode.empty()) {
            const Node* m = findNode(d, n.meshNode);
            // isMesh includes skins, so they have to be excluded separately.
            if (!m || !isMesh(m->kind) || m->kind == "skin") {
                problem = at(n.line) + "mesh " + n.meshNode + " is not a box, quad or sphere";
                return false;
            }
        }
        for (const std::string& f : n.fields) {
            const Node* m = findNode(d, f);
            if (!m || !isField(m->kind)) {
                problem = at(n.line) + "field " + f + " is not a force field";
                return false;
            }
        }
    }
    for (const Mat& m : d.materials) {
        for (const Param& p : m.params) {
            if (p.kind != "direction" && p.kind != "position" && p.kind != "lightcolour")
                continue;
            const Node* n = findNode(d, p.text);
            // A joint is refused because the material record stores the node's index, and a joint
            // has none of its own.
            if (!n || n->kind == "joint") {
                problem = at(p.line) + "node " + p.text + " is not described" + (n ? " (joints cannot be named)" : "");
                return false;
            }
            if (p.kind == "lightcolour" && n->kind != "light") {
                problem = at(p.line) + "lightcolour needs a light, and " + p.text + " is a " + n->kind;
                return false;
            }
        }
    }
    // Joints: numbered per skeleton in description order; every joint after
    // the first hangs below a joint of its skeleton.
    std::vector<u32> jointCounts(d.skeletons.size(), 0);
    // jointCounts[k] is the number that the next joint of skeleton k gets. Going through the nodes
    // in order also means that a skin finds a count of 0 when the joints of its skeleton come
    // after it.
    for (Node& n : d.nodes) {
        if (n.kind != "joint" && n.kind != "skin")
            continue;
        size_t k = 0;
        while (k < d.skeletons.size() && d.skeletons[k] != n.skeleton)
            ++k;
        if (k == d.skeletons.size()) {
            problem = at(n.line) + "skeleton " + n.skeleton + " is not described before";
            return false;
        }
        n.skeletonNumber = u32(k);
        if (n.kind == "skin") {
            if (jointCounts[k] == 0) {
                problem = at(n.line) + "skeleton " + n.skeleton + " has no joint before this skin";
                return false;
            }
            continue;
        }
        n.jointIndex = jointCounts[k]++;
        const Node* parent = findNode(d, n.parent);
        // Both tests are needed: a skin carries a skeleton name as well, and a joint may belong to
        // another skeleton.
        const bool parentIsJoint = parent->kind == "joint" && parent->skeleton == n.skeleton;
        if (n.jointIndex > 0 && !parentIsJoint) {
            problem = at(n.line) + "joint " + n.name + " needs a joint of skeleton " + n.skeleton +
                      " as its parent (only the first joint may hang elsewhere)";
            return false;
        }
        // The count has been raised already, so the joint with index 254 is the last one to pass.
        if (jointCounts[k] > 255) {
            problem = at(n.line) + "a skeleton has at most 255 joints";
            return false;
        }
    }
    // The loop above meets skeletons through their joints and skins, so one that nothing belongs
    // to has to be found here.
    for (size_t k = 0; k < d.skeletons.size(); ++k)
        if (jointCounts[k] == 0) {
            problem = at(d.skeletonLines[k]) + "skeleton " + d.skeletons[k] + " has no joint";
            return false;
        }
    // Indexes in file order: parents before children, siblings in order.
    // Joint nodes take none: the model's tables of nodes leave them out.
    u32 next = 0;
    // A depth-first walk with its own stack. Children are pushed in reverse so that the first
    // comes off first: a root with children a and c, and b below a, gives root 0, a 1, b 2 and c
    // 3.
    std::vector<size_t> stack = {0};
    while (!stack.empty()) {
        Node& n = d.nodes[stack.back()];
        stack.pop_back();
        n.index = next;
        // A joint leaves next as it is, so the following node that is no joint gets the same
        // number. A joint's index must therefore not be written as a reference.
        if (n.kind != "joint")
            ++next;
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c)
            stack.push_back(*c);
    }
    return true;
}

// ---------------------------------------------------------------- matrices

// r = a followed by b (row vectors).
void multiply(const float* a, const float* b, float* r)
{
    // The sums are collected in a temporary, so r may be the same array as a or b; localMatrix
    // multiplies into its own input.
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a[4 * i + k] * b[4 * k + j];
            t[4 * i + j] = s;
        }
    std::memcpy(r, t, sizeof t);
}

// Scale, then the rotations about x, y and z, then the translation.
void localMatrix(const Node& n, float* m)
{
    // Points are rows multiplied from the left, so a matrix product applies its left factor first,
    // and the translation sits in 12 to 14.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m, identity, sizeof identity);
    m[0] = n.scale[0];
    m[5] = n.scale[1];
    m[10] = n.scale[2];
    // Each pass appends one rotation. j and k are y and z for axis 0, z and x for axis 1, x and y
    // for axis 2, so a positive angle turns j towards k: rotate 0 0 90 takes +x to +y.
    for (int axis = 0; axis < 3; ++axis) {
        const float a = n.rotate[axis] * pi / 180.0f;
        const float c = std::cos(a), s = std::sin(a);
        float r[16];
        std::memcpy(r, identity, sizeof identity);
        const int j = (axis + 1) % 3, k = (axis + 2) % 3;
        // Row j turns towards k.
        r[4 * j + j] = c;
        r[4 * j + k] = s;
        r[4 * k + j] = -s;
        r[4 * k + k] = c;
        multiply(m, r, m);
    }
    // Written last: while these entries are 0 the rotations leave them alone. Set earlier, the
    // offset would be rotated as well.
    m[12] = n.at[0];
    m[13] = n.at[1];
    m[14] = n.at[2];
}

// ---------------------------------------------------------------- geometry

struct Vertex {
    float p[3];
    float n[3];
    float t[2];
};

// A triangle mesh under construction, with three indices per triangle pointing into vertices. The
// vertices have to be pushed before triangle is called, because it reads their positions and
// normals.
struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<u32> indices;

    static void cross(const float* a, const float* b, float* r)
    {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    }
    // The triangle, wound counter-clockwise seen from the side its vertices' normals face.
    void triangle(u32 a, u32 b, u32 c)
    {
        const Vertex &A = vertices[a], &B = vertices[b], &C = vertices[c];
        float e1[3], e2[3], n[3];
        for (int i = 0; i < 3; ++i) {
            e1[i] = B.p[i] - A.p[i];
            e2[i] = C.p[i] - A.p[i];
        }
        cross(e1, e2, n);
        // This is the squared length of the cross product. Legs of 0.00001 at a right angle give
        // about 1e-20, so smaller triangles are dropped, as are those with two equal corners.
        const float area = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        if (area < 1e-20f)
            return;
        // The sum of the three vertex normals stands for the side to be seen; a negative product
        // means that b and c have to change places. The shapes can therefore pass their corners in
        // either order.
        const float facing = n[0] * (A.n[0] + B.n[0] + C.n[0]) + n[1] * (A.n[1] + B.n[1] + C.n[1]) +
                             n[2] * (A.n[2] + B.n[2] + C.n[2]);
        if (facing >= 0.0f)
            indices.insert(indices.end(), {a, b, c});
        else
            indices.insert(indices.end(), {a, c, b});
    }
    // The parallelogram from corner along u and v, with texture (0..su, 0..sv).
    void face(const float* corner, const float* u, const float* v, const float* normal, float su, float sv)
    {
        // The four vertices are new for each face, so neighbouring faces of a box keep their own
        // normals and texture coordinates. du and dv walk around the rim: corner, +u, +u+v, +v.
        // Both triangles share the diagonal from the first to the third.
        const u32 first = u32(vertices.size());
        const float tu[4] = {0, su, su, 0};
        const float tv[4] = {0, 0, sv, sv};
        const float du[4] = {0, 1, 1, 0};
        const float dv[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
            Vertex x;
            for (int i = 0; i < 3; ++i) {
                x.p[i] = corner[i] + du[k] * u[i] + dv[k] * v[i];
                x.n[i] = normal[i];
            }
            x.t[0] = tu[k];
            x.t[1] = tv[k];
            vertices.push_back(x);
        }
        triangle(first, first + 1, first + 2);
        triangle(first, first + 2, first + 3);
    }
};

// Six faces, one per axis and side, with four vertices each, 24 together, and up to 36 indices.
// The sizes are halved because the box is centred on the node.
Geometry boxGeometry(const Node& n)
{
    Geometry g;
    const float h[3] = {n.values[0] * 0.5f, n.values[1] * 0.5f, n.values[2] * 0.5f};
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {1.0f, -1.0f}) {
            // The two axes that span the face, in ascending order: y and z for x, x and z for y, x
            // and y for z. The corner lies at the low end of both, and u and v run over the full
            // lengths.
            const int j = axis == 0 ? 1 : 0;
            const int k = axis == 2 ? 1 : 2;
            float normal[3] = {0, 0, 0}, corner[3], u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
            normal[axis] = side;
            corner[axis] = side * h[axis];
            corner[j] = -h[j];
            corner[k] = -h[k];
            u[j] = 2.0f * h[j];
            v[k] = 2.0f * h[k];
            g.face(corner, u, v, normal, n.uv[0], n.uv[1]);
        }
    }
    return g;
}

// One face at y 0 around the node's origin, with SX in values[0] and SZ in values[1]. The +y
// normal settles the winding inside triangle.
Geometry quadGeometry(const Node& n)
{
    Geometry g;
    const float corner[3] = {-n.values[0] * 0.5f, 0.0f, -n.values[1] * 0.5f};
    const float u[3] = {n.values[0], 0, 0};
    const float v[3] = {0, 0, n.values[1]};
    const float normal[3] = {0, 1, 0};
    g.face(corner, u, v, normal, n.uv[0], n.uv[1]);
    return g;
}

// Rows of vertices from +y (theta 0) down to -y, with segments + 1 in each. The last column
// repeats the position of the first with texture u 1 instead of 0, so that the last strip does not
// run back across the texture. 16 segments give 8 rings and 9 x 17 = 153 vertices.
Geometry sphereGeometry(const Node& n)
{
    Geometry g;
    const float r = n.values[0];
    const int segments = n.segments;
    // Half as many rings as segments give about equal angle steps both ways. Three segments would
    // give one ring, whose two rows both lie at the poles and span no surface, so 2 is the least.
    const int rings = segments / 2 < 2 ? 2 : segments / 2;
    for (int i = 0; i <= rings; ++i) {
        const float theta = pi * float(i) / float(rings);
        for (int j = 0; j <= segments; ++j) {
            const float phi = 2.0f * pi * float(j) / float(segments);
            Vertex v;
            v.n[0] = std::sin(theta) * std::cos(phi);
            v.n[1] = std::cos(theta);
            v.n[2] = std::sin(theta) * std::sin(phi);
            for (int k = 0; k < 3; ++k)
                v.p[k] = r * v.n[k];
            v.t[0] = float(j) / float(segments);
            v.t[1] = float(i) / float(rings);
            g.vertices.push_back(v);
        }
    }
    // row is the distance between a vertex and the one below it. In the first ring a and d both
    // sit at the pole, so triangle drops the second of the two.
    const u32 row = u32(segments + 1);
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const u32 a = u32(i) * row + u32(j), b = a + row, c = b + 1, d = a + 1;
            g.triangle(a, b, c);
            g.triangle(a, c, d);
        }
    return g;
}

// The mesh record of a node's geometry: one surface, one stream of position,
// normal, texture coordinate and colour, one node over all indices.
// The sphere around the vertices: the centre of their box, the radius to the farthest.
void enclosingSphere(const Geometry& g, float* sphere)
{
    // Starts from the first vertex, so the geometry must not be empty.
    float lo[3] = {g.vertices[0].p[0], g.vertices[0].p[1], g.vertices[0].p[2]};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (const Vertex& v : g.vertices)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::fmin(lo[i], v.p[i]);
            hi[i] = std::fmax(hi[i], v.p[i]);
        }
    float radius = 0.0f;
    for (int i = 0; i < 3; ++i)
        sphere[i] = (lo[i] + hi[i]) * 0.5f;
    // The centre has to be complete before distances are measured from it. The sphere holds all
    // vertices but need not be the smallest that does.
    for (const Vertex& v : g.vertices) {
        float d = 0.0f;
        for (int i = 0; i < 3; ++i)
            d += (v.p[i] - sphere[i]) * (v.p[i] - sphere[i]);
        radius = std::fmax(radius, std::sqrt(d));
    }
    sphere[3] = radius;
}

// Packs a box, quad or sphere into a static mesh record with one surface and one node over its
// indices. sphere is an output of four floats, centre and radius, and goes into the mesh and its
// node alike.
std::vector<u8> meshRecord(const Geometry& g, const Node& n, u32 materialIndex, float* sphere)
{
    enclosingSphere(g, sphere);
    StreamDescription stream;
    // 36 bytes: the position from 0, the normal from 12, the texture coordinate from 24 and the
    // colour in the last 4. Offsets, stride and the order of the numbers pushed below have to
    // change together.
    stream.stride = 36;
    stream.elements = {VertexElementDescription::shortForm(0, 0), VertexElementDescription::shortForm(12, 1),
                       VertexElementDescription::shortForm(24, 2), VertexElementDescription::shortForm(32, 5)};
    std::vector<std::vector<float>> values;
    for (const Vertex& v : g.vertices)
        values.push_back({v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2], v.t[0], v.t[1], n.colour[0], n.colour[1],
                          n.colour[2], n.colour[3]});
    stream.data = vertexBytes(stream, values, false);

    StaticSurfaceDescription surface;
    surface.materialIndex = materialIndex;
    surface.indexType = 1;
    surface.streams = {stream};
    MeshNodeRecordDescription node;
    std::memcpy(node.sphere, sphere, sizeof node.sphere);
    node.indexCount = u32(g.indices.size());
    surface.nodes = {node};
    surface.indices = g.indices;

    StaticMeshDescription mesh;
    std::memcpy(mesh.sphere, sphere, sizeof mesh.sphere);
    mesh.surfaces = {surface};
    return staticMeshRecord(mesh);
}

// ---------------------------------------------------------------- skins

// The inverse of an affine matrix (row vectors, the translation in 12 to 14).
void inverseAffine(const float* m, float* r)
{
    // The 3 x 3 part is inverted as the transposed matrix of cofactors divided by the determinant;
    // the last column is taken to be 0 0 0 1 and is not read.
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float cof[3][3] = {{e * i - f * h, -(d * i - f * g), d * h - e * g},
                             {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                             {b * f - c * e, -(a * f - c * d), a * e - b * d}};
    const float det = a * cof[0][0] + b * cof[0][1] + c * cof[0][2];
    // A determinant of 0, as a scale of 0 gives, leads to a zero 3 x 3 part in place of
    // infinities.
    const float s = det != 0.0f ? 1.0f / det : 0.0f;
    std::memset(r, 0, 16 * sizeof(float));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r[4 * row + col] = cof[col][row] * s;
    // The old translation is taken through the inverted part and negated: a pure move by (1, 2, 3)
    // gives (-1, -2, -3).
    for (int k = 0; k < 3; ++k)
        r[12 + k] = -(m[12] * r[k] + m[13] * r[4 + k] + m[14] * r[8 + k]);
    r[15] = 1.0f;
}

// The point (w 1) or direction (w 0) under a row-vector matrix.
void transform(const float* m, const float* p, float w, float* out)
{
    // Gathered in t first, so out may be the same array as p; placeMesh transforms its vertices in
    // place this way.
    float t[3];
    for (int k = 0; k < 3; ++k)
        t[k] = p[0] * m[k] + p[1] * m[4 + k] + p[2] * m[8 + k] + w * m[12 + k];
    std::memcpy(out, t, sizeof t);
}

// The mesh's own placement (mesh-rotate, then mesh-at) baked into its
// vertices and normals.
void placeMesh(Geometry& g, const Node& n)
{
    // A scratch node borrows localMatrix, so mesh-rotate turns in the same order as rotate. Its
    // scale stays 1, so the normals keep their length.
    Node placement;
    std::memcpy(placement.rotate, n.meshRotate, sizeof placement.rotate);
    std::memcpy(placement.at, n.meshAt, sizeof placement.at);
    float m[16];
    localMatrix(placement, m);
    for (Vertex& v : g.vertices) {
        transform(m, v.p, 1.0f, v.p);
        transform(m, v.n, 0.0f, v.n);
    }
}

// The strip in the node's xz plane in columns along x, in the bind pose
// (the node's world placement baked in).
Geometry skinGeometry(const Node& n)
{
    Geometry g;
    // Each line between columns has two vertices, 2c and 2c + 1, one at either z edge; 16 columns
    // give 34. n.world is used below, so worldMatrices has to run first.
    const int columns = n.segments;
    for (int c = 0; c <= columns; ++c) {
        const float f = float(c) / float(columns);
        for (int side = 0; side < 2; ++side) {
            Vertex v;
            const float local[3] = {(f - 0.5f) * n.values[0], 0.0f, (float(side) - 0.5f) * n.values[1]};
            const float up[3] = {0, 1, 0};
            transform(n.world, local, 1.0f, v.p);
            transform(n.world, up, 0.0f, v.n);
            // A scale in the world matrix changes the normal's length, so it is brought back to 1.
            // A length of 0 gives a zero normal instead of a division by zero.
            const float length = std::sqrt(v.n[0] * v.n[0] + v.n[1] * v.n[1] + v.n[2] * v.n[2]);
            for (float& x : v.n)
                x = length > 0.0f ? x / length : 0.0f;
            v.t[0] = f * n.uv[0];
            v.t[1] = float(side) * n.uv[1];
            g.vertices.push_back(v);
        }
    }
    // Two triangles per column, between one pair of vertices and the next: column 0 uses 0 2 3 and
    // 0 3 1.
    for (u32 c = 0; c < u32(columns); ++c) {
        g.triangle(2 * c, 2 * c + 2, 2 * c + 3);
        g.triangle(2 * c, 2 * c + 3, 2 * c + 1);
    }
    return g;
}

// The skinned mesh of a skin node: its skeleton's joints (their bind-pose
// world matrices in joints, index order) give each vertex's two nearest
// joints. The sphere follows joint 0's vertex matrix, which is the identity
// in the bind pose: it is the bind pose's sphere.
std::vector<u8> skinRecord(const Geometry& g, const Node& n, u32 materialIndex, const std::vector<const Node*>& joints)
{
    SkeletalMeshDescription mesh;
    enclosingSphere(g, mesh.sphere);

    StreamDescription stream;
    // The first 36 bytes are laid out as in meshRecord. Four float weights follow at 36, and the
    // four joint numbers take the last 4 bytes from 52, which makes 56.
    stream.stride = 56;
    stream.elements = {VertexElementDescription::shortForm(0, 0), VertexElementDescription::shortForm(12, 1),
                       VertexElementDescription::shortForm(24, 2), VertexElementDescription::shortForm(32, 5),
                       VertexElementDescription::shortForm(36, 7), VertexElementDescription::shortForm(52, 8)};
    std::vector<std::vector<float>> values;
    for (const Vertex& v : g.vertices) {
        // The nearest joint a and the next b.
        size_t a = 0, b = 0;
        std::vector<float> distance;
        for (const Node* j : joints) {
            float d = 0.0f;
            for (int k = 0; k < 3; ++k)
                d += (v.p[k] - j->world[12 + k]) * (v.p[k] - j->world[12 + k]);
            distance.push_back(std::sqrt(d));
        }
        // The strict comparison keeps the lower joint number when two are equally near.
        for (size_t j = 1; j < joints.size(); ++j)
            if (distance[j] < distance[a])
                a = j;
        // b has to start at a joint other than a. Starting at a, nothing in the search below could
        // be nearer, and both would name the same joint. With a single joint there is no other,
        // and b stays 0.
        b = a == 0 && joints.size() > 1 ? 1 : 0;
        for (size_t j = 0; j < joints.size(); ++j)
            if (j != a && distance[j] < distance[b])
                b = j;
        const float sum = distance[a] + distance[b];
        // For two joints, weighting by inverse distance comes down to the other joint's share of
        // the sum: distances 1 and 3 give 3/4 to the nearer and 1/4 to the other. A single joint,
        // or two that both lie on the vertex, get the weights 1 and 0.
        const float wa = joints.size() == 1 || sum <= 0.0f ? 1.0f : distance[b] / sum;
        // Twenty numbers per vertex in the order of the elements above, with the two unused
        // weights and joints at 0. a and b are positions in joints, which build collects in the
        // order that link numbered them.
        values.push_back({v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2], v.t[0], v.t[1], n.colour[0], n.colour[1],
                          n.colour[2], n.colour[3], wa, 1.0f - wa, 0.0f, 0.0f, float(a), float(b), 0.0f, 0.0f});
    }
    stream.data = vertexBytes(stream, values, false);

    SkeletalSurfaceDescription surface;
    surface.materialIndex = materialIndex;
    surface.skeleton = n.skeletonNumber;
    surface.indexType = 1;
    surface.streams = {stream};
    surface.indices = g.indices;
    mesh.surfaces = {surface};
    return skeletalMeshRecord(mesh);
}

// The skeletons' records: each joint's bind pose from its node's placement.
std::vector<u8> skeletonsRecord(const Description& d)
{
    std::vector<SkeletonDescription> skeletons(d.skeletons.size());
    for (const Node& n : d.nodes) {
        if (n.kind != "joint")
            continue;
        // A joint takes two matrices: its pose relative to its parent, straight from the options,
        // and the way from the model's frame back to its own, which inverts the world matrix.
        // worldMatrices has to have run for the second.
        Matrix16 local, inverse;
        localMatrix(n, local.data());
        inverseAffine(n.world, inverse.data());
        const Node* parent = findNode(d, n.parent);
        // Joints come up in the order that link numbered them. Joint 0 passes 0 as its parent,
        // since its node may hang below something that is no joint.
        skeletons[n.skeletonNumber].joint(n.jointIndex > 0 ? parent->jointIndex : 0, local, inverse);
    }
    return skeletonCollectionRecord(skeletons);
}

// ---------------------------------------------------------------- materials

bool readFile(const std::string& path, std::string& text)
{
    // Binary mode keeps the bytes as they are on disk, which matters because an effect source goes
    // into the model unchanged. An empty file counts as read and gives an empty text.
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream s;
    s << f.rdbuf();
    text = s.str();
    return true;
}

// A null pointer is replaced by an empty literal, because a std::string must not be built from
// null.
std::string textOf(const Qv::PureString& s) { return std::string(s.chars() ? s.chars() : "", size_t(s.length())); }

// The distinct effect sources: paths[i] belongs to blobs[i], and i is the effectSourceIndex of a
// material. build appends one more blob after the last source, when paths is no longer searched.
struct Effects {
    std::vector<std::string> paths;
    std::vector<std::vector<u8>> blobs;
};

// Compiles the effect source to learn its techniques and passes, then fills out with these and the
// material's parameters. The source text itself goes into effects and is named by index. link must
// have run, since node parameters are stored as file indexes.
bool buildMaterial(const Mat& m, const Description& d, const std::string& folder, Effects& effects,
                   EffectMaterialDescription& out, std::string& problem)
{
    // A path that begins with a slash is used as it stands; others are relative to the input's
    // folder.
    const std::string path = !m.effect.empty() && m.effect[0] == '/' ? m.effect : folder + m.effect;
    std::string source;
    if (!readFile(path, source)) {
        problem = at(m.line) + "cannot read the effect source " + path;
        return false;
    }
    Qv::TextFileMessages messages;
    const Qv::EffectMaterialCompiler::ParserNode* compiled = Qv::effectMaterialCompiler.compile(
        Qv::ConstString(source.data(), Qv::s32(source.size())), Qv::ConstString(path.c_str()), messages);
    if (!compiled) {
        problem = at(m.line) + "the effect source " + path + " does not compile:\n" + textOf(messages.getText());
        return false;
    }
    if (compiled->techniques.isEmpty()) {
        problem = at(m.line) + "the effect source " + path + " has no technique";
        return false;
    }
    // Materials with the same path share one blob. Paths are compared as text, so two spellings of
    // one file are stored twice.
    size_t sourceIndex = 0;
    while (sourceIndex < effects.paths.size() && effects.paths[sourceIndex] != path)
        ++sourceIndex;
    if (sourceIndex == effects.paths.size()) {
        effects.paths.push_back(path);
        effects.blobs.emplace_back(source.begin(), source.end());
    }

    out = EffectMaterialDescription();
    out.name = m.name;
    out.priority = m.priority;
    out.effectSourceIndex = u32(sourceIndex);
    // Without a technique name the search counts as done, and currentTechnique keeps its default
    // of 0.
    bool found = m.technique.empty();
    for (s32 t = 0; t < compiled->techniques.getCount(); ++t) {
        const Qv::EffectMaterialTechnique& technique = compiled->techniques[t];
        EffectTechniqueDescription td;
        td.name = textOf(technique.m_name.view());
        // One pass that switches blending on is enough to mark the whole technique.
        bool blended = false;
        for (s32 p = 0; p < technique.m_passes.getCount(); ++p) {
            const Qv::EffectMaterialPass& pass = technique.m_passes[p];
            for (const Qv::EffectStatePair& s : pass.m_fileStates)
                blended = blended || (s.id == Qv::EffectStateBlend && s.value == 1);
            // Programs 0 and 1 and the empty state blob (index set later).
            td.passes.push_back({textOf(pass.m_name.view()), 0, 1, 0});
        }
        // last stays null for a single pass, so that the only pass of a technique is not taken for
        // one that restores states.
        const s32 passes = technique.m_passes.getCount();
        const Qv::EffectMaterialPass* last = passes > 1 ? &technique.m_passes[passes - 1] : nullptr;
        // A last pass without shaders only restores the states.
        if (last && last->m_vertexFunction.isNull() && last->m_pixelFunction.isNull())
            td.flags |= 1u;
        if (blended)
            td.flags |= 2u;
        if (td.name && *td.name == m.technique) {
            out.currentTechnique = u32(t);
            found = true;
        }
        out.techniques.push_back(td);
    }
    if (!found) {
        problem = at(m.line) + "the effect source " + path + " has no technique " + m.technique;
        return false;
    }
    for (const Param& p : m.params) {
        const std::vector<float>& v = p.numbers;
        if (p.kind == "float")
            out.parameters.push_back(EffectParameterDescription::float1(p.name, v[0]));
        else if (p.kind == "float2")
            out.parameters.push_back(EffectParameterDescription::float2(p.name, v[0], v[1]));
        else if (p.kind == "float3")
            out.parameters.push_back(EffectParameterDescription::float3(p.name, v[0], v[1], v[2]));
        else if (p.kind == "float4")
            out.parameters.push_back(EffectParameterDescription::float4(p.name, v[0], v[1], v[2], v[3]));
        else if (p.kind == "int")
            out.parameters.push_back(EffectParameterDescription::integer(p.name, s32(v[0])));
        else if (p.kind == "bool")
            out.parameters.push_back(EffectParameterDescription::boolean(p.name, v[0] != 0.0f));
        else if (p.kind == "texture")
            out.parameters.push_back(EffectParameterDescription::texture(p.name, p.text));
        else {
            // The numbers are the node types listed at EffectParameterDescription::node. link has
            // checked that the node exists, so the pointer is used untested.
            const u32 type = p.kind == "direction" ? 9 : p.kind == "lightcolour" ? 10 : 11;
            out.parameters.push_back(EffectParameterDescription::node(p.name, type, s32(findNode(d, p.text)->index)));
        }
    }
    if (out.parameters.size() > 64) {
        problem = at(m.line) + "a material has at most 64 parameters";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- nodes

u32 materialIndex(const Description& d, const std::string& name)
{
    // There is no end test, because link has made sure that the name is there. The position is
    // also the material's index in the model, since build writes the materials in this order.
    u32 i = 0;
    while (d.materials[i].name != name)
        ++i;
    return i;
}

// Translates a node and, by recursion, the nodes below it. i is its position in
// Description::nodes, which meshNumbers is indexed by; n.index is its number in the file, and the
// two can differ.
NodeDescription nodeDescription(const Node& n, const Description& d, const std::vector<u32>& meshNumbers,
                                size_t i)
{
    NodeDescription out;
    out.name = n.name;
    out.hidden = n.hidden;
    localMatrix(n, out.matrix);
    if (!n.lookat.empty())
        out.constraints = lookAtConstraint(n.index, findNode(d, n.lookat)->index);
    const std::vector<float>& v = n.values;
    // out is replaced as a whole, so the matrix set above is dropped and hidden has to be carried
    // over. The application block and the children are added after this chain and so apply to
    // joints too.
    if (n.kind == "joint") {
        // A joint node has no transformable part: the skeleton poses it.
        NodeDescription joint = jointNode(n.name, n.skeletonNumber, n.jointIndex);
        joint.hidden = n.hidden;
        out = joint;
    } else if (isMesh(n.kind)) {
        out.typeId = Qv::Fp::kTypeTransformable_Mesh;
        out.kindRecord = meshNodeRecord(meshNumbers[i]);
    } else if (n.kind == "camera") {
        out.typeId = Qv::Fp::kTypePerspectiveCamera;
        out.kindRecord = perspectiveCameraRecord(v[0] * pi / 180.0f, v[1], v[2], v[3]);
    } else if (n.kind == "light") {
        out.typeId = Qv::Fp::kTypeDirectionalLight;
        // The record takes three colours and the text gives one, so they are set alike.
        const float colour[4] = {v[0], v[1], v[2], 1.0f};
        out.kindRecord = directionalLightRecord(colour, colour, colour, n.multiplier);
    } else if (n.kind == "rectangle") {
        out.typeId = Qv::Fp::kTypeTransformable_MaxRectangle;
        out.kindRecord = rectangleShapeRecord(v[1], v[0]);
    } else if (n.kind == "shape-sphere") {
        out.typeId = Qv::Fp::kTypeTransformable_Sphere;
        out.kindRecord = sphereShapeRecord(v[0]);
    } else if (n.kind == "shape-box") {
        out.typeId = Qv::Fp::kTypeTransformable_MaxBox;
        out.kindRecord = boxShapeRecord(v[0], v[1], v[2]);
    } else if (n.kind == "shape-capsule") {
        out.typeId = Qv::Fp::kTypeTransformable_MaxCapsule;
        out.kindRecord = capsuleShapeRecord(v[0], v[1]);
    } else if (n.kind == "sprite") {
        out.typeId = Qv::Fp::kTypeEffectElement_Sprite3D;
        out.kindRecord = sprite3DRecord(materialIndex(d, n.material), v[0], v[1]);
    } else if (n.kind == "emitter") {
        // A copy is completed here, because the numbers of the material, the mesh and the force
        // fields are known only after link and the mesh loop in build.
        ParticleEmitterDescription e = n.emitter;
        e.name = n.name;
        e.material = materialIndex(d, n.material);
        e.maximum = s32(v[0]);
        e.duration = v[1];
        // The pointer difference turns the found node back into its position in d.nodes, which
        // meshNumbers needs. Force fields, in contrast, are named by file index.
        if (!n.meshNode.empty())
            e.meshes = {meshNumbers[size_t(findNode(d, n.meshNode) - d.nodes.data())]};
        for (const std::string& f : n.fields)
            e.forceFields.push_back(findNode(d, f)->index);
        out.typeId = Qv::Fp::kTypeEffectElement_ParticleEmitter;
        out.kindRecord = particleEmitterRecord(e);
    } else if (n.kind == "field-constant") {
        out.typeId = Qv::Fp::kTypeForceField_Constant;
        out.kindRecord = constantForceFieldRecord(v[0], v[1], v[2]);
    } else if (n.kind == "field-exponential") {
        out.typeId = Qv::Fp::kTypeForceField_PointExponentialDecay;
        out.kindRecord = exponentialForceFieldRecord(v[0], v[1]);
    } else if (n.kind == "field-quadratic") {
        out.typeId = Qv::Fp::kTypeForceField_PointQuadraticDecay;
        out.kindRecord = quadraticForceFieldRecord(u32(v[0]));
    } else if (n.kind == "linestrip") {
        out.typeId = Qv::Fp::kTypeTransformable_LineStrips3;
        LineStripDescription strip;
        strip.points = v;
        out.kindRecord = lineStripsRecord({strip});
    }
    // The material becomes a block of 4 big-endian bytes: 5 gives 00 00 00 05. parseNodeOptions
    // accepts physics and collision on different kinds, so one does not displace the other.
    if (n.physics >= 0)
        out.applicationBlock = {u8(u32(n.physics) >> 24), u8(u32(n.physics) >> 16), u8(u32(n.physics) >> 8),
                                u8(n.physics)};
    else
        out.applicationBlock = n.applicationBlock;
    // Children go out in the order in which link walked them. Another order here would make the
    // stored node indexes point at the wrong nodes.
    for (size_t c : n.children)
        out.children.push_back(nodeDescription(d.nodes[c], d, meshNumbers, c));
    return out;
}

// Goes from parents to children: a node's world matrix is its local one followed by its parent's
// finished one. The root is passed null and takes its local matrix as it is.
void worldMatrices(Description& d, size_t i, const float* parent)
{
    Node& n = d.nodes[i];
    float local[16];
    localMatrix(n, local);
    if (parent)
        multiply(local, parent, n.world);
    else
        std::memcpy(n.world, local, sizeof local);
    for (size_t c : n.children)
        worldMatrices(d, c, n.world);
}

// Fills model from the parsed text, in an order that matters. link gives the node indexes that
// material parameters store, worldMatrices must precede skins, bounds and skeletons, and collision
// blocks must be in the nodes before nodeDescription copies them. d is changed on the way, so it
// serves for one build.
bool build(Description& d, const std::string& folder, ModelDescription& model, std::string& problem)
{
    if (!link(d, problem))
        return false;

    // Materials, in description order.
    Effects effects;
    std::vector<EffectMaterialDescription> materials;
    for (const Mat& m : d.materials) {
        EffectMaterialDescription e;
        if (!buildMaterial(m, d, folder, effects, e, problem))
            return false;
        materials.push_back(e);
    }
    // The passes use a state blob without content. It goes behind the effect sources, so its index
    // is known only now: with two distinct sources it is 2. The passes have to be set before their
    // material is turned into bytes.
    const u32 emptyBlob = u32(effects.blobs.size());
    effects.blobs.emplace_back();
    for (EffectMaterialDescription& e : materials) {
        for (EffectTechniqueDescription& t : e.techniques)
            for (EffectPassDescription& p : t.passes)
                p.stateBlob = emptyBlob;
        model.materials.push_back({Qv::Fp::kTypeEffectMaterial, effectMaterialRecord(e)});
    }

    // Meshes, in description order; the model's bounds from their world positions.
    worldMatrices(d, 0, nullptr);
    std::vector<RecordDescription> meshes;
    // Mesh number by node position. Nodes without a mesh keep 0, which is a valid number as well,
    // so an entry has a meaning for mesh nodes alone.
    std::vector<u32> meshNumbers(d.nodes.size(), 0);
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        const Node& n = d.nodes[i];
        if (!isMesh(n.kind))
            continue;
        Geometry g = n.kind == "box"    ? boxGeometry(n)
                     : n.kind == "quad" ? quadGeometry(n)
                     : n.kind == "skin" ? skinGeometry(n)
                                        : sphereGeometry(n);
        if (n.meshPlaced)
            placeMesh(g, n);
        // The present shapes stay far below this: a sphere of 64 segments has 33 x 65 = 2145
        // vertices.
        if (g.vertices.size() > 65536) {
            problem = at(n.line) + "a mesh has at most 65536 vertices";
            return false;
        }
        float sphere[4];
        meshNumbers[i] = u32(meshes.size());
        const bool skin = n.kind == "skin";
        if (skin) {
            // Description order is also the order of jointIndex, so a position in joints is the
            // joint's index in its skeleton, as skinRecord needs it.
            std::vector<const Node*> joints;
            for (const Node& j : d.nodes)
                if (j.kind == "joint" && j.skeletonNumber == n.skeletonNumber)
                    joints.push_back(&j);
            meshes.push_back(
                {Qv::Fp::kTypeMultiStreamSkeletalMesh, skinRecord(g, n, materialIndex(d, n.material), joints)});
        } else {
            meshes.push_back(
                {Qv::Fp::kTypeMultiStreamStaticMesh, meshRecord(g, n, materialIndex(d, n.material), sphere)});
        }
        for (const Vertex& v : g.vertices) {
            // A skin's vertices are placed already.
            float w[3];
            transform(skin ? identityMatrix.data() : n.world, v.p, 1.0f, w);
            // The first vertex of the model sets the bounds; comparing it with the zeros would
            // pull the origin into the box.
            for (int k = 0; k < 3; ++k) {
                lo[k] = any ? std::fmin(lo[k], w[k]) : w[k];
                hi[k] = any ? std::fmax(hi[k], w[k]) : w[k];
            }
            any = true;
        }
    }
    if (any) {
        // The box is stored as centre and half sizes, and the sphere reaches its corners: half
        // sizes of 1 in each direction give a radius of about 1.732. A model without meshes keeps
        // its default bounds.
        float r2 = 0.0f;
        for (int k = 0; k < 3; ++k) {
            model.box[k] = model.sphere[k] = (lo[k] + hi[k]) * 0.5f;
            model.box[3 + k] = (hi[k] - lo[k]) * 0.5f;
            r2 += model.box[3 + k] * model.box[3 + k];
        }
        model.sphere[3] = std::sqrt(r2);
    }

    // Entries 0 and 1 of the program component. buildMaterial puts these numbers into the passes,
    // so the order of the two must stay.
    ShaderProgramDescription vertexProgram, fragmentProgram;
    vertexProgram.code = {'v', 's'};
    fragmentProgram.code = {'f', 's'};
    model.components.push_back({Qv::Fp::kTypeModelComponentCollection_ShaderProgram,
                                shaderProgramCollectionRecord({vertexProgram, fragmentProgram})});
    model.components.push_back({Qv::Fp::kTypeModelComponentRawCollection, rawCollectionRecord(effects.blobs)});
    if (!d.skeletons.empty())
        model.components.push_back({Qv::Fp::kTypeModelComponentCollection_Skeleton, skeletonsRecord(d)});
    model.components.push_back({Qv::Fp::kTypeModelComponentCollection_Mesh, meshCollectionRecord(meshes)});
    // Collision meshes, from their meshgen descriptions.
    for (Node& n : d.nodes) {
        if (n.collision.empty())
            continue;
        std::ifstream in(folder + n.collision);
        if (!in) {
            problem = at(n.line) + "cannot read the collision description " + folder + n.collision;
            return false;
        }
        // The cell line of the description sets the grid; the other options keep their defaults,
        // so a cell lists the triangles whose boxes come within the ball radius of 0.0135. The
        // triangles stay in the node's own frame.
        std::vector<MeshTool::Triangle> triangles;
        MeshTool::GridOptions options;
        int line = 0;
        std::string what;
        if (!MeshTool::describeTriangles(in, triangles, options, line, what)) {
            // Two places are named: the line of the node item, then the file and line of the
            // collision description.
            problem = at(n.line) + folder + n.collision + ":" + std::to_string(line) + ": " + what;
            return false;
        }
        n.applicationBlock = MeshTool::writeMeshRecord(MeshTool::buildMeshRecord(triangles, options));
    }
    model.root = nodeDescription(d.nodes[0], d, meshNumbers, 0);
    return true;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

const char* modelGenUsage() { return usageText; }

// The entry for text that is already in memory. model is cleared first and may be partly filled
// after a failure; problem then begins with a line number.
bool describeModelText(const std::string& text, const std::string& folder, ModelDescription& model,
                       std::string& problem)
{
    std::istringstream in(text);
    Description d;
    model = ModelDescription();
    // build joins folder and file name without a separator, so one is added here. An empty folder
    // stays empty, since a slash alone would mean the root of the file system.
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return parse(in, d, problem) && build(d, dir, model, problem);
}

// Paths in the text are taken relative to the folder of the file. When the file itself cannot be
// read, problem has no line number in front but the system's reason at its end.
bool describeModel(const std::string& path, ModelDescription& model, std::string& problem)
{
    std::string text;
    if (!readFile(path, text)) {
        problem = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return describeModelText(text, folderOf(path), model, problem);
}

namespace {

void printUsage(std::FILE* to) { std::fputs(usageText, to); }

} // namespace

int modelGenMain(int argc, char** argv)
{
    std::ifstream in;
    // A status of 0 or more is the program's exit status; with a negative one the run goes on and
    // in holds the input.
    if (const int status = TextDescription::openInput(argc, argv, "modelgen", printUsage, in); status >= 0)
        return status;
    std::ostringstream text;
    text << in.rdbuf();
    ModelDescription model;
    std::string problem;
    // argv[1] also gives the folder that effect sources and collision files are looked up in.
    // problem begins with the line number, so the message reads as file, line and text.
    if (!describeModelText(text.str(), folderOf(argv[1]), model, problem)) {
        std::fprintf(stderr, "modelgen: %s:%s\n", argv[1], problem.c_str());
        return 1;
    }
    if (!saveModel(model, argv[2])) {
        std::fprintf(stderr, "modelgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

} // namespace ModelTool
