#include "table_path.h"

#include "base/format.h"
#include "base/log.h"

Qv::Log log_table(Qv::log, Qv::PureString("table"), Qv::LogNotice);

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

bool isPlainTableFileName(const Qv::PureString& name)
{
    const Qv::s32 n = name.length();
    if (n <= 0 || isSeparator(name[0]))
        return false;
    Qv::s32 segmentStart = 0;
    for (Qv::s32 i = 0; i <= n; ++i) {
        if (i < n && (name[i] == '|' || name[i] == '\0'))
            return false;
        if (i == n || isSeparator(name[i])) {
            if (i - segmentStart == 2 && name[segmentStart] == '.' && name[segmentStart + 1] == '.')
                return false;
            segmentStart = i + 1;
        }
    }
    return true;
}

bool joinTableFileName(const Qv::PureString& base, const Qv::PureString& name, Qv::String& path)
{
    if (!isPlainTableFileName(name)) {
        path.clear();
        log_table.log_(Qv::LogWarning, "%n: the name \"%n\" is not a plain relative file name; taken as missing", base,
                       name);
        return false;
    }
    path.format("%n%n", base, name);
    return true;
}
