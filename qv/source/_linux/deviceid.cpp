/*
 * Keeps two random UUIDs, an identifier and a secret, each in its own private file, and hands back
 * the stored text on later runs. Both loaders go through loadOrCreatePrivateUuid, which reads and
 * checks the file and, if that fails, writes a fresh UUID to a temporary file before giving it the
 * final name. The final name therefore does not appear before the text is complete.
 */
#include "_linux/deviceid.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "base/format.h"
#include "base/stringzeroterminator.h"
#include "base/syserror.h"

namespace Qv {

const char* const deviceIdFileName = "device_id";
const char* const deviceSecretFileName = "device_secret";

namespace {

// Fills the bytes from the kernel's random source; the identifier must not be
// guessable, so there is no weaker fallback.
void fillRandom(u8* bytes, s32 count)
{
    // getrandom may deliver fewer bytes than asked, so done carries the progress, also into the
    // /dev/urandom loop, which fills only what is still missing.
    s32 done = 0;
    while (done < count) {
        const ssize_t n = getrandom(bytes + done, static_cast<size_t>(count - done), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += static_cast<s32>(n);
    }
    if (done == count)
        return;
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && done < count) {
        const ssize_t n = ::read(fd, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<s32>(n);
    }
    if (fd >= 0)
        ::close(fd);
    fatalUnless(done == count, "no random source for the device identifier");
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

String pathOf(const PureString& folder, const char* name)
{
    String path(folder);
    path += '/';
    path += PureString(name);
    return path;
}

// Reads the identifier when the file is a private regular file of this user
// holding one UUID (a trailing line end allowed).
bool readPrivateId(const char* path, String& text)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from hanging on a
    // FIFO before the file type is checked.
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    // fstat looks at the opened file, not at the path, so the checks and the read concern the same
    // file even if the name is replaced meanwhile.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
              (info.st_mode & 077) == 0 && info.st_size <= 64;
    char buffer[65];
    s32 length = 0;
    while (ok && length < 64) {
        const ssize_t n = ::read(fd, buffer + length, static_cast<size_t>(64 - length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        length += static_cast<s32>(n);
    }
    ::close(fd);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
        --length;
    if (!ok || !isUuidText(PureString(buffer, length)))
        return false;
    // Set only on success; after a failure the caller's text is unchanged.
    text.set(buffer, length);
    return true;
}

// Writes the text into a new private file next to the final one.
bool writePrivateFile(const char* path, const String& text)
{
    ::unlink(path);
    // O_EXCL insists on a new file, so an entry that appears after the unlink makes this fail
    // instead of being written into.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The umask can take bits away from the mode given to open; fchmod sets exactly 0600.
    bool ok = ::fchmod(fd, 0600) == 0;
    String line(text);
    line += '\n';
    s32 done = 0;
    while (ok && done < line.length()) {
        const ssize_t n = ::write(fd, line.chars() + done, static_cast<size_t>(line.length() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<s32>(n);
    }
    // The data must reach the disk before the caller links the final name to it, or a crash could
    // leave that name on an empty file.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(path);
    return ok;
}

} // namespace

String makeUuidText()
{
    u8 bytes[16];
    fillRandom(bytes, 16);
    bytes[6] = static_cast<u8>((bytes[6] & 0x0F) | 0x40); // version 4
    // The top two bits become 10, so 0xFF turns into 0xBF and the fourth group starts with 8, 9, A
    // or B.
    bytes[8] = static_cast<u8>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char digits[] = "0123456789ABCDEF";
    char text[36];
    s32 out = 0;
    for (s32 i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, the ones
        // isUuidText checks; 32 digits and 4 dashes fill the 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[out++] = '-';
        text[out++] = digits[bytes[i] >> 4];
        text[out++] = digits[bytes[i] & 15];
    }
    return String(text, 36);
}

bool isUuidText(const PureString& text)
{
    if (text.length() != 36)
        return false;
    for (s32 i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHexDigit(text[i]))
            return false;
    }
    return true;
}

namespace {

bool loadOrCreatePrivateUuid(const PureString& folder, const char* fileName, String& text)
{
    const String finalPath = pathOf(folder, fileName);
    StringZeroTerminator<512> finalZ(finalPath);
    // Two attempts: a second process may create the file between our read
    // and our link.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (readPrivateId(finalZ, text))
            return true;

        String fresh = makeUuidText();
        String tempName;
        // The process id keeps the temporary files of concurrent processes apart. The file shares
        // the folder with the final one, as link and rename need a single file system.
        tempName.format("%n.%n.tmp", PureString(fileName), static_cast<s32>(getpid()));
        const String tempPath = pathOf(folder, StringZeroTerminator<64>(tempName).get());
        StringZeroTerminator<512> tempZ(tempPath);
        if (!writePrivateFile(tempZ, fresh)) {
            text = fresh;
            return false;
        }
        // A file that was refused goes; a missing one is made by link, which
        // never replaces a file another process has just written.
        struct stat info;
        // lstat sees a symbolic link itself, even a dangling one. The second read catches a valid
        // file stored by another process since the first, which is then used and not removed.
        if (::lstat(finalZ, &info) == 0) {
            if (readPrivateId(finalZ, text)) {
                ::unlink(tempZ);
                return true;
            }
            ::unlink(finalZ);
        }
        bool stored = ::link(tempZ, finalZ) == 0;
        const int linkError = stored ? 0 : errno;
        // EEXIST means another process took the name first, so its file is left alone and the next
        // attempt reads it.
        if (!stored && linkError != EEXIST)
            stored = ::rename(tempZ, finalZ) == 0; // file systems without hard links
        ::unlink(tempZ);
        if (stored) {
            text = fresh;
            return true;
        }
        if (linkError != EEXIST) {
            text = fresh;
            return false;
        }
    }
    // Reached when both attempts lost the name to another process: one last read, then a UUID that
    // is not stored.
    if (readPrivateId(finalZ, text))
        return true;
    text = makeUuidText();
    return false;
}

} // namespace

bool loadOrCreateDeviceId(const PureString& folder, String& text)
{
    return loadOrCreatePrivateUuid(folder, deviceIdFileName, text);
}

// The secret has its own file and its own random draw, so replacing one of the two leaves the
// other unchanged.
bool loadOrCreateDeviceSecret(const PureString& folder, String& text)
{
    return loadOrCreatePrivateUuid(folder, deviceSecretFileName, text);
}

} // namespace Qv
