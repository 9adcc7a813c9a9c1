// Variants of the sample table's package, each with one kind of content that
// once loaded and then failed at upload or draw, made by our own tools
// (modelgen, qvtexture, qvpack) from copies of the table's sources and the
// build's staged package folder. The program plays each headless for a few
// frames: it either draws the table (its last frame compared with the
// unchanged package's) or ends at load with one line naming the file; it never
// ends while drawing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/gl/headlessgl.h"
#include "support/testsupport.h"

namespace {

namespace fs = std::filesystem;

// The program's background colour, which the table's model covers in the
// middle of the frame.
const char* const background = "(24, 48, 96, 255)";

struct CommandRun {
    int status = -1; // the exit status; 128 + the signal when one ended it
    std::string output;
};

// Runs the command (no shell) with the extra environment settings; what it
// prints on both streams goes to the output.
CommandRun runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& outputFile)
{
    CommandRun run;
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0)
            _exit(127);
        dup2(out, 1);
        dup2(out, 2);
        for (const std::string& setting : environment)
            putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    run.output = zztest::readFile(outputFile);
    return run;
}

// The lines of the text that hold every one of the parts.
int countLines(const std::string& text, const std::vector<std::string>& parts)
{
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        bool all = true;
        for (const std::string& part : parts)
            all = all && line.find(part) != std::string::npos;
        n += all ? 1 : 0;
        start = end + 1;
    }
    return n;
}

// A copy of the sample table's package: its model's sources (the table's
// folder and the effects beside it) and the staged members, remade by our
// tools after a change.
class PackageVariant {
public:
    PackageVariant()
    {
        const auto options = fs::copy_options::recursive;
        fs::create_directories(sources());
        fs::copy(ZZ_SAMPLE_TABLE_DIR, sources() + "/sample_table", options);
        fs::copy(ZZ_EFFECTS_DIR, sources() + "/effects", options);
        fs::copy(ZZ_SAMPLE_TABLE_STAGE, stage(), options);
        fs::create_directories(m_dir.file("tables"));
        fs::create_directories(m_dir.file("share"));
    }

    std::string sources() const { return m_dir.file("src"); }
    std::string stage() const { return m_dir.file("stage"); }
    std::string file(const std::string& name) const { return m_dir.file(name); }
    std::string modelSource() const { return sources() + "/sample_table/table_model.txt"; }

    // Replaces text in a copied source; false when it is not there.
    static bool replace(const std::string& path, const std::string& from, const std::string& to, bool all = false)
    {
        std::string text = zztest::readFile(path);
        size_t at = text.find(from);
        if (at == std::string::npos)
            return false;
        while (at != std::string::npos) {
            text.replace(at, from.size(), to);
            at = all ? text.find(from, at + to.size()) : std::string::npos;
        }
        return zztest::writeFile(path, text);
    }

    // Runs one of our tools; its output on failure.
    ::testing::AssertionResult tool(const std::vector<std::string>& argv)
    {
        const CommandRun run = runCommand(argv, {}, m_dir.file("tool.txt"));
        if (run.status != 0)
            return ::testing::AssertionFailure() << argv[0] << " exited " << run.status << ": " << run.output;
        return ::testing::AssertionSuccess();
    }

    // The table's model, in both places the package holds it, from the
    // copied source.
    ::testing::AssertionResult makeModel()
    {
        for (const char* member : {"table.qvm", "gfx/table.qvm"})
            if (auto made = tool({ZZ_MODELGEN_PATH, modelSource(), stage() + "/" + member}); !made)
                return made;
        return ::testing::AssertionSuccess();
    }

    // A texture from an image, in both texture folders of the package.
    ::testing::AssertionResult makeTexture(const std::string& image, const std::string& name,
                                           const std::vector<std::string>& options)
    {
        for (const char* folder : {"/textures/", "/gfx/textures/"}) {
            std::vector<std::string> argv = {ZZ_QVTEXTURE_PATH};
            argv.insert(argv.end(), options.begin(), options.end());
            argv.push_back(image);
            argv.push_back(stage() + folder + name);
            if (auto made = tool(argv); !made)
                return made;
        }
        return ::testing::AssertionSuccess();
    }

    // Packs the stage as the build packs the sample table, then plays it
    // headless for a few frames, saving the last one.
    CommandRun play()
    {
        if (!tool({ZZ_QVPACK_PATH, "-q", "-f", "3", "--rule", "*.cfg=1", "-o",
                   m_dir.file("tables/SampleTable.qvp"), "--dir", stage()}))
            return {};
        return runCommand({ZZ_PROGRAM_PATH, "--headless", "--frames", "3", "--screenshot", shot(), "--library",
                           m_dir.file("tables")},
                          {"XDG_DATA_HOME=" + m_dir.file("share"), "SDL_AUDIODRIVER=dummy",
                           "ASAN_OPTIONS=detect_leaks=0"},
                          m_dir.file("program.txt"));
    }

    std::string shot() const { return m_dir.file("shot.png"); }

private:
    zztest::TempDir m_dir;
};

// The table's model covers most of the middle third of the frame, and not
// in one colour.
::testing::AssertionResult showsTheTable(const zztest::gl::Image& image)
{
    if (image.width != 800 || image.height != 480)
        return ::testing::AssertionFailure() << "a frame of " << image.width << " x " << image.height;
    int covered = 0, black = 0;
    for (int y = 0; y < 480; y += 4)
        for (int x = 267; x < 533; x += 4) {
            covered += image.pixelText(x, y) != background ? 1 : 0;
            const std::uint8_t* p = image.at(x, y);
            black += p[0] < 8 && p[1] < 8 && p[2] < 8 ? 1 : 0;
        }
    const int samples = 120 * 67;
    if (covered < samples * 3 / 4 || black > samples / 4)
        return ::testing::AssertionFailure() << covered << " of " << samples << " samples covered, " << black
                                             << " black";
    return ::testing::AssertionSuccess();
}

enum class Outcome {
    SameAsTheSample, // draws the table as the unchanged package does
    NearTheSample,   // draws the table, a little changed
    DrawsTheTable,   // draws the table, parts of it left out or changed
    RefusedAtLoad,   // refused at load, never having drawn
};

struct Variant {
    const char* name;
    // Changes the package's sources and remakes its members.
    std::function<::testing::AssertionResult(PackageVariant&)> make;
    Outcome outcome;
    // The parts of a line the program says exactly once, naming the file
    // (or the object); none when it says nothing of the change.
    std::vector<std::string> line;
    // What the picture shows besides, when something.
    std::function<::testing::AssertionResult(const zztest::gl::Image&)> picture;
};

// The picture of missing textures (magenta and black) shows somewhere.
::testing::AssertionResult showsMissingTextures(const zztest::gl::Image& image)
{
    int magenta = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.at(x, y);
            magenta += p[0] > 200 && p[1] < 40 && p[2] > 200 ? 1 : 0;
        }
    if (magenta < 20)
        return ::testing::AssertionFailure() << magenta << " magenta pixels";
    return ::testing::AssertionSuccess();
}

// A copy of the effect of the material "wood" (lit.fx) under a new name
// beside the others, changed; the wood uses the copy.
::testing::AssertionResult changedWoodEffect(PackageVariant& p, const std::string& copy, const std::string& from,
                                             const std::string& to)
{
    const std::string folder = p.sources() + "/effects/";
    fs::copy_file(folder + "lit.fx", folder + copy);
    if (!PackageVariant::replace(folder + copy, from, to))
        return ::testing::AssertionFailure() << "'" << from << "' is not in lit.fx";
    if (!PackageVariant::replace(p.modelSource(), "material wood ../effects/lit.fx",
                                 "material wood ../effects/" + copy))
        return ::testing::AssertionFailure() << "the wood does not use lit.fx";
    return p.makeModel();
}

// The member of the package bytes replaced in place (same length).
::testing::AssertionResult patchMember(PackageVariant& p, const std::string& member, const std::string& from,
                                       const std::string& to)
{
    const std::string path = p.stage() + "/" + member;
    std::string bytes = zztest::readFile(path);
    const size_t at = bytes.find(from);
    if (at == std::string::npos || from.size() != to.size())
        return ::testing::AssertionFailure() << "'" << from << "' is not in " << member;
    bytes.replace(at, from.size(), to);
    zztest::writeFile(path, bytes);
    return ::testing::AssertionSuccess();
}

const Variant variants[] = {
    // The lit materials' specular power as a whole number: set on the
    // shader's float uniform as its value.
    {"int parameter",
     [](PackageVariant& p) {
         for (const char* power : {"8", "20", "60", "12"})
             if (!PackageVariant::replace(p.modelSource(), std::string("param specularPower float ") + power,
                                          std::string("param specularPower int ") + power))
                 return ::testing::AssertionFailure() << "no specular power " << power;
         return p.makeModel();
     },
     Outcome::SameAsTheSample, {}, {}},
    // The playfield's artwork cut to 253 x 254 (no side a multiple of 4),
    // compressed with its mip chain as the sample's is.
    {"odd DXT",
     [](PackageVariant& p) {
         zztest::gl::Image image;
         if (!zztest::gl::loadPng(std::string(ZZ_TEXTURE_SOURCES_DIR) + "/playfield.png", image))
             return ::testing::AssertionFailure() << "cannot read playfield.png";
         zztest::gl::Image cut;
         cut.width = image.width - 3;
         cut.height = image.height - 2;
         for (int y = 1; y < image.height - 1; ++y)
             for (int x = 1; x < image.width - 2; ++x)
                 cut.rgba.insert(cut.rgba.end(), image.at(x, y), image.at(x, y) + 4);
         if (!zztest::gl::savePng(cut, p.file("playfield.png")))
             return ::testing::AssertionFailure() << "cannot write the cut artwork";
         return p.makeTexture(p.file("playfield.png"), "playfield.qvt", {"--mipmaps", "--dxt"});
     },
     Outcome::NearTheSample, {}, {}},
    // A fragment shader that reads a variable it never declares: the effect
    // compiles, the driver refuses the program.
    {"broken GLSL",
     [](PackageVariant& p) {
         return changedWoodEffect(p, "lit_broken.fx", "gl_FragColor = v_color;", "gl_FragColor = v_colour;");
     },
     Outcome::DrawsTheTable,
     {"effect material \"wood\" of ", "SampleTable.qvp|gfx/table.qvm: ", "does not compile or link"}, {}},
    // An effect source damaged after the model was made (our model tool
    // refuses to carry one): the technique's brace in the source the model
    // carries becomes stray text.
    {"bad effect source",
     [](PackageVariant& p) {
         if (auto made = changedWoodEffect(p, "lit_damaged.fx", "technique Lit\n{", "technique Lzz\n{"); !made)
             return made;
         for (const char* member : {"table.qvm", "gfx/table.qvm"})
             if (auto patched = patchMember(p, member, "technique Lzz\n{", "technique Lzz\n@"); !patched)
                 return patched;
         return ::testing::AssertionSuccess();
     },
     Outcome::RefusedAtLoad,
     {"its member gfx/table.qvm does not load (model file: effect material \"wood\": its effect source does not "
      "compile: ",
      "SampleTable.qvp|gfx/table.qvm)); the table is refused"},
     {}},
    // The arrow insert's texture is not in the package.
    {"missing texture",
     [](PackageVariant& p) {
         for (const char* folder : {"/textures/", "/gfx/textures/"})
             if (!fs::remove(p.stage() + folder + "arrow_insert.qvt"))
                 return ::testing::AssertionFailure() << "no arrow_insert.qvt in" << folder;
         return ::testing::AssertionSuccess();
     },
     Outcome::DrawsTheTable, {"Texture not loaded: ", "SampleTable.qvp|gfx/textures/arrow_insert.qvt"},
     showsMissingTextures},
    // The glow of type 2 (edges from depth), which the program does not draw.
    {"glow type 2",
     [](PackageVariant& p) {
         if (!PackageVariant::replace(p.stage() + "/table.cfg", "pe = {\n", "pe = {\n    type = 2\n"))
             return ::testing::AssertionFailure() << "no glow setting in table.cfg";
         return ::testing::AssertionSuccess();
     },
     Outcome::SameAsTheSample, {"glow configuration: type 2 outlines depth"}, {}},
};

TEST(SampleVariantsGlTest, EachRendersOrIsRefusedAtLoadNamingTheFile)
{
    // The unchanged package, remade by the same tools, as the program draws it.
    zztest::gl::Image sample;
    {
        PackageVariant p;
        ASSERT_TRUE(p.makeModel());
        const CommandRun run = p.play();
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_TRUE(zztest::gl::loadPng(p.shot(), sample)) << run.output;
        ASSERT_TRUE(showsTheTable(sample)) << "the unchanged sample table";
    }
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        PackageVariant p;
        if (auto made = v.make(p); !made) {
            ADD_FAILURE() << made.message();
            continue;
        }
        const CommandRun run = p.play();
        if (!v.line.empty()) {
            EXPECT_EQ(countLines(run.output, v.line), 1) << run.output;
        }
        zztest::gl::Image image;
        const bool saved = zztest::gl::loadPng(p.shot(), image);
        if (v.outcome == Outcome::RefusedAtLoad) {
            // A package from outside the program's data is refused before
            // any frame, never a stop: the table does not start.
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_EQ(run.output.find("frames played"), std::string::npos) << run.output;
            EXPECT_FALSE(saved);
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("3 frames played"), std::string::npos) << run.output;
        // The driver's messages and the shaders' text are for debugging.
        EXPECT_EQ(run.output.find("GLSL: "), std::string::npos) << run.output;
        if (!saved) {
            ADD_FAILURE() << "no picture of the last frame: " << run.output;
            continue;
        }
        EXPECT_TRUE(showsTheTable(image));
        if (v.outcome == Outcome::SameAsTheSample)
            EXPECT_TRUE(zztest::gl::imagesMatch(image, sample, {2, 0.001}));
        else if (v.outcome == Outcome::NearTheSample)
            EXPECT_TRUE(zztest::gl::imagesMatch(image, sample, {24, 0.03}));
        else
            EXPECT_FALSE(zztest::gl::imagesMatch(image, sample, {2, 0.001})) << "nothing was left out";
        if (v.picture) {
            EXPECT_TRUE(v.picture(image));
        }
    }
}

} // namespace
