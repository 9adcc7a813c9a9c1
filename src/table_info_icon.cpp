// The catalogue's icons: the one place where it meets the renderer's
// textures.
#include "display_manager.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "base/stringzeroterminator.h"
#include "render/bitmaploader.h"
#include "render/bitmaprepository.h"
#include "render/texture.h"
#include "table_info.h"
#include "table_path.h"

// Goes through set, so the copy takes its own reference and uploads to the display's present
// context instead of taking over the other's m_Context.
TableIconReference::TableIconReference(const TableIconReference& other)
{
    set(other.m_Texture);
}

TableIconReference& TableIconReference::operator=(const TableIconReference& other)
{
    // Without this test, set would upload the texture and then remove that same texture from the
    // context.
    if (this != &other)
        set(other.m_Texture);
    return *this;
}

TableIconReference::~TableIconReference()
{
    release();
}

// Takes hold of the new texture before letting go of the old one, so setting the texture already
// held cannot drop its last reference on the way. Null just lets go.
void TableIconReference::set(Qv::Texture* texture)
{
    Qv::GraphicsContext* const context = displayManager.m_GraphicsContext;
    if (texture) {
        texture->addReference();
        if (context)
            texture->upload(*context, false);
    }
    Qv::Texture* const old = m_Texture;
    Qv::GraphicsContext* const oldContext = m_Context;
    m_Texture = texture;
    // Remembers where the upload went; null without a texture or a context, and then the next set
    // has nothing to remove.
    m_Context = texture ? context : nullptr;
    if (!old)
        return;
    // An upload to a context that has gone since is gone with it.
    if (oldContext && oldContext == context)
        old->removeFrom(*oldContext);
    if (old->dropReference())
        Qv::Texture::destroy(old, nullptr);
}

// Asks the repository for fileName first and turns to the file system only on a miss. A missing
// file gives false; a file that exists but does not decode stops the program.
bool loadTexture(const Qv::PureString& fileName, const Qv::PureString& fallbackName, TableIconReference& texture,
                 Qv::FileSystem& fileSystem)
{
    texture.release();
    Qv::s32 slot = Qv::bitmapRepository.findTexture(fileName);
    // A slot number with no texture behind it counts as a miss too.
    if (slot < 0 || !Qv::bitmapRepository.texture(slot)) {
        Qv::PureString name = fileName;
        if (!fileSystem.exists(name) && !fallbackName.isEmpty())
            name = fallbackName;
        if (!fileSystem.exists(name)) {
            log_table.log_(Qv::LogWarning, "%n: no such texture file; the table has no icon", fileName);
            return false;
        }
        Qv::Texture* loaded = nullptr;
        if (&fileSystem == Qv::fileSystem) {
            // Through the loaders' own open, so that their stops name the file.
            loaded = Qv::BitmapLoader::sloadTexture(name, nullptr, nullptr);
        } else if (Qv::InputStream* stream = fileSystem.eopen(name)) {
            loaded = Qv::BitmapLoader::sloadTexture(*stream, nullptr, nullptr);
            // Closed before the result is looked at, so a failed load closes the stream as well.
            fileSystem.close(*stream);
            if (loaded)
                loaded->setName(name);
        }
        if (!loaded) {
            Qv::String message;
            message.format("texture file %n: not a texture the loaders know", name);
            Qv::fatalStop(Qv::StringZeroTerminator<1024>(message).get());
        }
        slot = Qv::bitmapRepository.add(*loaded, true);
    }
    texture.set(Qv::bitmapRepository.texture(slot));
    return true;
}

void cleanTableIconRepository()
{
    Qv::bitmapRepository.cleanup();
}
