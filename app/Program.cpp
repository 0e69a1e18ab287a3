// Vistrel: inspects camera lenses for blemishes in the live camera picture or in
// picture files.

#include "AboutBox.h"
#include "CommandLine.h"
#include "CameraControls.h"
#include "DecoderMessages.h"
#include "ErrorReport.h"
#include "GlossyStyle.h"
#include "Main.h"
#include "MainIcon.h"

int main(int argc, char** argv) {
    vistrel::TVistrelApplication app(argc, argv);
    // A picture that cannot be loaded is reported in the window; the decoders' own lines
    // about it stay off standard error.
    const vistrel::QuietDecoders quietDecoders;
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setOrganizationName(QStringLiteral("Vistrel"));
    QApplication::setWindowIcon(vistrel::MainIcon());
    vistrel::ApplyGlossyStyle(app);

    // Creation refuses a second running program after telling the operator.
    vistrel::TVistrel_Form Vistrel_Form;
    if (Vistrel_Form.Refused()) return 0;
    // One About box, created here and never shown, fills the window's About state from
    // the start; Version shows boxes of its own on the same state.
    vistrel::CreateStartupAboutBox(Vistrel_Form.About(), &Vistrel_Form);

    // Pictures given on the command line arrive as files dropped on the window, in
    // place of the stored camera. The application has taken its own options out of argv.
    vistrel::OpenCommandLinePictures(Vistrel_Form, vistrel::CommandLinePictures(argc, argv));

    Vistrel_Form.show();
    return app.exec();
}
