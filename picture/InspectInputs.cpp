#include "InspectInputs.h"

#include "LocalFileName.h"
#include "WriteTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel::inspect {

namespace {

// File name suffixes of the picture formats Qt can read here.
const QSet<QString>& PictureSuffixes() {
    static const QSet<QString> suffixes = [] {
        QSet<QString> s;
        for (const QByteArray& format : QImageReader::supportedImageFormats()) s.insert(QString::fromLatin1(format).toLower());
        s.insert("jpg"), s.insert("jpeg"), s.insert("tif"), s.insert("tiff");
        return s;
    }();
    return suffixes;
}

using FolderId = std::pair<dev_t, ino_t>;

// What `path` is, following links; nothing when it does not exist.
std::optional<struct stat> StatusOf(const QString& path) {
    struct stat info {};
    if (::stat(EncodeFileName(path).constData(), &info) != 0) return std::nullopt;
    return info;
}

bool IsFolder(const QString& path) {
    const std::optional<struct stat> info = StatusOf(path);
    return info && S_ISDIR(info->st_mode);
}

struct FoundPicture {
    QString path;   // the given folder's path with the part below it
    QString below;  // the part below the given folder: "sub/a.png"
};

// One walk through a given folder and, when recursive, its subfolders. Read with
// readdir rather than Qt's iterators: Qt cannot name entries whose names are not UTF-8,
// and skips them. Each folder is read once, so links that lead back up end there.
class FolderWalk {
public:
    FolderWalk(bool recursive, std::optional<FolderId> outputFolder, InspectionPlan& plan)
        : recursive_(recursive), outputFolder_(outputFolder), plan_(plan) {}

    std::vector<FoundPicture> PicturesIn(const QString& folder) {
        std::vector<FoundPicture> found;
        seen_.clear();  // each given folder is read whole, also when another one holds it
        Read(folder, QString(), found);
        return found;
    }

private:
    void Read(const QString& folder, const QString& below, std::vector<FoundPicture>& found) {
        const std::optional<struct stat> self = StatusOf(folder);
        if (!self || !seen_.insert({self->st_dev, self->st_ino}).second) return;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(EncodeFileName(folder).constData()), ::closedir);
        if (!dir) {
            plan_.problems << QString("cannot read the folder \"%1\": %2")
                                  .arg(PrintableFileName(folder), QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            const QByteArray bytes(entry->d_name);
            if (bytes == "." || bytes == "..") continue;
            const QString name = DecodeFileName(bytes);
            const QString path = QDir::cleanPath(folder + '/' + name);
            const QString relative = below.isEmpty() ? name : below + '/' + name;
            const std::optional<struct stat> info = StatusOf(path);
            if (!info) continue;
            if (S_ISDIR(info->st_mode)) {
                if (!recursive_) continue;
                if (outputFolder_ == FolderId{info->st_dev, info->st_ino}) {
                    NoteOutputSkipped(path);
                    continue;
                }
                Read(path, relative, found);
            } else if (PictureSuffixes().contains(QFileInfo(name).suffix().toLower())) {
                found.push_back({path, relative});
            }
        }
    }

    void NoteOutputSkipped(const QString& path) {
        if (outputNoted_) return;
        outputNoted_ = true;
        plan_.notes << QString("the output folder \"%1\" is not read as input").arg(PrintableFileName(path));
    }

    bool recursive_;
    std::optional<FolderId> outputFolder_;
    InspectionPlan& plan_;
    std::set<FolderId> seen_;
    bool outputNoted_ = false;
};

QString MarkedName(const QString& picture) { return QFileInfo(picture).completeBaseName() + ".marked.png"; }

std::optional<QByteArray> RealPath(const QByteArray& path) {
    char* real = ::realpath(path.isEmpty() ? "." : path.constData(), nullptr);
    if (real == nullptr) return std::nullopt;
    QByteArray resolved(real);
    std::free(real);
    return resolved;
}

QByteArray WorkingFolder() {
    const std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), std::free);
    return cwd ? QByteArray(cwd.get()) : QByteArray("/");
}

// The path a file would have after symbolic links of its folders are resolved: what two
// names must share to be the same file, also for files (and folders) that do not exist
// yet: the part that exists is resolved, the rest is added to it.
QString ResolvedPath(const QString& path) {
    QByteArray existing = EncodeFileName(path);
    if (!existing.startsWith('/')) existing = WorkingFolder() + '/' + existing;
    QByteArray rest;
    while (true) {
        if (const std::optional<QByteArray> real = RealPath(existing))
            return QDir::cleanPath(DecodeFileName(*real + rest));
        const qsizetype slash = existing.lastIndexOf('/');
        if (slash <= 0) return QDir::cleanPath(DecodeFileName(existing + rest));
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
}

}  // namespace

InspectionPlan PlanInspection(const QStringList& inputs, bool recursive, const QString& outputFolder) {
    InspectionPlan plan;
    std::optional<FolderId> outputId;
    if (!outputFolder.isEmpty())
        if (const std::optional<struct stat> info = StatusOf(outputFolder); info && S_ISDIR(info->st_mode))
            outputId = FolderId{info->st_dev, info->st_ino};
    const QDir output(outputFolder);
    FolderWalk walk(recursive, outputId, plan);
    for (const QString& input : inputs) {
        if (!IsFolder(input)) {
            // Files (and names that do not exist) are inspected as given; the loader
            // reports what is wrong with them.
            plan.pictures.push_back({input, outputFolder.isEmpty() ? QString() : output.filePath(MarkedName(input))});
            continue;
        }
        std::vector<FoundPicture> found = walk.PicturesIn(QDir::cleanPath(input));
        std::sort(found.begin(), found.end(), [](const FoundPicture& a, const FoundPicture& b) {
            return a.below.compare(b.below, Qt::CaseSensitive) < 0;
        });
        if (found.empty()) plan.problems << QString("no pictures in folder \"%1\"").arg(PrintableFileName(input));
        for (const FoundPicture& picture : found) {
            QString marked;
            if (!outputFolder.isEmpty()) {
                const qsizetype slash = picture.below.lastIndexOf('/');
                const QString sub = slash < 0 ? QString() : picture.below.left(slash + 1);
                marked = output.filePath(sub + MarkedName(picture.below));
            }
            plan.pictures.push_back({picture.path, marked});
        }
    }
    // The same picture given twice (a file and its folder, say) is inspected once.
    QSet<QString> seen;
    std::vector<PlannedPicture> unique;
    for (PlannedPicture& p : plan.pictures) {
        // A name that does not exist is kept each time: the loader reports it.
        const QString resolved = ResolvedPath(p.file);
        if (seen.contains(resolved) && FileNameExists(p.file)) continue;
        seen.insert(resolved);
        unique.push_back(std::move(p));
    }
    plan.pictures = std::move(unique);
    return plan;
}

namespace {

// Why `path` may not be written over (WriteTarget: a device, a pipe, a folder, a link to
// one or to another user's file, a read-only file), or empty.
QString RefusedOutput(const QString& path) { return CheckWriteTarget(EncodeFileName(path)).refusal; }

}  // namespace

QString CheckPlan(const InspectionPlan& plan, const QString& reportPath, const QString& htmlPath,
                  const QString& databaseFile) {
    QSet<QString> inputs;
    for (const PlannedPicture& p : plan.pictures) inputs.insert(ResolvedPath(p.file));
    QHash<QString, QString> writers;  // resolved output path -> the picture that writes it
    for (const PlannedPicture& p : plan.pictures) {
        if (p.markedPath.isEmpty()) continue;
        const QString target = ResolvedPath(p.markedPath);
        const QString file = PrintableFileName(p.file), marked = PrintableFileName(p.markedPath);
        if (inputs.contains(target))
            return QString("the marked copy of \"%1\" would replace the input \"%2\"").arg(file, marked);
        if (const QString refused = RefusedOutput(p.markedPath); !refused.isEmpty())
            return QString("\"%1\" cannot be written: %2").arg(marked, refused);
        if (writers.contains(target))
            return QString("\"%1\" and \"%2\" would both be written to \"%3\"")
                .arg(PrintableFileName(writers[target]), file, marked);
        writers.insert(target, p.file);
    }
    // The files written once for the whole run, each against the pictures, the marked
    // copies and the ones before it.
    struct Output {
        QString path;
        const char* what;
    };
    std::vector<Output> outputs;
    if (!reportPath.isEmpty() && reportPath != "-") outputs.push_back({reportPath, "the report"});
    if (!htmlPath.isEmpty()) outputs.push_back({htmlPath, "the HTML report"});
    if (!databaseFile.isEmpty()) outputs.push_back({databaseFile, "the results database"});
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const QString target = ResolvedPath(outputs[i].path);
        const QString shown = PrintableFileName(outputs[i].path);
        if (writers.contains(target))
            return QString("%1 \"%2\" would replace the marked copy of \"%3\"")
                .arg(outputs[i].what, shown, PrintableFileName(writers[target]));
        for (std::size_t j = 0; j < i; ++j)
            if (ResolvedPath(outputs[j].path) == target)
                return QString("%1 and %2 would both be written to \"%3\"").arg(outputs[i].what, outputs[j].what, shown);
        if (const QString refused = CheckOutputBeside(plan, outputs[i].path, outputs[i].what); !refused.isEmpty())
            return refused;
    }
    return {};
}

QString CheckOutputBeside(const InspectionPlan& plan, const QString& path, const QString& what) {
    const QString target = ResolvedPath(path);
    const QString printable = PrintableFileName(path);
    for (const PlannedPicture& p : plan.pictures)
        if (ResolvedPath(p.file) == target) return QString("%1 would replace the input \"%2\"").arg(what, printable);
    if (const QString refused = RefusedOutput(path); !refused.isEmpty())
        return QString("%1 \"%2\" cannot be written: %3").arg(what, printable, refused);
    return {};
}

}  // namespace vistrel::inspect
