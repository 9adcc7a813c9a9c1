// The table's achievement pictures as GUI textures (cGUIQVTexture): the
// picture and, for each trophy plane it is put on, the plane's own texture.
// Installed as the table's maker of trophy pictures when this library loads.
#include <memory>
#include <vector>

#include "GUI/GUIQVTexture.h"
#include "table_trophies.h"

namespace {

class cTableTrophyTextures final : public TableTrophyPictures {
public:
    explicit cTableTrophyTextures(int max) : m_Pictures(size_t(max)), m_PlaneTextures(size_t(max)) {}

    bool Load(int n, const Qv::PureString& name) override { return valid(n) && m_Pictures[size_t(n)].Create(name, true); }
    void Upload(int n) override
    {
        if (valid(n))
            m_Pictures[size_t(n)].Upload();
    }
    void Show(int n, Qv::Fp::Space* plane) override
    {
        if (!valid(n) || !cGUIQVTexture::TakesTexture(plane, 0))
            return;
        m_PlaneTextures[size_t(n)].CreateRef(plane, 0);
        m_Pictures[size_t(n)].SetPlane(plane, 0);
    }
    void Restore(int n, Qv::Fp::Space* plane) override
    {
        if (!valid(n))
            return;
        cGUIQVTexture& own = m_PlaneTextures[size_t(n)];
        if (own.GetTexture() && cGUIQVTexture::TakesTexture(plane, 0)) {
            own.SetPlane(plane, 0);
            own.Destroy();
        }
    }
    void Release() override
    {
        for (cGUIQVTexture& picture : m_Pictures)
            picture.Destroy();
    }

private:
    bool valid(int n) const { return n >= 0 && size_t(n) < m_Pictures.size(); }

    std::vector<cGUIQVTexture> m_Pictures;
    std::vector<cGUIQVTexture> m_PlaneTextures;
};

std::unique_ptr<TableTrophyPictures> makeTableTrophyTextures(int max)
{
    return std::make_unique<cTableTrophyTextures>(max);
}

[[maybe_unused]] const bool s_TableTrophyTexturesInstalled =
    (TableTrophyPictures::SetMaker(&makeTableTrophyTextures), true);

} // namespace
