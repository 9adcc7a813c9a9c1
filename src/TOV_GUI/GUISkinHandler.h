#pragma once
// GUI skins: the menus take on the look of the table the player looks at.
//
// A skin is a table's context id; -1 is the GUI's own look. The one skin
// handler (gGUISkinHandler) keeps the skin in place and the skin asked for,
// loads an asked-for skin through a job ("cLoadSkinJob", which runs in
// place), fires its skin-loaded event once a skin is in place and runs the
// skin changers built from "skin_handlers.cfg" every frame sub-step. The
// changers do the visible work:
//   cGUISkinTextureChanger  cross-fades GUI textures to the skin folder's
//                           textures of the same file name (three slots per
//                           material, 0.03 per call);
//   cGUISkinColorChanger    moves two skin colours towards the table's and
//                           writes them into materials and lamp lights;
//   cGUISkinModelChanger    hands the steps to a model holder of a class the
//                           configuration names.
// Main thread only. A load never starts during a game-flow change.
#include <memory>
#include <vector>

#include "GUI/GUIQVTexture.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Job.h"
#include "base/colorrgb3f.h"
#include "base/dynamicarray.h"
#include "base/loadrepository.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"

namespace Qv {
class EffectMaterial;
class FileSystem;
class Material;
class Texture;
namespace Fp {
class DirectionalLight;
class Model;
} // namespace Fp
} // namespace Qv

// The longest skin folder a changer takes; a longer one counts as none.
constexpr int kGUISkinFolderBytes = 1024;

// The skin folder of a table (its catalogue entry's skin path), empty when
// no entry has the context id or the path is too long (one log line).
Qv::String guiSkinFolderOf(int skinId);

class cGUISkinChangerInterface : public Qv::SharedObject {
    RTI_DECLARE_ABSTRACT_CLASS(cGUISkinChangerInterface)
public:
    cGUISkinChangerInterface() = default;
    virtual ~cGUISkinChangerInterface();
    cGUISkinChangerInterface(const cGUISkinChangerInterface&) = delete;
    cGUISkinChangerInterface& operator=(const cGUISkinChangerInterface&) = delete;

    virtual void Initialize() {}
    // A model's materials (null: every material of the engine; the flag
    // asks changers that keep extra textures to clear them first).
    virtual void UpdateMaterials(Qv::Fp::Model* model, bool flag) = 0;
    virtual void Process(float dt) = 0;
    virtual void OnStartLoad(int skinId, Qv::LoadRepository& repository, Qv::FileSystem* fileSystem) = 0;
    virtual void OnLoad(Qv::LoadRepository& repository, Qv::FileSystem* fileSystem) = 0;
    virtual void OnLoadFinished(int skinId) = 0;
    virtual void OnRefreshSkin(int skinId) = 0;
};

using tGUISkinChangerList = Qv::DynamicArray<Qv::SharedPointer<cGUISkinChangerInterface>>;

// Loads one skin: every changer's start, load and finish steps.
class cLoadSkinJob : public PlatformLib::Job {
public:
    cLoadSkinJob(int skinId, const tGUISkinChangerList& changers, Qv::FileSystem* fileSystem);
    void OnStart() override;
    void OnRun() override;
    void OnFinished() override;

    Qv::LoadRepository m_Repository;
    Qv::FileSystem* m_FileSystem;
    int m_SkinId;
    tGUISkinChangerList m_Changers;
};

class cGUISkinHandler {
public:
    // Numbers back to 0, then the changers of the configuration file (none
    // when it does not exist), each initialised.
    void Initialize(const Qv::PureString& fileName);
    // The load cycle, then every changer's step.
    void Process(float dt);
    void UpdateMaterials(Qv::Fp::Model* model, bool flag);
    // Asks for a skin; it loads in a later Process. Ignored on a limited
    // device.
    void SetGuiSkin(int skinId);
    // Asks for a skin again when the table, its startable state or the skin
    // in place changed, or when forced; loads at once unless a game-flow
    // change runs. Ignored on a limited device.
    void RefreshGUISkin(int skinId, bool force);
    bool IsGuiSkinChangePrepared() const { return m_LoadState == 0 && m_CurrentSkin == m_RequestedSkin; }
    // The first changer of the class or a class derived from it.
    cObjectPtr GetHandler(const cClassRTIBase* classRTI) const;
    template<class T>
    T* GetHandler() const
    {
        return GetHandler(&T::s_ClassRTI).template Cast<T>();
    }
    // Empties the changer list and drops a running load (the program's end,
    // and tests).
    void Shutdown();

    int GetCurrentSkin() const { return m_CurrentSkin; }
    int GetRequestedSkin() const { return m_RequestedSkin; }
    int GetLoadingSkin() const { return m_LoadingSkin; }
    bool IsLoading() const { return m_LoadState != 0; }
    const tGUISkinChangerList& GetChangers() const { return m_Changers; }

    int m_CurrentSkin = 0;
    int m_RequestedSkin = 0;
    int m_LoadingSkin = 0;
    Qv::u32 m_RefreshKey = 0;
    int m_LoadState = 0;
    PlatformLib::RCOReference<PlatformLib::Job> m_LoadJob;
    tGUISkinChangerList m_Changers;
    PlatformLib::Event<void(int)> m_SkinLoaded;

private:
    void RunLoadCycle();
    void FinishLoad();
};

extern cGUISkinHandler gGUISkinHandler;

// A texture reference held by a changer (one engine reference).
class cGUISkinTextureRef {
public:
    cGUISkinTextureRef() = default;
    ~cGUISkinTextureRef() { Set(nullptr); }
    cGUISkinTextureRef(const cGUISkinTextureRef&) = delete;
    cGUISkinTextureRef& operator=(const cGUISkinTextureRef&) = delete;
    void Set(Qv::Texture* texture);
    Qv::Texture* Get() const { return m_Texture; }

private:
    Qv::Texture* m_Texture = nullptr;
};

class cGUISkinTextureChanger : public cGUISkinChangerInterface {
    RTI_DECLARE_CLASS(cGUISkinTextureChanger)
public:
    static constexpr float kFadeStep = 0.03f;

    struct sMaterialNode {
        Qv::SharedPointer<Qv::Material> m_Material;
        Qv::EffectMaterial* m_Effect = nullptr;
        cGUISkinTextureRef m_Slots[3]; // slot 0: the material's own texture
        Qv::s8 m_Target = 0;
        Qv::u8 m_Settled = 0; // bit n: slot n's weight is at its end
    };

    cGUISkinTextureChanger();
    ~cGUISkinTextureChanger() override;

    void UpdateMaterials(Qv::Fp::Model* model, bool flag) override;
    void Process(float dt) override;
    void OnStartLoad(int skinId, Qv::LoadRepository& repository, Qv::FileSystem* fileSystem) override;
    void OnLoad(Qv::LoadRepository& repository, Qv::FileSystem* fileSystem) override;
    void OnLoadFinished(int skinId) override;
    void OnRefreshSkin(int) override {}

    // Takes part when the material has the texture parameters and weights.
    bool AddMaterial(Qv::Material& material);
    // Gives the nodes from the index on their target slots.
    void MatchTextures(size_t first);
    bool IsFading() const { return m_Fading; }

    int m_FirstTexture = 4;
    int m_SecondTexture = 2;
    int m_ThirdTexture = 3;
    int m_FirstTextureW = 5;

    std::vector<Qv::String> m_Names; // the skin textures' file names, sorted
    std::vector<int> m_NameOrder;    // skin texture index of each sorted name
    std::vector<std::unique_ptr<cGUIQVTexture>> m_SkinTextures;
    std::vector<std::unique_ptr<sMaterialNode>> m_Nodes;
    bool m_Fading = false;
    Qv::String m_SkinFolder;
    std::vector<std::unique_ptr<cGUIQVTexture>> m_PendingTextures;

private:
    int TextureParameter(int slot) const;
    bool HasNode(const Qv::Material* material) const;
    void ReleaseHiddenSlots(sMaterialNode& node, bool restoreParameters);
    void ClearNodes(bool clearExtraSlots);
};

class cGUISkinColorChanger : public cGUISkinChangerInterface {
    RTI_DECLARE_CLASS(cGUISkinColorChanger)
public:
    struct sMaterialNode {
        Qv::SharedPointer<Qv::Material> m_Material;
        Qv::EffectMaterial* m_Effect = nullptr;
        int m_Color1 = -1;
        int m_Color2 = -1;
    };

    void Initialize() override;
    void UpdateMaterials(Qv::Fp::Model* model, bool flag) override;
    void Process(float dt) override;
    void OnStartLoad(int skinId, Qv::LoadRepository&, Qv::FileSystem*) override { TakeTableColors(skinId); }
    void OnLoad(Qv::LoadRepository&, Qv::FileSystem*) override {}
    void OnLoadFinished(int) override {}
    void OnRefreshSkin(int skinId) override { TakeTableColors(skinId); }

    void AddMaterial(Qv::Material& material);
    // Sets both targets (0xRRGGBB) and locks them against skin changes.
    void SetSkinColors(int color1, int color2);
    void SetLocked(bool locked) { m_Locked = locked; }
    bool IsLocked() const { return m_Locked; }
    static Qv::ColorRgb3f FromRGB(int rgb);

    std::vector<sMaterialNode> m_Nodes;
    std::vector<Qv::Fp::DirectionalLight*> m_Lights;
    std::vector<Qv::SharedPointer<Qv::Material>> m_LightMaterials; // keep the lights' models' materials
    Qv::ColorRgb3f m_Target1{1.0f, 1.0f, 1.0f};
    Qv::ColorRgb3f m_Target2{1.0f, 1.0f, 1.0f};
    Qv::ColorRgb3f m_Shown1{1.0f, 1.0f, 1.0f};
    Qv::ColorRgb3f m_Shown2{1.0f, 1.0f, 1.0f};
    Qv::ColorRgb3f m_Default1{1.0f, 1.0f, 1.0f};
    Qv::ColorRgb3f m_Default2{1.0f, 1.0f, 1.0f};
    bool m_Locked = false;

private:
    void TakeTableColors(int skinId);
    int DefaultColor1() const;
    void SetDefaultColor1(int rgb) { m_Default1 = FromRGB(rgb); }
    int DefaultColor2() const;
    void SetDefaultColor2(int rgb) { m_Default2 = FromRGB(rgb); }
};

// What a model changer hands the skin steps to. No holder class comes with
// the GUI; a product registers its own.
class cGUISkinModelHolder : public Qv::SharedObject {
    RTI_DECLARE_ABSTRACT_CLASS(cGUISkinModelHolder)
public:
    cGUISkinModelHolder() = default;
    virtual ~cGUISkinModelHolder();
    virtual void StartLoad(int skinId, Qv::LoadRepository& repository, Qv::FileSystem* fileSystem) = 0;
    virtual void Load(Qv::LoadRepository& repository, Qv::FileSystem* fileSystem) = 0;
    virtual void LoadFinished(int skinId) = 0;
    virtual void Refresh(int skinId) = 0;
};

class cGUISkinModelChanger : public cGUISkinChangerInterface {
    RTI_DECLARE_CLASS(cGUISkinModelChanger)
public:
    void UpdateMaterials(Qv::Fp::Model*, bool) override {}
    void Process(float) override {}
    void OnStartLoad(int skinId, Qv::LoadRepository& repository, Qv::FileSystem* fileSystem) override;
    void OnLoad(Qv::LoadRepository& repository, Qv::FileSystem* fileSystem) override;
    void OnLoadFinished(int skinId) override;
    void OnRefreshSkin(int skinId) override;

    // Looks the class up; a name that is no registered concrete holder
    // class leaves the changer without one (one log line).
    void SetHolder(Qv::PureString name);
    Qv::PureString GetHolder() const { return m_HolderName; }

    Qv::SharedPointer<cGUISkinModelHolder> m_Holder;
    cClassRTIBase* m_HolderClass = nullptr;
    Qv::String m_HolderName;
};
