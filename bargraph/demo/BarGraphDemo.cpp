// A window with a sample bar graph inside a scroll area, the way the main
// window holds it. Usage: dirspan_bargraph_demo [--grab FILE.png]
// With --grab the window is saved to FILE.png once it has been painted.

#include "BarGraph.h"
#include "GradientStrip.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QScrollArea>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

// Divides by 1024 until the value drops below 1024 or Gb is reached, so 850e6 becomes "810.62 Mb".
// The unit < 3 test keeps the index inside the array.
QString SizeText(double bytes)
{
    const char *units[] = {"Bytes", "Kb", "Mb", "Gb"};
    int unit = 0;
    while (unit < 3 && bytes >= 1024.0) {
        bytes /= 1024.0;
        ++unit;
    }
    return QString::number(bytes, 'f', 2) + " " + units[unit];
}

QFont ArialPixels(int pixels)
{
    QFont font("Arial");
    font.setPixelSize(pixels);
    return font;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString grabTo;
    // Stops one short of the last argument so that argv[i + 1] is a real value; a trailing --grab
    // is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (QString(argv[i]) == "--grab")
            grabTo = argv[i + 1];

    // Declared before the scroll area so that it is destroyed after it: the graph inside only
    // refers to this list.
    TImageList strips;
    strips.Add(MakeBarGradientStrip());

    QScrollArea box;
    box.setWindowTitle("Bar graph");
    box.setFrameShape(QFrame::NoFrame);
    QPalette white = box.palette();
    white.setColor(QPalette::Window, Qt::white);
    box.setPalette(white);
    box.setFont(ArialPixels(11));

    // setWidget below hands the graph to the scroll area, which deletes it.
    auto *graph = new TBarGraph;
    graph->SetFont(ArialPixels(12));
    graph->SetMargin(10);
    graph->SetBarHeight(30);
    graph->SetBarSpacing(10);
    graph->SetScale(409);
    graph->SetBarGradiantImageList(&strips);
    graph->SetBarGradImageListIndex(0);
    // Set before any AddBar, because a bar copies the graph's handlers when it is added. The bar
    // stays alive until its handler returns, even though the handler clears the graph.
    graph->OnBarMouseDown = [graph](TBar *bar, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        std::printf("pressed %s at %d,%d\n", bar->StringData().c_str(), x, y);
        graph->ClearBars();
        graph->Title() = QStringList{"Cleared"};
    };
    box.setWidget(graph);
    graph->SetAlign(TAlign::alTop);

    const std::vector<std::pair<const char *, double>> folders = {
        {"usr", 7.3e9}, {"var", 2.1e9}, {"home", 12.8e9}, {"opt", 850e6},
        {"etc", 12.5e6}, {"boot", 240e6}, {"srv", 0}, {"root", 3.2e6},
    };
    graph->WriteTitle({"/", "Filter: All files", "Total Size: 21.49 Gb"});
    graph->ClearBars();
    // CanvasTextWidth measures with the canvas font, so that is set before the first offset is
    // computed.
    graph->SetCanvasFont(graph->Font());
    for (const auto &[name, size] : folders) {
        const QString head = SizeText(size) + QString::fromUtf8("   \u00bb   ");
        // Right-aligns the size part to end at x = 100, so the names line up there: a head 70
        // pixels wide starts at 30.
        const int xOffset = 100 - graph->CanvasTextWidth(head);
        graph->AddBar(head + name + "/", xOffset, size, std::string("/") + name, QString(), nullptr);
    }
    const QString head = SizeText(48e3) + QString::fromUtf8("   \u00bb   ");
    graph->AddBar(head + "7 files", 100 - graph->CanvasTextWidth(head), 48e3, "*/", QString(), nullptr);
    // Largest value first, so the files bar, added last with 48e3, moves up between "root" and the
    // empty "srv".
    graph->Bars().Sort([](const TBar *a, const TBar *b) {
        return a->Value() > b->Value() ? -1 : a->Value() < b->Value() ? 1 : 0;
    });

    box.resize(620, 380);
    box.show();

    if (!grabTo.isEmpty()) {
        // The timer can fire only once exec() runs the event loop, which leaves time to paint
        // first. Capturing locals by reference works because main stays in exec() until quit().
        QTimer::singleShot(300, [&] {
            box.grab().save(grabTo);
            app.quit();
        });
    }
    return app.exec();
}
