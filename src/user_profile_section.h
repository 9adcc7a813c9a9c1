#pragma once
// The base of every section of the player profile: a record of the file
// "profile.dat" (u16 id, u32 size, then the section's bytes).
#include "base/qvtypes.h"

class DataBufferIOHandler;

class UserProfileSection {
public:
    explicit UserProfileSection(Qv::s16 id) : m_Id(id) {}
    virtual ~UserProfileSection() = default;
    UserProfileSection(const UserProfileSection&) = delete;
    UserProfileSection& operator=(const UserProfileSection&) = delete;

    // The bytes of the record after its size field.
    virtual int GetDataSize() const = 0;
    virtual bool IsChanged() const = 0;
    // Reads the record from its size field on (the id is read) and leaves the
    // handler after the record, whatever it did with the bytes. True when the
    // section took the data, false when it reset itself.
    virtual bool Load(DataBufferIOHandler& io) = 0;
    // Writes id, size, version and fields; takes the comparison copy.
    virtual void Save(DataBufferIOHandler& io) = 0;
    virtual void ResetToDefault() = 0;

    Qv::s16 GetId() const { return m_Id; }

protected:
    // Writes the id and the size (GetDataSize).
    void WriteHeader(DataBufferIOHandler& io) const;

    Qv::s16 m_Id;
};
