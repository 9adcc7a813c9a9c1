// The catalogue's icons: the one place where it meets the renderer's
// textures.
#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "table_info.h"
#include "table_path.h"

TableIconReference::TableIconReference(const TableIconReference& other)
{
    set(other.m_Texture);
}

TableIconReference& TableIconReference::operator=(const TableIconReference& other)
{
    set(other.m_Texture);
    return *this;
}

TableIconReference::~TableIconReference()
{
    release();
}

void TableIconReference::set(Qv::Texture* texture)
{
    // Textures arrive with the renderer's texture library.
    m_Texture = texture;
}

bool loadTexture(const Qv::PureString& fileName, const Qv::PureString& fallbackName, TableIconReference& texture,
                 Qv::FileSystem& fileSystem)
{
    texture.release();
    Qv::InputStream* stream = fileSystem.eopen(fileName);
    if (!stream && !fallbackName.isEmpty())
        stream = fileSystem.eopen(fallbackName);
    if (!stream) {
        log_table.log_(Qv::LogWarning, "%n: no such texture file; the table has no icon", fileName);
        return false;
    }
    fileSystem.close(*stream);
    return false;
}

void cleanTableIconRepository() {}
