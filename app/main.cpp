#include "MainWindow.h"
#include "TDirspanApplication.h"

#include <string>
#include <vector>

int main(int argc, char **argv)
{
    TDirspanApplication app(argc, argv);
    QApplication::setApplicationName("Dirspan");
    // Qt has taken its own options out of argv by now; the rest are ours,
    // kept as bytes.
    TfrmDirspan::TOptions options;
    options.Arguments.assign(argv + 1, argv + argc);
    TfrmDirspan frmDirspan(options);
    frmDirspan.show();
    return app.exec();
}
