#pragma once
// Collects the messages of an engine log channel (and the channels below it)
// while it lives; the channel logs everything meanwhile.
#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"

namespace zztest {

class LogCapture : public Qv::LogSink {
public:
    explicit LogCapture(Qv::Log& channel) : Qv::LogSink(Qv::LogDebug), m_channel(channel)
    {
        Qv::Log::update();
        m_savedLevel = channel.getLevel();
        channel.setLevel(Qv::LogDebug);
        channel.addSink(this);
    }
    ~LogCapture() override
    {
        m_channel.removeSink(this);
        m_channel.setLevel(m_savedLevel);
    }
    void write(const Qv::Log&, Qv::LogLevel level, const Qv::PureString& text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        lines.emplace_back(text.chars(), static_cast<size_t>(text.length()));
        levels.push_back(level);
    }
    // The messages of the level or above.
    std::vector<std::string> linesAtLeast(Qv::LogLevel level)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> found;
        for (size_t i = 0; i < lines.size(); ++i)
            if (levels[i] >= level)
                found.push_back(lines[i]);
        return found;
    }
    // The messages that start with the prefix.
    int count(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int n = 0;
        for (const std::string& l : lines)
            n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
    // The messages that contain the text.
    int countContaining(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines;
    // The level of each line.
    std::vector<Qv::LogLevel> levels;

private:
    Qv::Log& m_channel;
    Qv::LogLevel m_savedLevel;
    std::mutex m_lock;
};

} // namespace zztest
