#pragma once
// A keyboard dialog as the screens hold it: a process that asks the player
// for one line of text and holds it when it has finished. The caller keeps a
// reference and reads the text and the error once the process has ended.
// The platform dialogs make them (Process/QP/ZoruzozOSKDialogProcess.h).
#include "Process/PlatformLib/Process.h"
#include "base/purestring.h"
#include "base/ucs2.h"

class cZoruzozOSKDialogProcess : public PlatformLib::Process {
public:
    // The default text while the dialog runs, the entered text after it.
    const Qv::Ucs2& GetText() const { return m_Text; }

protected:
    explicit cZoruzozOSKDialogProcess(const Qv::PureUcs2& text)
        : PlatformLib::Process(Qv::PureString("cZoruzozOSKDialogProcess"), true), m_Text(text)
    {
    }

    Qv::Ucs2 m_Text;
};
