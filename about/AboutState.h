#pragma once
// The About state: process-wide texts that every About box fills when it is created
// and that the update check reads and extends. They live until the process ends.

#include <QString>

namespace vistrel {

// Set by every About box creation.
extern QString ProgramName;      // the executable's name as the About box shows it
extern QString CurrentVersion;   // the executable's version record, or "?.?.?.?"
extern QString ServerFolderUrl;  // UpdateServerBaseUrl + ProgramName + "/"
extern QString UpdateFileName;   // the executable's file name; the update check replaces it
extern QString UpdateFileSha256; // the index's "sha256" for UpdateFileName, empty when it gave none
// Set only by the update check; empty until one sets them.
extern QString OnlineVersion;
extern QString OnlineWebsite;
extern QString UpdateMessage;    // status text of the last check, cleared when one starts

// The program name shown for an executable file name (no folder). A name without a "."
// is taken whole (Linux executables carry no extension); a name with a "." loses its
// last four characters, the ".exe" of a Windows name, so "Q.exe" gives "Q" and a name
// of four characters or fewer gives "".
QString ProgramNameOf(const QString& fileName);

}  // namespace vistrel
