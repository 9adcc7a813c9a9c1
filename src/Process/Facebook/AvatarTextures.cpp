/*
 * Fetches profile pictures over https, decodes them and keeps them as square textures in a bounded
 * cache. A caller gets its texture at once, still blank; the cache entry behind it then downloads
 * the picture, decodes it to premultiplied RGBA and fills that same texture. The download's
 * callbacks store the pixels or an error and move a step counter, and the process ends on its next
 * work step. Entries start only while the social setting and network type allow it; those
 * requested earlier wait in the cache until then.
 */
#include "Process/Facebook/AvatarTextures.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "GUI/HolderContext.h"
#include "Process/Facebook/FacebookLog.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "base/bigtime.h"
#include "base/format.h"
#include "render/pixelformat.h"
#include "render/texture.h"
#include "net.h"
#include "user_profile.h"

namespace AvatarDetail {

// Empty until SetGraphHost stores an origin, and while it is empty PictureAddress builds no
// address, so nothing is requested.
Qv::String& GraphHost()
{
    static Qv::String host;
    return host;
}

// Seconds since start-up, used only to compare how recently cache entries were asked for.
float Uptime()
{
    Qv::BigTime now;
    now.setToUptime();
    return now.toFloatSeconds();
}

// Empty text is refused as well. Since the id is pasted into the address, this check keeps
// slashes, question marks and the like from changing the path or the query.
bool IsDecimal(const Qv::PureString& text)
{
    if (text.length() == 0)
        return false;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        if (text.chars()[i] < '0' || text.chars()[i] > '9')
            return false;
    return true;
}

bool Finished(const PlatformLib::Process& p)
{
    return p.GetState() == PlatformLib::eProcessState::Finished;
}

} // namespace AvatarDetail

// --- the download

cFacebookGetAvatarProcess::cFacebookGetAvatarProcess()
    : PlatformLib::Process(Qv::PureString("cFacebookGetAvatarProcess"), true)
{
}

PlatformLib::PPtr<cFacebookGetAvatarProcess> cFacebookGetAvatarProcess::Create(const Qv::PureString& pictureID,
                                                                               int width, int height)
{
    return PlatformLib::PPtr<cFacebookGetAvatarProcess>(new FacebookiOSGetAvatarProcess(pictureID, width, height));
}

// The result refers to the same buffer the process holds; the pixels are not copied.
PlatformLib::DecodedPNG cFacebookGetAvatarProcess::GetData() const
{
    PlatformLib::DecodedPNG picture;
    picture.buffer = PlatformLib::RCOReference<PlatformLib::DataBuffer>(m_Pixels.Get());
    picture.width = m_Width;
    picture.height = m_Height;
    picture.bitsPerPixel = m_BitsPerPixel;
    return picture;
}

// A refused origin leaves the former host in place. Empty text is accepted and clears the host,
// which turns downloads off.
bool cFacebookGetAvatarProcess::SetGraphHost(const Qv::PureString& origin)
{
    const std::string text(origin.chars(), size_t(origin.length()));
    if (!text.empty()) {
        const std::string scheme = "https://";
        // An origin only: https, a host, perhaps a port; no path, query,
        // user or control characters.
        if (text.compare(0, scheme.size(), scheme) != 0 || text.size() == scheme.size())
            return false;
        // A trailing slash is refused too, because PictureAddress adds its own after the host.
        for (size_t i = scheme.size(); i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                 c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
            if (!allowed)
                return false;
        }
    }
    AvatarDetail::GraphHost() = Qv::String(origin);
    return true;
}

const Qv::String& cFacebookGetAvatarProcess::GetGraphHost()
{
    return AvatarDetail::GraphHost();
}

// An empty result means that no request can be made, either for want of a host or because the id
// is not all digits. For id 42 at 256 x 256 the text after the host is
// "/42/picture?type=square&width=256&height=256".
std::string cFacebookGetAvatarProcess::PictureAddress(const Qv::PureString& pictureID, int width, int height)
{
    const Qv::String& host = AvatarDetail::GraphHost();
    if (host.length() == 0 || !AvatarDetail::IsDecimal(pictureID))
        return std::string();
    return std::string(host.chars(), size_t(host.length())) + "/" +
           std::string(pictureID.chars(), size_t(pictureID.length())) + "/picture?type=square&width=" +
           std::to_string(width) + "&height=" + std::to_string(height);
}

namespace {

// Pictures from the network are decoded by libpng and libjpeg-turbo only
// (both made for untrusted input); any other kind of file is no picture.
enum class PictureKind { None, Png, Jpeg };

// Judges by the leading bytes, not by anything the server says about the type. The size is tested
// first, so a very short reply is not read past its end.
PictureKind KindOf(const unsigned char* bytes, size_t size)
{
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof png && std::memcmp(bytes, png, sizeof png) == 0)
        return PictureKind::Png;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PictureKind::Jpeg;
    return PictureKind::None;
}

// Straight RGBA rows, width x height.
bool DecodePng(const unsigned char* bytes, size_t size, int maxSide, std::vector<unsigned char>& rgba, int& width,
               int& height, std::string& reason)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        reason = std::string("the reply is not a picture (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    // The clamp keeps an unsigned side above the int range from turning negative in the
    // conversion.
    width = int(std::min<png_uint_32>(image.width, 0x7FFFFFFF));
    height = int(std::min<png_uint_32>(image.height, 0x7FFFFFFF));
    // The reason stays empty here on purpose: Decode takes an empty reason to mean a refused size
    // and writes the text from width and height, which are already set.
    if (width <= 0 || height <= 0 || std::max(width, height) > maxSide) {
        png_image_free(&image);
        return false;
    }
    // Must be set between reading the header and finishing: it makes libpng convert palette, grey
    // or 16-bit pictures to four bytes a pixel, and PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        reason = std::string("the reply is not a picture (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return true;
}

// The manager has to stay the first member: libjpeg hands its callbacks only info->err, and they
// cast that pointer back to the whole structure to reach the jump and the message.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

// Errors and warnings (damaged data) both end the decoding.
[[noreturn]] void JpegError(j_common_ptr info)
{
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    failure->manager.format_message(info, failure->message);
    // libjpeg does not expect error_exit to return, so control goes back to the setjmp in
    // DecodeJpegRows, which cleans up.
    std::longjmp(failure->jump, 1);
}

// libjpeg passes a negative level for warnings and zero or more for trace messages; the trace
// messages are dropped.
void JpegMessage(j_common_ptr info, int level)
{
    if (level < 0)
        JpegError(info);
}

// A progressive picture of many scans costs time out of all proportion.
void JpegProgress(j_common_ptr info)
{
    constexpr int kMostScans = 64;
    if (!info->is_decompressor)
        return;
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    // Scan 65 ends the decoding. The jump is the one JpegError uses, but the text is written here
    // since the library has reported no error of its own.
    if (decompress->input_scan_number > kMostScans) {
        auto* failure = reinterpret_cast<JpegFailure*>(info->err);
        std::snprintf(failure->message, sizeof failure->message, "more than %d scans", kMostScans);
        std::longjmp(failure->jump, 1);
    }
}

// No object with a destructor lives in the frame the jump returns to: the
// reason is a fixed text or the library's message, copied into the caller's
// buffer, and the rows are the caller's, sized after the header and filled in
// place.
bool DecodeJpegRows(const unsigned char* bytes, size_t size, int maxSide, std::vector<unsigned char>& rgba, int& width,
                    int& height, const char*& why, char (&message)[JMSG_LENGTH_MAX])
{
    jpeg_decompress_struct info;
    JpegFailure failure;
    jpeg_progress_mgr progress;
    // Zeroed so that jpeg_destroy_decompress finds no memory manager to free if creation itself
    // fails and jumps.
    std::memset(&info, 0, sizeof info);
    std::memset(&progress, 0, sizeof progress);
    // Comes before creation, which may already report an error. jpeg_std_error fills in the
    // default handlers, so the replacements have to follow it.
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = JpegError;
    failure.manager.emit_message = JpegMessage;
    progress.progress_monitor = JpegProgress;
    // Tells DecodeJpeg how to explain a failure: null means the text is in message, an empty text
    // means the size was refused, and anything else is the reason itself.
    why = nullptr;
    // The jump target must be in place before the first library call that can fail. The message is
    // copied out because the failure structure ends with this frame.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        std::memcpy(message, failure.message, sizeof message);
        message[sizeof message - 1] = 0;
        return false;
    }
    jpeg_create_decompress(&info);
    // Set after creation, because creation clears the structure apart from its error manager and
    // client data.
    info.progress = &progress;
    // Caps the library's own working memory at 64 MiB (64 x 1,048,576 bytes); the output rows are
    // allocated separately below.
    info.mem->max_memory_to_use = 64L << 20;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        why = "the reply is not a picture";
        return false;
    }
    width = int(std::min<JDIMENSION>(info.image_width, 0x7FFFFFFF));
    height = int(std::min<JDIMENSION>(info.image_height, 0x7FFFFFFF));
    if (width <= 0 || height <= 0 || std::max(width, height) > maxSide) {
        jpeg_destroy_decompress(&info);
        why = "";
        return false;
    }
    // Reading the header picks a default output format, so the choice has to come after it and
    // before the start. This libjpeg-turbo format gives four bytes a pixel with an opaque alpha.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    // The rows are sized from the header, so a different output width, height or pixel size would
    // make the library write outside them.
    if (int(info.output_width) != width || int(info.output_height) != height || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        why = "the reply is not a picture (its rows do not match its header)";
        return false;
    }
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    // The library advances output_scanline itself. Each row is written straight to its place: at
    // width 100, row 2 starts at byte 2 x 100 x 4 = 800.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgba.data() + size_t(info.output_scanline) * size_t(width) * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodeJpeg(const unsigned char* bytes, size_t size, int maxSide, std::vector<unsigned char>& rgba, int& width,
                int& height, std::string& reason)
{
    // Strings are built in this frame rather than in DecodeJpegRows, so no jump can skip their
    // destructors.
    const char* why = nullptr;
    char message[JMSG_LENGTH_MAX] = {};
    if (DecodeJpegRows(bytes, size, maxSide, rgba, width, height, why, message))
        return true;
    if (!why)
        reason = std::string("the reply is not a picture (") + message + ")";
    else
        reason = why;
    return false;
}

} // namespace

// Fills picture only on success. The reason should come in empty, because an empty one after a
// failed decode is read as a refused size; on failure it is always filled.
bool cFacebookGetAvatarProcess::Decode(const char* data, size_t size, int maxSide, PlatformLib::DecodedPNG& picture,
                                       std::string& reason)
{
    if (!data || size == 0) {
        reason = "the reply is empty";
        return false;
    }
    if (size > size_t(MaxReplyBytes)) {
        reason = "the reply is too large";
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::vector<unsigned char> pixels;
    int w = 0, h = 0;
    // The size is checked after the header, before any room is made for the
    // pixels.
    bool decoded = false;
    switch (KindOf(bytes, size)) {
    case PictureKind::Png:
        decoded = DecodePng(bytes, size, maxSide, pixels, w, h, reason);
        break;
    case PictureKind::Jpeg:
        decoded = DecodeJpeg(bytes, size, maxSide, pixels, w, h, reason);
        break;
    case PictureKind::None:
        reason = "the reply is not a picture";
        return false;
    }
    if (!decoded) {
        if (reason.empty())
            reason = "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, over " +
                     std::to_string(maxSide);
        return false;
    }
    const int count = w * h;
    PlatformLib::RCOReference<PlatformLib::DataBuffer> buffer(new PlatformLib::DataBuffer(count * 4));
    auto* out = reinterpret_cast<Qv::u8*>(buffer->GetData());
    for (int i = 0; i < count; ++i) {
        // Colours are multiplied by alpha and rounded to the nearest value: 200 at alpha 128 gives
        // (25600 + 127) / 255 = 100. Alpha 255 leaves a colour unchanged and alpha 0 makes it 0.
        const unsigned a = pixels[size_t(i) * 4 + 3];
        for (int c = 0; c < 3; ++c)
            out[i * 4 + c] = Qv::u8((pixels[size_t(i) * 4 + c] * a + 127) / 255);
        out[i * 4 + 3] = Qv::u8(a);
    }
    picture.buffer = buffer;
    picture.width = w;
    picture.height = h;
    picture.bitsPerPixel = 32;
    return true;
}

ciOSFacebookAvatarDownloader::ciOSFacebookAvatarDownloader(FacebookiOSGetAvatarProcess* owner) : m_Owner(owner) {}

// The transfer's callback captures this object, so a pending transfer is cancelled before the
// object goes.
ciOSFacebookAvatarDownloader::~ciOSFacebookAvatarDownloader()
{
    if (m_Transfer)
        cUrlDriver::Get().Cancel(m_Transfer);
}

// Returns false when the driver hands back no transfer; the owner then records the failure itself.
bool ciOSFacebookAvatarDownloader::Start(const std::string& address)
{
    cUrlDriver::Request request;
    request.address = Qv::String(Qv::PureString(address.data(), Qv::s32(address.size())));
    request.timeLimit = cFacebookGetAvatarProcess::TimeLimit;
    request.keepBody = true;
    // The same limit Decode applies, so an oversized body is reported by the driver through
    // bodyTooLarge.
    request.bodyLimit = cFacebookGetAvatarProcess::MaxReplyBytes;
    m_Transfer = cUrlDriver::Get().Start(request, [this](cUrlDriver::Reply& reply) {
        // Cleared first, so that the destructor does not cancel a transfer that has already ended.
        m_Transfer = 0;
        // Tested before the transfer's result, so an oversized body counts as a bad picture, which
        // the manager does not ask for again, and not as a failed request, which it does.
        if (reply.bodyTooLarge)
            m_Owner->OnFailed("the reply is too large", cFacebookGetAvatarProcess::ErrorBadPicture);
        else if (reply.result != 0)
            m_Owner->OnFailed("the request failed", cFacebookGetAvatarProcess::ErrorFailed);
        else if (reply.status != 200)
            m_Owner->OnFailed("the reply's status is not 200", cFacebookGetAvatarProcess::ErrorFailed);
        else
            m_Owner->OnReply(reply.body);
    });
    return m_Transfer != 0;
}

FacebookiOSGetAvatarProcess::FacebookiOSGetAvatarProcess(const Qv::PureString& pictureID, int width, int height)
    : m_PictureID(pictureID), m_RequestWidth(width), m_RequestHeight(height)
{
}

FacebookiOSGetAvatarProcess::~FacebookiOSGetAvatarProcess() = default;

// Step 0 starts the download, step 1 waits, and step 3 ends the process. OnReply and OnFailed make
// the move from 1 to 3.
bool FacebookiOSGetAvatarProcess::OnWork(double)
{
    switch (m_Step) {
    case 0: {
        // Set before the download starts, so that a step 3 set by a failure or a callback is not
        // overwritten.
        m_Step = 1;
        const std::string address = PictureAddress(m_PictureID, m_RequestWidth, m_RequestHeight);
        if (address.empty()) {
            // An unusable id will not get better and is marked as a bad picture; a missing host is
            // a plain failure, so the picture can be asked for again later.
            if (AvatarDetail::GraphHost().length() > 0) {
                log_social.log_(Qv::LogWarning, "avatar: a picture id that is not decimal digits; nothing is asked");
                SetError(ErrorBadPicture);
            } else {
                SetError(ErrorFailed);
            }
            m_Step = 3;
            return false;
        }
        m_Downloader.reset(new ciOSFacebookAvatarDownloader(this));
        if (!m_Downloader->Start(address)) {
            SetError(ErrorFailed);
            m_Step = 3;
        }
        return false;
    }
    case 3:
        // The downloader is destroyed here and not in OnReply or OnFailed, because those run
        // inside its own callback.
        m_Downloader.reset();
        return true;
    default:
        return false;
    }
}

void FacebookiOSGetAvatarProcess::OnReply(const std::string& data)
{
    // The smaller of the fixed limit and the graphics context's limit applies, so a picture that
    // decodes also fits in a texture.
    const int maxSide = std::min(MaxPictureSide, int(Qv::maxUploadTextureSide(GUI::HolderContext())));
    PlatformLib::DecodedPNG picture;
    std::string reason;
    if (Decode(data.data(), data.size(), maxSide, picture, reason)) {
        // Keeps the buffer beyond this call, for GetData to hand out.
        m_Pixels = PlatformLib::PPtr<PlatformLib::DataBuffer>(picture.buffer.Get());
        m_Width = picture.width;
        m_Height = picture.height;
        m_BitsPerPixel = picture.bitsPerPixel;
    } else {
        log_social.log_(Qv::LogWarning, "avatar: %n", Qv::FormatParameter(Qv::PureString(reason.c_str())));
        SetError(ErrorBadPicture);
    }
    // Success and failure both end in step 3; only the error tells them apart.
    m_Step = 3;
}

void FacebookiOSGetAvatarProcess::OnFailed(const char* why, int error)
{
    log_social.log_(Qv::LogWarning, "avatar: %n", Qv::FormatParameter(Qv::PureString(why)));
    SetError(error);
    m_Step = 3;
}

// --- a cache entry

AvatarTextureProcess::AvatarTextureProcess(const Qv::PureString& pictureID, int sizeClass,
                                           const Qv::SharedPointer<TextureObject>& texture)
    : PlatformLib::Process(Qv::PureString("AvatarTextureProcess"), false), m_Texture(texture),
      m_SizeClass(sizeClass), m_PictureID(pictureID), m_Width(SideOf(sizeClass)), m_Height(SideOf(sizeClass))
{
}

AvatarTextureProcess::~AvatarTextureProcess() = default;

// Any class other than 0 and 2 gives 256, including class 1, which the player's own picture uses.
int AvatarTextureProcess::SideOf(int sizeClass)
{
    switch (sizeClass) {
    case 0:
        return 512;
    case 2:
        return 64;
    default:
        return 256;
    }
}

// The whole download takes place during the start phase: create it, poll until it has finished,
// then build the texture. The entry reaches OnWork only after that.
bool AvatarTextureProcess::OnStart(double)
{
    switch (m_Step) {
    case 0:
        m_Download = cFacebookGetAvatarProcess::Create(m_PictureID, m_Width, m_Height);
        m_Step = 1;
        return false;
    case 1:
        if (AvatarDetail::Finished(*m_Download))
            m_Step = 2;
        return false;
    case 2:
        if (m_Download->HasError()) {
            // Copied before the download is dropped, since the entry's own error is -1 for either
            // cause and GetAvatarIconTexture needs to know which it was.
            m_BadPicture = m_Download->GetErrorCode() == cFacebookGetAvatarProcess::ErrorBadPicture;
            SetError(-1);
        }
        else if (m_Texture)
            BuildTexture(*m_Texture, m_Download->GetData(), m_PictureID);
        // The pixels are already in the texture, so the entry gives up its hold on the download.
        m_Download = nullptr;
        return true;
    default:
        log_social.log_(Qv::LogError, "avatar: entry step %n cannot occur", Qv::FormatParameter(int(m_Step)));
        SetError(-1);
        return true;
    }
}

// A successful entry keeps working, and so stays in the cache, until Release sets m_Release.
bool AvatarTextureProcess::OnWork(double)
{
    // A failed entry finishes at once, so that the next request for the
    // picture replaces it (unless the picture itself was bad).
    return m_Release || HasError();
}

// Centres the picture in a square whose side is its longer one. A 200 x 100 picture gives a side
// of 200, top 50 and left 0; with an odd difference the extra line falls at the bottom or right.
void AvatarTextureProcess::BuildTexture(TextureObject& texture, const PlatformLib::DecodedPNG& picture,
                                        const Qv::PureString& pictureID)
{
    const int w = picture.width;
    const int h = picture.height;
    // A missing, empty or too short buffer leaves the texture as it was.
    if (w <= 0 || h <= 0 || picture.bitsPerPixel != 32 || !picture.buffer ||
        picture.buffer->GetLength() < w * h * 4)
        return;
    const int s = std::max(w, h);
    texture.CreateTexture(s, s, Qv::RGBA8, 1);
    Qv::u8* pixels = texture.AllocatePixels(s * s * 4);
    // Zero is fully transparent in premultiplied RGBA, so the margins around the picture do not
    // show.
    std::memset(pixels, 0, size_t(s) * size_t(s) * 4);
    const int top = (s - h) / 2;
    const int left = (s - w) / 2;
    const auto* source = reinterpret_cast<const Qv::u8*>(picture.buffer->GetData());
    // Rows are copied one by one because the two strides differ. For the 200 x 100 picture, source
    // row 0 lands at byte 50 x 200 x 4 = 40,000.
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels + (size_t(top + y) * size_t(s) + size_t(left)) * 4, source + size_t(y) * size_t(w) * 4,
                    size_t(w) * 4);
    Qv::GraphicsContext* context = GUI::HolderContext();
    if (texture.IsCreated() && context)
        texture.GetTexture()->setMipmap(*context, 0, pixels);
    Qv::String name;
    name.format(Qv::PureString("Avatar Texture of %n"), Qv::FormatParameter(pictureID));
    texture.GetTexture()->setName(name);
}

// --- the manager

cAvatarTextureManager::cAvatarTextureManager() : PlatformLib::Service(Qv::PureString("TextureManager"), true) {}

// Repeats the work of OnStop for a manager destroyed without being stopped; clearing an empty list
// does nothing.
cAvatarTextureManager::~cAvatarTextureManager()
{
    m_NetworkHandler.Unregister();
    Clear();
}

bool cAvatarTextureManager::OnStart(double)
{
    // Evaluated once by hand, because the event reports only later changes of the network type.
    CheckEnabled();
    m_NetworkHandler.Register(
        PlatformLib::Online::Get()->GetNetworkTypeEvent(),
        Qv::Delegate<void(PlatformLib::NetworkType, PlatformLib::NetworkType)>::create<
            &cAvatarTextureManager::OnNetworkTypeChanged>(this));
    return true;
}

// Never finishes by itself, so the service lasts until it is stopped or cancelled.
bool cAvatarTextureManager::OnWork(double)
{
    return false;
}

bool cAvatarTextureManager::OnCancel(double dt)
{
    return OnStop(dt);
}

bool cAvatarTextureManager::OnStop(double)
{
    m_NetworkHandler.Unregister();
    Clear();
    return true;
}

// Removes from the end, so no remaining entry has to move. Textures still held by callers outlive
// the cache through their shared pointers.
void cAvatarTextureManager::Clear()
{
    while (m_Entries.getCount() > 0)
        Release(m_Entries.getCount() - 1);
}

void cAvatarTextureManager::OnNetworkTypeChanged(PlatformLib::NetworkType, PlatformLib::NetworkType)
{
    CheckEnabled();
}

void cAvatarTextureManager::CheckEnabled()
{
    const int type = PlatformLib::Online::Get()->GetNetworkType();
    const int mode = userProfile.m_Facebook.socialState;
    // Mode 2 allows downloads on every network type and mode 1 only on types below 3, so mode 1
    // with type 3 is refused. Any other mode allows none.
    const bool allowed = mode == 2 || (mode == 1 && type < 3);
    if (allowed == m_Enabled)
        return;
    if (allowed)
        Enable();
    else
        m_Enabled = false;
}

void cAvatarTextureManager::Enable()
{
    if (m_Enabled)
        return;
    m_Enabled = true;
    // Catches up on entries requested while downloads were off; Start passes over those already
    // registered.
    for (int i = 0; i < m_Entries.getCount(); ++i)
        Start(*m_Entries[i]);
}

// Registers an entry at most once. A retry is a new object with its own flag, so it can be started
// again.
void cAvatarTextureManager::Start(AvatarTextureProcess& entry)
{
    if (entry.m_Registered)
        return;
    entry.Register();
    entry.m_Registered = true;
}

void cAvatarTextureManager::Release(int index)
{
    // This reference keeps the entry alive after its removal from the list, for the steps below.
    PlatformLib::RCOReference<AvatarTextureProcess> entry = m_Entries[index];
    m_Entries.removeAt(index);
    entry->m_Release = true;
    // Without a texture, an entry that still completes its download skips building one.
    entry->m_Texture = Qv::SharedPointer<TextureObject>();
    if (!AvatarDetail::Finished(*entry) && entry->m_Registered)
        entry->Cancel();
}

// Drops the least recently used entries down to the soft limit where it can, then tells whether
// there is room under the hard limit for one more.
bool cAvatarTextureManager::Clean()
{
    while (m_Entries.getCount() > m_SoftLimit) {
        int oldest = -1;
        for (int i = 0; i < m_Entries.getCount(); ++i) {
            const AvatarTextureProcess& e = *m_Entries[i];
            const PlatformLib::eProcessState state = e.GetState();
            // Entries in other states keep their place, however old they are.
            if (state != PlatformLib::eProcessState::Work && state != PlatformLib::eProcessState::Finished)
                continue;
            // A count of 1 means that only the entry holds the texture, so no caller is still
            // using it.
            if (!e.m_Texture || e.m_Texture->getReferenceCount() != 1)
                continue;
            if (oldest < 0 || e.m_LastUsed < m_Entries[oldest]->m_LastUsed)
                oldest = i;
        }
        // With nothing left to drop the count cannot fall, and the loop would not end.
        if (oldest < 0)
            break;
        Release(oldest);
    }
    return m_Entries.getCount() < m_HardLimit;
}

Qv::SharedPointer<TextureObject> cAvatarTextureManager::GetAvatarIconTexture(const Qv::PureString& pictureID,
                                                                             int sizeClass)
{
    for (int i = 0; i < m_Entries.getCount(); ++i) {
        AvatarTextureProcess* entry = m_Entries[i].Get();
        // The size class is part of the key: one picture asked for in two classes has two entries
        // and two downloads.
        if (entry->m_SizeClass != sizeClass || entry->m_PictureID.compare(pictureID) != 0)
            continue;
        if (AvatarDetail::Finished(*entry) && entry->HasError() && !entry->m_BadPicture) {
            // A failed picture is asked for again: a new download into the
            // same texture.
            PlatformLib::RCOReference<AvatarTextureProcess> again(
                new AvatarTextureProcess(pictureID, sizeClass, entry->m_Texture));
            // Takes the old entry's slot and texture, so callers who already hold the texture see
            // the picture once the retry succeeds.
            m_Entries[i] = again;
            entry = again.Get();
            if (m_Enabled)
                Start(*entry);
        }
        entry->m_LastUsed = AvatarDetail::Uptime();
        return entry->m_Texture;
    }
    // With the cache full, the caller gets a blank texture that is not remembered; a later call
    // tries again from the start.
    if (!Clean())
        return Qv::SharedPointer<TextureObject>(new TextureObject);
    Qv::SharedPointer<TextureObject> texture(new TextureObject);
    PlatformLib::RCOReference<AvatarTextureProcess> entry(new AvatarTextureProcess(pictureID, sizeClass, texture));
    entry->m_LastUsed = AvatarDetail::Uptime();
    // Added even while downloads are off, so that Enable finds it and starts it.
    m_Entries.add(entry);
    if (m_Enabled)
        Start(*entry);
    return texture;
}

// Never returns a null pointer: an unknown user gets a new blank texture. The player's own picture
// uses class 1 whatever class was asked for.
Qv::SharedPointer<TextureObject> cAvatarTextureManager::GetFriendAvatarTexture(const PlatformLib::OnlineID& user,
                                                                               int sizeClass)
{
    const cFacebookHandler& session = *cFacebookHandler::Get();
    // Nobody (-1) is never the player, even while no player is signed in.
    if (user.IsValid() && user.GetID() == net.GetGameServerUser().GetID() && session.IsLoggedIn())
        return GetAvatarIconTexture(session.GetUserID(), 1);
    if (const sFacebookFriend* found = cFacebookFriendsHandler::Get().FindFriend(user))
        return GetAvatarIconTexture(found->m_SocialID, sizeClass);
    return Qv::SharedPointer<TextureObject>(new TextureObject);
}
