// Fonts on the logic side and the pooled laid-out texts: the font made on
// the table's device with its spacing and outline, upper-casing, the pool's
// reuse with and without live references, texts after the pool's shutdown,
// long texts, and layout without allocations once warm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/FRFont.h"
#include "game_flow.h"
#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "support/countingnew.h"
#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"

using dmdtest::art;
using DmdTool::Glyph;

namespace {

class TextHostEngine : public zztest::TestLogicEngine, public DotMatrixHost {
public:
    using TestLogicEngine::TestLogicEngine;
};

FRUcs2 ucs2(const std::u16string& s)
{
    FRUcs2 text;
    text.Set(reinterpret_cast<const FRUcs2::Unit*>(s.data()), unsigned(s.size()));
    return text;
}

// The glyph codes of a laid-out text, told apart by their image widths:
// the font below gives every glyph its own width.
std::string placed(const FRDotMatrixText& text)
{
    std::string s;
    for (int i = 0; i < text.count; ++i)
        s += (s.empty() ? "" : " ") + std::to_string(text.entries[i].image->width - 2) + "@" +
             std::to_string(text.entries[i].x);
    return s;
}

// A table with its controller, device and one font "font" of the glyphs
// fallback (width 1), 'A' (2), 'N' (3), 'D' (4), 'a' (5) and U+00E9 (6),
// each advancing by its width.
class FontTable {
public:
    explicit FontTable(const char* extraProperty = nullptr, const char* extraValue = nullptr)
    {
        dmd = static_cast<DotMatrix*>(engine.add("DotMatrix", "dmd"));
        font = static_cast<FRFont*>(engine.add("Font", "font"));
        zztest::setLogicProperty(font, "font_file", "font.dmf");
        zztest::setLogicProperty(font, "space1", "1");
        zztest::setLogicProperty(font, "space2", "3");
        if (extraProperty)
            zztest::setLogicProperty(font, extraProperty, extraValue);
        dmd->SetDMD(&device);
        engine.Initialize();
        font->AddToLoadRepository();
        if (font->deviceFont) {
            std::vector<Glyph> glyphs;
            const uint32_t codes[] = {0, 'A', 'N', 'D', 'a', 0xE9};
            for (int i = 0; i < 6; ++i)
                glyphs.push_back(Glyph{codes[i], i + 1, dmdtest::dots(i + 1, 1, std::vector<uint8_t>(size_t(i + 1), 2))});
            dmdtest::loadFrom(*font->deviceFont, dmdtest::fontFile(glyphs));
        }
    }
    ~FontTable() { gameFlow.getLoadRepository().removeAll(); }

    TextHostEngine engine;
    DotMatrixDevice device;
    DotMatrix* dmd = nullptr;
    FRFont* font = nullptr;
};

class DotMatrixTextTest : public dmdtest::DotMatrixTest {
protected:
    void SetUp() override { FRDotMatrixTextPool::CleanupGlobalMemory(); }
    void TearDown() override
    {
        FRDotMatrixTextPool::CleanupGlobalMemory();
        dmdtest::DotMatrixTest::TearDown();
    }
};

TEST_F(DotMatrixTextTest, FontIsMadeOnTheTablesDeviceWithItsSpacingAndOutline)
{
    struct Case {
        const char* border;
        Qv::u8 value;
    };
    const Case cases[] = {{nullptr, 0}, {"Half", 1}, {"Full", 2}, {"Transparent", 3}};
    for (const Case& c : cases) {
        FontTable table("Border", c.border);
        ASSERT_NE(table.font->deviceFont, nullptr);
        EXPECT_EQ(table.font->deviceFont->letterSpacing, 1);
        EXPECT_EQ(table.font->deviceFont->spaceWidth, 3);
        EXPECT_EQ(table.font->deviceFont->border, c.value) << (c.border ? c.border : "default");
    }
    // The provider lists the four labels and keeps the value in one byte.
    FontTable table("Border", "Transparent");
    const int index = table.font->FindProperty("Border");
    ASSERT_GE(index, 0);
    FRPropertyValueProviderBase* provider = table.font->GetProperty(unsigned(index)).m_Provider;
    const FRStr definition = provider->GetDefinition(0);
    EXPECT_EQ(std::string(definition.GetText(), definition.GetLength()),
              "StringListProvider([\"Black\", \"Half\", \"Full\", \"Transparent\"])");
    const FRStr text = provider->ToString(&table.engine, &table.font->Border);
    EXPECT_EQ(std::string(text.GetText(), text.GetLength()), "\"Transparent\"");
    RCOReference<DataBuffer> buffer(new DataBuffer(16));
    DataBufferIOHandler out(buffer);
    provider->SaveValue(out, &table.font->Border, 0);
    EXPECT_EQ(out.GetPosition(), 1u);
    EXPECT_EQ(buffer->GetData()[0], 3);
}

TEST_F(DotMatrixTextTest, LayoutCases)
{
    struct Case {
        const char* name;
        bool allCaps;
        std::u16string string;
        const char* glyphs; // width@x of each placed glyph
        int width;
    };
    const Case cases[] = {
        // é, space, a, n, d: only a-z change.
        {"all caps", true, u"\u00e9 and", "6@0 2@10 3@13 4@17", 21},
        {"as given", false, u"\u00e9 and", "6@0 5@10 1@16 1@18", 19},
        {"no-break space", false, u"A\u00a0A", "2@0 2@6", 8},
        {"empty", true, u"", "", -1},
        {"missing glyph", false, u"Z", "1@0", 1},
    };
    for (const Case& c : cases) {
        FontTable table("AllCaps", c.allCaps ? "True" : "False");
        const FRUcs2 string = ucs2(c.string);
        FRDotMatrixTextRef text = DotMatrix::Text(table.font, string);
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->refCount, 1) << c.name;
        EXPECT_EQ(placed(*text.Get()), c.glyphs) << c.name;
        EXPECT_EQ(text->width, c.width) << c.name;
        EXPECT_EQ(text->height, 3) << c.name;
        // The caller's string is never changed.
        EXPECT_TRUE(string == ucs2(c.string)) << c.name;
    }
}

TEST_F(DotMatrixTextTest, PoolReusesReleasedTextsOnly)
{
    FontTable table;
    const FRUcs2 a = ucs2(u"A");
    FRDotMatrixTextRef first = DotMatrix::Text(table.font, a);
    FRDotMatrixText* held = first.Get();
    {
        // Held by first: another layout takes another text.
        FRDotMatrixTextRef second = DotMatrix::Text(table.font, a);
        EXPECT_NE(second.Get(), held);
        // Copies count.
        FRDotMatrixTextRef copy = first;
        EXPECT_EQ(held->refCount, 2);
        // Set of the held text changes nothing.
        copy.Set(held);
        EXPECT_EQ(held->refCount, 2);
    }
    EXPECT_EQ(held->refCount, 1);
    EXPECT_EQ(FRDotMatrixTextPool::Get()->GetFreeCount(), 1);
    first.Set(nullptr);
    EXPECT_EQ(FRDotMatrixTextPool::Get()->GetFreeCount(), 2);
    // The most recently released comes first.
    FRDotMatrixTextRef again = DotMatrix::Text(table.font, a);
    EXPECT_EQ(again.Get(), held);
    EXPECT_EQ(again->refCount, 1);

    // After a shutdown the referenced text still works and comes back to
    // the emptied list.
    FRDotMatrixTextPool::CleanupGlobalMemory();
    EXPECT_EQ(FRDotMatrixTextPool::Get()->GetFreeCount(), 0);
    table.font->GetText(again, ucs2(u"AN"));
    EXPECT_EQ(placed(*again.Get()), "2@0 3@3");
    FRDotMatrixTextRef::RemoveRef(nullptr);
    again = FRDotMatrixTextRef();
    EXPECT_EQ(FRDotMatrixTextPool::Get()->GetFreeCount(), 1);
    EXPECT_EQ(FRDotMatrixTextPool::Get()->Acquire(), held);
    delete held;
}

TEST_F(DotMatrixTextTest, LongTextsLayOutWholeAndLayoutAllocatesNothingOnceWarm)
{
    FontTable table("AllCaps", "True");
    std::u16string longText(3000, u'a');
    longText[2999] = u'n';
    FRDotMatrixTextRef text = DotMatrix::Text(table.font, ucs2(longText));
    ASSERT_EQ(text->count, 3000);
    EXPECT_EQ(text->entries[2998].image->width - 2, 2);
    EXPECT_EQ(text->entries[2999].image->width - 2, 3);
    EXPECT_EQ(text->width, 2999 * 3 + 3);
    text = FRDotMatrixTextRef();

    const FRUcs2 strings[3] = {ucs2(u"and"), ucs2(u"A N D A N D"), ucs2(longText)};
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (int round = 0; round < 20; ++round)
        for (const FRUcs2& s : strings) {
            FRDotMatrixTextRef laid = DotMatrix::Text(table.font, s);
            EXPECT_GT(laid->count, 0);
        }
    zztest::countAllocations = false;
    EXPECT_EQ(zztest::allocationCount.load(), 0);
}

TEST_F(DotMatrixTextTest, FontWithoutDeviceLeavesTheTextEmpty)
{
    TextHostEngine engine;
    auto* font = static_cast<FRFont*>(engine.add("Font", "font"));
    engine.Initialize();
    font->AddToLoadRepository();
    EXPECT_EQ(font->deviceFont, nullptr);
    FRDotMatrixTextRef text = DotMatrix::Text(font, ucs2(u"A"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->count, 0);
    EXPECT_EQ(text->width, 0);
    FRDotMatrixTextRef none = DotMatrix::Text(nullptr, ucs2(u"A"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count, 0);
}

} // namespace
