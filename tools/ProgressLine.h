#pragma once
// The batch inspector's progress bar on a terminal: pictures done of all, pictures a
// second and the time left, redrawn in place on standard error. Lines printed through it
// go above the bar.

#include <chrono>
#include <cstdio>
#include <string>

namespace vistrel::inspect {

class ProgressLine {
public:
    ProgressLine(bool enabled, int total);
    void Show(int done);                              // redraws the bar
    void Print(std::FILE* stream, const std::string& line);  // a line above the bar
    void Finish();                                    // removes the bar

private:
    void Clear();
    bool enabled_;
    int total_;
    int done_ = 0;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace vistrel::inspect
