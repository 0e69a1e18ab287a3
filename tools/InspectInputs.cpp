#include "InspectInputs.h"

#include "LocalFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <set>
#include <sys/stat.h>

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

// The picture files in `folder` (and, with `recursive`, its subfolders). Read with
// readdir rather than Qt's iterators: Qt cannot name entries whose names are not UTF-8,
// and skips them. Each folder is read once, so links that lead back up end there.
// Folders that cannot be read are added to `problems`.
QStringList PicturesIn(const QString& folder, bool recursive, std::set<std::pair<dev_t, ino_t>>& seen,
                       QStringList& problems) {
    QStringList found;
    struct stat self {};
    if (::stat(EncodeFileName(folder).constData(), &self) != 0 || !seen.insert({self.st_dev, self.st_ino}).second)
        return found;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(EncodeFileName(folder).constData()), ::closedir);
    if (!dir) {
        problems << QString("cannot read the folder \"%1\": %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return found;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        const QString path = QDir::cleanPath(folder + '/' + DecodeFileName(name));
        struct stat info {};
        if (::stat(EncodeFileName(path).constData(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (recursive) found << PicturesIn(path, recursive, seen, problems);
        } else if (PictureSuffixes().contains(QFileInfo(path).suffix().toLower())) {
            found << path;
        }
    }
    return found;
}

QString MarkedName(const QFileInfo& picture) { return picture.completeBaseName() + ".marked.png"; }

// The path a file would have after symbolic links of its folder are resolved: what two
// names must share to be the same file, also for files that do not exist yet.
QString ResolvedPath(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) return canonical;
    }
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + '/' + info.fileName());
}

}  // namespace

InspectionPlan PlanInspection(const QStringList& inputs, bool recursive, const QString& outputFolder) {
    InspectionPlan plan;
    const QDir output(outputFolder);
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (!info.isDir()) {
            // Files (and names that do not exist) are inspected as given; the loader
            // reports what is wrong with them.
            plan.pictures.push_back({input, outputFolder.isEmpty() ? QString() : output.filePath(MarkedName(info))});
            continue;
        }
        std::set<std::pair<dev_t, ino_t>> seen;
        QStringList found = PicturesIn(QDir::cleanPath(input), recursive, seen, plan.problems);
        const QDir folder(input);
        std::sort(found.begin(), found.end(), [&](const QString& a, const QString& b) {
            return folder.relativeFilePath(a).compare(folder.relativeFilePath(b), Qt::CaseSensitive) < 0;
        });
        if (found.isEmpty()) plan.problems << QString("no pictures in folder \"%1\"").arg(input);
        for (const QString& path : found) {
            QString marked;
            if (!outputFolder.isEmpty()) {
                const QString relative = folder.relativeFilePath(path);
                const QString sub = QFileInfo(relative).path();
                marked = output.filePath((sub == "." ? QString() : sub + '/') + MarkedName(QFileInfo(path)));
            }
            plan.pictures.push_back({path, marked});
        }
    }
    // The same picture given twice (a file and its folder, say) is inspected once.
    QSet<QString> seen;
    std::vector<PlannedPicture> unique;
    for (PlannedPicture& p : plan.pictures) {
        // A name that does not exist is kept each time: the loader reports it.
        const QString resolved = ResolvedPath(p.file);
        if (seen.contains(resolved) && QFileInfo::exists(p.file)) continue;
        seen.insert(resolved);
        unique.push_back(std::move(p));
    }
    plan.pictures = std::move(unique);
    return plan;
}

namespace {

// Only regular files are replaced: a device, a pipe or a folder of that name is refused.
bool IsReplaceable(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}

}  // namespace

QString CheckPlan(const InspectionPlan& plan, const QString& reportPath) {
    QSet<QString> inputs;
    for (const PlannedPicture& p : plan.pictures) inputs.insert(ResolvedPath(p.file));
    QHash<QString, QString> writers;  // resolved output path -> the picture that writes it
    for (const PlannedPicture& p : plan.pictures) {
        if (p.markedPath.isEmpty()) continue;
        const QString target = ResolvedPath(p.markedPath);
        if (inputs.contains(target))
            return QString("the marked copy of \"%1\" would replace the input \"%2\"").arg(p.file, p.markedPath);
        if (!IsReplaceable(p.markedPath)) return QString("\"%1\" exists and is not a regular file").arg(p.markedPath);
        if (writers.contains(target))
            return QString("\"%1\" and \"%2\" would both be written to \"%3\"").arg(writers[target], p.file, p.markedPath);
        writers.insert(target, p.file);
    }
    if (!reportPath.isEmpty() && reportPath != "-") {
        const QString target = ResolvedPath(reportPath);
        if (writers.contains(target))
            return QString("the report \"%1\" would replace the marked copy of \"%2\"").arg(reportPath, writers[target]);
        return CheckOutputBeside(plan, reportPath, "the report");
    }
    return {};
}

QString CheckOutputBeside(const InspectionPlan& plan, const QString& path, const QString& what) {
    const QString target = ResolvedPath(path);
    for (const PlannedPicture& p : plan.pictures)
        if (ResolvedPath(p.file) == target) return QString("%1 would replace the input \"%2\"").arg(what, path);
    if (!IsReplaceable(path)) return QString("%1 \"%2\" exists and is not a regular file").arg(what, path);
    return {};
}

}  // namespace vistrel::inspect
