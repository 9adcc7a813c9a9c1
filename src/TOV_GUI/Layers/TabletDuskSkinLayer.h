#pragma once
// The skinned model in the background of the Dusk menu sets.
//
// cTabletDuskSkinLayer (the layer "Skin") owns two movies, "skin.cfg" for
// landscape and "skin_p.cfg" for portrait; their roots are linked groups
// that hang into the screen layer's background movie (the Dusk screen-layer
// handler links them and activates the layer with its screen layer). When
// the GUI skin changes, the model goes out (clip 0 of
// "Root.SkinnedModel.Anim"), its textures change, and it comes back in
// (clip 1); hidden or without that animation the textures change at once.
//
// cTabletDuskTextureChanger, a skin changer of "skin_handlers.cfg", maps
// named materials to texture files of the table's skin folder:
//   Materials = [ { Material = "bg_model" Texture = "bg.qvt" } ... ]
// loads them with every skin change into a texture set, and puts a set's
// textures into the materials' "textureSampler" when the layer applies it.
#include <memory>
#include <vector>

#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/Event.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVGUILayer.h"
#include "base/embeddedstring.h"

class cTabletDuskTextureChanger;

// The textures of one skin, by definition index.
class cTabletDuskSkinTextureSet : public Qv::SharedObject {
public:
    struct sTextureSetEntry {
        int m_Definition = 0;
        std::unique_ptr<cGUIQVTexture> m_Texture;
    };

    explicit cTabletDuskSkinTextureSet(cTabletDuskTextureChanger* changer) : m_Changer(changer) {}
    // Asks the changer to show this set.
    void Apply();
    Qv::PlaneTexture* TextureOf(int definition) const;

    std::vector<sTextureSetEntry> m_Entries;
    cTabletDuskTextureChanger* m_Changer;
    bool m_Applied = false;
};

class tTabletDuskTextureChangerRTIClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    // Reads "Materials".
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

class cTabletDuskTextureChanger : public cGUISkinChangerInterface {
    RTI_DECLARE_CLASS_WITH(cTabletDuskTextureChanger, tTabletDuskTextureChangerRTIClass)
public:
    static constexpr int kNameBytes = 64;

    struct sMaterialDef {
        Qv::EmbeddedString<kNameBytes> m_Material;
        Qv::EmbeddedString<kNameBytes> m_Texture;
    };
    struct sMaterialNode {
        Qv::SharedPointer<Qv::Material> m_Material;
        Qv::EffectMaterial* m_Effect = nullptr;
        Qv::u16 m_Parameter = 0;
        Qv::u16 m_Definition = 0;
        cGUISkinTextureRef m_Own; // the texture the material came with
    };

    ~cTabletDuskTextureChanger() override;

    void UpdateMaterials(Qv::Fp::Model* model, bool flag) override;
    void Process(float) override {}
    void OnStartLoad(int skinId, Qv::LoadRepository& repository, Qv::FileSystem* fileSystem) override;
    void OnLoad(Qv::LoadRepository& repository, Qv::FileSystem* fileSystem) override;
    void OnLoadFinished(int skinId) override;
    void OnRefreshSkin(int) override {}

    // Adds a definition; a name that does not fit skips it (one log line).
    void AddDefinition(const Qv::PureString& material, const Qv::PureString& texture);
    void ApplyTextureSet(cTabletDuskSkinTextureSet* set);
    // Back to the materials' own textures.
    void SetDefaultTextures();
    void UpdateTextures(size_t firstNode);
    void UpdateMaterialTexture(sMaterialNode& node, Qv::Texture* texture);

    const Qv::SharedPointer<cTabletDuskSkinTextureSet>& GetLoadedSet() const { return m_LoadedSet; }
    const Qv::SharedPointer<cTabletDuskSkinTextureSet>& GetCurrentSet() const { return m_CurrentSet; }

    std::vector<std::unique_ptr<sMaterialNode>> m_Nodes;
    std::vector<sMaterialDef> m_Definitions;
    Qv::SharedPointer<cTabletDuskSkinTextureSet> m_CurrentSet;
    Qv::SharedPointer<cTabletDuskSkinTextureSet> m_LoadedSet;
    Qv::String m_SkinFolder;

private:
    void AddMaterial(Qv::Material& material);
    void RestoreOwnTextures();
    void DropCurrentSet();
};

class cTabletDuskSkinLayer : public cTOVGUILayer {
    RTI_DECLARE_CLASS_WITH(cTabletDuskSkinLayer, GUI::tGUILayerClassRTI)
public:
    enum eChangeState { ChangeIdle = 0, ChangeComingIn = 1, ChangeGoingOut = 2 };

    cTabletDuskSkinLayer();
    ~cTabletDuskSkinLayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int orientation) override;
    void SetOwner(cTOVMenuObject* owner) override;

    void SetScene(Qv::Fp::Scene* scene);
    void Activate();
    void Deactivate();
    void OnSkinLoaded(int skinId);
    void ProcessSkinChange();
    void StartSkinChange();
    void FinishSkinChange();

    const Qv::SharedPointer<cGUIQVMovie>& GetCurrentMovie() const { return m_CurrentMovie; }
    const Qv::SharedPointer<cGUIQVMovie>& GetLandscapeMovie() const { return m_LandscapeMovie; }
    const Qv::SharedPointer<cGUIQVMovie>& GetPortraitMovie() const { return m_PortraitMovie; }
    int GetChangeState() const { return m_ChangeState; }

    Qv::SharedPointer<cGUIQVMovie> m_CurrentMovie;
    Qv::SharedPointer<cGUIQVMovie> m_LandscapeMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PortraitMovie;
    cGUIQVMovieNodeOwner m_ModelAnim;
    Qv::SharedPointer<cTabletDuskSkinTextureSet> m_CurrentSet;
    Qv::SharedPointer<cTabletDuskSkinTextureSet> m_NextSet;
    bool m_Active = false;
    Qv::Fp::Scene* m_Scene = nullptr;
    int m_ChangeState = ChangeIdle;

private:
    bool HasModelAnim() const;
    PlatformLib::EventHandler<void(int)> m_SkinLoadedHandler;
};
