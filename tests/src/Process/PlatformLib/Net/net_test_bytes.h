#pragma once
// Byte strings of scripted game-server bodies: big-endian integers, strings
// with a one-byte length, and texts back as std::string; the body of a
// request, and replies fed to a transaction.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Net/GameServerTransaction.h"
#include "base/purestring.h"
#include "base/qvtypes.h"

namespace nettest {

inline std::string be(Qv::u64 v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

inline std::string s1(const std::string& text)
{
    return std::string(1, static_cast<char>(text.size())) + text;
}

inline std::string str(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length()));
}

// The request body after the channel byte and the 18-byte header.
inline std::string body(const PlatformLib::RCOReference<PlatformLib::WriteBuffer>& request)
{
    const int header = 1 + PlatformLib::GameServerTransaction::HeaderSize;
    return std::string(request->GetData() + header, size_t(request->GetLength() - header));
}

// Runs a reader over a body held in a heap block of exactly its size, so
// that a read past its end is caught by the address sanitizer.
template <class F>
void withExactBody(const std::string& body, F read)
{
    std::unique_ptr<char[]> exact(new char[body.size() + (body.empty() ? 1 : 0)]);
    if (!body.empty())
        std::memcpy(exact.get(), body.data(), body.size());
    PlatformLib::ReadBuffer reply = PlatformLib::ReadBuffer::Attach(exact.get(), int(body.size()));
    read(reply);
    EXPECT_LE(reply.GetPosition(), reply.GetLength());
}

// Feeds a reply body to a transaction.
template <class T>
void feed(T& transaction, const std::string& body)
{
    withExactBody(body, [&](PlatformLib::ReadBuffer& reply) { transaction.ProcessResult(reply); });
}

} // namespace nettest
