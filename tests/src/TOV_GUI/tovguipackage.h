#pragma once
// Packages made in memory by the GUI shell's tests (the push notifications'
// data as the server sends it, the start-up pop-ups' pictures).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/qvtypes.h"
#include "qvpackwriter.h"

namespace tovguitest {

// The members of a package: name and bytes.
using Members = std::vector<std::pair<std::string, std::string>>;

// The package's bytes as the package writer builds them.
inline std::vector<Qv::u8> package(const Members& members)
{
    std::vector<QvpTool::MemberDesc> descs;
    for (const auto& [name, data] : members) {
        QvpTool::MemberDesc& desc = descs.emplace_back();
        desc.name = name;
        desc.data.assign(data.begin(), data.end());
    }
    std::vector<Qv::u8> bytes;
    EXPECT_TRUE(QvpTool::buildPackage(descs, QvpTool::PackOptions(), bytes));
    return bytes;
}

} // namespace tovguitest
