#pragma once
// Byte cursors into a buffer: each read or write at the cursor advances it by the
// size of the value, so one cursor walks a whole state buffer.
#include <cstring>

#include "base/qvtypes.h"

namespace Qv {

class Pointer {
public:
    constexpr Pointer() = default;
    constexpr explicit Pointer(void* p) : m_p(static_cast<u8*>(p)) {}

    u8* get() const { return m_p; }
    template<class T>
    T* as() const
    {
        return reinterpret_cast<T*>(m_p);
    }
    void advance(s32 bytes) { m_p += bytes; }

    template<class T>
    T read()
    {
        T value;
        std::memcpy(&value, m_p, sizeof(T));
        m_p += sizeof(T);
        return value;
    }
    template<class T>
    void write(const T& value)
    {
        std::memcpy(m_p, &value, sizeof(T));
        m_p += sizeof(T);
    }
    // The value at the cursor without moving it.
    template<class T>
    T peek() const
    {
        T value;
        std::memcpy(&value, m_p, sizeof(T));
        return value;
    }

    u8* m_p = nullptr;
};

class ConstPointer {
public:
    constexpr ConstPointer() = default;
    constexpr explicit ConstPointer(const void* p) : m_p(static_cast<const u8*>(p)) {}
    constexpr ConstPointer(const Pointer& p) : m_p(p.m_p) {}

    const u8* get() const { return m_p; }
    template<class T>
    const T* as() const
    {
        return reinterpret_cast<const T*>(m_p);
    }
    void advance(s32 bytes) { m_p += bytes; }

    template<class T>
    T read()
    {
        T value;
        std::memcpy(&value, m_p, sizeof(T));
        m_p += sizeof(T);
        return value;
    }
    template<class T>
    T peek() const
    {
        T value;
        std::memcpy(&value, m_p, sizeof(T));
        return value;
    }

    const u8* m_p = nullptr;
};

} // namespace Qv
