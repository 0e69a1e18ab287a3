// vistrel-inspect: runs the blemish detector on one picture file without a window.
#include <QCoreApplication>
#include <QImageWriter>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "BlemishDetector.h"
#include "DetectorParameters.h"
#include "PictureLoader.h"
#include "PresetParameters.h"

namespace {

constexpr const char* kUsage =
    "Usage: vistrel-inspect [--blur N] [--threshold T] INPUT [OUTPUT.png]\n"
    "\n"
    "Loads the picture INPUT, marks its blemish pixels (spots darker than a blurred copy\n"
    "of their surroundings) and prints one line: width, height and the number of marked\n"
    "pixels. With OUTPUT, the marked picture is written there as a PNG with alpha;\n"
    "marked pixels read red 255, green 0, blue 0, alpha 136.\n"
    "\n"
    "  --blur N        degree of blur, 0..300 (default 251); values beyond are limited\n"
    "  --threshold T   how much darker than the blurred picture a pixel must be to count,\n"
    "                  -10..10 (default 2); values beyond are limited\n"
    "  --help          show this text\n"
    "\n"
    "Exit status: 0 on success, 1 when the picture cannot be loaded or written,\n"
    "2 for wrong arguments.\n";

std::optional<int> ParseInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "vistrel-inspect: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // lets Qt find its image format plugins
    int blur = vistrel::kDefaultBlur;
    int threshold = vistrel::kDefaultThreshold;
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--blur" || arg == "--threshold") {
            if (i + 1 >= argc) return UsageError(arg + " needs a number");
            const std::optional<int> value = ParseInt(argv[++i]);
            if (!value) return UsageError(arg + " needs a whole number, not \"" + argv[i] + "\"");
            (arg == "--blur" ? blur : threshold) = *value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            files << QString::fromLocal8Bit(argv[i]);
        }
    }
    if (files.size() < 1 || files.size() > 2) return UsageError("give one input picture and at most one output file");

    vistrel::GaussianBlurIdx = std::clamp(blur, vistrel::kMinGaussianBlurIdx, vistrel::kMaxGaussianBlurIdx);
    vistrel::ThresholdValue = std::clamp(threshold, vistrel::kMinThresholdValue, vistrel::kMaxThresholdValue);

    QImage frame;
    try {
        frame = vistrel::LoadPicture(files[0]);
    } catch (const vistrel::PictureLoadError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const long marked = vistrel::DetectBlemishes(vistrel::ViewOfImage(frame));

    if (files.size() == 2) {
        QImageWriter writer(files[1], "png");
        if (!writer.write(frame)) {
            std::fprintf(stderr, "Cannot write \"%s\". %s\n", qUtf8Printable(files[1]),
                         qUtf8Printable(writer.errorString()));
            return 1;
        }
    }
    std::printf("width=%d height=%d marked=%ld\n", frame.width(), frame.height(), marked);
    return 0;
}
