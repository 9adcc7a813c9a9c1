/*
 * Passes each picture operation on to a handle from the installed maker; the handle is only
 * obtained in the constructors, so a picture built before SetMaker stays empty.
 */
#include "table_picture.h"

namespace {

cTablePicture::Maker s_PictureMaker = nullptr;

} // namespace

cTablePicture::Handle::~Handle() = default;

void cTablePicture::SetMaker(Maker maker) { s_PictureMaker = maker; }

cTablePicture::cTablePicture()
{
    if (s_PictureMaker)
        m_Handle = s_PictureMaker();
}

cTablePicture::cTablePicture(const cTablePicture& other)
{
    // When the source has no handle, the copy still gets a new one if a maker is there by now.
    if (other.m_Handle)
        m_Handle = other.m_Handle->Copy();
    else if (s_PictureMaker)
        m_Handle = s_PictureMaker();
}

cTablePicture::~cTablePicture() = default;

void cTablePicture::CreateRef(Qv::PlaneTexture* texture)
{
    if (m_Handle)
        m_Handle->CreateRef(texture);
}

bool cTablePicture::Create(const Qv::PureString& name, bool now)
{
    return m_Handle && m_Handle->Create(name, now);
}

void cTablePicture::Upload()
{
    if (m_Handle)
        m_Handle->Upload();
}

void cTablePicture::Destroy()
{
    if (m_Handle)
        m_Handle->Destroy();
}
