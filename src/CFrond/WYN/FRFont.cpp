/*
 * Lays strings out in dot-matrix fonts and recycles the texts that hold the result. A string
 * passes from DotMatrix::Text to a pooled text, then through FRFont::GetText to the device's font,
 * which fills it in. The counted reference keeps the text out of the pool; dropping the last one
 * puts it back on the free list. AddToLoadRepository has to run before a font can lay anything
 * out. The free list is shared between threads and locked, while a font's work buffer is not.
 */
#include "CFrond/WYN/FRFont.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRGlobalMemoryHolderManager.h"
#include "CFrond/WYN/DotMatrix.h"
#include "base/ucs2.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"

// ---------------------------------------------------------------- texts

int FRDotMatrixText::RemoveRef()
{
    // The count is copied before the release: once the text is in the pool, another thread may
    // acquire it and change refCount.
    const int count = --refCount;
    if (count == 0)
        FRDotMatrixTextPool::Get()->Release(this);
    return count;
}

FRDotMatrixTextRef& FRDotMatrixTextRef::operator=(FRDotMatrixTextRef&& other) noexcept
{
    if (this != &other) {
        // The old text is released last, when both references already hold their final values.
        FRDotMatrixText* old = m_Text;
        m_Text = other.m_Text;
        other.m_Text = nullptr;
        RemoveRef(old);
    }
    return *this;
}

void FRDotMatrixTextRef::Set(FRDotMatrixText* text)
{
    if (text == m_Text)
        return;
    if (text)
        text->AddRef();
    FRDotMatrixText* old = m_Text;
    m_Text = text;
    RemoveRef(old);
}

void FRDotMatrixTextRef::RemoveRef(FRDotMatrixText* text)
{
    if (text)
        text->RemoveRef();
}

// ---------------------------------------------------------------- pool

namespace {
bool s_TextPoolCleanupRegistered = false;
// The glyphs a new text has room for: more than a line of the display in
// its narrowest font, so that the pooled texts, each laid out in turn with
// whatever the rules show, seldom have to grow during play.
constexpr unsigned kNewTextEntries = 64;
}

FRDotMatrixTextPool* FRDotMatrixTextPool::Get()
{
    // The static's initialisation runs once even if two threads arrive together. The pool object
    // itself is not deleted; Shutdown only empties it, so a text released afterwards still finds a
    // list to join.
    static FRDotMatrixTextPool* pool = [] {
        FRGlobalMemoryHolderManager::RegisterOnce(&FRDotMatrixTextPool::CleanupGlobalMemory,
                                                  s_TextPoolCleanupRegistered);
        return new FRDotMatrixTextPool();
    }();
    return pool;
}

void FRDotMatrixTextPool::CleanupGlobalMemory()
{
    Get()->Shutdown();
}

FRDotMatrixText* FRDotMatrixTextPool::Acquire()
{
    {
        // The lock covers the free list only; a new text is allocated after it has been let go.
        Qv::MutexLock lock(m_Mutex);
        const Qv::s32 n = m_Free.getCount();
        if (n > 0) {
            FRDotMatrixText* text = m_Free[n - 1];
            m_Free.chop(n - 1);
            // Emptied: its glyph entries may point into a font whose table
            // has gone, and a caller without a font draws the text as it is.
            text->count = 0;
            text->width = 0;
            text->height = 0;
            return text;
        }
    }
    FRDotMatrixText* text = new FRDotMatrixText();
    text->setBufferSize(kNewTextEntries);
    return text;
}

void FRDotMatrixTextPool::Release(FRDotMatrixText* text)
{
    Qv::MutexLock lock(m_Mutex);
    m_Free.add(text);
}

void FRDotMatrixTextPool::Shutdown()
{
    Qv::MutexLock lock(m_Mutex);
    for (Qv::s32 i = 0; i < m_Free.getCount(); ++i)
        delete m_Free[i];
    m_Free.destroy();
}

Qv::s32 FRDotMatrixTextPool::GetFreeCount()
{
    Qv::MutexLock lock(m_Mutex);
    return m_Free.getCount();
}

FRDotMatrixTextRef DotMatrix::Text(FRFont* font, const FRUcs2& string)
{
    // The acquired text has count 0 and the reference raises it to 1. Without a font it is
    // returned empty.
    FRDotMatrixTextRef text(FRDotMatrixTextPool::Get()->Acquire());
    if (font)
        font->GetText(text, string);
    return text;
}

// ---------------------------------------------------------------- font

FRStr FRFontBorderList::GetLabel(unsigned i)
{
    static const char* const labels[kCount] = {"Black", "Half", "Full", "Transparent"};
    return FRStr::Ref(i < kCount ? labels[i] : "");
}

void FRFont::AddToLoadRepository()
{
    DotMatrix* dmd = DotMatrix::Of(m_Engine);
    if (!dmd || !dmd->device)
        return;
    deviceFont = dmd->device->createFont(Qv::ConstString(font_file.View()), static_cast<int>(space1),
                                         static_cast<int>(space2), static_cast<unsigned char>(Border));
}

// The reference is taken by value, so the text stays counted for the whole call.
void FRFont::GetText(FRDotMatrixTextRef text, const FRUcs2& string)
{
    FRDotMatrixText* target = text.Get();
    if (!target)
        return;
    if (!deviceFont) {
        target->count = 0;
        target->width = 0;
        target->height = 0;
        return;
    }
    Qv::PureUcs2 units = string.View();
    if (AllCaps && units.length() > 0) {
        // Upper-casing writes in place, hence the copy. units then points into m_Work, which must
        // stay unchanged until the device's font has read it.
        m_Work.removeAll();
        m_Work.addArray(units.units(), units.length());
        Qv::PureStaticUcs2 copy(m_Work.getItems(), m_Work.getCount());
        copy.toUpperCase();
        units = copy;
    }
    deviceFont->getText(*target, units);
}

FR_NODE_BEGIN(FRFont, "Font")
    FR_PROP(AllCaps, FRBoolPVP, false, 2);
    FR_PROP(font_file, FRStringPVP, "", 2);
    FR_PROP(space1, FRInt64PVP, 0, 2);
    FR_PROP(space2, FRInt64PVP, 0, 2);
    FR_PROP(Border, FRFontBorderPVP, 0, 2);
FR_NODE_END()
