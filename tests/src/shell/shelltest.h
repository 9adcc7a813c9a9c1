#pragma once
// Helpers several shell tests share: the reported calls counted
// by prefix, engine packages built from named members, and SDL window
// events as the display layer receives them.
#include <gtest/gtest.h>

#include <SDL_events.h>

#include <string>
#include <utility>
#include <vector>

#include "support/callrecord.h"
#include "qvpackwriter.h"
#include "shelltext.h"

namespace shelltest {

// The reported calls that start with the prefix.
inline int countCalls(const std::string& prefix)
{
    int n = 0;
    for (const Qv::String& call : zztest::recordedCalls())
        n += str(call).compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

// Package members: name and contents.
using Members = std::vector<std::pair<std::string, std::string>>;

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

inline SDL_Event windowEvent(Uint8 which, int data1 = 0, int data2 = 0)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

} // namespace shelltest
