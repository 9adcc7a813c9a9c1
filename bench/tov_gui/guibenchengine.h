#pragma once
// The engine pieces every GUI-shell benchmark starts before its GUI: enough
// open files and package slots for the GUI packages, the type table, the
// script machine and the class registry.
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/typeinfo.h"

namespace zzbench {

inline void startGuiEngine()
{
    Qv::fileSystem_default.setNMaxOpenedFiles(1024);
    if (Qv::qvpManager.getSize() < 16)
        Qv::qvpManager.setSize(16);
    Qv::TypeInfo::update();
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
}

} // namespace zzbench
