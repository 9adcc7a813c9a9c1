#pragma once
// Qv::SimpleMemoryFileSystem: files held in memory, typically whole package
// files that were downloaded, so that their members can be read with the
// same "package|member" names as files on disk. The owner appends entries
// (name and bytes, which must outlive the file system) and destroys the file
// system before the bytes. It has no lock: one thread uses it.
#include "base/filesystem.h"

namespace Qv {

class SimpleMemoryFileSystem : public FileSystem {
public:
    struct Entry {
        String name;
        const u8* data = nullptr; // not owned
        s32 size = 0;
    };

    SimpleMemoryFileSystem() = default;
    // As destroy.
    ~SimpleMemoryFileSystem() override;

    // n memory streams.
    void setNMaxOpenedFiles(s32 count) override;
    // Only "package|folder" paths (anything else is a fatal stop): the member
    // names below the folder, relative to it, whatever the depth.
    s32 getFileList(const PureString& path, DynamicArray<String>& list, s32 depth) override;
    void getInformation(const PureString& name, FileSystemEntryInformation& information) override;
    bool exists(const PureString& name) override;
    s32 eexists(const PureString& name) override;
    InputStream* open(const PureString& name) override;
    InputStream* eopen(const PureString& name) override;
    void close(InputStream& stream) override;
    // Releases the package slots that use its streams, the entry names and
    // the stream pool.
    void destroy() override;
    void closeCached() override;

    void addEntry(const PureString& name, const void* data, s32 size);
    const Entry* findEntry(const PureString& name) const;

    DynamicArray<Entry> m_entries;
    Array<MemoryInputStream> m_streams;

private:
    InputStream* openImpl(const PureString& name, bool mustSucceed);
    MemoryInputStream* freeStream();
};

} // namespace Qv
