#pragma once
// The About state: the texts every About box fills when it is created and that the
// update check reads and extends. One object owns them (the main window) and hands them
// to each About box it creates, so that they carry over from one box to the next.

#include <QString>

namespace vistrel {

struct AboutState {
    // Set by every About box creation.
    QString ProgramName;      // the executable's name as the About box shows it
    QString CurrentVersion;   // the executable's version record, or "?.?.?.?"
    QString ServerFolderUrl;  // UpdateServerBaseUrl + ProgramName + "/"
    QString UpdateFileName;   // the executable's file name; the update check replaces it
    QString UpdateFileSha256; // the index's "sha256" for UpdateFileName, empty when it gave none
    // Set only by the update check; empty until one sets them.
    QString OnlineVersion;
    QString OnlineWebsite;
    QString UpdateMessage;    // status text of the last check, cleared when one starts
};

// The program name shown for an executable file name (no folder). A name without a "."
// is taken whole (Linux executables carry no extension); a name with a "." loses its
// last four characters, the ".exe" of a Windows name, so "Q.exe" gives "Q" and a name
// of four characters or fewer gives "".
QString ProgramNameOf(const QString& fileName);

}  // namespace vistrel
