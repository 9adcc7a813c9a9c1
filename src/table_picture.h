#pragma once
// A picture of the table catalogue (a table's icon, a preview's icon): the
// engine texture it shows, holding a reference on it. The GUI's texture
// handles stand behind the pictures (they go onto a rebuilt graphics context
// again, cGUIQVTexture); the GUI shell installs their maker when its library
// loads. Without it (the table libraries' own programs) a picture holds
// nothing and shows no texture.
#include <memory>

#include "base/purestring.h"

namespace Qv {
class PlaneTexture;
}
class cGUIQVTexture;

class cTablePicture {
public:
    // What a picture does, as the GUI's handle does it.
    class Handle {
    public:
        virtual ~Handle();
        virtual Qv::PlaneTexture* GetTexture() const = 0;
        virtual void CreateRef(Qv::PlaneTexture* texture) = 0;
        virtual bool Create(const Qv::PureString& name, bool now) = 0;
        virtual void Upload() = 0;
        virtual void Destroy() = 0;
        // A handle showing the same texture.
        virtual std::unique_ptr<Handle> Copy() const = 0;
        virtual const cGUIQVTexture* GUITexture() const = 0;
    };
    using Maker = std::unique_ptr<Handle> (*)();
    static void SetMaker(Maker maker);

    cTablePicture();
    cTablePicture(const cTablePicture& other);
    cTablePicture& operator=(const cTablePicture&) = delete;
    ~cTablePicture();

    // The texture shown, or null.
    Qv::PlaneTexture* GetTexture() const { return m_Handle ? m_Handle->GetTexture() : nullptr; }
    // Shows the texture (null: none) from now on.
    void CreateRef(Qv::PlaneTexture* texture);
    // Shows the texture file of that name (now, or at the next load);
    // false when it does not load.
    bool Create(const Qv::PureString& name, bool now);
    void Upload();
    // Shows nothing any more.
    void Destroy();
    // The GUI's handle behind the picture, or null.
    const cGUIQVTexture* GUITexture() const { return m_Handle ? m_Handle->GUITexture() : nullptr; }

private:
    std::unique_ptr<Handle> m_Handle;
};
