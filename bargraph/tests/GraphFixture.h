#pragma once
#include "BarClicks.h"
#include "BarGraph.h"
#include "GradientStrip.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QWidget>
#include <memory>

// A shown, white window holding one graph at (0, 0), the way the tests look
// at a graph: painted for real on the offscreen platform.
struct GraphWindow {
    explicit GraphWindow(int width = 420, int height = 300)
    {
        window = std::make_unique<QWidget>();
        QPalette white = window->palette();
        white.setColor(QPalette::Window, Qt::white);
        window->setPalette(white);
        window->setAutoFillBackground(true);
        window->resize(width, height);
        graph = new TBarGraph(window.get());
        graph->setGeometry(0, 0, width, 42);
        strips.Add(MakeBarGradientStrip());
    }

    void UseStrip()
    {
        graph->SetBarGradiantImageList(&strips);
        graph->SetBarGradImageListIndex(0);
    }

    void Show()
    {
        window->show();
        QApplication::processEvents();
    }

    // Runs the graph's paint now (laying out first when it waits for that).
    void Paint() { graph->repaint(); }

    QImage Grab() { return window->grab().toImage(); }

    static QFont Arial(int pixels)
    {
        QFont font("Arial");
        font.setPixelSize(pixels);
        return font;
    }

    TImageList strips;
    std::unique_ptr<QWidget> window;
    TBarGraph *graph = nullptr;
};
