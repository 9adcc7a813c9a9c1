#include "Process/PlatformLib/RingBuffer.h"

#include <cstdint>
#include <new>

namespace PlatformLib {

struct DynamicRingBufferBase::Page {
    explicit Page(int size)
        : data(static_cast<char*>(::operator new(size_t(size), std::align_val_t(PageAlignment))))
    {
    }
    ~Page() { ::operator delete(data, std::align_val_t(PageAlignment)); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    char* data;
};

namespace {

// A write buffer over a piece of a page; it keeps the page alive.
class RingPiece : public WriteBuffer {
public:
    RingPiece(std::shared_ptr<void> page, char* data, int size) : m_Page(std::move(page))
    {
        m_OwnsData = false;
        m_Data = data;
        m_Capacity = size;
        m_Length = 0;
    }

private:
    std::shared_ptr<void> m_Page;
};

// Bytes to skip from address to the next multiple of alignment.
int PaddingFor(const char* address, int alignment)
{
    const uintptr_t a = uintptr_t(alignment);
    return int((a - uintptr_t(address) % a) % a);
}

} // namespace

RCOReference<WriteBuffer> DynamicRingBufferBase::OwnBuffer(int size, int alignment)
{
    auto own = std::make_shared<Page>(size + alignment);
    char* data = own->data + PaddingFor(own->data, alignment);
    return RCOReference<WriteBuffer>(new RingPiece(std::move(own), data, size));
}

DynamicRingBufferBase::DynamicRingBufferBase(int pageSize) : m_PageSize(pageSize > 0 ? pageSize : 1), m_Offset(0), m_BytesInUse(0)
{
}

DynamicRingBufferBase::~DynamicRingBufferBase()
{
    Clear();
}

std::shared_ptr<DynamicRingBufferBase::Page> DynamicRingBufferBase::NewPage()
{
    if (!m_FreePages.empty()) {
        std::shared_ptr<Page> page = std::move(m_FreePages.back());
        m_FreePages.pop_back();
        return page;
    }
    return std::make_shared<Page>(m_PageSize);
}

void DynamicRingBufferBase::CollectGarbage()
{
    while (!m_Pieces.empty() && m_Pieces.front().buffer->GetRefCount() == 1) {
        m_BytesInUse -= Qv::u64(m_Pieces.front().size);
        m_Pieces.pop_front();
    }
    // Pages before the page of the oldest live piece hold nothing in use.
    // The current page stays: it is where the next piece goes.
    while (m_Pages.size() > 1 && (m_Pieces.empty() || m_Pieces.front().page != m_Pages.front().get())) {
        std::shared_ptr<Page> page = std::move(m_Pages.front());
        m_Pages.pop_front();
        // A piece handed out and dropped from the ring by Clear may still
        // use the page: such a page is left to that piece.
        if (page.use_count() == 1 && int(m_FreePages.size()) < MaxPooledPages)
            m_FreePages.push_back(std::move(page));
    }
    if (m_Pieces.empty())
        m_Offset = 0;
}

RCOReference<WriteBuffer> DynamicRingBufferBase::GetBuffer(int size, int alignment)
{
    CollectGarbage();
    if (size < 0)
        size = 0;
    if (alignment < 1)
        alignment = 1;
    if (size > m_PageSize)
        return OwnBuffer(size, alignment);

    int start = -1;
    if (!m_Pages.empty()) {
        char* base = m_Pages.back()->data;
        const int candidate = m_Offset + PaddingFor(base + m_Offset, alignment);
        if (candidate <= m_PageSize - size)
            start = candidate;
    }
    if (start < 0) {
        std::shared_ptr<Page> page = NewPage();
        const int candidate = PaddingFor(page->data, alignment);
        if (candidate > m_PageSize - size) {
            // Even a fresh page cannot hold it at that alignment.
            if (int(m_FreePages.size()) < MaxPooledPages)
                m_FreePages.push_back(std::move(page));
            return OwnBuffer(size, alignment);
        }
        m_Pages.push_back(std::move(page));
        start = candidate;
    }
    const std::shared_ptr<Page>& page = m_Pages.back();
    RCOReference<WriteBuffer> piece(new RingPiece(page, page->data + start, size));
    m_Pieces.push_back(Piece{piece, page.get(), size});
    m_Offset = start + size;
    m_BytesInUse += Qv::u64(size);
    return piece;
}

void DynamicRingBufferBase::Clear()
{
    m_Pieces.clear();
    m_Pages.clear();
    m_FreePages.clear();
    m_Offset = 0;
    m_BytesInUse = 0;
}

} // namespace PlatformLib
