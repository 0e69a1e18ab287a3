// The version-record reader: any file gives four numbers or "?.?.?.?", never a crash,
// a hang or a read outside the file.
#include <QString>

#include "FileVersion.h"
#include "FuzzTarget.h"
#include "ScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = vistrel::fuzz::WriteScratchFile(QStringLiteral("program"), data, size);
    const QString version = vistrel::ReadFileVersion(path);
    if (version == QLatin1String(vistrel::kUnknownVersion)) return 0;
    const QStringList numbers = version.split(u'.');
    FUZZ_CHECK(numbers.size() == 4);
    for (const QString& number : numbers) {
        bool ok = false;
        FUZZ_CHECK(number.toUInt(&ok) <= 65535 && ok);
    }
    return 0;
}
