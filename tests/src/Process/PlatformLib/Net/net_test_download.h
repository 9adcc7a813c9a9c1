#pragma once
// Files for the download tests and benchmarks: fingerprinted packages of
// varied content made with our package writer.
#include <string>
#include <vector>

#include "base/purestring.h"
#include "net_test_text.h"
#include "qvpackwriter.h"

namespace net_test {

// A fingerprinted package (version 3) with one stored member of `payload`
// pseudo-random bytes drawn from the seed and the extra members after it;
// empty when it cannot be built.
inline std::string MakePackage(size_t payload, unsigned seed, const std::vector<QvpTool::MemberDesc>& extra = {})
{
    QvpTool::MemberDesc member;
    member.name = "table/logic.bin";
    member.data.resize(payload);
    unsigned x = seed * 2654435761u + 1;
    for (auto& b : member.data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<Qv::u8>(x >> 16);
    }
    QvpTool::PackOptions options;
    options.version = 3;
    std::vector<Qv::u8> out;
    std::vector<QvpTool::MemberDesc> members{member};
    members.insert(members.end(), extra.begin(), extra.end());
    if (!QvpTool::buildPackage(members, options, out))
        return std::string();
    return std::string(out.begin(), out.end());
}

} // namespace net_test
