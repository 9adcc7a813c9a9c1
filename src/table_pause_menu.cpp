/*
 * Keeps track of which pause menu answers the table and builds the two-line notices. Get falls
 * back to an inert menu, so callers can use its result without a null test. The key form of
 * SetNotify turns both keys into text, joins them and hands the result to the virtual SetNotify of
 * the menu it was called on.
 */
#include "table_pause_menu.h"

#include <cstring>

#include "string_table.h"

namespace {

// Answers for a table that runs without a GUI over it.
class cInertPauseMenu : public cTablePauseMenuInterface {
public:
    bool IsPauseMenuActive() const override { return false; }
    bool IsTablePaused() const override { return false; }
    bool IsNotifyWindowRdy() const override { return false; }
    void OnPause() override {}
    void OnPauseToAvatar() override {}
    void ChangeToMainMenu() override {}
    void SetNotify(const Qv::PureUcs2&) override {}
    void ResetNotify() override {}
    void OnResetTable() override {}
};

} // namespace

cTablePauseMenuInterface::~cTablePauseMenuInterface()
{
    // A menu that is no longer the current one leaves its successor in place.
    if (s_Current == this)
        s_Current = nullptr;
}

cTablePauseMenuInterface& cTablePauseMenuInterface::Get()
{
    static cInertPauseMenu inert;
    return s_Current ? *s_Current : inert;
}

Qv::Ucs2 cTablePauseMenuInterface::JoinLines(const Qv::PureUcs2& top, const Qv::PureUcs2& bottom)
{
    Qv::Ucs2 text;
    const Qv::s32 a = top.length() > 0 ? top.length() : 0;
    const Qv::s32 b = bottom.length() > 0 ? bottom.length() : 0;
    // Lines "AB" and "C" take 4 units, with the line feed at index 2 and "C" at 3. An empty line
    // keeps the line feed, so the text has two lines in every case.
    text.allocate(a + 1 + b);
    if (a > 0)
        std::memcpy(text.data(), top.units(), sizeof(Qv::u16) * size_t(a));
    text.data()[a] = '\n';
    if (b > 0)
        std::memcpy(text.data() + a + 1, bottom.units(), sizeof(Qv::u16) * size_t(b));
    return text;
}

void cTablePauseMenuInterface::SetNotify(const Qv::PureString& topKey, const Qv::PureString& bottomKey)
{
    // Without a string table the keys themselves are shown.
    auto text = [](const Qv::PureString& key) {
        if (StringTable::sInstance)
            return Qv::Ucs2(StringTable::sInstance->getData(key));
        Qv::Ucs2 units;
        units.allocate(key.length());
        // The step through u8 stops a negative char from being sign-extended: byte 0xE9 becomes
        // 0x00E9, not 0xFFE9.
        for (Qv::s32 i = 0; i < key.length(); ++i)
            units.data()[i] = Qv::u16(Qv::u8(key.chars()[i]));
        return units;
    };
    const Qv::Ucs2 top = text(topKey);
    const Qv::Ucs2 bottom = text(bottomKey);
    SetNotify(JoinLines(top, bottom));
}
