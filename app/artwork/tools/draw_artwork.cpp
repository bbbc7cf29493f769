// Draws Dirspan's pictures: the tool bar's button pictures and their grey
// versions for disabled buttons, the logo and the application icon.
//
//   dirspan_draw_artwork OUTPUT_FOLDER
//
// writes the PNG files that app/artwork/images holds, and the application
// icon as SVG for the desktop's scalable icon (when built with Qt SVG). The pictures are drawn
// with QPainter alone, so they can be redrawn and changed here.

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QtMath>
#ifdef DIRSPAN_HAVE_QT_SVG
#include <QSvgGenerator>
#endif
#include <cstdio>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter &)>;

// Runs a drawing on a fresh transparent picture and returns it with straight alpha. Each call has
// its own painter, so a drawing may leave its pen, brush or scale changed without touching the
// next picture.
QImage Draw(int width, int height, const Drawing &draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so the transparent ground has to be filled in.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter);
    // The painter must let go of the image before its pixels are converted.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Fills a shape with a top-left to bottom-right gradient and draws its edge.
void FillShape(QPainter &painter, const QPainterPath &shape, QColor light, QColor dark,
               QColor edge, qreal edgeWidth = 1.0)
{
    // The gradient spans the shape's own box, so light and dark reach its corners wherever it
    // lies. The pen is centred on the outline, so half of edgeWidth falls outside the shape.
    const QRectF box = shape.boundingRect();
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0.0, light);
    fill.setColorAt(1.0, dark);
    painter.setPen(QPen(edge, edgeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawPath(shape);
}

// A soft white sheen over the upper part of a shape.
void Sheen(QPainter &painter, const QPainterPath &shape, qreal top, qreal bottom,
           int strength = 130)
{
    // White fades to nothing at bottom, so the sheen ends without a visible line.
    QLinearGradient shine(0, top, 0, bottom);
    shine.setColorAt(0.0, QColor(255, 255, 255, strength));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    // The clip would otherwise stay on the painter and cut off what is drawn after the sheen.
    painter.save();
    painter.setClipPath(shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    // The clip gives the sheen its form; the rectangle just has to be wide enough. It starts at x
    // = 0, so the shape must not reach left of that.
    painter.drawRect(QRectF(0, top, 1000, bottom - top));
    painter.restore();
}

// As y grows downwards, angles grow clockwise: 90 degrees is below the centre. A negative radius
// lands on the opposite side, which DrawAsterisk uses.
QPointF Polar(QPointF centre, qreal radius, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    return centre + QPointF(radius * qCos(a), radius * qSin(a));
}

// A curved arrow around centre, clockwise on screen from one angle to
// another (degrees from 3 o'clock, growing clockwise), head at the end.
QPainterPath CurvedArrow(QPointF centre, qreal inner, qreal outer, qreal from, qreal to,
                         qreal headSpread, qreal headLength)
{
    // One closed outline: along the outer arc, round the head, and back along the inner arc. The
    // order matters, as a jump between the arcs would make the outline cross itself.
    QPolygonF outline;
    const int steps = 32;
    // Both ends are included, so 32 steps give 33 points.
    for (int i = 0; i <= steps; ++i)
        outline << Polar(centre, outer, from + (to - from) * i / steps);
    outline << Polar(centre, outer + headSpread, to);
    // The tip lies midway between the two radii. headLength is an angle in degrees, not a length:
    // an arrow ending at 316 with a headLength of 36 has its tip at 352.
    outline << Polar(centre, (inner + outer) / 2, to + headLength);
    outline << Polar(centre, inner - headSpread, to);
    for (int i = steps; i >= 0; --i)
        outline << Polar(centre, inner, from + (to - from) * i / steps);
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    return path;
}

const QColor kGreenLight(0x9b, 0xe8, 0x6a);
const QColor kGreenDark(0x27, 0x8c, 0x2c);
const QColor kGreenEdge(0x17, 0x5a, 0x1b);

// Two equal arrows half a turn apart: 200 + 180 is 20 again, and 316 + 180 is 136. The first tip,
// at 352, stops 28 degrees short of the second arrow's tail at 20. The barbs reach a radius of
// 12.4 + 3 = 15.4, just inside the 16 that the picture allows.
void DrawRefresh(QPainter &painter)
{
    const QPointF centre(16, 16);
    QPainterPath arrows = CurvedArrow(centre, 7.0, 12.4, 200, 316, 3.0, 36);
    arrows.addPath(CurvedArrow(centre, 7.0, 12.4, 20, 136, 3.0, 36));
    FillShape(painter, arrows, kGreenLight, kGreenDark, kGreenEdge);
    Sheen(painter, arrows, 2, 12, 90);
}

// Mirrored about y = 16: the head runs from 3.5 to 28.5 and the shaft from 10.5 to 21.5, so an
// edit to one half needs its match in the other.
void DrawBack(QPainter &painter)
{
    QPainterPath arrow;
    arrow.moveTo(2.5, 16);
    arrow.lineTo(15, 3.5);
    arrow.lineTo(15, 10.5);
    arrow.lineTo(29, 10.5);
    arrow.lineTo(29, 21.5);
    arrow.lineTo(15, 21.5);
    arrow.lineTo(15, 28.5);
    arrow.closeSubpath();
    FillShape(painter, arrow, kGreenLight, kGreenDark, kGreenEdge, 1.2);
    Sheen(painter, arrow, 3, 16);
}

// Painted from back to front, each part covering the one before: the back, the sheet, then the
// front. The sheet starts at y = 8.5 and the front at 12.5, so just a strip about 4 pixels high
// stays visible.
void DrawFolder(QPainter &painter)
{
    const QColor edge(0x9a, 0x6a, 0x00);
    // The back with its tab.
    QPainterPath back;
    // Coordinates ending in .5 put a one-pixel edge on whole pixels, which keeps the straight
    // lines sharp.
    back.addRoundedRect(QRectF(2.5, 6.5, 27, 21), 2, 2);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(2.5, 4.5, 11, 5), 1.5, 1.5);
    // Merged into one outline, so that no edge line is drawn between the tab and the back.
    back = back.united(tab);
    FillShape(painter, back, QColor(0xf2, 0xc2, 0x3a), QColor(0xd0, 0x8a, 0x00), edge);

    // A sheet of paper inside.
    painter.setPen(QPen(QColor(0x9e, 0x9e, 0x9e), 0.8));
    painter.setBrush(QColor(0xfd, 0xfd, 0xfa));
    painter.drawRect(QRectF(5.5, 8.5, 21, 10));

    // The front, a little lower and leaning out.
    QPainterPath front;
    // The top edge is shifted 2 pixels to the right of the bottom one, which gives the lean.
    front.moveTo(4.5, 12.5);
    front.lineTo(30.5, 12.5);
    front.lineTo(28.5, 27.5);
    front.lineTo(2.5, 27.5);
    front.closeSubpath();
    FillShape(painter, front, QColor(0xff, 0xe8, 0x85), QColor(0xf5, 0xb3, 0x00), edge);
    Sheen(painter, front, 12.5, 20);
}

void DrawAsterisk(QPainter &painter)
{
    const QPointF centre(16, 16);
    QPainterPath spokes;
    // Three lines through the centre, 60 degrees apart, make six arms.
    for (const qreal degrees : {90.0, 30.0, 150.0}) {
        spokes.moveTo(Polar(centre, 11.5, degrees));
        spokes.lineTo(Polar(centre, -11.5, degrees));
    }
    QPainterPathStroker stroker;
    stroker.setWidth(6.2);
    stroker.setCapStyle(Qt::RoundCap);
    // Where the widened lines cross, their outlines overlap; simplified() leaves just the outer
    // one, so no edges are drawn inside the star. With the round caps the arms reach 11.5 + 3.1 =
    // 14.6 from the centre.
    const QPainterPath star = stroker.createStroke(spokes).simplified();
    FillShape(painter, star, QColor(0xff, 0xc2, 0x5c), QColor(0xe8, 0x62, 0x00),
              QColor(0x9c, 0x3d, 0x00));
    Sheen(painter, star, 3, 16);
}

// The grey picture of a disabled button: the same drawing, without colour,
// lighter and flatter.
QImage Greyed(const QImage &picture)
{
    // Straight alpha is needed, as qGray() on premultiplied pixels would make the soft edges too
    // dark.
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            // Squeezes the greys into 110 to 250: black gives 110, white 110 + 140. Alpha is kept
            // as it is, so the shape stays equal to the normal picture's.
            const int value = alpha == 0 ? 0 : 110 + qGray(line[x]) * 55 / 100;
            line[x] = qRgba(value, value, value, alpha);
        }
    }
    return grey;
}

// Three bars, longest first: the program's graph in small.
void DrawBars(QPainter &painter, QRectF area, qreal corner)
{
    const qreal lengths[] = {1.0, 0.72, 0.46};
    const QColor light[] = {QColor(0x9b, 0xe8, 0x6a), QColor(0xff, 0xe0, 0x70),
                            QColor(0xff, 0xb8, 0x5c)};
    const QColor dark[] = {QColor(0x2e, 0x9a, 0x32), QColor(0xe8, 0xa8, 0x00),
                           QColor(0xe8, 0x62, 0x00)};
    // Three bars and two gaps fill the height exactly: for 144, the gaps are 17.28 and the bars
    // 36.48.
    const qreal gap = area.height() * 0.12;
    const qreal height = (area.height() - 2 * gap) / 3;
    for (int i = 0; i < 3; ++i) {
        const QRectF bar(area.left(), area.top() + i * (height + gap),
                         area.width() * lengths[i], height);
        QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
        fill.setColorAt(0.0, light[i]);
        fill.setColorAt(1.0, dark[i]);
        // The pen and the last bar's brush stay set on the painter, so a caller sets its own again
        // before drawing on.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bar, corner, corner);
    }
}

void DrawApplicationIcon(QPainter &painter, int size)
{
    // Everything below is laid out on a 256 x 256 grid and scaled to the size asked for. The scale
    // is not undone, so each call needs a fresh painter.
    painter.scale(size / 256.0, size / 256.0);
    const QRectF tile(8, 8, 240, 240);
    QLinearGradient blue(tile.topLeft(), tile.bottomLeft());
    blue.setColorAt(0.0, QColor(0x3f, 0x86, 0xd0));
    blue.setColorAt(1.0, QColor(0x1b, 0x47, 0x7e));
    painter.setPen(QPen(QColor(0x12, 0x33, 0x5c), 4));
    painter.setBrush(blue);
    // The rounding keeps the picture's corners clear even at 16 pixels. The corner pixel then
    // covers 16 x 16 units, and its nearest point is about 56.6 from the corner's centre at (56,
    // 56), beyond the radius of 48 plus half the pen.
    painter.drawRoundedRect(tile, 48, 48);
    // A white baseline the bars grow from.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 230));
    // Ends at x = 58, 8 units before the bars, and stands 6 units past them above and below.
    painter.drawRoundedRect(QRectF(44, 50, 14, 156), 7, 7);
    DrawBars(painter, QRectF(66, 56, 148, 144), 12);
}

void DrawLogo(QPainter &painter)
{
    QFont font(QStringLiteral("Liberation Sans"));
    // A size in pixels, so the screen's resolution does not change the logo.
    font.setPixelSize(44);
    font.setBold(true);
    const QFontMetricsF metrics(font);
    const QString dir = QStringLiteral("Dir");
    const QString span = QStringLiteral("span");
    // Measured as one word, since both parts are drawn as a single line of text.
    const qreal textWidth = metrics.horizontalAdvance(dir + span);

    // The mark as tall as the capitals, the whole centred on the picture.
    const qreal capital = metrics.capHeight();
    const qreal markWidth = capital * 1.45;
    const qreal space = 10;
    const qreal left = (258 - (markWidth + space + textWidth)) / 2;
    // Centres the span from the capitals' top to the descent of the "p" on the height of 50: the
    // middle, 25, plus half of capital less descent.
    const qreal baseline = (50 + capital - metrics.descent()) / 2;
    const qreal top = baseline - capital;

    const qreal textLeft = left + markWidth + space;
    QPainterPath first;
    first.addText(QPointF(textLeft, baseline), font, dir);
    QPainterPath axis;
    axis.addRoundedRect(QRectF(left, top - 2, 3.5, capital + 4), 1.75, 1.75);

    // The navy parts wear a pale rim, unseen on a light panel, that keeps
    // them readable on a dark desktop's.
    QPainterPathStroker rim;
    // The stroke is centred on the outline, so 2 of its 4 pixels show outside the navy. The rims
    // go down first, so that the bars and letters cover them.
    rim.setWidth(4);
    rim.setJoinStyle(Qt::RoundJoin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf4, 0xf7, 0xfa, 235));
    // Stroke and letters are joined into one path because the colour is slightly transparent: two
    // separate fills would show where they overlap.
    painter.drawPath(rim.createStroke(first).united(first));
    painter.drawPath(rim.createStroke(axis).united(axis));

    painter.setBrush(QColor(0x23, 0x41, 0x5e));
    painter.drawPath(axis);
    DrawBars(painter, QRectF(left + 6, top, markWidth - 6, capital), 4);
    // Set again, as DrawBars has left its own brush on the painter.
    painter.setBrush(QColor(0x23, 0x41, 0x5e));
    painter.drawPath(first);
    QPainterPath second;
    // Starts where "Dir" ends by its advance width, so the two colours read as one word.
    second.addText(QPointF(textLeft + metrics.horizontalAdvance(dir), baseline), font, span);
    // Below the baseline the gradient keeps its last colour, which the tail of the "p" takes.
    QLinearGradient green(0, top, 0, baseline);
    green.setColorAt(0.0, QColor(0x4c, 0xb8, 0x3c));
    green.setColorAt(1.0, QColor(0x23, 0x80, 0x2a));
    painter.setBrush(green);
    painter.drawPath(second);
}

bool Save(const QImage &image, const QString &path)
{
    // The result is not looked at: if the folder cannot be made, saving fails below and is
    // reported there.
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

#ifdef DIRSPAN_HAVE_QT_SVG
bool SaveSvg(const QString &path, int size, const Drawing &draw)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(size, size));
    // The same numbers as the size, so one unit of the drawing is one pixel of the SVG.
    svg.setViewBox(QRect(0, 0, size, size));
    svg.setTitle(QStringLiteral("Dirspan"));
    QPainter painter(&svg);
    // Opening the file happens when the painter starts on the generator, so a path that cannot be
    // written shows up here.
    if (!painter.isActive()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // Ending the painter finishes the SVG, so it comes before the path is reported as written.
    painter.end();
    std::printf("%s\n", qPrintable(path));
    return true;
}
#endif

} // namespace

// Returns 0 when the pictures were written, 1 when a write failed and 2 for wrong arguments.
int main(int argc, char **argv)
{
    // Comes before the argument count, as Qt takes its own options, such as -platform, out of
    // argv. The fonts need it as well.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        std::fprintf(stderr, "warning: Liberation Sans is missing; the logo uses another font\n");

    struct Button {
        const char *file;
        void (*draw)(QPainter &);
    };
    // In the order of the tool bar's picture numbers.
    const Button buttons[] = {{"0-refresh.png", DrawRefresh},
                              {"1-back.png", DrawBack},
                              {"2-explore.png", DrawFolder},
                              {"3-filter.png", DrawAsterisk}};
    // Joined with &=, which does not short-circuit: after a failed write the remaining pictures
    // are still tried, and the exit status remembers the failure.
    bool ok = true;
    for (const auto &button : buttons) {
        const QImage picture = Draw(32, 32, button.draw);
        ok &= Save(picture, out + "/buttons/" + button.file);
        // Made from the picture just drawn, not drawn anew, so both versions share the same alpha.
        ok &= Save(Greyed(picture), out + "/buttons-disabled/" + button.file);
    }
    ok &= Save(Draw(258, 50, DrawLogo), out + "/logo.png");
    // Each size is drawn afresh rather than scaled from a large picture, which keeps the small
    // ones crisp.
    for (const int size : {16, 32, 48, 64, 128, 256})
        ok &= Save(Draw(size, size, [size](QPainter &p) { DrawApplicationIcon(p, size); }),
                   out + QStringLiteral("/icon/dirspan-%1.png").arg(size));
#ifdef DIRSPAN_HAVE_QT_SVG
    ok &= SaveSvg(out + "/icon/dirspan.svg", 256, [](QPainter &p) { DrawApplicationIcon(p, 256); });
#else
    // A warning alone: the exit status stays that of the PNG files.
    std::fprintf(stderr, "warning: built without Qt SVG; icon/dirspan.svg is left as it was\n");
#endif
    return ok ? 0 : 1;
}
