/*
 * Draws a one-line progress bar on standard error and rewrites it in place with a carriage return
 * and an erase-line escape. Print clears the bar, writes its line, then redraws the bar, so
 * printed lines end up above it; Finish erases it.
 */
#include "ProgressLine.h"

namespace vistrel::inspect {

// A total of zero or less turns the bar off, so Show never works out a share of an empty batch.
ProgressLine::ProgressLine(bool enabled, int total)
    : enabled_(enabled && total > 0), total_(total), start_(std::chrono::steady_clock::now()) {}

void ProgressLine::Clear() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
}

void ProgressLine::Show(int done) {
    done_ = done;
    if (!enabled_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    constexpr int kWidth = 30;
    const int filled = total_ > 0 ? done * kWidth / total_ : 0;
    std::string bar(std::size_t(filled), '=');
    bar.resize(kWidth, ' ');
    char text[160];
    if (rate > 0) {
        // Time left is the pictures remaining over the rate so far, rounded: 30 left at 2.5
        // pictures/s gives 12 seconds, shown as 0:12.
        const int left = int((total_ - done) / rate + 0.5);
        std::snprintf(text, sizeof text, "[%s] %d/%d  %.1f pictures/s  %d:%02d left", bar.c_str(), done, total_, rate,
                      left / 60, left % 60);
    } else {
        std::snprintf(text, sizeof text, "[%s] %d/%d", bar.c_str(), done, total_);
    }
    std::fputs("\r\033[K", stderr);
    std::fputs(text, stderr);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::Print(std::FILE* stream, const std::string& line) {
    Clear();
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
    if (enabled_) Show(done_);
}

void ProgressLine::Finish() {
    Clear();
    std::fflush(stderr);
}

}  // namespace vistrel::inspect
