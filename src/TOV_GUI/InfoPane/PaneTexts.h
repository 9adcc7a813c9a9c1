#pragma once
// The string-table texts the panes show: a key's text and the empty text
// that clears a label (both empty before the GUI's parameter holder exists).
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/purestring.h"
#include "base/ucs2.h"

namespace InfoPaneTexts {

inline Qv::PureUcs2 Empty()
{
    static const Qv::u16 none[1] = {0};
    if (cTOVGUIParamHolder* holder = cTOVGUIParamHolder::Get())
        return holder->GetEmptyText();
    return Qv::PureUcs2(none, 0);
}

inline Qv::PureUcs2 Of(const Qv::PureString& key)
{
    if (cTOVGUIParamHolder* holder = cTOVGUIParamHolder::Get())
        return holder->GetText(key);
    return Empty();
}

} // namespace InfoPaneTexts
