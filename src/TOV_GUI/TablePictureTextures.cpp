// The table catalogue's pictures as GUI textures (cGUIQVTexture). Installed
// as the catalogue's maker of pictures when this library loads.
#include <memory>

#include "GUI/GUIQVTexture.h"
#include "table_picture.h"

namespace {

// Wraps one cGUIQVTexture in the catalogue's handle interface; the calls go straight through to
// it.
class cTablePictureTexture final : public cTablePicture::Handle {
public:
    cTablePictureTexture() = default;
    explicit cTablePictureTexture(const cGUIQVTexture& other) : m_Texture(other) {}

    Qv::PlaneTexture* GetTexture() const override { return m_Texture.GetTexture(); }
    void CreateRef(Qv::PlaneTexture* texture) override { m_Texture.CreateRef(texture); }
    bool Create(const Qv::PureString& name, bool now) override { return m_Texture.Create(name, now); }
    void Upload() override { m_Texture.Upload(); }
    void Destroy() override { m_Texture.Destroy(); }
    // Uses cGUIQVTexture's copy constructor, which decides what the two handles have in common.
    std::unique_ptr<cTablePicture::Handle> Copy() const override
    {
        return std::make_unique<cTablePictureTexture>(m_Texture);
    }
    // Points into this handle and is valid only as long as the handle lives.
    const cGUIQVTexture* GUITexture() const override { return &m_Texture; }

private:
    cGUIQVTexture m_Texture;
};

std::unique_ptr<cTablePicture::Handle> makeTablePictureTexture()
{
    return std::make_unique<cTablePictureTexture>();
}

// The comma operator runs SetMaker and then yields true, so initialising the constant does the
// registration.
[[maybe_unused]] const bool s_TablePictureTexturesInstalled =
    (cTablePicture::SetMaker(&makeTablePictureTexture), true);

} // namespace
