#pragma once
// OpenGL test support: a headless graphics context (EGL surfaceless on
// Mesa), read-back of rendered pixels, and comparison with reference images.
//
// Reference images are PNG files in tests/data/render/. With the environment
// variable ZZ_UPDATE_REFERENCES=1 a comparison writes the image as the new
// reference instead (review it, then commit it). With ZZ_SCREENSHOT_DIR set,
// every compared image is also written there as <name>.png, next to
// <name>.reference.png when a reference exists.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qv {
class Display;
class GraphicsContext;
} // namespace Qv

namespace zztest::gl {

// The engine's display and a graphics context of the size, headless (no
// window): the view draws into its own framebuffer object (RGBA8 colour,
// 16-bit depth). The context is current after construction.
class HeadlessContext {
public:
    explicit HeadlessContext(int width = 64, int height = 64);
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // False when no OpenGL ES context could be made.
    bool ok() const;
    Qv::Display& display() { return *m_display; }
    Qv::GraphicsContext& context() { return *m_context; }

private:
    std::unique_ptr<Qv::Display> m_display;
    std::unique_ptr<Qv::GraphicsContext> m_context;
};

// An RGBA image, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    // "(r, g, b, a)" of a pixel, for messages.
    std::string pixelText(int x, int y) const;
};

// The whole surface of the context's view.
Image readBack(Qv::GraphicsContext& context);
// A rectangle of the bound framebuffer in OpenGL's coordinates (origin at
// the bottom left), returned top row first.
Image readBack(int x, int y, int width, int height);

// Images match when every channel of all but a fraction of the pixels
// differs by at most perChannel.
struct Tolerance {
    int perChannel = 8;
    double outlierFraction = 0.005;
};

::testing::AssertionResult imagesMatch(const Image& actual, const Image& expected, Tolerance tolerance = {});
// Compares with tests/data/render/<name>.png (see the file comment).
::testing::AssertionResult matchesReference(const Image& actual, const std::string& name, Tolerance tolerance = {});

bool savePng(const Image& image, const std::string& path);
bool loadPng(const std::string& path, Image& image);

} // namespace zztest::gl
