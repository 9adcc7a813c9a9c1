/*
 * Turns clock readings and a table of named countdown timers into the byte strings that the server
 * sends, and reads the settings behind both. loadTimeSettings fills a TimeSettings, and
 * timerServiceHandler copies its timers into a handler that counts from the moment it is made.
 * Each request then passes through decodeTimerRequest, and timerRemaining works out what is left.
 * The handler keeps no changing state: an answer depends on the copied table and the time gone by.
 * The time channel's reply is built separately by encodeTimeReply from whatever time its caller
 * passes.
 */
#include "servertime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "base/config.h"
#include "base/stdstring.h"
#include "server.h"
#include "wire.h"

namespace GameServerTool {

namespace {

constexpr uint8_t kTimerVersion = 1;
constexpr uint8_t kAllTimers = 1;
constexpr uint8_t kOneTimer = 3;
// In seconds, about 31.7 years either way, so a shifted present-day date keeps a year that fits
// the reply's u16.
constexpr double kMaxSkew = 1e9;
// The reply to "all timers" carries the count in one byte; 256 entries would be announced as 0.
constexpr size_t kMaxTimers = 255;

bool parseNumber(const std::string& text, double low, double high, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end check refuses "12x". It also
    // reads "inf" and "nan", which isfinite turns away. value is written only on success.
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v < low || v > high)
        return false;
    value = v;
    return true;
}

// "name:seconds" or "name:seconds:period", the numbers from 0 to 1e9.
bool parseTimer(const std::string& text, ServerTimer& timer)
{
    const size_t first = text.find(':');
    // An empty name is refused, and so is one over 255 bytes, because s1 sends the length in one
    // byte.
    if (first == std::string::npos || first == 0 || first > 255)
        return false;
    const size_t second = text.find(':', first + 1);
    timer.name = text.substr(0, first);
    // For "gate:60:300" first is 4 and second is 7, so this takes the two characters "60" and the
    // period is read from "300".
    const std::string seconds = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (!parseNumber(seconds, 0, 1e9, timer.seconds))
        return false;
    timer.period = 0;
    // Without a second colon the period stays 0, a timer that ends once. "gate:60:" is refused for
    // its empty period, and "gate:60:5:1" because "5:1" is not a number.
    return second == std::string::npos || parseNumber(text.substr(second + 1), 0, 1e9, timer.period);
}

} // namespace

double unixNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

std::string encodeTimeReply(double unixSeconds)
{
    // Whole milliseconds, rounded down (also before 1970).
    const long long ms = static_cast<long long>(std::floor(unixSeconds * 1000.0));
    // Division rounds toward zero, so a time before 1970 needs the correction below. For -0.5 s,
    // ms is -500, which gives 0 s and -500 ms and becomes -1 s and 500 ms: 23:59:59.500 on 31
    // December 1969.
    long long seconds = ms / 1000;
    long long millis = ms % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const time_t t = static_cast<time_t>(seconds);
    tm parts{};
    gmtime_r(&t, &parts);
    ByteWriter w;
    w.u8(kTimeChannel);
    w.u16(static_cast<uint16_t>(parts.tm_year + 1900));
    w.u8(static_cast<uint8_t>(parts.tm_mon + 1));
    w.u8(static_cast<uint8_t>(parts.tm_mday));
    w.u8(static_cast<uint8_t>(parts.tm_hour));
    w.u8(static_cast<uint8_t>(parts.tm_min));
    w.u8(static_cast<uint8_t>(parts.tm_sec));
    w.u16(static_cast<uint16_t>(millis));
    return w.take();
}

double timerRemaining(const ServerTimer& timer, double elapsed)
{
    if (elapsed < timer.seconds)
        return timer.seconds - elapsed;
    if (timer.period <= 0)
        return 0;
    // With seconds 10 and period 5, an elapsed time of 12 gives 5 - fmod(2, 5) = 3. Exactly at an
    // end the full period is returned, so a repeating timer does not show 0.
    return timer.period - std::fmod(elapsed - timer.seconds, timer.period);
}

void appendFloat64(std::string& out, double value)
{
    uint64_t bits = 0;
    // The bits are copied as an integer and then shifted out lowest byte first, so the result does
    // not depend on the host's byte order.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

bool decodeTimerRequest(std::string_view body, uint8_t& command, std::string& name, size_t* used)
{
    ByteReader reader(body);
    uint8_t version = 0;
    if (!reader.u8(version) || version != kTimerVersion || !reader.u8(command))
        return false;
    name.clear();
    if (command == kOneTimer && !reader.s1(name))
        return false;
    if (command != kAllTimers && command != kOneTimer)
        return false;
    // Bytes after the request are not an error here. The count lets measure find where a request
    // ends in a longer buffer, while handle insists that nothing follows.
    if (used)
        *used = body.size() - reader.left();
    return true;
}

ServiceHandler timerServiceHandler(const TimeSettings& settings)
{
    // The steady clock is used for the countdown because setting the system clock would otherwise
    // make the timers jump.
    const auto start = std::chrono::steady_clock::now();
    // The table is copied and cut to 255 entries, so later changes to settings do not reach a
    // handler already made.
    std::vector<ServerTimer> timers(settings.timers.begin(),
                                    settings.timers.begin() + std::min(settings.timers.size(), kMaxTimers));
    ServiceHandler handler;
    handler.measure = [](std::string_view bytes) -> size_t {
        uint8_t command = 0;
        std::string name;
        size_t used = 0;
        return decodeTimerRequest(bytes, command, name, &used) ? used : std::string_view::npos;
    };
    handler.handle = [start, timers](const ServiceRequest& request) {
        if (request.user == 0)
            return std::vector<ServiceReply>{{kResultNotSignedIn, {}}};
        uint8_t command = 0;
        std::string name;
        size_t used = 0;
        if (!decodeTimerRequest(request.body, command, name, &used) || used != request.body.size())
            return std::vector<ServiceReply>{{TxResultInvalidPacket, {}}};
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ServiceReply reply;
        if (command == kAllTimers) {
            ByteWriter w;
            w.u8(static_cast<uint8_t>(timers.size()));
            for (const ServerTimer& timer : timers) {
                w.s1(timer.name);
                std::string seconds;
                appendFloat64(seconds, timerRemaining(timer, elapsed));
                w.raw(seconds);
            }
            reply.body = w.take();
        } else {
            double remaining = 0;
            // The loop runs to the end, so of several timers with the same name the last one
            // answers. An unknown name leaves 0.
            for (const ServerTimer& timer : timers)
                if (timer.name == name)
                    remaining = timerRemaining(timer, elapsed);
            appendFloat64(reply.body, remaining);
        }
        return std::vector<ServiceReply>{std::move(reply)};
    };
    return handler;
}

void loadTimeSettings(const Qv::Config& config, const std::string& path, TimeSettings& settings,
                      const std::function<void(const std::string&)>& log)
{
    if (const Qv::ConfigValue* v = config.findConfigValue(Qv::PureString("TimeSkewSeconds"))) {
        double skew = 0;
        if (v->isText() && parseNumber(Qv::stdString(v->getText()), -kMaxSkew, kMaxSkew, skew))
            settings.skewSeconds = skew;
        else
            log(path + ": TimeSkewSeconds is not a number from -1e9 to 1e9, the default stays");
    }
    if (const Qv::ConfigValue* v = config.findConfigValue(Qv::PureString("Timers"))) {
        // Entries are collected apart and moved over only when all are valid, so one bad text
        // leaves the whole former table in place. A count of 0 is valid and empties the table.
        std::vector<ServerTimer> timers;
        bool valid = v->getCount() <= static_cast<Qv::s32>(kMaxTimers);
        for (Qv::s32 i = 0; valid && i < v->getCount(); ++i) {
            const Qv::ConfigValue& item = (*v)[i];
            ServerTimer timer;
            valid = item.isText() && parseTimer(Qv::stdString(item.getText()), timer);
            if (valid)
                timers.push_back(std::move(timer));
        }
        if (valid)
            settings.timers = std::move(timers);
        else
            log(path + ": Timers is not a list of at most 255 texts \"name:seconds[:period]\", the default stays");
    }
}

} // namespace GameServerTool
