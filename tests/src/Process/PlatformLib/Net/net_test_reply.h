#pragma once
// A scripted reply of the test HTTP server by status and body.
#include <string>

#include "support/net/testserver.h"

namespace net_test {

inline zztest::ScriptedReply Reply(int status, const std::string& body, int delayMilliseconds = 0)
{
    zztest::ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.delayMilliseconds = delayMilliseconds;
    return reply;
}

} // namespace net_test
