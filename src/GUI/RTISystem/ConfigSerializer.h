#pragma once
// cConfigSerializer: builds graphs of reflected objects from engine
// configuration files.
//
// A file holds, at its top level:
//   Name = text                     a constant (later uses of the name as a value are replaced)
//   Templates = { T = { ... } }     templates, applied before an object's own values
//   Includes = { a = "file.cfg" }   files read at this point, from the including file's folder
//   Name = { Class = X ... }        an object of class X (or "Type" = X, which may be a constant)
// Inside an object, "Template" names a template (its class and values come
// first), property = value sets a property, and after a template
// sub:property = value sets a property of a sub-object. Reference values name
// other objects by path: "A:B" from the top level, ":B" a sibling, "::B" a
// sibling of the parent. References are resolved after the whole build.
//
// Names and paths have fixed sizes (64 characters for names, 256 for paths,
// 128 for include names); longer ones are cut with a message on the "rti" log
// channel. A missing template, an object without a known class and a file
// the loader cannot deliver stop the system naming the file, unless the
// serializer refuses (content from outside: packages, downloads, remote
// data): then such an object or file is left out with one log line naming the
// file and the key, and HasRefused() tells the caller. Include names stay inside the
// including file's package or folder: an absolute name, a name with a ".."
// component or one naming another package is skipped with a message, and so
// is an include that would read a file again while it is being read or that
// was read before in the same build. A build makes at most
// MaxObjectsPerBuild objects: beyond that it stops naming the file, or when
// refusing leaves the rest out with one log line.
#include "base/config.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/log.h"
#include "base/purestring.h"

#include "GUI/RTISystem/ClassRTI.h"

namespace Qv {
class FileSystem;
} // namespace Qv

class cReferencedRTIProperty;

// The channel of the serializer's messages.
extern Qv::Log log_rti;

// Loads configuration files for serializers.
class cGUIConfigLoader {
public:
    virtual ~cGUIConfigLoader();
    // The configuration, or null when it cannot be loaded.
    virtual Qv::Config* LoadConfig(const Qv::PureString& name, Qv::FileSystem* fileSystem) = 0;
    // 0 with the configuration; 1 when the file does not exist or cannot be
    // read; 2 when it had parse messages (the configuration is discarded).
    // The configuration pointer is null unless the result is 0.
    virtual int TryLoadConfig(const Qv::PureString& name, Qv::Config*& config, Qv::FileSystem* fileSystem) = 0;
    // Gives back a configuration the loader delivered.
    virtual void ReleaseConfig(Qv::Config& config) = 0;
};

// Loads each file afresh and deletes it when it is given back.
class cGUIDefaultConfigLoader : public cGUIConfigLoader {
public:
    Qv::Config* LoadConfig(const Qv::PureString& name, Qv::FileSystem* fileSystem) override;
    int TryLoadConfig(const Qv::PureString& name, Qv::Config*& config, Qv::FileSystem* fileSystem) override;
    void ReleaseConfig(Qv::Config& config) override;
};

// The loader of every serializer made while it is set (the application
// installs its caching loader here).
extern cGUIConfigLoader* gGUIConfigLoader;

class cConfigSerializer {
public:
    static constexpr int MaxNameLength = 64;
    static constexpr int MaxPathLength = 256;
    static constexpr int MaxIncludeNameLength = 128;
    static constexpr int MaxDefaultPathLength = 64;
    static constexpr int MaxObjectsPerBuild = 16384;

    using NameString = Qv::EmbeddedString<MaxNameLength>;
    using PathString = Qv::EmbeddedString<MaxPathLength>;

    struct sObjectStackInfo {
        cObjectPtr m_Object;
        int m_NameLength = 0;
        NameString m_Name;
        int m_OuterPathLength = 0; // the current path before this object was pushed
    };
    struct sObjectEntry {
        PathString m_Path;
        cObjectPtr m_Object;
    };
    struct sConstEntry {
        NameString m_Name;
        const Qv::ConfigValue* m_Value = nullptr;
    };
    struct sTemplateEntry {
        NameString m_Name;
        const Qv::ConfigValue* m_Value = nullptr;
    };
    struct sRefereneceEntry {
        cObjectPtr m_Object;
        cReferencedRTIProperty* m_Property = nullptr;
        PathString m_Path;
    };

    cConfigSerializer();
    ~cConfigSerializer();
    cConfigSerializer(const cConfigSerializer&) = delete;
    cConfigSerializer& operator=(const cConfigSerializer&) = delete;

    // Builds the objects of a configuration file; the top-level objects are
    // left in the roots for the owner.
    void Create(const Qv::PureString& fileName);
    // The same for a configuration in memory.
    void Create(Qv::Config& config);
    // Applies the first object description of the configuration to an
    // existing object (constants, templates and includes before it count).
    void SerializeRoot(Qv::Config& config, cObjectPtr object);

    // The steps of a build without the reset and the reference resolution.
    void CreateFrom(Qv::Config& config);
    void SerializeFrom(Qv::Config& config, cObjectPtr object);

    // Create and configure a named object.
    cObjectPtr CreateObject(const Qv::ConfigNode& node);
    cObjectPtr CreateObject(const Qv::PureString& name, const Qv::ConfigValue& value);
    // Configures an existing object as if it had been created from the node.
    cObjectPtr CreateObject(const Qv::ConfigNode& node, cObjectPtr object);
    // An inline item of an array property, named "property:index".
    cObjectPtr CreateArrayItemObject(const Qv::PureString& propertyName, int index, const Qv::ConfigValue& value);

    void PushObject(const Qv::PureString& name, cObjectPtr object);
    cObjectPtr PushCreateObject(const Qv::PureString& name, const Qv::ConfigValue& value);
    void PopObject();

    // Applies each key of a structure value to the object (the generic
    // configuration of a class; sub-object paths only when enabled).
    void ApplyValue(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths);

    // The first object recorded under exactly that full path, or null.
    cObjectPtr GetObject(const Qv::PureString& path) const;
    // The value to use for a configuration value: a constant's value when the
    // text names one (numbers are never constant names), else the value.
    const Qv::ConfigValue& GetValue(const Qv::ConfigValue& value) const;
    // The first template of that name; a missing template is a fatal stop.
    const Qv::ConfigValue& FindTemplate(const Qv::PureString& name) const;

    void AddReference(cObjectPtr object, cReferencedRTIProperty* property, const Qv::PureString& text);
    void ParseReference(const Qv::PureString& text, sRefereneceEntry& entry) const;

    void CreateConstant(const Qv::ConfigNode& node);
    void CreateTemplatesFrom(const Qv::ConfigNode& node);
    void IncludeFilesFrom(const Qv::ConfigNode& node);
    void SetupDefaultPath(const Qv::PureString& fileName);
    void ResolveRefenrences() const;
    void ReleaseFiles();
    void Reset();

    // Refusing mode (off by default): what would stop the system leaves the
    // object or file out instead, with one log line naming file and key.
    void SetRefusing(bool refusing) { m_Refusing = refusing; }
    bool IsRefusing() const { return m_Refusing; }
    // Whether the last build left anything out (refusing mode only).
    bool HasRefused() const { return m_Refused; }
    // Refusing mode only: every top-level object must be of this class or
    // below it; the class is checked before anything is created (null: any
    // class). A text built in memory has no folder, so its "Includes" are
    // refused too.
    void SetRequiredBase(const cClassRTIBase* base) { m_RequiredBase = base; }
    const cClassRTIBase* GetRequiredBase() const { return m_RequiredBase; }

    // The file system used for loading (the global one unless set).
    void SetFileSystem(Qv::FileSystem* fileSystem) { m_FileSystem = fileSystem; }
    Qv::FileSystem* GetFileSystem() const { return m_FileSystem; }
    cGUIConfigLoader* GetLoader() const { return m_Loader; }

    const Qv::DynamicArray<cObjectPtr>& GetRoots() const { return m_Roots; }
    const Qv::DynamicArray<sObjectEntry>& GetObjects() const { return m_Objects; }
    Qv::PureString GetCurrentPath() const { return m_CurrentPath.view(); }
    Qv::PureString GetDefaultPath() const { return m_DefaultPath.view(); }
    // The file being read (the innermost include), or InMemoryFileName for a
    // configuration built in memory.
    static constexpr const char* InMemoryFileName = "(configuration in memory)";
    Qv::PureString GetCurrentFileName() const { return CurrentFileName(); }

    Qv::DynamicArray<sObjectStackInfo> m_ObjectStack;
    Qv::DynamicArray<sObjectEntry> m_Objects;
    Qv::DynamicArray<sConstEntry> m_Constants;
    Qv::DynamicArray<sTemplateEntry> m_Templates;
    Qv::DynamicArray<sRefereneceEntry> m_References;
    PathString m_CurrentPath;
    Qv::FileSystem* m_FileSystem;
    Qv::EmbeddedString<MaxDefaultPathLength> m_DefaultPath;
    Qv::DynamicArray<cObjectPtr> m_Roots;
    Qv::DynamicArray<Qv::Config*> m_IncludedFiles;
    cGUIDefaultConfigLoader m_DefaultLoader;
    cGUIConfigLoader* m_Loader;

private:
    cObjectPtr CreateObjectImpl(const Qv::PureString& name, const Qv::ConfigValue& value,
                                const Qv::ConfigNode* node);
    void BuildTopLevel(Qv::Config& config, cObjectPtr rootObject, bool& rootDone);
    bool IsFileActive(const Qv::PureString& fileName) const;
    bool WasFileRead(const Qv::PureString& fileName) const;
    void EndBuild();
    // The template of that name, or null (a stop unless refusing; the
    // refusal is logged for the object of that key).
    const Qv::ConfigValue* LookupTemplate(const Qv::PureString& name, const Qv::PureString& key);
    // One log line naming the file being read and the key; marks the build
    // as having left something out.
    void Refuse(const char* what, const Qv::PureString& key, const Qv::PureString& detail);
    Qv::PureString CurrentFileName() const;

    // The files being read right now (the top file and the includes on the
    // way to the current one), against include cycles.
    Qv::DynamicArray<Qv::EmbeddedString<MaxPathLength>> m_ActiveFiles;
    // Every file read in this build (the top file and each include).
    Qv::DynamicArray<Qv::EmbeddedString<MaxPathLength>> m_ReadFiles;
    const cClassRTIBase* m_RequiredBase = nullptr;
    bool m_Refusing = false;
    bool m_Refused = false;
    bool m_ObjectLimitReported = false;
};
