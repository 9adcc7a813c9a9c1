#pragma once
// Writes an engine package of members given as name and bytes, with our
// package writer (link qvpack_writer); false, with a test failure naming the
// path, when the writer refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvpackwriter.h"

namespace zztest {

// Members: pairs of member name and member bytes (a map or a list).
template<class Members>
bool writePackage(const std::string& path, const Members& members)
{
    std::vector<QvpTool::MemberDesc> descs;
    for (const auto& [name, bytes] : members) {
        QvpTool::MemberDesc& desc = descs.emplace_back();
        desc.name = name;
        desc.data.assign(bytes.begin(), bytes.end());
    }
    std::vector<Qv::u8> out;
    std::string error;
    if (!QvpTool::buildPackage(descs, QvpTool::PackOptions(), out, &error) ||
        !QvpTool::writeWholeFile(path, out, &error)) {
        ADD_FAILURE() << path << ": " << error;
        return false;
    }
    return true;
}

} // namespace zztest
