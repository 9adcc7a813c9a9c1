#pragma once
// Where the table host interface (WYNInterface) takes its texts from: the
// running table's two string tables (the device language's and the English
// one) and the device language. The application shell, which holds them,
// installs its source when its library loads; without one no key is found
// (every text is its key) and localisation is off.
#include "base/purestring.h"

class FRUcs2;

class WYNTextSource {
public:
    virtual ~WYNTextSource() = default;

    // The key's text in the English table (english) or in the device
    // language's; false when that table lacks the key.
    virtual bool Find(const Qv::PureString& key, bool english, FRUcs2& text) const
    {
        (void)key;
        (void)english;
        (void)text;
        return false;
    }
    // The device language is one of the five EFIGS languages.
    virtual bool IsLocalizationEnabled() const { return false; }

    // The installed source, or the one of no texts.
    static const WYNTextSource& Get()
    {
        static const WYNTextSource none;
        return s_Installed ? *s_Installed : none;
    }
    // Not owned; null goes back to no texts. Returns the source it replaces.
    static const WYNTextSource* Install(const WYNTextSource* source)
    {
        const WYNTextSource* const before = s_Installed;
        s_Installed = source;
        return before;
    }

private:
    inline static const WYNTextSource* s_Installed = nullptr;
};
