// The running table's texts as the table host reads them: the table's two
// string tables (the device language's and the English one) and whether the
// applet's language is localised, installed as the table host's text source
// when this library loads.
#include "CFrond/Common/FRStr.h"
#include "CFrond/WYN/WYNTexts.h"
#include "applet.h"
#include "string_table.h"

namespace {

class ShellTableTexts final : public WYNTextSource {
public:
    bool Find(const Qv::PureString& key, bool english, FRUcs2& text) const override
    {
        const StringTable& table = english ? tableStringTable_eng : tableStringTable;
        const Qv::s32 index = table.getIndex(key);
        if (index < 0)
            return false;
        const Qv::Ucs2& found = table.getData(index);
        text.Set(found.units(), static_cast<unsigned>(found.length()));
        return true;
    }
    bool IsLocalizationEnabled() const override { return gApplet.IsEFIGS(); }
};

const ShellTableTexts s_ShellTableTexts;
[[maybe_unused]] const WYNTextSource* const s_ShellTableTextsReplaced = WYNTextSource::Install(&s_ShellTableTexts);

} // namespace
