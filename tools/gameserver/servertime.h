#pragma once
// The server's clock: the time channel 'D' and the timer service 'D' of the
// transaction channel.
//
// Time channel (after the channel byte): a request u8 0 is answered with the
// server's UTC time plus its skew setting: u16 year, u8 month, u8 day, u8
// hour, u8 minute, u8 second, u16 millisecond. Other messages on the channel
// are not answered. It needs no sign-in.
//
// Timer service (signed in; after the service letter):
//   u8 1, u8 1           all timers: u8 count, count x (s1 name, f64 seconds)
//   u8 1, u8 3, s1 name  one timer:  f64 seconds (0 for a name the table lacks)
// f64 is an IEEE double in little-endian byte order. The timers come from a
// table of the settings and count from the server's start.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Qv {
class Config;
}

namespace GameServerTool {

struct ServiceHandler;

// The channel byte and the request of the time channel.
constexpr uint8_t kTimeChannel = 'D';
constexpr uint8_t kTimeChannelRequest = 0;

struct ServerTimer {
    std::string name;
    // Seconds from the server's start to the timer's first end.
    double seconds = 0;
    // Above 0: the timer starts again after each end and runs this long.
    double period = 0;
};

struct TimeSettings {
    // Added to the server's UTC time on the time channel.
    double skewSeconds = 0;
    // At most 255 (the count travels in one byte); names at most 255 bytes.
    std::vector<ServerTimer> timers;
};

// The time channel's reply (channel byte first) for a time in seconds since
// 1970 (UTC).
std::string encodeTimeReply(double unixSeconds);
// The system's UTC time in seconds since 1970.
double unixNow();
// What is left of the timer this many seconds after the server's start.
double timerRemaining(const ServerTimer& timer, double elapsed);
// A double in the wire's little-endian byte order.
void appendFloat64(std::string& out, double value);

// A timer request body: the command (1 all, 3 one) and for 3 the name. False
// when the bytes do not hold one; used is how many bytes it took.
bool decodeTimerRequest(std::string_view body, uint8_t& command, std::string& name, size_t* used = nullptr);

// The timer service 'D' with the settings' table, counting from now.
ServiceHandler timerServiceHandler(const TimeSettings& settings);

// Reads "TimeSkewSeconds" (a number from -1e9 to 1e9) and "Timers" (a list of
// texts "name:seconds" or "name:seconds:period") of the settings file. An
// invalid value keeps the default, with one log line naming the file and the
// key.
void loadTimeSettings(const Qv::Config& config, const std::string& path, TimeSettings& settings,
                      const std::function<void(const std::string&)>& log);

} // namespace GameServerTool
