#pragma once
// A serializer: named sections, in insertion order, filled from
// configuration text. Each top-level entry "instance:Type = { ... }" fills
// the section of that instance name, which is created through the section
// registry when the serializer has none:
//
//   L:Logger = {
//       UseLogFile = "true"
//       Level = "Debug"
//       Channels = [
//           "net:Full"
//       ]
//   }
//
// A serializer and its sections are used by one thread at a time.
#include "Process/PlatformLib/ConfigFile.h"
#include "Process/PlatformLib/Section.h"
#include "base/dynamicarray.h"

namespace PlatformLib {

class Serializer : public Qv::DynamicArray<RCOReference<Section>> {
public:
    // The index of the first section with exactly that instance name, or -1.
    int FindSection(const Qv::PureString& name) const;
    // That section with a new reference, or null.
    RCOReference<Section> GetSection(const Qv::PureString& name) const;
    // The same section as its concrete class S; null when there is none or
    // when it is not of class S (or a class derived from it).
    template<class S>
    RCOReference<S> GetSection(const Qv::PureString& name) const
    {
        RCOReference<Section> section = GetSection(name);
        if (!section || !section->GetDesc() || !section->GetDesc()->IsA(&S::GetDescStatic()))
            return RCOReference<S>();
        return RCOReference<S>(static_cast<S*>(section.Get()));
    }

    // For each child of the position: the section of its instance name is
    // found (an entry of another type than the section's is skipped) or
    // created by type name (an unregistered type is skipped) and appended,
    // then loads itself from the child (its result is ignored). True; also
    // for a position without a file or without children.
    bool LoadFromConfig(const ConfigPosition& position);
    // Parses the reader's text (format 0) and loads from its root. True.
    bool LoadFromConfigMemory(const ReadBuffer& reader);
    // Loads the file (format 0) and loads from its root; false when the file
    // cannot be loaded.
    bool LoadFromConfigFile(const Qv::PureString& path);
    // Writes every section as a structure named after its instance name and
    // type.
    void SaveToConfig(ConfigFile& config) const;
};

} // namespace PlatformLib
