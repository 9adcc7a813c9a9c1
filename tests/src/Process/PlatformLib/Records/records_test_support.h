#pragma once
// Helpers of the game-server record tests: byte lists, readers over them,
// what a property writes, hashes and configuration text.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Process/PlatformLib/ConfigFile.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Hash.h"
#include "Process/PlatformLib/Records/GameServerDataSections.h"

namespace recordtest {

using namespace PlatformLib;
using Bytes = std::vector<unsigned char>;

inline Bytes bytesOf(const DataBuffer& buffer)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer.GetData());
    return Bytes(p, p + buffer.GetLength());
}

inline ReadBuffer readerOf(const Bytes& bytes)
{
    return ReadBuffer(DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
}

inline std::string str(const Qv::PureString& s)
{
    return s.length() > 0 ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

// The bytes a record writes.
inline Bytes recordBytes(const Section& record)
{
    RCOReference<WriteBuffer> buffer(new WriteBuffer(record.GetDataSize()));
    EXPECT_TRUE(record.Write(*buffer)) << str(record.GetTypeName());
    return bytesOf(*buffer);
}

// A text view of a literal (which outlives every record).
inline Qv::ConstString view(const char* text) { return Qv::ConstString(Qv::PureString(text)); }

// The bytes a property writes for a value (the size it reports is checked
// by the callers that expect it to match).
template<class P>
Bytes written(const P& property, const typename P::ValueType& value)
{
    RCOReference<WriteBuffer> buffer(new WriteBuffer());
    property.Write(*buffer, value);
    return bytesOf(*buffer);
}

// The 32 hash bytes after adding a value between two marker bytes, so that
// a value that adds nothing leaves just the markers.
template<class P>
Bytes hashedBetweenMarkers(const P& property, const typename P::ValueType& value)
{
    Hash hash;
    hash.Add("<", 1);
    property.AddToHash(hash, value);
    hash.Add(">", 1);
    char out[Hash::kSize];
    hash.GetBytes(out);
    return Bytes(out, out + Hash::kSize);
}

inline Bytes hashedBetweenMarkers(const Bytes& added)
{
    Hash hash;
    hash.Add("<", 1);
    if (!added.empty())
        hash.Add(reinterpret_cast<const char*>(added.data()), static_cast<int>(added.size()));
    hash.Add(">", 1);
    char out[Hash::kSize];
    hash.GetBytes(out);
    return Bytes(out, out + Hash::kSize);
}

// The configuration text a property saves for a value under a name.
template<class P>
std::string savedText(const P& property, const char* name, const typename P::ValueType& value)
{
    ConfigFile config;
    config.SetOutput(RCOReference<WriteBuffer>(new WriteBuffer()));
    property.SaveToConfig(config, Qv::PureString(name), value);
    const RCOReference<WriteBuffer>& out = config.GetOutput();
    return std::string(out->GetData(), static_cast<size_t>(out->GetLength()));
}

// A parsed configuration text that outlives the positions taken from it.
class ParsedConfig {
public:
    explicit ParsedConfig(const std::string& text)
    {
        m_Config.Parse(ReadBuffer(DataBuffer::Copy(text.data(), static_cast<int>(text.size()))));
    }
    ConfigPosition First() const { return m_Config.GetRoot().GetFirstChild(); }

private:
    ConfigFile m_Config;
};

} // namespace recordtest
