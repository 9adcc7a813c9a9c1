#pragma once
// The table's achievement pictures on its trophy planes: each picture is
// loaded by name, uploaded, put on a trophy plane in place of the plane's
// own texture, and at the table's end the plane gets its own texture back.
// The pictures are the GUI's textures (they go onto a rebuilt graphics
// context again); the GUI shell installs their maker when its library
// loads. Without it (the table libraries' own programs) no picture loads,
// and the table shows no achievement pictures.
#include <memory>

#include "base/purestring.h"

namespace Qv::Fp {
class Space;
}

class TableTrophyPictures {
public:
    TableTrophyPictures() = default;
    virtual ~TableTrophyPictures();
    TableTrophyPictures(const TableTrophyPictures&) = delete;
    TableTrophyPictures& operator=(const TableTrophyPictures&) = delete;

    // Loads picture n (0 to max - 1) from the texture file of that name
    // now; false when it does not load.
    virtual bool Load(int, const Qv::PureString&) { return false; }
    virtual void Upload(int) {}
    // Puts picture n on the plane when the plane takes a texture, keeping
    // the plane's own texture.
    virtual void Show(int, Qv::Fp::Space*) {}
    // Gives the plane picture n was put on its own texture back.
    virtual void Restore(int, Qv::Fp::Space*) {}
    // Lets go of every picture.
    virtual void Release() {}

    // Up to max pictures of a table, from the installed maker.
    using Maker = std::unique_ptr<TableTrophyPictures> (*)(int max);
    static std::unique_ptr<TableTrophyPictures> Make(int max);
    static void SetMaker(Maker maker);
};
