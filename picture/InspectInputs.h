#pragma once
// The pictures a batch inspects and the files it will write, planned before any work so
// that nothing the user gave as input is ever written over.
//
// Names keep the bytes the file system gives them (LocalFileName.h): every look at the
// file system here goes through those bytes.

#include <QString>
#include <QStringList>
#include <vector>

namespace vistrel::inspect {

struct PlannedPicture {
    QString file;        // the picture's path, as given or found in a given folder
    QString markedPath;  // where its marked copy goes; empty when none is written
};

struct InspectionPlan {
    std::vector<PlannedPicture> pictures;
    QStringList problems;  // inputs that are neither pictures nor folders: reported, not fatal
    QStringList notes;     // what the reading left out on purpose (the output folder)
};

// Expands the inputs: files as given, folders to the picture files directly in them
// (with `recursive`, in their subfolders too), sorted by name. With an output folder, a
// picture found at SUB/NAME.EXT below a given folder is written to
// OUTPUT/SUB/NAME.marked.png, whatever the given folder's own path (relative, absolute,
// with ".."); a picture given by itself to OUTPUT/NAME.marked.png. The output folder,
// when it lies inside a given folder, is not read (the marked copies of an earlier run
// are not pictures to inspect): one note says so.
InspectionPlan PlanInspection(const QStringList& inputs, bool recursive, const QString& outputFolder);

// Why the plan cannot be carried out (an output that would replace an input, two
// pictures written to the same file, the report written over a picture, an output that
// WriteTarget refuses), or empty. `htmlPath` is the HTML report's file and `databaseFile`
// the results database's, each checked like the report's and against the outputs before it.
QString CheckPlan(const InspectionPlan& plan, const QString& reportPath, const QString& htmlPath = {},
                  const QString& databaseFile = {});

// Why `path` cannot be written as `what` ("the report", "the profile"): it would replace
// one of the plan's pictures, or it exists and is not a regular file. Empty when it can.
QString CheckOutputBeside(const InspectionPlan& plan, const QString& path, const QString& what);

}  // namespace vistrel::inspect
