/*
 * Creates the headless context, reads its pixels into top-row-first RGBA images and compares these
 * with each other or with PNG references. A reference check goes from loading the PNG through the
 * optional screenshots to the pixel comparison, and reports through GoogleTest results. The
 * environment is read anew on each check. The rectangle read-back works on whatever framebuffer is
 * bound, so a context must be current before it is called.
 */
#include "support/gl/headlessgl.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "_linux/display/eaglview.h"
#include "_linux/display/pngfile.h"
#include "_linux/display/window.h"
#include "render/display.h"
#include "render/graphicscontext.h"
#include "support/testsupport.h"

namespace zztest::gl {

HeadlessContext::HeadlessContext(int width, int height)
{
    // Cleared before the display is constructed, so a window set earlier in the process is not
    // there for it to find.
    Qv::gWindow = nullptr;
    m_display = std::make_unique<Qv::Display>(Qv::DisplayConfig{width, height});
    m_context = std::make_unique<Qv::GraphicsContext>(*m_display);
    m_context->makeCurrent();
}

HeadlessContext::~HeadlessContext()
{
    // The context was built on a reference to the display, so it has to go first.
    m_context.reset();
    m_display.reset();
}

bool HeadlessContext::ok() const
{
    return m_context && m_context->getView();
}

std::string Image::pixelText(int x, int y) const
{
    // The coordinates are not checked, so the pixel must lie inside the image.
    const std::uint8_t* p = at(x, y);
    std::ostringstream text;
    text << "(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3]) << ")";
    return text.str();
}

Image readBack(Qv::GraphicsContext& context)
{
    // Without a view the image stays 0 x 0 with no pixels.
    Image image;
    if (EAGLView* view = context.getView()) {
        Qv::s32 w = 0, h = 0;
        view->readPixels(image.rgba, w, h);
        image.width = w;
        image.height = h;
    }
    return image;
}

Image readBack(int x, int y, int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    const size_t row = size_t(width) * 4;
    std::vector<std::uint8_t> bottomUp(row * size_t(height));
    // Rows must be packed tightly to fit the buffer: with an alignment of 8, a row of 3 pixels
    // would take 16 bytes instead of 12. The setting remains at 1 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.rgba.resize(bottomUp.size());
    // OpenGL delivers the bottom row first, so the rows are reversed: with height 4, result row 0
    // comes from row 3.
    for (int r = 0; r < height; ++r)
        std::memcpy(&image.rgba[size_t(r) * row], &bottomUp[size_t(height - 1 - r) * row], row);
    return image;
}

::testing::AssertionResult imagesMatch(const Image& actual, const Image& expected, Tolerance tolerance)
{
    // Sizes are compared first because the loop below uses one index for both pixel arrays.
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", expected "
                                             << expected.width << "x" << expected.height;
    const size_t pixels = size_t(actual.width) * size_t(actual.height);
    size_t outliers = 0;
    int firstX = -1, firstY = -1;
    // A pixel counts once however many of its channels are off. A difference equal to the
    // tolerance still passes: with the default, 8 is accepted and 9 is not.
    for (size_t i = 0; i < pixels; ++i) {
        bool differs = false;
        for (int c = 0; c < 4; ++c)
            differs = differs || std::abs(int(actual.rgba[4 * i + c]) - int(expected.rgba[4 * i + c])) > tolerance.perChannel;
        if (differs && outliers++ == 0) {
            firstX = int(i % size_t(actual.width));
            firstY = int(i / size_t(actual.width));
        }
    }
    // With the default fraction a 64 x 64 image allows 20.48 outliers, so 20 pass and 21 fail. Two
    // empty images match.
    if (double(outliers) > tolerance.outlierFraction * double(pixels))
        return ::testing::AssertionFailure() << outliers << " of " << pixels << " pixels differ by more than "
                                             << tolerance.perChannel << "; first at (" << firstX << ", " << firstY
                                             << "): " << actual.pixelText(firstX, firstY) << ", expected "
                                             << expected.pixelText(firstX, firstY);
    return ::testing::AssertionSuccess();
}

namespace {

const char* environment(const char* name)
{
    // A variable set to an empty string counts as unset.
    const char* value = std::getenv(name);
    return value && value[0] ? value : nullptr;
}

} // namespace

::testing::AssertionResult matchesReference(const Image& actual, const std::string& name, Tolerance tolerance)
{
    const std::string referencePath = dataPath("render/" + name + ".png");
    // Only the exact value "1" switches to writing. Nothing is compared then, so the check
    // succeeds whenever the file could be written.
    if (const char* update = environment("ZZ_UPDATE_REFERENCES"); update && std::strcmp(update, "1") == 0) {
        if (!savePng(actual, referencePath))
            return ::testing::AssertionFailure() << "cannot write the reference " << referencePath;
        return ::testing::AssertionSuccess() << "reference " << referencePath << " written";
    }
    Image expected;
    const bool haveReference = loadPng(referencePath, expected);
    // Written before the missing-reference and comparison results are returned, so a failing check
    // leaves its pictures too. A failed write here does not change the outcome.
    if (const char* dir = environment("ZZ_SCREENSHOT_DIR")) {
        savePng(actual, std::string(dir) + "/" + name + ".png");
        if (haveReference)
            savePng(expected, std::string(dir) + "/" + name + ".reference.png");
    }
    if (!haveReference)
        return ::testing::AssertionFailure() << "no reference image " << referencePath
                                             << " (make it with ZZ_UPDATE_REFERENCES=1, then review it)";
    ::testing::AssertionResult result = imagesMatch(actual, expected, tolerance);
    if (!result)
        result << " (reference " << referencePath << ")";
    return result;
}

bool savePng(const Image& image, const std::string& path)
{
    // The writer's reason is dropped; callers learn only whether it worked.
    std::string reason;
    return Qv::writePngFile(path.c_str(), image.width, image.height, image.rgba.data(), reason);
}

bool loadPng(const std::string& path, Image& image)
{
    std::string reason;
    Qv::s32 w = 0, h = 0;
    // Width and height are set only after a successful read.
    if (!Qv::readPngFile(path.c_str(), w, h, image.rgba, reason))
        return false;
    image.width = w;
    image.height = h;
    return true;
}

} // namespace zztest::gl
