#pragma once
// Dot-matrix fonts on the table-logic side and the texts laid out in them.
//
// FRFont ("Font") names a font file of the table's display folder with its
// letter spacing (space1), space width (space2), outline (Border) and
// upper-casing (AllCaps); it creates the device's font while the table adds
// its resources. DotMatrix::Text lays a string out in such a font into a
// pooled, counted FRDotMatrixText and hands back the only reference to it.
// The texts go back to the pool (FRDotMatrixTextPool) when their last
// reference goes and keep their glyph entries, so laying out allocates
// nothing once the texts have grown to the longest strings shown.
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/Memory/Shutdownable.h"
#include "base/dynamicarray.h"
#include "base/mutex.h"
#include "CFrond/WYN/Display/dotmatrix_text.h"

class DotMatrixFont;
class FRDotMatrixTextRef;

// A laid-out text with its count of references; it belongs to the pool
// while the count is 0.
class FRDotMatrixText : public DotMatrixText {
public:
    int AddRef() { return ++refCount; }
    // One reference less; at 0 the text goes back to the pool as it is (its
    // entries stay for reuse). The new count.
    int RemoveRef();

    Qv::s32 refCount = 0;
};

// One reference to a text (or none). Copying adds a reference, destroying
// drops one.
class FRDotMatrixTextRef {
public:
    FRDotMatrixTextRef() = default;
    explicit FRDotMatrixTextRef(FRDotMatrixText* text) { Set(text); }
    FRDotMatrixTextRef(const FRDotMatrixTextRef& other) { Set(other.m_Text); }
    FRDotMatrixTextRef(FRDotMatrixTextRef&& other) noexcept : m_Text(other.m_Text) { other.m_Text = nullptr; }
    ~FRDotMatrixTextRef() { RemoveRef(m_Text); }
    FRDotMatrixTextRef& operator=(const FRDotMatrixTextRef& other)
    {
        Set(other.m_Text);
        return *this;
    }
    FRDotMatrixTextRef& operator=(FRDotMatrixTextRef&& other) noexcept;

    // Nothing when the text is the one held; otherwise the new text gains a
    // reference before the held one loses its own.
    void Set(FRDotMatrixText* text);
    // Releases the text when it is not null.
    static void RemoveRef(FRDotMatrixText* text);

    FRDotMatrixText* Get() const { return m_Text; }
    FRDotMatrixText* operator->() const { return m_Text; }
    explicit operator bool() const { return m_Text != nullptr; }

private:
    FRDotMatrixText* m_Text = nullptr;
};

// The free texts, the most recently released last. One process-wide pool;
// the tables of split play lay out on two threads, so it is locked.
class FRDotMatrixTextPool : public Shutdownable {
public:
    // The pool, made on first use.
    static FRDotMatrixTextPool* Get();
    // Get()->Shutdown().
    static void CleanupGlobalMemory();

    // The most recently released text emptied (the room of its entries
    // kept), or a new empty one; count 0 either way.
    FRDotMatrixText* Acquire();
    // Appends a text whose count reached 0.
    void Release(FRDotMatrixText* text);
    // Destroys the free texts and frees the list's storage; texts still
    // referenced are not touched and come back to the list when released.
    void Shutdown() override;

    Qv::s32 GetFreeCount();

private:
    FRDotMatrixTextPool() = default;

    Qv::Mutex m_Mutex;
    Qv::DynamicArray<FRDotMatrixText*> m_Free;
};

// The dot values of a font's outline, labelled "Black", "Half", "Full" and
// "Transparent"; one byte in the stored state.
struct FRFontBorderList {
    enum { kCount = 4 };
    static FRStr GetLabel(unsigned i);
};
typedef FREnumPVP<FRFontBorderList, int> FRFontBorderPVP;

class FRFont : public FRTarget {
    FR_NODE(FRFont, FRTarget);

    // Creates the font on the device of the table's "DotMatrix" (nothing
    // without one): font_file, space1 and space2 cut to int, Border to a
    // byte. The file loads with the table's other resources.
    void AddToLoadRepository() override;

    // Lays the string out into the referenced text: upper-cased a-z with
    // AllCaps (on a copy; the caller's string stays), spaces by space2,
    // space1 after every glyph, the font's lowest glyph for characters it
    // lacks. Any length lays out whole. A font that was never created leaves
    // the text empty.
    void GetText(FRDotMatrixTextRef text, const FRUcs2& string);

    bool AllCaps = false;
    FRStr font_file;
    Qv::s64 space1 = 0;
    Qv::s64 space2 = 0;
    int Border = 0;
    // Made and owned by the device.
    DotMatrixFont* deviceFont = nullptr;

private:
    // The upper-cased copy; grows to the longest string and stays.
    Qv::DynamicArray<Qv::u16> m_Work;
};

FR_OBJECT_PVP(FRObjectPVPFRFont, FRFont, "Font");
