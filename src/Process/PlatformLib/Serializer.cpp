/*
 * Turns configuration text into sections and back. The memory and file loaders each parse into a
 * local ConfigFile and pass its root to LoadFromConfig, which finds or creates a section for each
 * child and lets that section read its own entry. Loading merges: a section already held is
 * updated in place, and one the text does not mention stays as it was.
 */
#include "Process/PlatformLib/Serializer.h"

namespace PlatformLib {

int Serializer::FindSection(const Qv::PureString& name) const
{
    for (Qv::s32 i = 0; i < getCount(); ++i) {
        const Section* section = (*this)[i].Get();
        // An empty slot is passed over but still counts in the returned index.
        if (section && section->GetName() == name)
            return i;
    }
    return -1;
}

RCOReference<Section> Serializer::GetSection(const Qv::PureString& name) const
{
    const int index = FindSection(name);
    return index < 0 ? RCOReference<Section>() : (*this)[index];
}

bool Serializer::LoadFromConfig(const ConfigPosition& position)
{
    for (ConfigPosition child = position.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
        Qv::PureString name;
        Qv::PureString typeName;
        Section::ParseName(child.GetName(), name, typeName);
        RCOReference<Section> section = GetSection(name);
        if (section) {
            if (section->GetTypeName() != typeName)
                continue;
        } else {
            section = Section::Create(typeName, name, true, nullptr);
            if (!section)
                continue;
            // Once appended, a later child of the same name and type loads into this section
            // instead of creating a second one.
            add(section);
        }
        section->LoadFromConfig(child);
    }
    return true;
}

bool Serializer::LoadFromConfigMemory(const ReadBuffer& reader)
{
    ConfigFile config;
    config.Parse(reader, eConfigFormat_Default);
    LoadFromConfig(config.GetRoot());
    return true;
}

bool Serializer::LoadFromConfigFile(const Qv::PureString& path)
{
    ConfigFile config;
    if (!config.LoadFromFile(path, eConfigFormat_Default))
        return false;
    LoadFromConfig(config.GetRoot());
    return true;
}

void Serializer::SaveToConfig(ConfigFile& config) const
{
    for (Qv::s32 i = 0; i < getCount(); ++i) {
        const Section* section = (*this)[i].Get();
        if (section)
            section->SaveToConfig(config, section->GetName());
    }
}

} // namespace PlatformLib
