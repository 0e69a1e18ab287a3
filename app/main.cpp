// Vistrel: inspects camera lenses for blemishes in the live camera picture or in
// picture files.

#include "ErrorReport.h"
#include "GlossyStyle.h"
#include "Main.h"

int main(int argc, char** argv) {
    vistrel::TVistrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setOrganizationName(QStringLiteral("Vistrel"));
    vistrel::ApplyGlossyStyle(app);

    // Creation refuses a second running program after telling the operator.
    vistrel::TVistrel_Form Vistrel_Form;
    if (Vistrel_Form.Refused()) return 0;
    // [About] the About box is created here, once, and shown only by Version.

    Vistrel_Form.show();
    return app.exec();
}
