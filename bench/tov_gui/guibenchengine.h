#pragma once
// The engine pieces every GUI-shell benchmark starts before its GUI: enough
// open files and package slots for the GUI packages, the type table, the
// script machine and the class registry; and the writers of the packages
// the benchmarks start their GUI on.
#include <string>
#include <utility>
#include <vector>

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "modelgen.h"
#include "qvpackwriter.h"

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

inline std::vector<Qv::u8> Bytes(const std::string& text) { return std::vector<Qv::u8>(text.begin(), text.end()); }

// A model from modelgen's text; empty when the text is refused.
inline std::vector<Qv::u8> Model(const std::string& description)
{
    ModelTool::ModelDescription model;
    std::string problem;
    if (!ModelTool::describeModelText(description, ".", model, problem))
        return {};
    return ModelTool::writeModel(model);
}

inline bool WritePackage(const std::string& path,
                         const std::vector<std::pair<std::string, std::vector<Qv::u8>>>& members)
{
    std::vector<QvpTool::MemberDesc> list;
    for (const auto& [name, data] : members) {
        QvpTool::MemberDesc& member = list.emplace_back();
        member.name = name;
        member.data = data;
    }
    std::vector<Qv::u8> bytes;
    return QvpTool::buildPackage(list, QvpTool::PackOptions(), bytes) && QvpTool::writeWholeFile(path, bytes);
}

} // namespace zzbench
