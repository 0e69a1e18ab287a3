#pragma once
// Picture files given on the command line (`Vistrel picture.png`, or the desktop's "Open
// With" for the picture types of the desktop entry).

#include <QStringList>

namespace vistrel {

class TVistrel_Form;

// The arguments after the program's name, once Qt has taken its own options out of
// `argv`, as file names with their bytes kept (DecodeFileName). Not
// QApplication::arguments(): it decodes them as UTF-8, and a name that is not UTF-8 no
// longer names its file.
QStringList CommandLinePictures(int argc, const char* const* argv);

// Shows the first of `pictures` in `window` in place of the stored camera, as a dropped
// file but with its whole path (more than one: the drop's "only one" message). Handled
// once the event loop runs, so that its message boxes come after the window.
void OpenCommandLinePictures(TVistrel_Form& window, const QStringList& pictures);

}  // namespace vistrel
