/*
 * Refuses a table package when one of its members would not load. tablePackageMembersLoad lists
 * the names below the root, kindOf sorts them by extension, and memberLoads reads each model,
 * animation or texture whole and hands it to loadsAs as a plain or decompressing stream. An engine
 * stop during a load is caught and turned into a plain false with a reason. The first failure ends
 * the walk, and member and reason are written only then.
 */
#include "table_info_check.h"

#include "base/dynamicarray.h"
#include "base/inputstream.h"
#include "base/memoryinputstream.h"
#include "base/qvpformat.h"
#include "base/qvzinputstream.h"
#include "base/syserror.h"
#include "render/bitmaploader.h"
#include "render/texture.h"
#include "scene/animation.h"

namespace {

enum class MemberKind { Other, Model, Animation, Texture };

MemberKind kindOf(const Qv::PureString& name)
{
    const auto ends = [&](const char* extension) { return name.endsWith(Qv::PureString(extension)); };
    if (ends(".qvm"))
        return MemberKind::Model;
    if (ends(".qva"))
        return MemberKind::Animation;
    if (ends(".qvt") || ends(".dds") || ends(".tga"))
        return MemberKind::Texture;
    return MemberKind::Other;
}

// Reads the stream as the kind into an object that goes at once; false when
// the loader refuses it.
bool loadsAs(MemberKind kind, const Qv::PureString& path, Qv::InputStream& stream)
{
    switch (kind) {
    case MemberKind::Model: {
        // Reading a whole model registers its materials and textures with
        // the renderer: only its header is checked here.
        const Qv::u32 magic = stream.fread_u32();
        const Qv::u32 type = stream.fread_u32();
        return magic == Qv::kContainerMagic && type == Qv::kContainerTypeModel;
    }
    case MemberKind::Animation: {
        Qv::Fp::Animation animation;
        return animation.loadableLoad(path, stream, nullptr);
    }
    case MemberKind::Texture: {
        Qv::Texture* texture = Qv::BitmapLoader::sloadTexture(stream, nullptr, nullptr);
        if (!texture)
            return false;
        Qv::Texture::destroy(texture, nullptr);
        return true;
    }
    case MemberKind::Other:
        break;
    }
    return true;
}

// The member as the table's load reads it (whole, decompressed when the
// package stores it compressed), under a trap for the engine's stops.
bool memberLoads(Qv::FileSystem& fileSystem, const Qv::PureString& path, MemberKind kind, Qv::String& reason)
{
    Qv::FileSystem::FileContent content;
    if (!fileSystem.readFileContent(path, content)) {
        content.free();
        reason = Qv::PureString("it cannot be read");
        return false;
    }
    bool loads = false;
    // Storage 0 is read as it stands and 1 to 4 go through the decompressor. A higher value
    // matches neither branch, so loads stays false and the member counts as refused.
    const Qv::s32 storage = content.flags & Qv::kQvpFlagKindMask;
    try {
        // The trap has to be alive while the loaders run, so that a stop arrives below as
        // StoppedUnderTrap.
        const Qv::FatalStopTrap trap;
        Qv::MemoryInputStream stored(content.data, content.storedLength);
        stored.setErrorHandler(fileSystem.getErrorHandler());
        if (storage == 0) {
            loads = loadsAs(kind, path, stored);
        } else if (storage <= 4) {
            // It reads from stored, which is declared outside this block and therefore outlives
            // it.
            Qv::QvzInputStream decompressed;
            decompressed.setErrorHandler(fileSystem.getErrorHandler());
            decompressed.setStream(&stored, content.size, content.flags);
            loads = loadsAs(kind, path, decompressed);
        }
        if (!loads)
            reason = Qv::PureString(kind == MemberKind::Model ? "not a model" : "its loader refuses it");
    } catch (const Qv::StoppedUnderTrap& stopped) {
        loads = false;
        reason = Qv::PureString(stopped.reason[0] ? stopped.reason : "the engine stops on it");
    }
    // Reached after a normal load and after a trapped stop alike. Both streams are gone by now, so
    // nothing still reads content.data.
    content.free();
    return loads;
}

} // namespace

bool tablePackageMembersLoad(Qv::FileSystem& fileSystem, const Qv::PureString& root, Qv::String& member,
                             Qv::String& reason)
{
    Qv::DynamicArray<Qv::String> names;
    // With no list there is no member to name, so the root itself is reported.
    if (fileSystem.getFileList(root, names, 64) != 0) {
        member = Qv::String(root);
        reason = Qv::PureString("its member list cannot be read");
        return false;
    }
    for (const Qv::String& name : names) {
        const MemberKind kind = kindOf(name);
        // Other kinds cannot fail a package, and a package without checked members passes.
        if (kind == MemberKind::Other)
            continue;
        Qv::String path(root);
        path += name;
        if (!memberLoads(fileSystem, path, kind, reason)) {
            member = name;
            return false;
        }
    }
    return true;
}
