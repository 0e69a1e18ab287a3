#pragma once
// How much processor time the host of this virtual machine gave to others while a
// benchmark ran ("steal" in /proc/stat): on a shared host, two busy virtual cores may get
// well under two cores' worth of time, and a benchmark's figures mean little without it.

#include <array>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>

namespace vistrel::bench {

class StolenTimeMeter {
public:
    StolenTimeMeter() : start_(Read()) {}

    // Stolen time since construction, in percent of the time of all cores; -1 where
    // /proc/stat cannot be read.
    double Percent() const {
        const Times now = Read();
        if (!start_.known || !now.known) return -1;
        const double total = double(now.total - start_.total);
        return total > 0 ? 100.0 * double(now.steal - start_.steal) / total : 0;
    }

private:
    struct Times {
        bool known = false;
        unsigned long long total = 0, steal = 0;
    };

    // The first line: "cpu user nice system idle iowait irq softirq steal guest guest_nice",
    // in clock ticks; guest time is already counted in user time.
    static Times Read() {
        std::ifstream stat("/proc/stat");
        std::string line, name;
        if (!std::getline(stat, line)) return {};
        std::istringstream fields(line);
        std::array<unsigned long long, 8> t{};
        fields >> name;
        for (auto& value : t) fields >> value;
        if (!fields || name != "cpu") return {};
        return {true, std::accumulate(t.begin(), t.end(), 0ull), t[7]};
    }

    Times start_;
};

}  // namespace vistrel::bench
